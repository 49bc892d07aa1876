/*
 * SLayoutNode: a layout element as the controls that read their own
 * sub-elements see it (scroll bar parts, list columns, a combo box's list):
 * its name, its attributes in document order and its child elements. The
 * layout reader hands a control its element in this form; a control never
 * sees the document itself. Names and values are GBK bytes and compare
 * exactly.
 *
 * The Parse functions are the layout reader's strict conversions of values;
 * they leave `out` alone and return false when the text does not convert.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SLayoutNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<SLayoutNode> children;

    // The value of the first attribute of that name, or null.
    const std::string* Find(std::string_view attribute) const;
};

bool ParseLayoutInt(std::string_view text, std::int32_t& out);
bool ParseLayoutUnsigned(std::string_view text, std::uint32_t& out);
bool ParseLayoutBool(std::string_view text, bool& out);
bool ParseLayoutColour(std::string_view text, std::uint32_t& out);
