/*
 * CNoteEffects: the short picture animations over a note field. Each runs
 * in a slot of its own kind (hits, holds, the judgement, the combo, the
 * intros, the round banners, the item pictures) from one of 23 picture
 * lists, stepping one picture per frame interval of the frame clock, and
 * either ends after its last picture or loops until it is stopped. The two
 * intros and the round banners move the intro phase that lets the chart
 * clock run; an item picture's end, 3000 ms after its cast, reaches the
 * listeners with the item's number.
 *
 * A list the ".dge" file left empty shows nothing: hits, holds, marks, the
 * judgement and the combo label do not start from it, while the intros,
 * banners and item pictures still run their time, so the phases and the
 * items go on without pictures. Every picture held is released with the
 * effects. Main thread only.
 */
#pragma once

#include "2DControl/CallbackList.h"
#include "Note/NoteEffectStarters.h"
#include "Note/NoteField.h"
#include "System/TextureMgrD3D.h"
#include "platform/D3DXMath.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the engine keeps of the item effects once a cast has ended; each
// lasts 20 s.
struct SNoteItemEffects {
    static constexpr std::uint32_t kDurationMs = 20000;
    static constexpr std::uint32_t kBlinkStepMs = 200;
    static constexpr std::uint32_t kBlinkSteps = 100;

    // 0: the scroll speed two steps up or down, made at the next drawing;
    // the speed index before the first shift comes back at the end.
    bool speedShift = false;
    bool shifted = false;
    std::uint32_t shiftStamp = 0;
    std::int32_t speedBefore = -1;
    // 1: the notes blink, a colour every 200 ms, for 100 steps.
    bool blinking = false;
    std::uint32_t blinkSteps = 0;
    std::uint32_t blinkStamp = 0;
    // 2: the covering pictures.
    bool covered = false;
    std::uint32_t coverStamp = 0;
    // 3: marks on the notes beyond the field.
    bool marked = false;
    std::uint32_t markStamp = 0;
};

class CNoteEffects final : public INoteEffects {
public:
    static constexpr std::size_t kListCount = 23;
    static constexpr std::size_t kFileLines = 21;
    static constexpr std::size_t kSlotCount = 255;
    static constexpr std::size_t kHitSlots = 100;
    static constexpr std::size_t kLanes = 4;

    // The lists: lines 0 to 20 of the ".dge", then the ShowTime rooms' copy
    // of line 2 and their ShowTime hit.
    enum List : std::int32_t {
        kHitList = 2,
        kMarkList = 3,
        kCoverList = 4,
        kFirstJudgementList = 5, // 5 perfect to 8 miss, as the pictures are numbered
        kLastJudgementList = 8,
        kComboList = 10,
        kDigitList = 11,
        kHoldEndList = 12,
        kIntro1List = 13,
        kIntro2List = 14,
        kRoundList = 15,
        kMatchRoundList = 16,
        kFirstItemList = 17,
        kNormalHitList = 21,
        kShowTimeHitList = 22,
    };
    enum Slot : std::size_t {
        kFirstHoldSlot = 101,
        kHoldEndSlot = 109,
        kComboSlot = 110,
        kJudgementSlot = 111,
        kIntro1Slot = 115,
        kIntro2Slot = 116,
        kRoundSlot = 117,
        kMatchRoundSlot = 118,
        kFirstMarkSlot = 127,
        kFirstCoverSlot = 135,
        kFirstItemSlot = 141,
        kAnnouncementSlot = 145,
    };
    static constexpr std::size_t kCoverCount = 5;
    static constexpr std::size_t kItemCount = 4;
    // A round banner's steps.
    static constexpr std::uint32_t kRoundSteps = 50;
    static constexpr std::uint32_t kItemCastMs = 3000;

    struct SSlot {
        // The picture's centre; the covering pictures jump around their base.
        float x = 0, y = 0;
        float baseX = 0, baseY = 0;
        float scale = 1;
        std::int32_t list = 0;
        // The slot shows pictures first .. first + frameCount - 1 of its list.
        std::uint32_t first = 0;
        std::uint32_t frame = 0;
        std::uint32_t frameCount = 0;
        bool active = false;
        bool loop = false;
        std::uint32_t interval = 0;
        std::uint32_t stamp = 0;
        std::uint8_t lane = 0;
        std::uint32_t loops = 0;
        // Steps since the start, looping or not: the judgement's and combo's
        // pop-in and the banners' slide go by them.
        std::uint32_t steps = 0;
    };

    // Where Draw draws: the lane effects (hits, holds, the hold end, marks)
    // follow the lanes, under the slant field's camera where there is one;
    // the rest stands on the screen.
    enum class Part : std::uint8_t { kAll, kLanes, kScreen };

    using ItemDelegate = CDelegateBase<std::int32_t>;

    CNoteEffects();
    ~CNoteEffects() override;
    CNoteEffects(const CNoteEffects&) = delete;
    CNoteEffects& operator=(const CNoteEffects&) = delete;

    // Every slot stopped, phase 0, the first intro shown. The field's layout
    // places the judgement and the combo (the centred and slant fields at
    // the centre, a single column by the lane-position option) and turns the
    // lane effects of a single column; ShowTime rooms keep the ShowTime hit.
    void Init(const SNoteField& field);
    // Line i of a ".dge" (0 to 20) into list i; in ShowTime rooms line 2 is
    // kept in list 21 too and the ShowTime hit is loaded into list 22.
    void LoadLine(const std::string& name, std::size_t line);
    void ReleaseLists();

    // ---- INoteEffects ----
    void StartHit(float x, float y, std::uint32_t interval, std::int32_t list, std::uint8_t lane) override;
    void StartMark(float x, float y, std::uint32_t interval, std::uint8_t lane) override;
    void StartHold(float x, float y, std::uint32_t interval, std::int32_t list, std::uint8_t lane) override;
    // A running hold gives way to the hold end at its place.
    void StopHold(std::uint8_t lane) override;
    void StartJudgement(std::int32_t picture, std::uint32_t interval) override;
    void StartCombo(std::uint32_t interval, std::int32_t combo) override;
    void ResetCombo() override;
    void StartIntro1(float x, float y, std::uint32_t interval) override;
    void StartIntro2(float x, float y, std::uint32_t interval) override;
    std::int32_t GetPhase() const override { return m_phase; }
    void Update() override;

    // Covering picture n (0 to 4) of item 2, around its base place.
    void StartItemPicture(float x, float y, std::uint32_t interval, std::int32_t n);
    // The PK (phase 5) and match (phase 118) round banners: 50 steps of the
    // interval, then phase 0 and the intros again. introVisible 0 hides the
    // first intro from now on.
    void StartRoundAnimation(std::uint32_t interval, bool introVisible);
    void StartMatchRoundAnimation(std::uint32_t interval);
    // A match's announcement `number`: picture list number + 17 where the
    // item pictures show, for as many steps as a round banner, with the
    // items' sound; no item is cast. A number whose list there is not
    // starts nothing.
    void StartAnnouncement(std::int32_t number);
    // The cast picture of item a (0 to 3), with its sound; 3000 ms after the
    // last cast the running casts end and each reaches the listeners.
    void StartItemEffect(std::int32_t item);
    void StopSlot(std::size_t slot);
    void AddItemListener(std::unique_ptr<ItemDelegate> listener) { m_itemListeners.Add(std::move(listener)); }

    // The ShowTime hit in place of the hit, and the hit again; a list that
    // was not loaded changes nothing.
    void BeginShowTime();
    void EndShowTime();

    void Draw(Part part = Part::kAll) const;

    const SSlot& GetSlot(std::size_t slot) const { return m_slots.at(slot); }
    const std::vector<SNotePicture>& GetList(std::size_t list) const { return m_lists.at(list); }
    std::int32_t GetCombo() const { return m_combo; }
    bool IsIntroVisible() const { return m_introVisible; }
    bool IsCentred() const { return m_centred; }
    std::uint32_t GetItemStamp() const { return m_itemStamp; }

    // The judgement's and combo's pop-in and opacity by step; the digits'
    // first x by their count.
    static float PopInScale(std::uint32_t step);
    static std::uint8_t PopInAlpha(std::uint32_t step);
    static float DigitX(std::size_t digits, bool centred);
    // The x of a round banner's left edge at a step, for a picture w wide.
    static float RoundBannerLeft(std::uint32_t step, float w);

private:
    // Starts a slot on a run of a list; false, starting nothing, when the
    // run is empty and `always` is not set.
    bool StartSlot(std::size_t slot, float x, float y, std::uint32_t interval, std::int32_t list,
                   std::uint32_t first, std::uint32_t count, bool loop, bool always);
    bool StartWholeList(std::size_t slot, float x, float y, std::uint32_t interval, std::int32_t list, bool loop,
                        bool always);
    // The lane's run of the hit list (four equal runs), 0 long when it has
    // none.
    std::uint32_t HitRun(std::int32_t list) const;
    void Step(std::size_t index, SSlot& slot);
    void Finish(std::size_t index, SSlot& slot);
    void EndItemCasts();
    void SetList(std::size_t list, std::vector<SNotePicture> pictures);
    void CopyList(std::size_t to, std::size_t from);
    const SNotePicture* Picture(const SSlot& slot) const;
    void DrawSlot(std::size_t index, const SSlot& slot) const;
    void DrawPicture(const SNotePicture& picture, float cx, float cy, float scale, std::uint32_t colour,
                     const D3DXMATRIX* matrix) const;
    void DrawCombo(const SSlot& slot) const;

    std::array<std::vector<SNotePicture>, kListCount> m_lists;
    std::array<SSlot, kSlotCount> m_slots{};
    std::int32_t m_phase = kPhaseIdle;
    bool m_introVisible = true;
    bool m_centred = false;
    bool m_column = false;
    bool m_showTimeRoom = false;
    std::int32_t m_combo = 0;
    std::uint32_t m_itemStamp = 0;
    CCallbackList<std::int32_t> m_itemListeners;
    // The single column's quarter turns about the screen's centre.
    std::array<D3DXMATRIX, 4> m_orientations{};
};
