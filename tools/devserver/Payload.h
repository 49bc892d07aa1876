/*
 * The development server's reader and writer of message payloads, kept
 * apart from the client's message class so that each side checks the
 * other. Integers are little-endian; texts are NUL-terminated GBK bytes.
 * A read that would pass the end of the payload, or a text longer than its
 * field allows, fails: the reader then stays failed, every later read yields
 * zero or an empty value, and Error() says which field broke first. A
 * handler reads its whole request and tests Ok() once.
 */
#pragma once

#include "tools/devserver/ServerFrames.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace devserver {

class PayloadReader {
public:
    explicit PayloadReader(const Bytes& payload) : m_bytes(payload) {}
    // The reader keeps a reference: a temporary would be gone by the first read.
    explicit PayloadReader(Bytes&&) = delete;

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32();
    // A NUL-terminated text of at most `maxBytes` bytes before its NUL.
    std::string Text(std::size_t maxBytes);
    // `n` bytes as they stand: a fixed record or field.
    Bytes Fixed(std::size_t n);

    bool Ok() const { return m_error.empty(); }
    bool AtEnd() const { return m_at == m_bytes.size(); }
    std::size_t Remaining() const { return m_bytes.size() - m_at; }
    const std::string& Error() const { return m_error; }

private:
    bool Take(std::size_t n, const char* what);

    const Bytes& m_bytes;
    std::size_t m_at = 0;
    std::string m_error;
};

class PayloadWriter {
public:
    PayloadWriter& U8(std::uint8_t v);
    PayloadWriter& U16(std::uint16_t v);
    PayloadWriter& U32(std::uint32_t v);
    PayloadWriter& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    PayloadWriter& F32(float v);
    // The text's bytes, cut on a GBK character boundary to at most
    // `maxBytes`, and a NUL.
    PayloadWriter& Text(const std::string& text, std::size_t maxBytes = SIZE_MAX);
    // Exactly `n` bytes: `bytes` cut or padded with zeros.
    PayloadWriter& Fixed(const Bytes& bytes, std::size_t n);

    std::size_t Size() const { return m_bytes.size(); }
    const Bytes& View() const { return m_bytes; }
    Bytes Take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

} // namespace devserver
