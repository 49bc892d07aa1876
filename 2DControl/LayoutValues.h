/*
 * The value types of layout attributes, read the same way on every system.
 * Numbers and booleans are read strictly: blanks (space, tab) around a value
 * are allowed, anything else that is not part of the number is not, and the
 * function gives no value when the text does not convert; the caller turns
 * that into its layout error. A colour is read the way a hexadecimal scan
 * reads one and is never an error.
 *   integer   optional sign and decimal digits, within the signed 32-bit range
 *   unsigned  optional '+' and decimal digits, within the unsigned 32-bit range
 *   real      a decimal number with optional fraction and exponent, finite as
 *             a 32-bit float
 *   boolean   "true" or "false" in any letter case, or a real number (0 false)
 *   colour    leading blanks, an optional "0x", then hexadecimal digits as
 *             far as they go, whatever follows them; of more than eight
 *             digits the last eight count. Text that starts with no digit
 *             gives no value and is no error: the colour keeps its default.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace layout {

std::optional<std::int32_t> ParseInteger(std::string_view text);
std::optional<std::uint32_t> ParseUnsigned(std::string_view text);
std::optional<float> ParseReal(std::string_view text);
std::optional<bool> ParseBoolean(std::string_view text);
// Every colour attribute of every element and sub-element goes through this
// one rule; no value means the property keeps its default.
std::optional<std::uint32_t> ParseColour(std::string_view text);

// Number labels show one to nine digits; a number must fit in its digits.
constexpr bool IsDigitCount(std::int32_t digits) { return digits >= 1 && digits <= 9; }
constexpr bool FitsDigits(std::uint32_t number, std::int32_t digits)
{
    std::uint64_t limit = 1;
    for (std::int32_t d = 0; d < digits; ++d)
        limit *= 10;
    return IsDigitCount(digits) && number < limit;
}

} // namespace layout
