// The engine's side of its note effects: the hit-effect file, the round
// banners and item casts the song-play screens start, and the item effects
// that follow a cast for 20 s.
#include "Note/NewNote.h"

#include "2DControl/Callback.h"
#include "System/FrameNow.h"
#include "System/LogMgr.h"
#include "System/MemReader.h"
#include "System/PackFile.h"
#include "world/Random.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

// The covering pictures' places from the field's x offset; the slant
// field's lie lower.
constexpr float kCoverPlaces[CNoteEffects::kCoverCount][2] = {{174, 197}, {9, 88}, {39, 112}, {21, 180}, {117, 96}};
constexpr float kSlantCoverDrop = 200;
constexpr std::uint32_t kCoverInterval = 250;

// The speed shift: two steps, ending no slower than index 1 and no faster
// than 8.
constexpr std::int32_t kShiftSteps = 2;
constexpr std::int32_t kSlowestShift = 1;
constexpr std::int32_t kFastestShift = 8;

constexpr std::uint32_t kBlinkColours[] = {0xFFFFFFFF, 0x82FFFFFF, 0x00FFFFFF};

bool Elapsed(std::uint32_t now, std::uint32_t stamp, std::uint32_t ms) { return now - stamp > ms; }

} // namespace

void CNewNote::InitNoteEffects()
{
    m_noteEffects.Init(m_field);
    m_noteEffects.AddItemListener(MakeCallback(this, &CNewNote::OnItemEffect));
}

void CNewNote::LoadHitEffect(const std::string& name)
{
    // From now on the engine shows its own effects, with pictures or not.
    m_effects = &m_noteEffects;
    std::vector<std::uint8_t> bytes;
    if (!CPackFile::ReadWhole(name, bytes)) {
        LOG_EVENT(1, ("hit effect " + name + " not found").c_str());
        return;
    }
    m_noteEffects.ReleaseLists();
    CMemReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    char line[CMemReader::kLineBuffer];
    for (std::size_t i = 0; reader.ReadLine(line); ++i) {
        if (i == CNoteEffects::kFileLines) {
            LOG_EVENT(1, ("hit effect " + name + " has more than 21 lines; the rest is not read").c_str());
            break;
        }
        m_noteEffects.LoadLine(line, i);
    }
}

void CNewNote::StartRoundAnimation(std::uint32_t interval, std::uint8_t introVisible)
{
    m_noteEffects.StartRoundAnimation(interval, introVisible != 0);
}

void CNewNote::StartMatchRoundAnimation(std::uint32_t interval) { m_noteEffects.StartMatchRoundAnimation(interval); }

void CNewNote::StartItemEffect(std::int32_t item) { m_noteEffects.StartItemEffect(item); }

void CNewNote::StartAnnouncement(std::int32_t number) { m_noteEffects.StartAnnouncement(number); }

void CNewNote::DrawNoteEffects(CNoteEffects::Part part) const
{
    if (m_effects == &m_noteEffects)
        m_noteEffects.Draw(part);
}

// ---- Item effects -----------------------------------------------------------

void CNewNote::OnItemEffect(CNewNote* engine, std::int32_t item)
{
    SNoteItemEffects& items = engine->m_items;
    const std::uint32_t now = FrameNow();
    switch (item) {
    case 0:
        // The shift is made at the next drawing, from the speed then.
        items.speedShift = true;
        items.shifted = false;
        break;
    case 1:
        items.blinking = true;
        items.blinkSteps = 0;
        items.blinkStamp = now;
        break;
    case 2: {
        const float x = engine->m_field.fieldX;
        const float drop = engine->m_field.layout == NoteFieldLayout::kSlant ? kSlantCoverDrop : 0;
        for (std::size_t n = 0; n < CNoteEffects::kCoverCount; ++n)
            engine->m_noteEffects.StartItemPicture(x + kCoverPlaces[n][0], kCoverPlaces[n][1] + drop, kCoverInterval,
                                                   std::int32_t(n));
        items.covered = true;
        items.coverStamp = now;
        break;
    }
    case 3:
        engine->MarkRandomNotes(engine->GetViewBar());
        items.marked = true;
        items.markStamp = now;
        break;
    default:
        break;
    }
}

void CNewNote::UpdateItemEffects()
{
    SNoteItemEffects& items = m_items;
    const std::uint32_t now = FrameNow();
    if (items.speedShift && !items.shifted) {
        const std::int32_t index = GetScrollSpeedIndex();
        if (items.speedBefore < 0)
            items.speedBefore = index;
        const bool up = (GlobalRandom()() & 1) != 0;
        const std::int32_t shifted = index + (up ? kShiftSteps : -kShiftSteps);
        SetScrollSpeed(std::clamp(shifted, kSlowestShift, kFastestShift));
        items.shifted = true;
        items.shiftStamp = now;
    } else if (items.shifted && Elapsed(now, items.shiftStamp, SNoteItemEffects::kDurationMs)) {
        SetScrollSpeed(items.speedBefore);
        items.speedShift = items.shifted = false;
        items.speedBefore = -1;
    }
    if (items.blinking && Elapsed(now, items.blinkStamp, SNoteItemEffects::kBlinkStepMs)) {
        items.blinkStamp = now;
        if (++items.blinkSteps >= SNoteItemEffects::kBlinkSteps)
            items.blinking = false;
    }
    if (items.covered && Elapsed(now, items.coverStamp, SNoteItemEffects::kDurationMs)) {
        for (std::size_t n = 0; n < CNoteEffects::kCoverCount; ++n)
            m_noteEffects.StopSlot(CNoteEffects::kFirstCoverSlot + n);
        items.covered = false;
    }
    if (items.marked && Elapsed(now, items.markStamp, SNoteItemEffects::kDurationMs)) {
        ClearMarksBeyondField();
        items.marked = false;
    }
}

std::uint32_t CNewNote::GetItemNoteColour() const
{
    return m_items.blinking ? kBlinkColours[m_items.blinkSteps % std::size(kBlinkColours)] : kBlinkColours[0];
}

void CNewNote::ClearMarksBeyondField()
{
    // The notes not yet shown: from the first of the two bars past the one
    // above the field's top, in the order the clock meets them, to the last
    // note.
    if (!IsLoaded())
        return;
    const std::int64_t first = m_chart.FirstSerialPastField(GetViewBar());
    if (first < 0)
        return;
    for (auto s = static_cast<std::size_t>(first); s < m_noteMarks.size(); ++s)
        m_noteMarks[s] = 0;
}
