/*
 * Converts attribute text to integers, reals, booleans and colours without using the locale. The
 * number parsers trim blanks, check which characters are present, then convert with a range check,
 * returning an empty optional on failure. ParseBoolean falls back on ParseReal when the text is
 * neither word. ParseColour goes its own way: it scans from the left and stops at the first
 * character it cannot use.
 */
#include "2DControl/LayoutValues.h"

#include <charconv>
#include <cmath>

namespace layout {

namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool AllDigits(std::string_view text)
{
    // Without this test an empty text or a lone sign would pass the loop and be read as 0.
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

int HexDigit(char c)
{
    const char l = Lower(c);
    if (l >= '0' && l <= '9')
        return l - '0';
    if (l >= 'a' && l <= 'f')
        return l - 'a' + 10;
    return -1;
}

// Only text is folded, so word must be given in lower case.
bool EqualsFolded(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (Lower(text[i]) != word[i])
            return false;
    return true;
}

} // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!AllDigits(text))
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        // The bound is one above the largest positive value so that "-2147483648" can reach the
        // negation. Checking after every digit also keeps a very long text from overflowing the
        // 64-bit value.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Catches 2147483648 without a minus sign, which the loop lets through.
    if (value > 2147483647LL)
        return std::nullopt;
    return std::int32_t(value);
}

std::optional<std::uint32_t> ParseUnsigned(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (!AllDigits(text))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        value = value * 10 + std::uint64_t(c - '0');
        // Checked per digit, so the 64-bit value cannot wrap: "4294967296" is refused at its last
        // digit.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return std::uint32_t(value);
}

std::optional<float> ParseReal(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // Only plain decimal forms: from_chars would also take "inf", "nan" and
    // hexadecimal floats.
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '-' && c != '.' && c != 'e' && c != 'E' && c != '+')
            return std::nullopt;
    }
    if (!digit)
        return std::nullopt;
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses text that is a number only at its start: "1.2.3" stops after "1.2".
    // Out-of-range values such as "1e99" come back as an error.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> ParseBoolean(std::string_view text)
{
    const std::string_view word = Trim(text);
    if (EqualsFolded(word, "true"))
        return true;
    if (EqualsFolded(word, "false"))
        return false;
    // Any nonzero number counts as true: "2" is true, "0.0" is false, and "yes" gives no value.
    if (const auto number = ParseReal(word))
        return *number != 0;
    return std::nullopt;
}

std::optional<std::uint32_t> ParseColour(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    // "0x" is a prefix only before a digit; "0xzz" is the number 0.
    if (at + 2 < text.size() && text[at] == '0' && Lower(text[at + 1]) == 'x' && HexDigit(text[at + 2]) >= 0)
        at += 2;
    std::uint32_t value = 0;
    bool any = false;
    for (; at < text.size(); ++at) {
        // The first other character ends the scan without an error, so "12g4" gives 0x12.
        const int digit = HexDigit(text[at]);
        if (digit < 0)
            break;
        // A ninth digit pushes the first one out: the value is 32 bits.
        value = value << 4 | std::uint32_t(digit);
        any = true;
    }
    // Separates text without digits from a real zero, since value is 0 in both cases.
    if (!any)
        return std::nullopt;
    return value;
}

} // namespace layout
