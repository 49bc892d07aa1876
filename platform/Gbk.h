/*
 * GBK text helpers. Text inside the program is GBK bytes in std::string;
 * conversion to UTF-8 or UTF-32 happens only here, at the edges (window
 * titles, message boxes, file names on disk, fonts, XML). Stepping and
 * cutting never split a double-byte character; case folding touches ASCII
 * letters only, so trail bytes that happen to be letters stay as they are.
 */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gbk {

// Lead byte of a double-byte character (0x81 to 0xFE).
constexpr bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Length in bytes of the character starting at `pos` (1 or 2). A lead byte
// that is the last byte of the text counts as one byte.
std::size_t CharLength(std::string_view text, std::size_t pos);

// Position of the next character after `pos` (text.size() at the end).
std::size_t Next(std::string_view text, std::size_t pos);

// Start of the character before `pos`, scanning from the start of the text
// (GBK trail bytes overlap the lead range, so only a forward scan is sure).
std::size_t Prev(std::string_view text, std::size_t pos);

// The longest prefix of at most `maxBytes` bytes that ends on a character
// boundary.
std::string_view CutAt(std::string_view text, std::size_t maxBytes);

// The first position at or after `from`, on a character boundary, where
// `word` starts; npos when there is none. A match is never taken from the
// trail byte of one character and the lead byte of the next.
std::size_t Find(std::string_view text, std::string_view word, std::size_t from = 0);

// Upper- or lower-case single-byte letters only.
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

// Conversions at the platform boundary. Bytes that do not convert become '?'
// (to UTF-8) or are dropped (to GBK); these never fail.
std::string ToUtf8(std::string_view gbkText);
std::string FromUtf8(std::string_view utf8Text);
std::u32string ToUtf32(std::string_view gbkText);
// UTF-16 for the tables that hold wide text. A byte that does not convert
// becomes '?'; back to GBK, a code unit that does not convert is dropped.
std::u16string ToUtf16(std::string_view gbkText);
std::string FromUtf16(std::u16string_view utf16Text);

} // namespace gbk
