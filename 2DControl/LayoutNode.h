/*
 * SLayoutNode: a layout element as the controls that read their own
 * sub-elements see it (scroll bar parts, list columns, a combo box's list):
 * its name, its attributes in document order and its child elements. The
 * layout reader hands a control its element in this form; a control never
 * sees the document itself. Names and values are GBK bytes and compare
 * exactly.
 *
 * The Parse functions are the strict conversions of layout values: the
 * whole text must be the number or the word; they leave `out` alone and
 * return false otherwise.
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

// Optionally signed decimal, within 32 bits.
bool ParseLayoutInt(std::string_view text, std::int32_t& out);
// Decimal without sign, within 32 bits.
bool ParseLayoutUnsigned(std::string_view text, std::uint32_t& out);
// "true" or "false" in any case, or a number (0 false).
bool ParseLayoutBool(std::string_view text, bool& out);
// Hexadecimal digits with an optional "0x".
bool ParseLayoutColour(std::string_view text, std::uint32_t& out);
