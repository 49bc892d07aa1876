/*
 * Turns a couple's perfect counts and the chart's notes into hearts, a ranking and the photo's
 * pose. Notes guards the note count for the functions that compare rates, and SPair::Perfects
 * leaves out a member who does not count. Rates are compared by cross-multiplying 64-bit integers,
 * so thresholds carry no rounding error.
 */
#include "State/CoupleHearts.h"

namespace couple {

namespace {

std::uint64_t Notes(std::int32_t totalNotes) { return totalNotes > 0 ? std::uint64_t(totalNotes) : 0; }

} // namespace

// With 200 notes, 95 perfects give 95 * 400 / 3800 = 10 hearts and 190 give 20. The division
// rounds down, so a heart shows once fully earned.
std::uint32_t StringHearts(std::uint32_t perfect, bool counts, std::int32_t totalNotes)
{
    const std::uint64_t notes = Notes(totalNotes);
    if (!counts || notes == 0)
        return 0;
    // A rate of 0.95 lights the whole string: 20 hearts for 19 in 20 notes.
    const std::uint64_t hearts = std::uint64_t(perfect) * 400 / (19 * notes);
    return hearts < kStringHearts ? std::uint32_t(hearts) : kStringHearts;
}

std::uint64_t SPair::Perfects() const
{
    return (countsA ? std::uint64_t(perfectA) : 0) + (countsB ? std::uint64_t(perfectB) : 0);
}

bool TipShown(const SPair& pair, std::int32_t totalNotes) { return Notes(totalNotes) > 0 && pair.Perfects() > 0; }

bool MiddleShown(const SPair& pair, std::int32_t totalNotes)
{
    const std::uint64_t notes = Notes(totalNotes);
    // With 200 notes the pair needs 380 perfects together: 3800 >= 3800.
    return notes > 0 && pair.Perfects() * 10 >= 19 * notes;
}

// The strict comparison keeps the lower record on a tie and lets no couple with 0 perfects win.
std::optional<std::uint8_t> BestCouple(const SPair* pairs, std::uint8_t count, std::int32_t totalNotes)
{
    if (Notes(totalNotes) == 0)
        return std::nullopt;
    std::optional<std::uint8_t> best;
    std::uint64_t bestPerfects = 0;
    // Every couple shares the chart, so the sums of rates order as the sums
    // of perfects do.
    for (std::uint8_t c = 0; c < count; ++c)
        if (const std::uint64_t p = pairs[c].Perfects(); p > bestPerfects) {
            bestPerfects = p;
            best = c;
        }
    return best;
}

std::uint8_t SizeClass(std::int32_t totalNotes) { return totalNotes < 300 ? 0 : totalNotes < 500 ? 1 : 2; }

SPhotoValue SPhotoValue::Of(const SPair& pair, std::int32_t totalNotes)
{
    // Doubling the notes makes the fraction a mean: 190 and 150 perfects of 200 notes give 340 /
    // 400 = 0.85.
    return {pair.Perfects(), 2 * Notes(totalNotes)};
}

float SPhotoValue::Value() const { return notes == 0 ? 0.0f : float(double(perfects) / double(notes)); }

bool SPhotoValue::AtLeast(std::uint64_t num, std::uint64_t den) const
{
    return notes != 0 && perfects * den >= num * notes;
}

bool SPhotoValue::Above(std::uint64_t num, std::uint64_t den) const
{
    return notes != 0 && perfects * den > num * notes;
}

bool Happy(const SPhotoValue& value) { return value.AtLeast(8, 10); }

// The tests climb through the thresholds, so each branch relies on the ones before it. A value of
// 0.85 gives group 14 in size class 2 and 13 below it; 0.75 gives 13 without a photograph.
std::optional<SPhotoPose> PhotoPose(const SPhotoValue& value, std::uint8_t sizeClass)
{
    if (!value.Above(7, 10))
        return std::nullopt;
    SPhotoPose pose;
    pose.photographed = value.AtLeast(8, 10);
    const bool big = sizeClass >= 2;
    if (!pose.photographed)
        pose.group = 13;
    else if (!value.AtLeast(9, 10))
        pose.group = big ? 14 : 13;
    else if (!value.AtLeast(98, 100))
        pose.group = big ? 15 : 14;
    else
        pose.group = sizeClass == 0 ? 14 : sizeClass == 1 ? 15 : 16;
    pose.flash = big && value.AtLeast(98, 100);
    return pose;
}

} // namespace couple
