#include "2DControl/LayoutNode.h"

#include <charconv>

const std::string* SLayoutNode::Find(std::string_view attribute) const
{
    for (const auto& [key, value] : attributes)
        if (key == attribute)
            return &value;
    return nullptr;
}

namespace {

template <typename T>
bool ParseWhole(std::string_view text, T& out, int base = 10)
{
    if (text.empty())
        return false;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    out = value;
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

} // namespace

bool ParseLayoutInt(std::string_view text, std::int32_t& out)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    return ParseWhole(text, out);
}

bool ParseLayoutUnsigned(std::string_view text, std::uint32_t& out)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    return ParseWhole(text, out);
}

bool ParseLayoutBool(std::string_view text, bool& out)
{
    if (EqualsNoCase(text, "true")) {
        out = true;
        return true;
    }
    if (EqualsNoCase(text, "false")) {
        out = false;
        return true;
    }
    std::int32_t number = 0;
    if (!ParseLayoutInt(text, number))
        return false;
    out = number != 0;
    return true;
}

bool ParseLayoutColour(std::string_view text, std::uint32_t& out)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    return ParseWhole(text, out, 16);
}
