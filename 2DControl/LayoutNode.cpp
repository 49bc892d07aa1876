/*
 * Gives controls exact-name lookup in a layout node and strict value parsing that ends in a bool
 * and an out parameter.
 */
#include "2DControl/LayoutNode.h"

#include "2DControl/LayoutValues.h"

const std::string* SLayoutNode::Find(std::string_view attribute) const
{
    // A linear search in document order; the returned pointer refers into attributes, so changing
    // that vector can invalidate it.
    for (const auto& [key, value] : attributes)
        if (key == attribute)
            return &value;
    return nullptr;
}

namespace {

// The layout reader's own conversions, so that sub-elements read their
// values exactly as elements do.
template <typename T, typename U>
bool Take(const std::optional<U>& value, T& out)
{
    // Returning before the assignment preserves a default the caller has put in out.
    if (!value)
        return false;
    out = *value;
    return true;
}

} // namespace

bool ParseLayoutInt(std::string_view text, std::int32_t& out) { return Take(layout::ParseInteger(text), out); }

bool ParseLayoutUnsigned(std::string_view text, std::uint32_t& out) { return Take(layout::ParseUnsigned(text), out); }

bool ParseLayoutBool(std::string_view text, bool& out) { return Take(layout::ParseBoolean(text), out); }

bool ParseLayoutColour(std::string_view text, std::uint32_t& out) { return Take(layout::ParseColour(text), out); }
