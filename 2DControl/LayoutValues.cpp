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
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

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
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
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
    if (const auto number = ParseReal(word))
        return *number != 0;
    return std::nullopt;
}

std::optional<std::uint32_t> ParseColour(std::string_view text)
{
    text = Trim(text);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        const char l = Lower(c);
        std::uint32_t digit = 0;
        if (l >= '0' && l <= '9')
            digit = std::uint32_t(l - '0');
        else if (l >= 'a' && l <= 'f')
            digit = std::uint32_t(l - 'a' + 10);
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

} // namespace layout
