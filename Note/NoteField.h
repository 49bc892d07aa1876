/*
 * The note field's own state, which CNewNote keeps beside the chart and the
 * clock: the layout chosen from the room and the options when the engine is
 * made, the scroll speed, the skin sets with the size of every picture, the
 * lane boards, and the steps of the field's animations. The drawing is
 * CNewNote's (NewNoteField.cpp), since it reads the chart, the clock and the
 * judgement together.
 *
 * A picture is looked up by list and index through a bounded accessor, so a
 * skin whose lists are short leaves out what it lacks instead of reading
 * past its list. Every picture held here is released with it. Main thread
 * only.
 */
#pragma once

#include "System/TextureMgrD3D.h"
#include "platform/D3DXMath.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class NoteFieldLayout : std::uint8_t {
    kFlatCentre,   // lanes from x 242, the field at 243
    kFlatLeft,     // lanes from x -1
    kSlant,        // under a perspective camera, the targets at the field's bottom
    kSingleColumn, // four arms around the screen's centre, every lane with key lane 1's pictures
};

// A picture and its size; a texture may be larger than its picture, which
// then covers [0, u] x [0, v] of it.
struct SNotePicture {
    TextureHandle texture = 0;
    float width = 0;
    float height = 0;
    float u = 1;
    float v = 1;

    static SNotePicture Of(TextureHandle texture);
};

// One set of a skin: the three lists of its ".dgn" and the hit-effect places
// of its first target.
struct SNoteSkinSet {
    enum List : std::uint8_t { kTargets = 0, kNotes = 1, kPresses = 2 };
    static constexpr std::size_t kListCount = 3;

    std::array<std::vector<SNotePicture>, kListCount> lists;
    std::array<D3DXVECTOR2, 4> hitPositions{};

    bool IsEmpty() const { return lists[0].empty() && lists[1].empty() && lists[2].empty(); }
    // Null where the list has no such picture or it failed to load.
    const SNotePicture* Picture(List list, std::size_t index) const
    {
        const auto& pictures = lists[list];
        return index < pictures.size() && pictures[index].texture ? &pictures[index] : nullptr;
    }
};

struct SNoteField {
    // The virtual screen and the field in it.
    static constexpr float kScreenWidth = 800;
    static constexpr float kScreenHeight = 600;
    static constexpr float kFieldHeight = 484;
    static constexpr float kLaneSpacing = 69;
    // The flat targets stand on this line.
    static constexpr float kTargetLine = 119;
    static constexpr std::size_t kDrawnLanes = 4;
    static constexpr std::size_t kKeyLanes = 7;
    enum SetIndex : std::uint8_t { kNormalSet = 0, kShowTimeSet = 1, kShowTimeEndingSet = 2, kSetCount = 3 };

    struct SPress {
        bool running = false;
        // Set while the key stays down after its animation started, so one
        // press plays it once.
        bool shown = false;
        std::uint8_t step = 0;
        std::uint32_t stamp = 0;
    };

    // Chooses the layout from the room and the options and loads the lane
    // boards of "Datas\NoteImage.bin".
    SNoteField();
    ~SNoteField();
    SNoteField(const SNoteField&) = delete;
    SNoteField& operator=(const SNoteField&) = delete;

    void ChooseLayout();
    void LoadBoards();
    // Empties a set and releases its pictures.
    void ReleaseSet(SetIndex set);
    void ReleaseAll();

    NoteFieldLayout layout = NoteFieldLayout::kFlatLeft;
    // x of key lane 0 and of the lane board.
    float laneX0 = -1;
    float fieldX = 0;
    bool showTimeRoom = false;
    bool reverseKeys = false;
    std::uint8_t subMode = 0;

    float speed = 1.0f;
    std::int32_t pixelsPerTick = 2;
    std::int32_t pixelsPerBar = 384;

    std::array<SNoteSkinSet, kSetCount> sets;
    // The set the notes are drawn from, and the set whose hit positions the
    // effects use.
    std::uint8_t pictureSet = kNormalSet;
    std::uint8_t hitSet = kNormalSet;

    SNotePicture flatBoard;
    std::array<SNotePicture, 2> slantBoards{};
    SNotePicture columnBoard;
    SNotePicture missBoard;
    std::array<SNotePicture, 4> clickBoards{};

    // The target blink (300 ms), the notes' animation step (200 ms), the
    // reverse-key overlay's step (100 ms), the slant boards' scroll (30 ms).
    std::uint32_t blinkStamp = 0;
    std::uint8_t blink = 0;
    std::uint32_t noteStepStamp = 0;
    std::uint8_t noteStep = 0;
    std::uint32_t reverseStepStamp = 0;
    std::uint8_t reverseStep = 0;
    std::uint32_t slantScrollStamp = 0;
    std::uint32_t slantScroll = 0;

    std::array<SPress, kKeyLanes> presses{};
    // The note player's key-down bytes: 1 while a press was seen and not yet
    // released.
    std::array<std::uint8_t, kKeyLanes> keyDown{};

    // The long note a lane holds or held last, by its start's chart tick,
    // and the position its hold reached: the part behind it was played and
    // is not drawn again.
    std::array<std::int64_t, kDrawnLanes> consumedStart{-1, -1, -1, -1};
    std::array<float, kDrawnLanes> consumedTo{};

    bool showTime = false;
    bool showTimeEnding = false;
    std::uint32_t showTimeStart = 0;
};

// The single-column layout's placing of lane k: the lane's column, drawn in
// key lane 1's place relative to the screen's centre, turned so that its
// arrows point the lane's way (left, down, up, right) and moved to the centre.
D3DXMATRIX NoteFieldColumnMatrix(std::size_t keyLane, float targetHeight);

class CRenderSysD3D;
// The field's screen projection: identity view and the 800 x 600 virtual
// screen from the top left, depths 0 to 1024. The note player draws under
// it, and the slant layout returns to it for the effects that stand on the
// screen.
void SetNoteFieldProjection(CRenderSysD3D& render);
