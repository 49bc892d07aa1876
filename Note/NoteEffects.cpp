// The note effects' slots: which list and place each kind of effect takes,
// how a slot steps on the frame clock, and how it is drawn.
#include "Note/NoteEffects.h"

#include "System/FrameNow.h"
#include "System/GameConfig.h"
#include "System/Render2D.h"
#include "sound/SoundMgr.h"
#include "world/Random.h"

#include <algorithm>
#include <numbers>
#include <utility>

namespace {

// The middle of the 800-pixel width that RoundBannerLeft counts with; it is also the pivot of the
// turned lane pictures.
constexpr float kScreenCentreX = 400;
constexpr float kScreenCentreY = 300;

// The judgement and the combo: left and centred fields.
constexpr float kLeftX = 170;
constexpr float kCentreX = 413;
constexpr float kJudgementY = 216;
constexpr float kComboY = 286;
constexpr float kDigitY = 346;
constexpr float kDigitSpacing = 50;
constexpr float kScoreScale = 0.8f;

// The item casts.
constexpr float kItemLeftX = 128;
constexpr float kItemCentreX = 368;
constexpr float kItemY = 268;
constexpr std::uint32_t kItemInterval = 50;
constexpr int kItemSound = 27;

constexpr std::uint32_t kHoldEndInterval = 100;
constexpr std::uint32_t kRoundRestSteps = 20;

constexpr std::uint32_t kDimmed = 0xCCFFFFFF; // white at 80 %

constexpr const char* kShowTimeHit = "Eft_SHOWTIME\\Eft_Hit.an";

// Indexed by a slot's step count, so each entry lasts one interval of the slot.
constexpr float kPopIn[] = {2.0f, 2.0f, 1.6f, 1.6f, 1.4f, 1.4f, 1.0f, 1.0f, 1.1f, 1.1f, 1.05f, 1.05f};
constexpr std::uint8_t kFadeIn[] = {0x66, 0x66, 0x66, 0x7F, 0x7F, 0xB2, 0xB2};
constexpr std::uint32_t kHalfShownSteps = 7; // at 0xCC after the fade-in table
// An item's cast picture arrives large and settles.
constexpr float kItemPopIn[] = {1.5f, 1.3f, 1.15f, 1.05f, 0.98f};

// The single column's arms as the field turns them: down as drawn, left,
// up and right a quarter, a half and three quarters round.
constexpr int kLaneQuarterTurns[CNoteEffects::kLanes] = {1, 0, 2, 3};

// Decides two things: which slots Draw takes for Part::kLanes, and which pictures DrawSlot may
// turn in the single column. A slot added here gets both.
bool IsLaneSlot(std::size_t slot)
{
    return slot < CNoteEffects::kHitSlots ||
           (slot >= CNoteEffects::kFirstHoldSlot && slot < CNoteEffects::kFirstHoldSlot + CNoteEffects::kLanes) ||
           slot == CNoteEffects::kHoldEndSlot ||
           (slot >= CNoteEffects::kFirstMarkSlot && slot < CNoteEffects::kFirstMarkSlot + CNoteEffects::kLanes);
}

bool IsCoverSlot(std::size_t slot)
{
    return slot >= CNoteEffects::kFirstCoverSlot && slot < CNoteEffects::kFirstCoverSlot + CNoteEffects::kCoverCount;
}

bool IsItemSlot(std::size_t slot)
{
    return slot >= CNoteEffects::kFirstItemSlot && slot < CNoteEffects::kFirstItemSlot + CNoteEffects::kItemCount;
}

bool IsRoundSlot(std::size_t slot)
{
    return slot == CNoteEffects::kRoundSlot || slot == CNoteEffects::kMatchRoundSlot;
}

std::uint32_t WithAlpha(std::uint8_t alpha) { return std::uint32_t(alpha) << 24 | 0x00FFFFFFu; }

} // namespace

CNoteEffects::CNoteEffects()
{
    D3DXMATRIX turn, place;
    D3DXMatrixTranslation(&place, kScreenCentreX, kScreenCentreY, 0);
    for (std::size_t q = 0; q < m_orientations.size(); ++q) {
        // Entry q is q quarter turns. In turn * place the turn about the origin comes first and
        // the move to the screen centre second; the other way round, the move itself would be
        // turned too.
        D3DXMatrixRotationZ(&turn, float(q) * std::numbers::pi_v<float> / 2);
        m_orientations[q] = turn * place;
    }
}

CNoteEffects::~CNoteEffects() { ReleaseLists(); }

// Resets the slots and the play state but leaves the picture lists loaded. It has to run before
// LoadLine reaches the hit list, because LoadLine looks at m_showTimeRoom to decide whether the
// show-time hits are loaded too.
void CNoteEffects::Init(const SNoteField& field)
{
    m_slots.fill(SSlot{});
    m_phase = kPhaseIdle;
    m_introVisible = true;
    m_combo = 0;
    m_itemStamp = 0;
    m_showTimeRoom = field.showTimeRoom;
    m_column = field.layout == NoteFieldLayout::kSingleColumn;
    switch (field.layout) {
    case NoteFieldLayout::kFlatCentre:
    case NoteFieldLayout::kSlant:
        m_centred = true;
        break;
    case NoteFieldLayout::kSingleColumn: {
        const CGameConfig* config = CGameConfig::GetInstance();
        // Without a config the field counts as not centred.
        m_centred = config && config->IsNotePadCentred();
        break;
    }
    default:
        m_centred = false;
        break;
    }
}

// ---- Lists --------------------------------------------------------------------

void CNoteEffects::SetList(std::size_t list, std::vector<SNotePicture> pictures)
{
    // Gives back the old pictures' references and takes over those of the new ones without adding
    // any, so the caller must hand in pictures whose references the list may keep.
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (textures)
        for (const SNotePicture& picture : m_lists[list])
            if (picture.texture)
                textures->Release(picture.texture);
    m_lists[list] = std::move(pictures);
}

void CNoteEffects::CopyList(std::size_t to, std::size_t from)
{
    if (to == from)
        return;
    // Each list holds its own reference to every picture.
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        for (const SNotePicture& picture : m_lists[from])
            if (picture.texture)
                textures->AddRef(picture.texture);
    // The source is passed as a copy and stays whole. The references were added before SetList
    // releases the old ones, so a texture in both lists does not run out of references in between.
    // That happens when EndShowTime runs without a show time before it: the hit list and its
    // backup then hold the same textures.
    SetList(to, m_lists[from]);
}

void CNoteEffects::ReleaseLists()
{
    for (std::size_t list = 0; list < m_lists.size(); ++list)
        SetList(list, {});
}

// The line's number is also the number of the list it fills; lines from kFileLines on are ignored.
void CNoteEffects::LoadLine(const std::string& name, std::size_t line)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (line >= kFileLines || !textures)
        return;
    const auto load = [textures](const std::string& animation) {
        std::vector<TextureHandle> handles;
        textures->LoadAnimation(animation, &handles, 1, true);
        std::vector<SNotePicture> pictures;
        pictures.reserve(handles.size());
        for (const TextureHandle handle : handles)
            pictures.push_back(SNotePicture::Of(handle));
        return pictures;
    };
    SetList(line, load(name));
    // The backup is taken from the hit list just loaded. With both sets in memory, BeginShowTime
    // and EndShowTime only copy lists and load nothing.
    if (line == kHitList && m_showTimeRoom) {
        CopyList(kNormalHitList, kHitList);
        SetList(kShowTimeHitList, load(kShowTimeHit));
    }
}

void CNoteEffects::BeginShowTime()
{
    // Without show-time pictures the normal hits stay; copying the empty list would leave hits
    // with nothing to start. A hit already running on this list keeps its first picture and frame
    // count and goes on with the new pictures.
    if (!m_lists[kShowTimeHitList].empty())
        CopyList(kHitList, kShowTimeHitList);
}

void CNoteEffects::EndShowTime()
{
    if (!m_lists[kNormalHitList].empty())
        CopyList(kHitList, kNormalHitList);
}

// ---- Starters -----------------------------------------------------------------

bool CNoteEffects::StartSlot(std::size_t index, float x, float y, std::uint32_t interval, std::int32_t list,
                             std::uint32_t first, std::uint32_t count, bool loop, bool always)
{
    // `always` lets a slot run with no pictures, for effects whose end, digits or sound matter
    // even then.
    if (index >= kSlotCount || (count == 0 && !always))
        return false;
    SSlot& slot = m_slots[index];
    // Clears steps, frame and loops, so restarting a busy slot plays it from the start. It resets
    // the lane too, which is why the starters set the lane only after this call.
    slot = SSlot{};
    // The base place is kept apart because Step shifts x and y of the cover slots around it.
    slot.x = slot.baseX = x;
    slot.y = slot.baseY = y;
    slot.list = list;
    slot.first = first;
    slot.frameCount = count;
    slot.active = true;
    slot.loop = loop;
    slot.interval = interval;
    slot.stamp = FrameNow();
    return true;
}

bool CNoteEffects::StartWholeList(std::size_t index, float x, float y, std::uint32_t interval, std::int32_t list,
                                  bool loop, bool always)
{
    if (list < 0 || std::size_t(list) >= kListCount)
        return false;
    return StartSlot(index, x, y, interval, list, 0, std::uint32_t(m_lists[std::size_t(list)].size()), loop, always);
}

// A hit or hold list is four equal runs, one lane after the other. With 24 pictures a run is 6 and
// lane 2 starts at picture 12; with 26 it is still 6 and the last two go unused. A list of fewer
// than 4 gives 0, which starts nothing.
std::uint32_t CNoteEffects::HitRun(std::int32_t list) const
{
    if (list < 0 || std::size_t(list) >= kListCount)
        return 0;
    return std::uint32_t(m_lists[std::size_t(list)].size() / kLanes);
}

void CNoteEffects::StartHit(float x, float y, std::uint32_t interval, std::int32_t list, std::uint8_t lane)
{
    const std::uint32_t run = HitRun(list);
    if (lane >= kLanes || run == 0)
        return;
    // Hits share a pool, so several can overlap, even in one lane. When all its slots are busy the
    // new hit is dropped and the running ones play on.
    for (std::size_t i = 0; i < kHitSlots; ++i) {
        if (!m_slots[i].active) {
            StartSlot(i, x, y, interval, list, lane * run, run, false, false);
            m_slots[i].lane = lane;
            return;
        }
    }
}

void CNoteEffects::StartHold(float x, float y, std::uint32_t interval, std::int32_t list, std::uint8_t lane)
{
    // Each lane has its own looping slot that runs until StopHold; a second start in the lane
    // begins the loop again.
    const std::uint32_t run = HitRun(list);
    if (lane >= kLanes || !StartSlot(kFirstHoldSlot + lane, x, y, interval, list, lane * run, run, true, false))
        return;
    m_slots[kFirstHoldSlot + lane].lane = lane;
}

void CNoteEffects::StopHold(std::uint8_t lane)
{
    if (lane >= kLanes)
        return;
    SSlot& hold = m_slots[kFirstHoldSlot + lane];
    // Only a running hold gets an end picture, so a repeated stop does nothing.
    if (!hold.active)
        return;
    hold.active = false;
    // The end plays where the hold stood. All lanes share this one slot, so a second release cuts
    // the first one's end short.
    if (StartWholeList(kHoldEndSlot, hold.x, hold.y, kHoldEndInterval, kHoldEndList, false, false))
        m_slots[kHoldEndSlot].lane = lane;
}

void CNoteEffects::StartMark(float x, float y, std::uint32_t interval, std::uint8_t lane)
{
    // Marks use the whole list in every lane, not a run per lane as hits do.
    if (lane < kLanes && StartWholeList(kFirstMarkSlot + lane, x, y, interval, kMarkList, false, false))
        m_slots[kFirstMarkSlot + lane].lane = lane;
}

void CNoteEffects::StartJudgement(std::int32_t picture, std::uint32_t interval)
{
    // The picture number is the list number itself. A new judgement replaces the one showing and
    // starts its pop-in again.
    if (picture >= kFirstJudgementList && picture <= kLastJudgementList)
        StartWholeList(kJudgementSlot, m_centred ? kCentreX : kLeftX, kJudgementY, interval, picture, false, false);
}

void CNoteEffects::StartCombo(std::uint32_t interval, std::int32_t combo)
{
    // The digits show even where the label has no pictures.
    m_combo = combo;
    // Loops until ResetCombo. Every call restarts the slot, so the pop-in plays again with each
    // new count.
    StartWholeList(kComboSlot, m_centred ? kCentreX : kLeftX, kComboY, interval, kComboList, true, true);
}

void CNoteEffects::ResetCombo() { StopSlot(kComboSlot); }

void CNoteEffects::StartIntro1(float x, float y, std::uint32_t interval)
{
    // Started even with an empty list: the slot then finishes at its first step and Finish still
    // moves the phase on. Without that the phase would stay at the intro.
    StartWholeList(kIntro1Slot, x, y, interval, kIntro1List, false, true);
    m_phase = kPhaseIntro1;
}

void CNoteEffects::StartIntro2(float x, float y, std::uint32_t interval)
{
    StartWholeList(kIntro2Slot, x, y, interval, kIntro2List, false, true);
    m_phase = kPhaseIntro2;
}

void CNoteEffects::StartItemPicture(float x, float y, std::uint32_t interval, std::int32_t n)
{
    if (n >= 0 && std::size_t(n) < kCoverCount)
        StartWholeList(kFirstCoverSlot + std::size_t(n), x, y, interval, kCoverList, true, true);
}

void CNoteEffects::StartRoundAnimation(std::uint32_t interval, bool introVisible)
{
    // The banner takes the intros' place; they play again after it.
    StopSlot(kIntro1Slot);
    // A stopped slot does not pass through Finish, so the phase is left for this method to set.
    StopSlot(kIntro2Slot);
    // Only the first intro's drawing looks at this flag.
    m_introVisible = introVisible;
    StartWholeList(kRoundSlot, kScreenCentreX, kScreenCentreY, interval, kRoundList, true, true);
    m_phase = kPhaseRound;
}

void CNoteEffects::StartMatchRoundAnimation(std::uint32_t interval)
{
    StopSlot(kIntro1Slot);
    StopSlot(kIntro2Slot);
    StartWholeList(kMatchRoundSlot, kScreenCentreX, kScreenCentreY, interval, kMatchRoundList, true, true);
    m_phase = kPhaseMatchRound;
}

void CNoteEffects::StartAnnouncement(std::int32_t number)
{
    // Compared before the addition, so a large number cannot overflow kFirstItemList + number; the
    // last list is the highest one reachable.
    if (number < 0 || number >= std::int32_t(kListCount) - kFirstItemList)
        return;
    if (!StartWholeList(kAnnouncementSlot, m_centred ? kItemCentreX : kItemLeftX, kItemY, kItemInterval,
                        kFirstItemList + number, true, true))
        return;
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(kItemSound, true, 0);
}

void CNoteEffects::StartItemEffect(std::int32_t item)
{
    if (item < 0 || std::size_t(item) >= kItemCount)
        return;
    StartWholeList(kFirstItemSlot + std::size_t(item), m_centred ? kItemCentreX : kItemLeftX, kItemY, kItemInterval,
                   kFirstItemList + item, true, true);
    // One stamp serves all casts: a new item also prolongs the ones still showing, and they end
    // together in EndItemCasts.
    m_itemStamp = FrameNow();
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(kItemSound, true, 0);
}

void CNoteEffects::StopSlot(std::size_t slot)
{
    if (slot < kSlotCount)
        m_slots[slot].active = false;
}

// ---- Frames -------------------------------------------------------------------

void CNoteEffects::Update()
{
    const std::uint32_t now = FrameNow();
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        SSlot& slot = m_slots[i];
        // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFFB to 5 is 10 ms. A
        // slot steps only once more than its interval has passed.
        if (!slot.active || now - slot.stamp <= slot.interval)
            continue;
        // Set to now and not to stamp + interval, so a late frame makes one step and does not
        // catch up: with an interval of 50, a gap of 130 ms still moves one picture.
        slot.stamp = now;
        Step(i, slot);
    }
    EndItemCasts();
}

void CNoteEffects::Step(std::size_t index, SSlot& slot)
{
    // Unlike frame, steps runs on through the loops; the pop-ins and the banner's path go by it.
    ++slot.steps;
    if (IsCoverSlot(index)) {
        auto& random = GlobalRandom();
        // Shakes the picture by 0 to 9 pixels across and 0 to 18 down, at a scale of 0.95 to 1.04.
        // Starting from the base each time keeps it from drifting away.
        slot.x = slot.baseX + float(random() % 10);
        slot.y = slot.baseY + float(random() % 19);
        slot.scale = 0.95f + float(random() % 10) * 0.01f;
    }
    // Written as frame + 1 because frameCount may be 0, and frameCount - 1 would then wrap to a
    // huge number.
    if (slot.frame + 1 < slot.frameCount) {
        ++slot.frame;
    } else if (slot.loop) {
        slot.frame = 0;
        ++slot.loops;
    } else {
        Finish(index, slot);
        return;
    }
    // These slots loop and so would not end by themselves; the step count ends them. Other looping
    // slots run until they are stopped or, for the item casts, timed out.
    if ((IsRoundSlot(index) || index == kAnnouncementSlot) && slot.steps >= kRoundSteps)
        Finish(index, slot);
}

void CNoteEffects::Finish(std::size_t index, SSlot& slot)
{
    slot.active = false;
    // Each animation moves on only the phase it began.
    const struct {
        std::size_t slot;
        std::int32_t from, to;
    } moves[] = {{kIntro1Slot, kPhaseIntro1, kPhaseIntro1Ended},
                 {kIntro2Slot, kPhaseIntro2, kPhasePlaying},
                 {kRoundSlot, kPhaseRound, kPhaseIdle},
                 {kMatchRoundSlot, kPhaseMatchRound, kPhaseIdle}};
    // If the first intro ends after the second has begun, the phase is already kPhaseIntro2 and
    // stays so.
    for (const auto& move : moves)
        if (move.slot == index && m_phase == move.from)
            m_phase = move.to;
}

void CNoteEffects::EndItemCasts()
{
    // The ended items are noted before the slots are cleared, since the active flags are the only
    // record of them.
    std::array<std::int32_t, kItemCount> ended{};
    std::size_t count = 0;
    for (std::size_t a = 0; a < kItemCount; ++a)
        if (m_slots[kFirstItemSlot + a].active)
            ended[count++] = std::int32_t(a);
    // Goes by the time since the latest cast, not by the slots' own frames.
    if (count == 0 || FrameNow() - m_itemStamp <= kItemCastMs)
        return;
    for (std::size_t a = 0; a < kItemCount; ++a)
        m_slots[kFirstItemSlot + a].active = false;
    // Fired only after all the slots are cleared, so an item started by a listener is not switched
    // off by this same pass.
    for (std::size_t i = 0; i < count; ++i)
        m_itemListeners.Fire1(ended[i]);
}

// ---- Tables -------------------------------------------------------------------

float CNoteEffects::PopInScale(std::uint32_t step)
{
    // Step 2 gives 1.6 and step 12 onwards 1. The judgement and combo multiply this by
    // kScoreScale, so they start at 1.6 and settle at 0.8.
    return step < std::size(kPopIn) ? kPopIn[step] : 1.0f;
}

std::uint8_t CNoteEffects::PopInAlpha(std::uint32_t step)
{
    if (step < std::size(kFadeIn))
        return kFadeIn[step];
    // Steps 0 to 6 come from the table, 7 to 13 stay at 0xCC, and from 14 on the picture is
    // opaque.
    return step < std::size(kFadeIn) + kHalfShownSteps ? 0xCC : 0xFF;
}

float CNoteEffects::DigitX(std::size_t digits, bool centred)
{
    // The least significant digit's x for 1 to 4 digits; longer numbers go
    // on growing to the left by the same 25 pixels a digit.
    constexpr float kFirst[] = {170, 190, 215, 240};
    // Centring moves everything right by 413 - 170 = 243, so two digits start at 433 instead of
    // 190.
    const float offset = centred ? kCentreX - kLeftX : 0;
    if (digits == 0)
        return kFirst[0] + offset;
    if (digits <= std::size(kFirst))
        return kFirst[digits - 1] + offset;
    // Five digits give 240 + 25 = 265. Half of kDigitSpacing for each further digit keeps the
    // middle of the number in place.
    return kFirst[3] + 25.0f * float(digits - std::size(kFirst)) + offset;
}

float CNoteEffects::RoundBannerLeft(std::uint32_t step, float w)
{
    // Steps of s pixels from off the left edge, resting 20 steps with the
    // picture at the middle.
    const auto width = static_cast<std::int32_t>(std::max(0.0f, w));
    // At least 26 for any width, so the division below has no zero divisor.
    const std::int32_t s = (width + 800) / 30;
    // The number of steps until the picture's centre reaches the middle.
    const std::int32_t c = (width / 2 + 400) / s;
    // Steps spent resting are taken off the count. For a width of 400, s is 40 and c is 15: steps
    // 15 to 35 all give a left edge of 200, step 36 moves on to 240, and step 50 reaches 800, just
    // off the right edge.
    const std::int32_t moved = std::int32_t(step) - std::clamp(std::int32_t(step) - c, 0, std::int32_t(kRoundRestSteps));
    return float(moved * s) - float(width);
}

// ---- Drawing ------------------------------------------------------------------

const SNotePicture* CNoteEffects::Picture(const SSlot& slot) const
{
    if (slot.list < 0 || std::size_t(slot.list) >= kListCount)
        return nullptr;
    const auto& list = m_lists[std::size_t(slot.list)];
    const std::size_t index = std::size_t(slot.first) + slot.frame;
    // The list may have been replaced or emptied since the slot started, so the index is checked
    // at each draw and a missing picture is simply not drawn.
    return index < list.size() && list[index].texture ? &list[index] : nullptr;
}

void CNoteEffects::Draw(Part part) const
{
    if (!CRender2D::GetInstance())
        return;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const SSlot& slot = m_slots[i];
        // kAll takes every active slot; otherwise the comparison picks the lane slots for kLanes
        // and the remaining ones for the other part.
        if (slot.active && (part == Part::kAll || (part == Part::kLanes) == IsLaneSlot(i)))
            DrawSlot(i, slot);
    }
}

void CNoteEffects::DrawPicture(const SNotePicture& picture, float cx, float cy, float scale, std::uint32_t colour,
                               const D3DXMATRIX* matrix) const
{
    // Scaling is about the centre, so a pop-in grows evenly to all sides. The renderer is used
    // unchecked here because Draw has already returned if there is none.
    const float w = picture.width * scale, h = picture.height * scale;
    const SRect2D rect{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
    const SRect2D tex{0, 0, picture.u, picture.v};
    CRender2D::GetInstance()->DrawSprite(&rect, 0, &tex, picture.texture, colour, matrix);
}

void CNoteEffects::DrawSlot(std::size_t index, const SSlot& slot) const
{
    if (index == kComboSlot) {
        DrawCombo(slot);
        return;
    }
    // Only the drawing is left out: the hidden intro still steps in Update and moves the phase on
    // when it ends.
    if (index == kIntro1Slot && !m_introVisible)
        return;
    const SNotePicture* picture = Picture(slot);
    if (!picture)
        return;
    if (index == kJudgementSlot) {
        DrawPicture(*picture, slot.x, slot.y, PopInScale(slot.steps) * kScoreScale, WithAlpha(PopInAlpha(slot.steps)),
                    nullptr);
    } else if (IsRoundSlot(index)) {
        const float left = RoundBannerLeft(slot.steps, picture->width);
        // DrawPicture wants the centre, hence the half width. The banner's x comes from the step
        // count alone; slot.x is not used.
        DrawPicture(*picture, left + picture->width / 2, slot.y, 1, kDimmed, nullptr);
    } else if (IsCoverSlot(index)) {
        DrawPicture(*picture, slot.x, slot.y, slot.scale, kDimmed, nullptr);
    } else if (IsItemSlot(index)) {
        const float scale = slot.steps < std::size(kItemPopIn) ? kItemPopIn[slot.steps] : 1.0f;
        DrawPicture(*picture, slot.x, slot.y, scale, kDimmed, nullptr);
    } else {
        // The lane is checked because it indexes the table. Lane 0 takes entry 1, a quarter turn,
        // and lane 1 entry 0, as drawn.
        const bool turned = m_column && IsLaneSlot(index) && slot.lane < kLanes;
        DrawPicture(*picture, slot.x, slot.y, 1, kDimmed,
                    turned ? &m_orientations[std::size_t(kLaneQuarterTurns[slot.lane])] : nullptr);
    }
}

void CNoteEffects::DrawCombo(const SSlot& slot) const
{
    const float scale = PopInScale(slot.steps) * kScoreScale;
    const std::uint32_t colour = WithAlpha(PopInAlpha(slot.steps));
    if (const SNotePicture* label = Picture(slot))
        DrawPicture(*label, slot.x, slot.y, scale, colour, nullptr);
    if (m_combo < 0)
        return;
    std::array<std::uint8_t, 10> digits{};
    std::size_t count = 0;
    // The count == 0 test makes a combo of 0 show one digit. Digits come out lowest first, 123 as
    // 3, 2, 1, and ten places hold the largest 32-bit combo, 2147483647.
    for (std::uint32_t rest = std::uint32_t(m_combo); count == 0 || rest > 0; rest /= 10)
        digits[count++] = std::uint8_t(rest % 10);
    const auto& pictures = m_lists[kDigitList];
    const float x = DigitX(count, m_centred);
    // Goes leftwards from the lowest digit: 123 on the left-hand field puts 3 at 215, 2 at 165 and
    // 1 at 115. A digit without a picture leaves its gap, and the others keep their places.
    for (std::size_t i = 0; i < count; ++i)
        if (digits[i] < pictures.size() && pictures[digits[i]].texture)
            DrawPicture(pictures[digits[i]], x - kDigitSpacing * float(i), kDigitY, scale, colour, nullptr);
}
