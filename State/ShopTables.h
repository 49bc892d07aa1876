/*
 * The shop screen's fixed tables: its 21 category buttons with their codes
 * and the avatar slot whose tried-on item a category's list scrolls to, and
 * its four tabs with their group titles and the category each selects.
 */
#pragma once

#include <cstdint>

namespace shop_tables {

struct SCategory {
    const char* button;
    std::int32_t code;
    int slot; // -1: no slot
};

inline constexpr SCategory kCategoryTable[] = {
    {"hair", 1000, 1},        {"upper", 2000, 2},       {"under", 3000, 3},     {"hand", 4000, 4},
    {"shoe", 5000, 5},        {"expr", 6000, 6},        {"glasses", 7000, 7},   {"mask", 8000, 7},
    {"starface", 9000, 0},    {"suit", 10000, -1},      {"yiyuan", 11000, -1},  {"hot", 12000, -1},
    {"discount", 13000, -1},  {"package", 14000, -1},   {"merry", 15000, -1},   {"Convers", 16000, -1},
    {"lingdang", 17000, -1},  {"funcprop", 21000, -1},  {"pill", 22000, -1},    {"garnish", 23000, -1},
    {"effectplayer", 24000, -1},
};

struct STab {
    const char* title;
    std::int32_t category;
};

inline constexpr STab kTabTable[] = {
    {"Exclusive", 12000},
    {"Clothing", 2000},
    {"Cosmetology", 1000},
    {"Property", 21000},
};

// The row of a category code; the row of "upper" for a code of none.
inline int CategoryIndex(std::int32_t code)
{
    for (int i = 0; i < int(sizeof kCategoryTable / sizeof kCategoryTable[0]); ++i)
        if (kCategoryTable[i].code == code)
            return i;
    return 1;
}

inline int SlotOfCategory(std::int32_t code) { return kCategoryTable[CategoryIndex(code)].slot; }

} // namespace shop_tables
