/*
 * Holds the looks of the four tutorial dancers as a constant table and copies the chosen row into
 * a fresh user record, leaving the other fields as the record's constructor sets them.
 */
#include "State/TutorialAvatars.h"

#include <array>

namespace {

struct STutorialLook {
    std::uint8_t sex;
    std::int32_t bodyShape;
    // Face, hair, top, trousers, hand, shoes.
    std::array<std::int32_t, 6> items;
};

constexpr std::array<STutorialLook, kTutorialCount> kLooks = {{
    {1, 110, {900001, 1434, 1133, 1311, 900005, 1438}},
    {0, 90, {900007, 1178, 1285, 1292, 828, 358}},
    {1, 110, {900001, 1125, 1242, 1258, 900005, 1437}},
    {0, 90, {900007, 1408, 1277, 1278, 949, 1411}},
}};

} // namespace

SUserInfo TutorialAvatar(int index)
{
    const STutorialLook& look = kLooks[index >= 0 && index < kTutorialCount ? std::size_t(index) : 0];
    SUserInfo record;
    record.sex = look.sex;
    record.bodyShape = look.bodyShape;
    // Item i goes to worn slot i, so the table's order has to follow the slots.
    for (std::size_t slot = 0; slot < look.items.size(); ++slot)
        record.wornItems[slot] = look.items[slot];
    return record;
}
