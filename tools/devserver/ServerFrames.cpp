/*
 * Builds length-prefixed frames and cuts them out of a byte stream, with hex helpers beside them.
 * A frame is a little-endian total size, a body and a trailer byte: trailer 0 leaves the body as
 * id and payload, trailer 1 marks it as DES blocks that hold an inner size, id, payload and zero
 * padding. FrameReader collects bytes through Append, and Next takes one frame off the front per
 * call, so a caller repeats Next until it gives nullopt and then looks at the error text.
 */
#include "tools/devserver/ServerFrames.h"

#include "Lerko/DesCrypt.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace devserver {

namespace {

void Put16(Bytes& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t Get16(const Bytes& in, std::size_t at)
{
    return static_cast<std::uint16_t>(in[at] + 256 * in[at + 1]);
}

} // namespace

Bytes BuildFrame(std::uint16_t id, const Bytes& payload, const Key* key)
{
    // The inner size counts itself and the id. A 6-byte payload gives 10: plain that is an 11-byte
    // frame, encrypted it is padded to 16 and sent as 19.
    const std::size_t inner = 4 + payload.size();
    if (key == nullptr) {
        Bytes out(inner + 1, 0);
        Put16(out, 0, static_cast<std::uint16_t>(inner + 1));
        Put16(out, 2, id);
        std::copy(payload.begin(), payload.end(), out.begin() + 4);
        return out;
    }
    const std::size_t padded = (inner + 7) & ~std::size_t{7};
    Bytes block(padded, 0);
    Put16(block, 0, static_cast<std::uint16_t>(inner));
    Put16(block, 2, id);
    std::copy(payload.begin(), payload.end(), block.begin() + 4);
    DesCrypt(block.data(), block.data(), static_cast<int>(padded), key->data(), 8, false);
    Bytes out(padded + 3, 0);
    Put16(out, 0, static_cast<std::uint16_t>(padded + 3));
    std::copy(block.begin(), block.end(), out.begin() + 2);
    out.back() = 1;
    return out;
}

// The position must lie in 0 to 15. With position 3, key byte 2 lands at 16 * 2 + 3 = 35. The same
// filler gives the same payload.
Bytes BuildKeyPayload(const Key& key, int position, std::uint32_t filler)
{
    Bytes payload(128);
    for (auto& b : payload) {
        filler = filler * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(filler >> 16);
    }
    for (std::size_t j = 0; j < 8; ++j)
        payload[16 * j + static_cast<std::size_t>(position)] = key[j];
    return payload;
}

std::optional<Frame> FrameReader::Next(const Key* key, std::string& error)
{
    if (m_held.size() < 2)
        return std::nullopt;
    const std::size_t total = Get16(m_held, 0);
    // Five bytes are the least a frame needs: size, id and trailer. A size out of range leaves the
    // bytes held, so the next call meets the same error.
    if (total < 5 || total > 8192) {
        error = "frame size " + std::to_string(total) + " out of range";
        return std::nullopt;
    }
    if (m_held.size() < total)
        return std::nullopt;
    Bytes raw(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(total));
    // The frame leaves the buffer before its trailer and contents are checked, so after those
    // errors the next call starts at the following frame.
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(total));
    Frame frame;
    const std::uint8_t trailer = raw.back();
    if (trailer == 0) {
        frame.id = Get16(raw, 2);
        frame.payload.assign(raw.begin() + 4, raw.end() - 1);
        return frame;
    }
    if (trailer != 1) {
        error = "trailer byte " + std::to_string(trailer);
        return std::nullopt;
    }
    if (key == nullptr) {
        error = "encrypted frame before the key exchange";
        return std::nullopt;
    }
    const std::size_t cipher = total - 3;
    if (cipher % 8 != 0) {
        error = "encrypted length " + std::to_string(cipher) + " is not whole blocks";
        return std::nullopt;
    }
    Bytes block(raw.begin() + 2, raw.end() - 1);
    DesCrypt(block.data(), block.data(), static_cast<int>(cipher), key->data(), 8, true);
    const std::size_t inner = Get16(block, 0);
    // The inner size tells payload from padding, and the bound by the cipher length keeps the copy
    // below inside the block.
    if (inner < 4 || inner > cipher) {
        error = "inner size " + std::to_string(inner) + " does not fit";
        return std::nullopt;
    }
    frame.encrypted = true;
    frame.id = Get16(block, 2);
    frame.payload.assign(block.begin() + 4, block.begin() + static_cast<std::ptrdiff_t>(inner));
    return frame;
}

std::optional<Bytes> ParseHex(const std::string& text)
{
    // Blanks may stand even between the two digits of a byte. An odd number of digits is refused.
    Bytes out;
    int high = -1;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0)
        return std::nullopt;
    return out;
}

std::string ToHex(const Bytes& bytes)
{
    std::string out;
    char part[4];
    for (const std::uint8_t b : bytes) {
        std::snprintf(part, sizeof part, "%02x", b);
        out += part;
    }
    return out;
}

} // namespace devserver
