/*
 * The development server's own view of the wire: it builds the frames it
 * sends and takes apart the frames the client sends without the client's
 * message code, so each side checks the other. Only the cipher is shared.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

using Bytes = std::vector<std::uint8_t>;
using Key = std::array<std::uint8_t, 8>;

struct Frame {
    std::uint16_t id = 0;
    bool encrypted = false;
    Bytes payload;
};

// A frame as the server sends it: plain (size S + 1, trailer 0) or
// encrypted under key (size P + 3, trailer 1).
Bytes BuildFrame(std::uint16_t id, const Bytes& payload, const Key* key);

// The 128-byte payload of the key message with key byte j at `position`
// inside the j-th 16-byte block; the other bytes come from `filler`.
Bytes BuildKeyPayload(const Key& key, int position, std::uint32_t filler);

// Cuts whole frames from received bytes. A malformed frame sets `error`.
class FrameReader {
public:
    void Append(const std::uint8_t* data, std::size_t n) { m_held.insert(m_held.end(), data, data + n); }
    // The next whole frame, nullopt when more bytes are needed or on error.
    std::optional<Frame> Next(const Key* key, std::string& error);

private:
    Bytes m_held;
};

std::optional<Bytes> ParseHex(const std::string& text);
std::string ToHex(const Bytes& bytes);

} // namespace devserver
