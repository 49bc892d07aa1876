/*
 * The couple game's measures of how well a couple dances: the small hearts
 * of each member's string, the tip and middle hearts of the couple's big
 * heart, the song's size class by its notes, and the photo value with the
 * pose and picture it earns at the end.
 *
 * Everything is a member's perfect judgements against the chart's notes. The
 * rates are kept as whole numbers and compared as such, so a rate that is
 * exactly a threshold (0.9, 0.95) counts as reaching it, and a chart without
 * notes gives every rate 0 instead of a division by zero.
 */
#pragma once

#include <cstdint>
#include <optional>

namespace couple {

inline constexpr std::uint32_t kStringHearts = 20;

// The hearts of a member's string that are shown: 20 for every 95 per cent
// of the notes hit perfectly, none for a member who is missing or out
// (`counts` false), at most 20.
std::uint32_t StringHearts(std::uint32_t perfect, bool counts, std::int32_t totalNotes);

// A couple's two members as the hearts see them.
struct SPair {
    std::uint32_t perfectA = 0, perfectB = 0;
    bool countsA = false, countsB = false;
    // The perfects of the members that count.
    std::uint64_t Perfects() const;
};
// The tip heart shows once the couple has any perfect; the middle heart
// once its two rates add up to 1.9.
bool TipShown(const SPair& pair, std::int32_t totalNotes);
bool MiddleShown(const SPair& pair, std::int32_t totalNotes);
// The couple placed best by its hearts: the highest sum of rates above 0,
// the lower record on equal sums; none when no couple has a perfect.
std::optional<std::uint8_t> BestCouple(const SPair* pairs, std::uint8_t count, std::int32_t totalNotes);

// 0 below 300 notes, 1 below 500, else 2.
std::uint8_t SizeClass(std::int32_t totalNotes);

// The photo value: the mean of the two members' rates, a member who is
// missing or whose life fell below -149 adding 0; exactly as a fraction.
struct SPhotoValue {
    std::uint64_t perfects = 0;
    std::uint64_t notes = 0; // twice the chart's notes; 0 for none

    static SPhotoValue Of(const SPair& pair, std::int32_t totalNotes);
    float Value() const;
    // value >= num / den, and value > num / den.
    bool AtLeast(std::uint64_t num, std::uint64_t den) const;
    bool Above(std::uint64_t num, std::uint64_t den) const;
};

// The ending's motion: happy from a photo value of 0.8.
bool Happy(const SPhotoValue& value);

// The pose of a couple's photograph: its motion group (13 to 16), whether
// the camera path, frame and picture follow it (a value of 0.8 or more),
// and whether a perfect couple's flash and sparkle come with it. None for a
// value of 0.7 or less, which takes no photograph.
struct SPhotoPose {
    int group = 0;
    bool photographed = false;
    bool flash = false;
};
std::optional<SPhotoPose> PhotoPose(const SPhotoValue& value, std::uint8_t sizeClass);

} // namespace couple
