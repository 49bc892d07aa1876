// The note field: layout, scroll speed, skins, lane boards, targets, notes
// and long notes, drawn from the chart, the clock and the judgement.
#include "Note/NewNote.h"

#include "System/ArcFile.h"
#include "System/FrameNow.h"
#include "System/GameConfig.h"
#include "System/LogMgr.h"
#include "System/MemReader.h"
#include "System/PackFile.h"
#include "System/Render2D.h"
#include "System/RenderSysD3D.h"
#include "Note/NoteEffectStarters.h"
#include "game/RoomState.h"
#include "game/SongSpeedTable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr float kCentreLaneX = 242;
constexpr float kCentreFieldX = 243;
constexpr float kLeftLaneX = -1;
// The single-column layout's target, relative to the screen's centre.
constexpr float kColumnTargetX = -34.5f;
constexpr float kColumnTargetY = 34.5f;
constexpr float kScreenCentreX = 400;
constexpr float kScreenCentreY = 300;
constexpr float kFieldFarPlane = 1024;

constexpr std::uint8_t kSlantSubMode = 1;
constexpr std::uint8_t kReverseKeySubMode = 2;
constexpr std::uint8_t kSingleColumnSubMode = 4;

constexpr const char* kBoardFolder = "Datas\\NoteImage.bin";
constexpr const char* kShowTimeSkin = "note_image_showtime";
constexpr const char* kShowTimeEndingSkin = "note_image_showtime1";

// The flat field's 484 pixels end this far from the screen's bottom.
constexpr float kFlatBase = SNoteField::kScreenHeight - SNoteField::kFieldHeight;
// How far past the targets a note is still drawn, and where the first tick
// drawn puts it, in pixels.
constexpr float kPastTargets = 48;
constexpr float kOffsetLift = 6;

constexpr std::uint32_t kBlinkMs = 300;
constexpr std::uint32_t kNoteStepMs = 200;
constexpr std::uint32_t kReverseStepMs = 100;
constexpr std::uint32_t kPressStepMs = 50;
constexpr std::uint32_t kSlantScrollMs = 30;
constexpr std::uint32_t kFlashMs = 200;
constexpr std::uint32_t kShowTimePulseMs = 3000;
constexpr std::uint32_t kEndingTintMs = 1020;
constexpr std::uint8_t kPressSteps = 5;
constexpr std::uint8_t kNoteSteps = 4;
constexpr std::uint8_t kReverseSteps = 8;
constexpr std::uint32_t kSlantBoardWrap = 600;
// The slant field fades in over its far end.
constexpr float kSlantFade = 200;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kFlashColour = 0xB3FFFFFF; // white at 70 %

// The slant camera.
const D3DXVECTOR3 kSlantEye(155, 539.5f, -415);
const D3DXVECTOR3 kSlantAt(155, 3, 0);
constexpr float kSlantFov = 2 * std::numbers::pi_v<float> / 3;
constexpr float kSlantAspect = 0.5f;
constexpr float kSlantNear = 1;
constexpr float kSlantFar = 20240;
constexpr float kSlantViewport[4] = {135, 40, 550, 600};

// The notes' pictures in list N, by the key lane k (4k + step is added).
constexpr std::size_t kBeatNotes = 0;
constexpr std::size_t kEndCaps = 16;
constexpr std::size_t kLongStarts = 32;
constexpr std::size_t kBodyTiles = 48;
constexpr std::size_t kEighthNotes = 64;
constexpr std::size_t kSixteenthNotes = 80;
constexpr std::size_t kMarkedNotes = 96;
constexpr std::size_t kReverseOverlays = 112;

bool IsLongStart(std::uint32_t value) { return value && NoteValue{value}.GetKind() == NoteValue::kLongStart; }
bool IsLongEnd(std::uint32_t value) { return value && NoteValue{value}.GetKind() == NoteValue::kLongEnd; }

D3DCOLOR WithAlpha(D3DCOLOR colour, float alpha)
{
    const float a = std::clamp(alpha, 0.0f, 1.0f) * float(colour >> 24);
    return (colour & 0x00FFFFFF) | std::uint32_t(std::lround(a)) << 24;
}

// Two colours multiplied channel by channel.
D3DCOLOR Modulate(D3DCOLOR a, D3DCOLOR b)
{
    D3DCOLOR out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t product = ((a >> shift) & 0xFF) * ((b >> shift) & 0xFF);
        out |= (product + 127) / 255 << shift;
    }
    return out;
}

// A step of a timed sequence: true, restamping, once more than `ms` passed.
bool StepDue(std::uint32_t& stamp, std::uint32_t ms, std::uint32_t now)
{
    if (now - stamp <= ms)
        return false;
    stamp = now;
    return true;
}

SNotePicture LoadPicture(CTextureMgr& textures, const std::string& name)
{
    return SNotePicture::Of(textures.Load(name, 1, true, false));
}

void Release(CTextureMgr* textures, SNotePicture& picture)
{
    if (textures && picture.texture)
        textures->Release(picture.texture);
    picture = {};
}

// The cut fraction of a bar's lane-0 record: its first value, when it is a
// fraction the clock cuts at.
float CutFraction(const SNoteChart& chart, std::int64_t bar)
{
    if (bar < 0)
        return 0;
    const SNoteLaneRecord* record = chart.Find(static_cast<std::uint32_t>(bar), kBarLengthLane);
    if (!record)
        return 0;
    for (const std::uint32_t value : record->values)
        if (value) {
            const float f = std::bit_cast<float>(value);
            return f > 0 && f < 1 ? f : 0;
        }
    return 0;
}

} // namespace

// ---- The field's state ----------------------------------------------------

SNotePicture SNotePicture::Of(TextureHandle texture)
{
    SNotePicture picture;
    const CTextureMgr* textures = CTextureMgr::GetInstance();
    if (!textures || !texture)
        return picture;
    picture.texture = texture;
    picture.width = float(textures->GetPicWidth(texture));
    picture.height = float(textures->GetPicHeight(texture));
    const float texWidth = float(textures->GetTexWidth(texture));
    const float texHeight = float(textures->GetTexHeight(texture));
    picture.u = texWidth > 0 ? picture.width / texWidth : 1;
    picture.v = texHeight > 0 ? picture.height / texHeight : 1;
    return picture;
}

void SetNoteFieldProjection(CRenderSysD3D& render)
{
    render.SetViewMatrix(D3DXMATRIX());
    D3DXMATRIX projection;
    D3DXMatrixOrthoOffCenterLH(&projection, 0, SNoteField::kScreenWidth, SNoteField::kScreenHeight, 0, 0,
                               kFieldFarPlane);
    render.SetProjectionMatrix(&projection);
}

D3DXMATRIX NoteFieldColumnMatrix(std::size_t keyLane, float targetHeight)
{
    // Key lane 1 (down) is the column as drawn; left, up and right are it
    // turned by a quarter, a half and three quarters clockwise.
    static constexpr float kQuarterTurns[4] = {1, 0, 2, 3};
    const float turns = keyLane < 4 ? kQuarterTurns[keyLane] : 0;
    D3DXMATRIX toCentre, turn, place;
    // Key lane 1's target of the left layout comes to the column's target.
    D3DXMatrixTranslation(&toCentre, kColumnTargetX - (kLeftLaneX + SNoteField::kLaneSpacing),
                          kColumnTargetY - (SNoteField::kTargetLine - targetHeight), 0);
    D3DXMatrixRotationZ(&turn, turns * std::numbers::pi_v<float> / 2);
    D3DXMatrixTranslation(&place, kScreenCentreX, kScreenCentreY, 0);
    return toCentre * turn * place;
}

SNoteField::SNoteField()
{
    ChooseLayout();
    LoadBoards();
    blinkStamp = noteStepStamp = reverseStepStamp = slantScrollStamp = FrameNow();
}

SNoteField::~SNoteField() { ReleaseAll(); }

void SNoteField::ChooseLayout()
{
    const CRoomState* room = CRoomState::GetInstance();
    const CGameConfig* config = CGameConfig::GetInstance();
    subMode = room ? room->subMode : 0;
    showTimeRoom = room && room->IsShowTime();
    reverseKeys = subMode == kReverseKeySubMode;
    if (subMode == kSlantSubMode)
        layout = NoteFieldLayout::kSlant;
    else if (subMode == kSingleColumnSubMode)
        layout = NoteFieldLayout::kSingleColumn;
    else if (config && config->IsNotePadCentred() && !showTimeRoom)
        layout = NoteFieldLayout::kFlatCentre;
    else
        layout = NoteFieldLayout::kFlatLeft;
    const bool centre = layout == NoteFieldLayout::kFlatCentre;
    laneX0 = centre ? kCentreLaneX : kLeftLaneX;
    fieldX = centre ? kCentreFieldX : 0;
}

void SNoteField::LoadBoards()
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (!textures)
        return;
    const CArcFolderScope folder(kBoardFolder);
    flatBoard = LoadPicture(*textures, "notes_board1.png");
    slantBoards[0] = LoadPicture(*textures, "notes_board2.png");
    slantBoards[1] = LoadPicture(*textures, "notes_board3.png");
    columnBoard = LoadPicture(*textures, "notes_board.png");
    missBoard = LoadPicture(*textures, "notes_board_miss.png");
    for (std::size_t k = 0; k < clickBoards.size(); ++k)
        clickBoards[k] = LoadPicture(*textures, "notes_board_click" + std::to_string(k + 1) + ".png");
}

void SNoteField::ReleaseSet(SetIndex set)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    for (auto& list : sets[set].lists) {
        for (SNotePicture& picture : list)
            Release(textures, picture);
        list.clear();
    }
    sets[set].hitPositions = {};
}

void SNoteField::ReleaseAll()
{
    for (std::uint8_t set = 0; set < kSetCount; ++set)
        ReleaseSet(SetIndex(set));
    CTextureMgr* textures = CTextureMgr::GetInstance();
    Release(textures, flatBoard);
    for (SNotePicture& board : slantBoards)
        Release(textures, board);
    Release(textures, columnBoard);
    Release(textures, missBoard);
    for (SNotePicture& click : clickBoards)
        Release(textures, click);
}

// ---- Scroll speed ---------------------------------------------------------

void CNewNote::SetScrollSpeed(std::int32_t index)
{
    if (index >= 0 && std::size_t(index) < kSongSpeedCount)
        m_field.speed = SongSpeedTable[std::size_t(index)];
    m_field.pixelsPerTick = static_cast<std::int32_t>(m_field.speed * 2);
    m_field.pixelsPerBar = static_cast<std::int32_t>(m_field.speed * 384);
}

std::int32_t CNewNote::GetScrollSpeedIndex() const
{
    // A speed the table lacks (none is set from outside it) gives the
    // nearest index, never one past the table.
    std::size_t nearest = 0;
    const long tenths = std::lround(m_field.speed * 10);
    for (std::size_t i = 0; i < kSongSpeedCount; ++i) {
        if (std::lround(SongSpeedTable[i] * 10) == tenths)
            return std::int32_t(i);
        if (std::fabs(SongSpeedTable[i] - m_field.speed) < std::fabs(SongSpeedTable[nearest] - m_field.speed))
            nearest = i;
    }
    return std::int32_t(nearest);
}

std::int32_t CNewNote::StepScrollSpeed(bool up)
{
    const std::int32_t index = GetScrollSpeedIndex();
    const std::int32_t next = up ? index + 1 : index - 1;
    if (next < 0 || std::size_t(next) >= kSongSpeedCount)
        return -1;
    SetScrollSpeed(next);
    return next;
}

// ---- Skins ----------------------------------------------------------------

namespace {

// The three lists of a ".dgn" of the current archive folder; false when the
// file is missing.
bool ReadSkinSet(const std::string& name, SNoteSkinSet& set)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    std::vector<std::uint8_t> bytes;
    if (!textures || !CPackFile::ReadWhole(name, bytes)) {
        LOG_EVENT(1, ("note skin " + name + " not found").c_str());
        return false;
    }
    CMemReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    char line[CMemReader::kLineBuffer];
    std::size_t lines = 0;
    while (reader.ReadLine(line)) {
        if (lines == SNoteSkinSet::kListCount) {
            LOG_EVENT(1, ("note skin " + name + " has more than three lines; the rest is not read").c_str());
            break;
        }
        std::vector<TextureHandle> handles;
        textures->LoadAnimation(line, &handles, 1, true);
        auto& list = set.lists[lines++];
        for (const TextureHandle handle : handles)
            list.push_back(SNotePicture::Of(handle));
    }
    return true;
}

std::string DownForm(const std::string& name, bool down)
{
    if (!down)
        return name;
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name + "_down" : name.substr(0, dot) + "_down" + name.substr(dot);
}

} // namespace

void CNewNote::LoadNoteImages(const std::string& name)
{
    const bool down = m_field.layout == NoteFieldLayout::kSlant;
    const struct {
        SNoteField::SetIndex set;
        std::string name;
    } sets[] = {{SNoteField::kNormalSet, name},
                {SNoteField::kShowTimeSet, DownForm(std::string(kShowTimeSkin) + ".dgn", down)},
                {SNoteField::kShowTimeEndingSet, DownForm(std::string(kShowTimeEndingSkin) + ".dgn", down)}};
    for (const auto& s : sets) {
        m_field.ReleaseSet(s.set);
        if (s.set != SNoteField::kNormalSet && !m_field.showTimeRoom)
            continue;
        SNoteSkinSet& set = m_field.sets[s.set];
        ReadSkinSet(s.name, set);
        const SNotePicture* first = set.Picture(SNoteSkinSet::kTargets, 0);
        const float w = first ? first->width : 0, h = first ? first->height : 0;
        for (std::size_t k = 0; k < set.hitPositions.size(); ++k) {
            const float laneX = m_field.laneX0 + SNoteField::kLaneSpacing * float(k);
            switch (m_field.layout) {
            case NoteFieldLayout::kSlant:
                set.hitPositions[k] = {laneX + w / 2, SNoteField::kFieldHeight + w / 2};
                break;
            case NoteFieldLayout::kSingleColumn:
                set.hitPositions[k] = {w / 2 + kColumnTargetX, w / 2 + kColumnTargetY};
                break;
            default:
                set.hitPositions[k] = {laneX + w / 2, SNoteField::kTargetLine - h + w / 2};
                break;
            }
        }
    }
    ShareHitPositions();
}

void CNewNote::ShareHitPositions()
{
    const auto& positions = GetHitPositions();
    for (std::size_t k = 0; k < positions.size(); ++k)
        SetHitEffectPosition(std::uint8_t(k), positions[k].x, positions[k].y);
}

const std::array<D3DXVECTOR2, 4>& CNewNote::GetHitPositions() const
{
    return m_field.sets[m_field.hitSet].hitPositions;
}

// A ShowTime set that was not loaded (outside ShowTime rooms) leaves the
// normal one in use: switching to nothing would empty the field.
std::uint8_t CNewNote::LoadedSet(std::uint8_t set) const
{
    return m_field.sets[set].IsEmpty() ? std::uint8_t(SNoteField::kNormalSet) : set;
}

void CNewNote::BeginShowTime()
{
    m_field.pictureSet = m_field.hitSet = LoadedSet(SNoteField::kShowTimeSet);
    m_field.showTime = true;
    m_field.showTimeStart = FrameNow();
    ShareHitPositions();
    m_noteEffects.BeginShowTime();
}

void CNewNote::ShowTimeEnding()
{
    m_field.pictureSet = LoadedSet(SNoteField::kShowTimeEndingSet);
    m_field.hitSet = LoadedSet(SNoteField::kShowTimeSet);
    m_field.showTimeEnding = true;
    ShareHitPositions();
}

void CNewNote::EndShowTime()
{
    m_field.pictureSet = m_field.hitSet = SNoteField::kNormalSet;
    m_field.showTime = m_field.showTimeEnding = false;
    ShareHitPositions();
    m_noteEffects.EndShowTime();
}

void CNewNote::SetKeyDown(std::size_t lane, std::uint8_t down)
{
    if (lane < m_field.keyDown.size())
        m_field.keyDown[lane] = down;
}

std::uint8_t CNewNote::GetKeyDown(std::size_t lane) const
{
    return lane < m_field.keyDown.size() ? m_field.keyDown[lane] : 0;
}

// ---- The drawing pass -----------------------------------------------------

namespace {

// A bar as the field places it: the chart's ticks with the part the clock
// skips of every shortened bar taken out, so the notes after such a bar
// stand where the clock reaches them. Display ticks count from the bar the
// position is in, where they equal the chart's.
struct SFieldBar {
    std::int64_t bar = 0;
    double start = 0;
    // Ticks after this one are skipped by the clock.
    double lastTick = kTicksPerBar - 1;
    double length = kTicksPerBar;
};

} // namespace

// One frame of the field: the range of ticks drawn, the bars that hold it,
// and the pictures of the active set.
struct CNewNote::SFieldPass {
    CNewNote& engine;
    SNoteField& field;
    const SNoteChart& chart;
    CRender2D* r2d;
    const std::uint32_t now;
    const SNoteSkinSet& set;
    const bool slant;
    const bool column;
    const float ppt;

    // The position, and in display ticks the lowest tick drawn (m) and the
    // tick above the highest (t).
    float position = 0;
    double lowest = 0;
    double top = 0;
    float lift = 0; // o
    bool notesDrawn = false;
    // Bars from the top down.
    std::vector<SFieldBar> bars;
    std::array<D3DXMATRIX, SNoteField::kDrawnLanes> columnMatrices{};
    D3DCOLOR noteColour = kWhite;
    bool comboBroken = false;

    SFieldPass(CNewNote& e, CRender2D* renderer)
        : engine(e), field(e.m_field), chart(e.m_chart), r2d(renderer), now(FrameNow()),
          set(e.m_field.sets[e.m_field.pictureSet]), slant(e.m_field.layout == NoteFieldLayout::kSlant),
          column(e.m_field.layout == NoteFieldLayout::kSingleColumn), ppt(float(std::max(1, e.m_field.pixelsPerTick)))
    {
        if (column) {
            const SNotePicture* target = set.Picture(SNoteSkinSet::kTargets, 2);
            for (std::size_t k = 0; k < columnMatrices.size(); ++k)
                columnMatrices[k] = NoteFieldColumnMatrix(k, target ? target->height : 0);
        }
        if (field.showTimeEnding) {
            const std::uint32_t phase = now % kEndingTintMs;
            const std::uint32_t rise = phase <= kEndingTintMs / 2 ? phase : kEndingTintMs - phase;
            const std::uint32_t green = std::min<std::uint32_t>(255, rise / 2);
            noteColour = 0xFFFF0000u | green << 8;
        }
        // Blinking notes, while the item effect runs.
        noteColour = Modulate(noteColour, e.GetItemNoteColour());
    }

    // ---- Ticks and places ----

    double BarLength(std::int64_t bar) const
    {
        const float f = CutFraction(chart, bar);
        return f > 0 ? double(f) * kTicksPerBar : double(kTicksPerBar);
    }
    SFieldBar MakeBar(std::int64_t bar, double start) const
    {
        SFieldBar b{bar, start, kTicksPerBar - 1, kTicksPerBar};
        const float f = CutFraction(chart, bar);
        if (f > 0) {
            b.length = double(f) * kTicksPerBar;
            b.lastTick = std::floor(b.length);
        }
        return b;
    }

    // Sets the range from the position; the bars that hold it, from the
    // top down.
    void Scroll(float at)
    {
        position = at;
        const float pixelsPerBar = float(std::max(1, field.pixelsPerBar));
        lowest = std::ceil(position - kPastTargets / ppt - 0.5f);
        lift = std::ceil(ppt * (float(lowest) - position) - 0.5f) + kOffsetLift;
        top = std::trunc(float(lowest) + SNoteField::kFieldHeight * kTicksPerBar / pixelsPerBar + kPastTargets / ppt);
        bars.clear();
        const auto positionBar = static_cast<std::int64_t>(std::floor(position / kTicksPerBar));
        const auto endBar = static_cast<std::int64_t>(chart.IsLoaded() ? chart.barCount + 1 : 0);
        // Up from the position's bar to the end of the chart or the top.
        double start = double(positionBar) * kTicksPerBar;
        std::int64_t bar = positionBar;
        for (; bar < endBar && start < top; ++bar) {
            bars.push_back(MakeBar(bar, start));
            start += bars.back().length;
        }
        if (bar >= endBar)
            top = std::min(top, start);
        std::reverse(bars.begin(), bars.end());
        // Down to the lowest tick.
        start = double(positionBar) * kTicksPerBar;
        for (bar = positionBar - 1; start > lowest && bar >= 0; --bar) {
            const SFieldBar below = MakeBar(bar, start - BarLength(bar));
            start = below.start;
            bars.push_back(below);
        }
        notesDrawn = chart.IsLoaded() && top >= 0 && lowest < top;
    }

    // The display tick of any chart position; bars beyond the list are
    // counted one by one.
    double DisplayOf(double tick) const
    {
        const double positionBar = std::floor(position / kTicksPerBar);
        const double bar = std::floor(tick / kTicksPerBar);
        double start = positionBar * kTicksPerBar;
        for (double b = positionBar; b < bar; ++b)
            start += BarLength(std::int64_t(b));
        for (double b = positionBar - 1; b >= bar; --b)
            start -= BarLength(std::int64_t(b));
        return start + (tick - bar * kTicksPerBar);
    }

    // The display tick of a chart tick in one of the bars; nullopt outside.
    std::optional<double> DisplayTick(std::int64_t tick) const
    {
        const std::int64_t bar = tick >= 0 ? tick / kTicksPerBar : (tick - (kTicksPerBar - 1)) / kTicksPerBar;
        for (const SFieldBar& b : bars)
            if (b.bar == bar)
                return b.start + double(tick - bar * kTicksPerBar);
        return std::nullopt;
    }

    // B: pixels from the field's lower edge.
    float Offset(double displayTick) const
    {
        return std::floor(float((displayTick - lowest) * ppt + lift) + 0.5f);
    }

    float LaneX(std::size_t k) const { return field.laneX0 + SNoteField::kLaneSpacing * float(k); }
    // Key lane 1 stands for every lane of the single column.
    std::size_t PictureLane(std::size_t k) const { return column ? 1 : k; }
    const D3DXMATRIX* LaneMatrix(std::size_t k) const { return column ? &columnMatrices[k] : nullptr; }

    // The top of a picture of height h at offset B.
    float PictureTop(float offset, float h) const
    {
        return slant ? SNoteField::kFieldHeight - offset : kFlatBase + offset - h;
    }

    // ---- Sprites ----

    float Fade(float y) const { return slant ? std::clamp(y / kSlantFade, 0.0f, 1.0f) : 1.0f; }

    void Sprite(const SNotePicture& picture, SRect2D rect, SRect2D tex, D3DCOLOR colour, const D3DXMATRIX* matrix)
    {
        if (!r2d)
            return;
        const D3DCOLOR upper = slant ? WithAlpha(colour, Fade(rect.y0)) : colour;
        const D3DCOLOR lower = slant ? WithAlpha(colour, Fade(rect.y1)) : colour;
        r2d->DrawSprite4(&rect, 0, &tex, picture.texture, upper, upper, lower, lower, matrix);
    }
    void Sprite(const SNotePicture& picture, float x, float y, D3DCOLOR colour, const D3DXMATRIX* matrix = nullptr)
    {
        Sprite(picture, {x, y, x + picture.width, y + picture.height}, {0, 0, picture.u, picture.v}, colour, matrix);
    }
    // A sprite of the picture's width over [y0, y1] of a picture whose top
    // stands at `pictureTop`, the texture cut to match.
    void SpriteSpan(const SNotePicture& picture, float x, float pictureTop, float y0, float y1, D3DCOLOR colour,
                    const D3DXMATRIX* matrix)
    {
        if (y1 <= y0 || picture.height <= 0)
            return;
        const float v = picture.v / picture.height;
        const SRect2D tex{0, (y0 - pictureTop) * v, picture.u, (y1 - pictureTop) * v};
        Sprite(picture, {x, y0, x + picture.width, y1}, tex, colour, matrix);
    }

    const SNotePicture* Note(std::size_t first, std::size_t k, std::size_t step) const
    {
        return set.Picture(SNoteSkinSet::kNotes, first + 4 * PictureLane(k) + step);
    }

    void DrawNote(std::size_t k, const SNotePicture& picture, float offset)
    {
        Sprite(picture, LaneX(column ? 1 : k), PictureTop(offset, picture.height), noteColour, LaneMatrix(k));
    }

    // ---- What the field reads of the clock and the judgement ----
    float ClockPosition() const;
    bool IsHolding(std::size_t k) const;
    // Whether a note of the key lane still waits to be judged.
    bool IsPending(std::size_t k, std::int64_t tick) const;
    // Let go too early or too badly, or its end missed.
    bool IsLongNoteBroken(std::size_t k) const;
    // How far ahead of the position a press reaches.
    std::int64_t GetReach() const;
    // The 200 ms from a lane's last hit, and from the field's last early
    // miss.
    bool IsHitFlashing(std::size_t k) const;
    bool IsMissFlashing() const;
    void BreakCombo();
    static bool IsPlaying(const CNewNote& engine);

    // ---- Passes ----
    void Advance();
    void FollowHolds();
    void DrawBoards(std::uint8_t subMode);
    void DrawTargets();
    void DrawNotes();
    void DrawLongNote(std::size_t k, const SNotePicture* startPicture, std::int64_t startTick,
                      std::optional<double> startDisplay, std::optional<double> endDisplay);
    // The long-note start before the lowest tick drawn whose end is not,
    // and the tick of that end (-1 when it lies beyond the top).
    bool FindOpenLongNote(std::size_t k, std::int64_t& startTick, std::int64_t& endTick) const;
    std::int64_t FindLongNoteEnd(std::size_t k, std::int64_t afterTick) const;
};

void CNewNote::SFieldPass::Advance()
{
    if (StepDue(field.blinkStamp, kBlinkMs, now))
        field.blink ^= 1;
    if (StepDue(field.noteStepStamp, kNoteStepMs, now))
        field.noteStep = std::uint8_t((field.noteStep + 1) % kNoteSteps);
    if (field.reverseKeys && StepDue(field.reverseStepStamp, kReverseStepMs, now))
        field.reverseStep = std::uint8_t((field.reverseStep + 1) % kReverseSteps);
    // The slant boards move the notes' way, as far as a tick of the speed a
    // step.
    if (slant && StepDue(field.slantScrollStamp, kSlantScrollMs, now))
        field.slantScroll = (field.slantScroll + std::uint32_t(ppt)) % kSlantBoardWrap;
    for (SNoteField::SPress& press : field.presses)
        if (press.running && StepDue(press.stamp, kPressStepMs, now) && ++press.step >= kPressSteps)
            press.running = false;
}

void CNewNote::SFieldPass::FollowHolds()
{
    // The long note a lane holds is the latest whose start is within reach
    // and no longer waits: the press took it. Its part behind the position
    // has been played and is not drawn again, also after the release.
    if (!chart.IsLoaded())
        return;
    const auto reach = static_cast<std::int64_t>(std::floor(position)) + GetReach();
    for (std::size_t k = 0; k < SNoteField::kDrawnLanes; ++k) {
        if (!IsHolding(k))
            continue;
        const std::uint16_t lane = std::uint16_t(kFirstPlayLane + k);
        std::int64_t start = -1;
        for (std::int64_t bar = std::min<std::int64_t>(reach / kTicksPerBar, chart.barCount); bar >= 0 && start < 0;
             --bar) {
            const SNoteLaneRecord* record = chart.Find(std::uint32_t(bar), lane);
            if (!record)
                continue;
            const std::uint32_t spacing = kTicksPerBar / std::max<std::uint32_t>(1, record->GetN());
            for (std::size_t slot = record->values.size(); slot-- > 0;) {
                const std::int64_t tick = bar * kTicksPerBar + std::int64_t(slot * spacing);
                if (tick <= reach && IsLongStart(record->values[slot]) && !IsPending(k, tick)) {
                    start = tick;
                    break;
                }
            }
        }
        if (start < 0)
            continue;
        if (field.consumedStart[k] != start) {
            field.consumedStart[k] = start;
            field.consumedTo[k] = position;
        }
        field.consumedTo[k] = std::max(field.consumedTo[k], position);
    }
}

void CNewNote::SFieldPass::DrawBoards(std::uint8_t subMode)
{
    std::uint32_t alpha = 255;
    if (const CGameConfig* config = CGameConfig::GetInstance())
        alpha = config->GetNotePadAlpha();
    if (field.showTime && now - field.showTimeStart < kShowTimePulseMs) {
        const std::uint32_t u = (now - field.showTimeStart) % 256;
        alpha = 2 * u > 255 ? 510 - 2 * u : 2 * u;
    }
    const D3DCOLOR board = alpha << 24 | 0x00FFFFFF;
    const bool missFlash = IsMissFlashing();
    // The click pictures stand over the lanes, from above the targets down.
    const auto flashes = [&](float laneX0, bool turned) {
        for (std::size_t k = 0; k < SNoteField::kDrawnLanes; ++k) {
            const SNotePicture& flash = missFlash ? field.missBoard : field.clickBoards[k];
            if ((missFlash || IsHitFlashing(k)) && flash.texture)
                Sprite(flash, laneX0 + SNoteField::kLaneSpacing * float(turned ? 1 : k) + 16, 42, kFlashColour,
                       turned ? &columnMatrices[k] : nullptr);
        }
    };
    if (subMode == kSlantSubMode) {
        // Each board scrolls down its 600 pixels and comes round again; the
        // far 200 fade in, so a board is drawn in spans that meet there and
        // at the seam.
        const float scroll = float(field.slantScroll);
        const float wrap = float(kSlantBoardWrap);
        for (const SNotePicture& picture : field.slantBoards) {
            if (!picture.texture)
                continue;
            const float cuts[] = {0, std::min(scroll, kSlantFade), std::max(scroll, kSlantFade), wrap};
            for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
                const float y0 = cuts[i], y1 = cuts[i + 1];
                if (y1 <= y0)
                    continue;
                // The picture's row shown at y.
                const auto row = [&](float y) { return y < scroll ? y - scroll + wrap : y - scroll; };
                const float perRow = picture.v / wrap;
                const float v1 = y1 == scroll ? wrap : row(y1);
                const SRect2D tex{0, row(y0) * perRow, picture.u, v1 * perRow};
                Sprite(picture, {field.fieldX, y0, field.fieldX + picture.width, y1}, tex, board, nullptr);
            }
        }
        return;
    }
    if (subMode == kSingleColumnSubMode) {
        const SNotePicture* target = set.Picture(SNoteSkinSet::kTargets, 2);
        const float targetW = target ? target->width : 0, targetH = target ? target->height : 0;
        // Each arm's board begins at its target, so the four meet around the
        // centre instead of covering it four times.
        for (std::size_t k = 0; k < SNoteField::kDrawnLanes && field.columnBoard.texture; ++k)
            Sprite(field.columnBoard, LaneX(1) + (targetW - field.columnBoard.width) / 2,
                   SNoteField::kTargetLine - targetH, board, &columnMatrices[k]);
        flashes(field.laneX0, true);
        return;
    }
    if (field.flatBoard.texture)
        Sprite(field.flatBoard, field.fieldX, 0, board);
    flashes(field.laneX0, false);
}

void CNewNote::SFieldPass::DrawTargets()
{
    for (std::size_t k = 0; k < SNoteField::kDrawnLanes; ++k) {
        const std::size_t lane = PictureLane(k);
        const SNoteField::SPress& press = field.presses[k];
        const SNotePicture* picture = press.running ? set.Picture(SNoteSkinSet::kPresses, 5 * lane + press.step)
                                                    : set.Picture(SNoteSkinSet::kTargets, 2 * lane + field.blink);
        if (!picture)
            continue;
        const float y = slant ? SNoteField::kFieldHeight : SNoteField::kTargetLine - picture->height;
        Sprite(*picture, LaneX(column ? 1 : k), y, kWhite, LaneMatrix(k));
    }
}

std::int64_t CNewNote::SFieldPass::FindLongNoteEnd(std::size_t k, std::int64_t afterTick) const
{
    // No further than the top of the field: an end above it is drawn as
    // beyond the field, and a start without an end costs no more.
    const std::uint16_t lane = std::uint16_t(kFirstPlayLane + k);
    const SFieldBar& highest = bars.front();
    const std::int64_t limit = highest.bar * kTicksPerBar + std::int64_t(std::ceil(top - highest.start));
    for (std::int64_t bar = std::max<std::int64_t>(0, afterTick / kTicksPerBar);
         bar <= std::int64_t(chart.barCount) && bar * kTicksPerBar < limit; ++bar) {
        const SNoteLaneRecord* record = chart.Find(std::uint32_t(bar), lane);
        if (!record)
            continue;
        const std::uint32_t spacing = kTicksPerBar / std::max<std::uint32_t>(1, record->GetN());
        for (std::size_t slot = 0; slot < record->values.size(); ++slot) {
            const std::int64_t tick = bar * kTicksPerBar + std::int64_t(slot * spacing);
            if (tick > afterTick && tick < limit && IsLongEnd(record->values[slot]))
                return tick;
        }
    }
    return -1;
}

bool CNewNote::SFieldPass::FindOpenLongNote(std::size_t k, std::int64_t& startTick, std::int64_t& endTick) const
{
    const std::uint16_t lane = std::uint16_t(kFirstPlayLane + k);
    const SFieldBar& lowestBar = bars.back();
    const std::int64_t below =
        lowestBar.bar * kTicksPerBar + std::int64_t(std::ceil(std::max(0.0, lowest - lowestBar.start)));
    // The nearest long-note mark before the lowest tick drawn, looked for
    // record by record.
    for (std::int64_t bar = std::min<std::int64_t>(below / kTicksPerBar, chart.barCount); bar >= 0; --bar) {
        const SNoteLaneRecord* record = chart.Find(std::uint32_t(bar), lane);
        if (!record)
            continue;
        const std::uint32_t spacing = kTicksPerBar / std::max<std::uint32_t>(1, record->GetN());
        for (std::size_t slot = record->values.size(); slot-- > 0;) {
            const std::int64_t tick = bar * kTicksPerBar + std::int64_t(slot * spacing);
            const std::uint32_t value = record->values[slot];
            if (tick >= below || !value)
                continue;
            if (IsLongEnd(value))
                return false;
            if (IsLongStart(value)) {
                startTick = tick;
                endTick = FindLongNoteEnd(k, below - 1);
                return true;
            }
        }
    }
    return false;
}

void CNewNote::SFieldPass::DrawLongNote(std::size_t k, const SNotePicture* startPicture, std::int64_t startTick,
                                        std::optional<double> startDisplay, std::optional<double> endDisplay)
{
    const std::size_t step = field.noteStep;
    const SNotePicture* tile = Note(kBodyTiles, k, step);
    const SNotePicture* cap = Note(kEndCaps, k, step);
    const double start = startDisplay ? *startDisplay : DisplayOf(double(startTick));
    double nearEnd = start;
    if (field.consumedStart[k] == startTick)
        nearEnd = std::max(nearEnd, DisplayOf(double(field.consumedTo[k])));
    if (endDisplay && nearEnd >= *endDisplay)
        return;
    nearEnd = std::max(nearEnd, lowest);
    const float startOffset = Offset(start);
    const float nearOffset = Offset(nearEnd);
    const float headHeight = startPicture ? startPicture->height : (tile ? tile->width : 0);
    // Along the lane: y grows with the offset on the flat field and the
    // column, and shrinks on the slant field.
    const float along = slant ? -1.0f : 1.0f;
    const float base = slant ? SNoteField::kFieldHeight + headHeight / 2 : kFlatBase - headHeight / 2;
    const auto centre = [&](float offset) { return base + along * offset; };
    const float capHeight = cap ? cap->height : 0;
    const float beyond = slant ? -capHeight : SNoteField::kScreenHeight + capHeight;
    const float farY = endDisplay ? centre(Offset(*endDisplay)) + along * capHeight / 2 : beyond;
    const float nearY = centre(nearOffset);
    const float anchor = centre(startOffset);
    const float tilesEnd = endDisplay && cap ? farY - along * capHeight : farY;
    const std::size_t lane = column ? 1 : k;
    const D3DXMATRIX* matrix = LaneMatrix(k);
    const float headWidth = startPicture ? startPicture->width : 0;

    if (tile && tile->height > 0) {
        const float x = LaneX(lane) + (headWidth - tile->width) / 2;
        const float th = tile->height;
        const float lo = std::min(nearY, tilesEnd), hi = std::max(nearY, tilesEnd);
        // Tiles counted from the start, so the body keeps its pattern while
        // the held part shrinks.
        const float first = std::floor((along > 0 ? lo - anchor : anchor - hi) / th);
        const float last = std::ceil((along > 0 ? hi - anchor : anchor - lo) / th);
        constexpr float kMostTiles = 256;
        for (float i = std::max(first, 0.0f); i < last && i < std::max(first, 0.0f) + kMostTiles; ++i) {
            const float tileTop = along > 0 ? anchor + i * th : anchor - (i + 1) * th;
            SpriteSpan(*tile, x, tileTop, std::max(tileTop, lo), std::min(tileTop + th, hi), noteColour, matrix);
        }
    }
    if (cap && endDisplay) {
        const float x = LaneX(lane) + (headWidth - cap->width) / 2;
        const float capTop = along > 0 ? farY - capHeight : farY;
        const float y0 = along > 0 ? std::max(capTop, nearY) : capTop;
        const float y1 = along > 0 ? capTop + capHeight : std::min(capTop + capHeight, nearY);
        SpriteSpan(*cap, x, capTop, y0, y1, noteColour, matrix);
    }
    if (startPicture)
        DrawNote(k, *startPicture, nearOffset);
    // The rest of a long note let go too early or too badly, or whose end
    // was missed, keeps the combo broken while it passes.
    if (!IsHolding(k) && IsLongNoteBroken(k) && start <= double(position))
        comboBroken = true;
}

void CNewNote::SFieldPass::DrawNotes()
{
    if (!notesDrawn || bars.empty())
        return;
    // Long notes begun below the lowest tick drawn go first, under the rest.
    for (std::size_t k = 0; k < SNoteField::kDrawnLanes; ++k) {
        std::int64_t startTick = -1, endTick = -1;
        if (!FindOpenLongNote(k, startTick, endTick))
            continue;
        DrawLongNote(k, Note(kLongStarts, k, field.noteStep), startTick, std::nullopt,
                     endTick >= 0 ? DisplayTick(endTick) : std::nullopt);
    }
    const auto& marks = engine.m_noteMarks;
    const auto& resolved = engine.m_noteResolved;
    const auto& chords = engine.m_chordMap;
    for (const SFieldBar& bar : bars) {
        if (bar.bar < 0 || bar.bar > std::int64_t(chart.barCount))
            continue;
        const auto barIndex = std::uint32_t(bar.bar);
        std::array<const SNoteLaneRecord*, SNoteField::kDrawnLanes> records{};
        bool any = false;
        for (std::size_t k = 0; k < records.size(); ++k)
            any |= (records[k] = chart.Find(barIndex, std::uint16_t(kFirstPlayLane + k))) != nullptr;
        if (!any)
            continue;
        const double highest = std::min(bar.lastTick, std::ceil(top - bar.start) - 1);
        const double lowestTick = std::max(0.0, std::ceil(lowest - bar.start));
        for (auto tick = std::int64_t(highest); tick >= std::int64_t(lowestTick); --tick) {
            const double display = bar.start + double(tick);
            const auto tickInBar = std::uint32_t(tick);
            const std::int64_t absolute = bar.bar * kTicksPerBar + tick;
            for (std::size_t k = 0; k < records.size(); ++k) {
                const SNoteLaneRecord* record = records[k];
                const std::int32_t slot = record ? record->SlotAt(tickInBar) : -1;
                if (slot < 0 || !record->values[std::size_t(slot)])
                    continue;
                const NoteValue value{record->values[std::size_t(slot)]};
                const NoteValue::Kind kind = value.GetKind();
                if (kind == NoteValue::kLongEnd)
                    continue;
                if (kind == NoteValue::kOrdinary) {
                    const std::uint16_t* code = chart.ResultAt(barIndex, std::uint16_t(k), tickInBar);
                    if (code && *code == 4)
                        continue;
                }
                const std::int32_t serial = record->serials[std::size_t(slot)];
                const bool marked = serial >= 0 && std::size_t(serial) < marks.size() && marks[std::size_t(serial)] &&
                                    !resolved[std::size_t(serial)];
                const std::size_t step = field.noteStep;
                if (kind == NoteValue::kLongStart) {
                    const std::int64_t end = FindLongNoteEnd(k, absolute);
                    DrawLongNote(k, Note(marked ? kMarkedNotes : kLongStarts, k, step), absolute, display,
                                 end >= 0 ? DisplayTick(end) : std::nullopt);
                } else {
                    static constexpr std::size_t kByBeat[4] = {kBeatNotes, kSixteenthNotes, kEighthNotes,
                                                               kSixteenthNotes};
                    const std::size_t row = marked ? kMarkedNotes : kByBeat[tickInBar / 12 % 4];
                    if (const SNotePicture* picture = Note(row, k, step))
                        DrawNote(k, *picture, Offset(display));
                }
                if (field.reverseKeys) {
                    const auto chord = chords.find(std::uint32_t(absolute));
                    if (chord != chords.end() && chord->second.reversal[k] == SChordEntry::kReversed)
                        if (const SNotePicture* overlay = set.Picture(
                                SNoteSkinSet::kNotes, kReverseOverlays + 4 * PictureLane(k) + field.reverseStep))
                            DrawNote(k, *overlay, Offset(display));
                }
            }
        }
    }
}

// ---- The field's operations -----------------------------------------------

namespace {

// The slant camera's viewport on the target, in its pixels. Where the
// viewport of the virtual screen runs past the target, it is cut at the
// target's edge and the projection narrowed to match, so the picture stays
// where the whole viewport puts it.
D3DVIEWPORT9 SlantViewport(const CRenderSysD3D& render, D3DXMATRIX& projection)
{
    const D3DPRESENT_PARAMETERS& params = render.GetPresentParameters();
    const float width = float(params.BackBufferWidth ? params.BackBufferWidth : SNoteField::kScreenWidth);
    const float height = float(params.BackBufferHeight ? params.BackBufferHeight : SNoteField::kScreenHeight);
    const float sx = width / SNoteField::kScreenWidth, sy = height / SNoteField::kScreenHeight;
    const float x = kSlantViewport[0] * sx, y = kSlantViewport[1] * sy;
    const float w = kSlantViewport[2] * sx, h = kSlantViewport[3] * sy;
    D3DVIEWPORT9 viewport;
    viewport.X = std::uint32_t(std::lround(x));
    viewport.Y = std::uint32_t(std::lround(y));
    viewport.Width = std::uint32_t(std::lround(std::min(w, width - x)));
    viewport.Height = std::uint32_t(std::lround(std::min(h, height - y)));
    viewport.MinZ = 0;
    viewport.MaxZ = 1;
    const float kx = w / float(viewport.Width), ky = h / float(viewport.Height);
    D3DXMATRIX narrow;
    narrow(0, 0) = kx;
    narrow(3, 0) = kx - 1;
    narrow(1, 1) = ky;
    narrow(3, 1) = 1 - ky;
    projection = projection * narrow;
    return viewport;
}

} // namespace

void CNewNote::Render(bool drawEffects)
{
    if (!SFieldPass::IsPlaying(*this))
        return;
    // A spectator's field is the note effects' alone, and only while the
    // intros run, before the clock does.
    if (IsSpectator()) {
        const std::int32_t phase = m_effects ? m_effects->GetPhase() : INoteEffects::kPhasePlaying;
        if (drawEffects && phase < INoteEffects::kPhasePlaying)
            DrawNoteEffects(CNoteEffects::Part::kAll);
        return;
    }
    // The item effects shift the speed before anything is placed by it.
    UpdateItemEffects();
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CRender2D* r2d = CRender2D::GetInstance();
    SFieldPass pass(*this, r2d);
    pass.Advance();
    pass.Scroll(pass.ClockPosition());
    pass.FollowHolds();

    const bool slant = pass.slant && render && render->IsReady();
    const bool batching = r2d && r2d->IsBatching();
    if (slant) {
        render->SetDepth(false, false);
        const float plane[4] = {0, 1, 0, 0};
        render->SetClipPlane(0, plane);
        render->SetClipPlaneEnable(1);
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &kSlantEye, &kSlantAt, &up);
        // Unmirrored: a mirrored x axis would show key lane 0 on the right
        // with every lane's arrows turned the other way.
        D3DXMatrixPerspectiveFovLH(&projection, kSlantFov, kSlantAspect, kSlantNear, kSlantFar);
        const D3DVIEWPORT9 viewport = SlantViewport(*render, projection);
        render->SetViewport(viewport);
        render->SetViewMatrix(view);
        render->SetProjectionMatrix(&projection);
        if (r2d) {
            r2d->SetBatching(false);
            r2d->Reset();
        }
    }
    // The pictures are cut into spans (body tiles, the boards' scroll), whose
    // edges must not sample the far side of their texture.
    if (render)
        render->SetTextureAddress(0, kAddressClamp);
    pass.DrawBoards(m_field.subMode);
    pass.DrawTargets();
    pass.DrawNotes();
    if (pass.comboBroken)
        pass.BreakCombo();
    if (slant)
        render->SetClipPlaneEnable(0);
    // The effects that follow the lanes go under the slant camera with
    // them; the rest stands on the screen.
    if (drawEffects)
        DrawNoteEffects(slant ? CNoteEffects::Part::kLanes : CNoteEffects::Part::kAll);
    if (slant) {
        D3DVIEWPORT9 full;
        const D3DPRESENT_PARAMETERS& params = render->GetPresentParameters();
        full.Width = params.BackBufferWidth;
        full.Height = params.BackBufferHeight;
        render->SetViewport(full);
        SetNoteFieldProjection(*render);
        if (r2d) {
            r2d->Flush();
            r2d->SetBatching(batching);
        }
        render->SetDepth(true, true);
        render->SetTextureAddress(0, kAddressClamp);
        if (drawEffects)
            DrawNoteEffects(CNoteEffects::Part::kScreen);
    }
    // A key that went down starts its target's press, once until it is
    // let go.
    for (std::size_t k = 0; k < m_field.presses.size(); ++k) {
        SNoteField::SPress& press = m_field.presses[k];
        if (m_field.keyDown[k] != 1) {
            press.shown = false;
        } else if (!press.shown) {
            press = {true, true, 0, pass.now};
        }
    }
}

void CNewNote::DrawLaneBoards(std::uint8_t subMode)
{
    SFieldPass pass(*this, CRender2D::GetInstance());
    pass.DrawBoards(subMode);
}

void CNewNote::DrawTargets()
{
    SFieldPass pass(*this, CRender2D::GetInstance());
    pass.DrawTargets();
}

void CNewNote::DrawNotes()
{
    SFieldPass pass(*this, CRender2D::GetInstance());
    pass.Scroll(pass.ClockPosition());
    pass.DrawNotes();
    if (pass.comboBroken)
        pass.BreakCombo();
}

std::uint32_t CNewNote::GetViewBar() const
{
    // The chart bar of the lowest tick drawn, counted back over shortened
    // bars; 0 while the field still shows the lead-in.
    SFieldPass pass(const_cast<CNewNote&>(*this), nullptr);
    pass.Scroll(pass.ClockPosition());
    if (pass.lowest < 0 || pass.bars.empty())
        return 0;
    for (const SFieldBar& bar : pass.bars)
        if (pass.lowest >= bar.start && pass.lowest < bar.start + bar.length)
            return bar.bar < 0 ? 0 : std::uint32_t(bar.bar);
    return std::uint32_t(std::max<std::int64_t>(0, pass.bars.back().bar));
}

// ---- What the field reads of the clock and the judgement ------------------

float CNewNote::SFieldPass::ClockPosition() const { return engine.GetPosition(); }

bool CNewNote::SFieldPass::IsHolding(std::size_t k) const
{
    return engine.GetHoldState(std::uint8_t(k)).holding;
}

bool CNewNote::SFieldPass::IsPending(std::size_t k, std::int64_t tick) const
{
    for (const SPendingNote& entry : engine.GetPending(std::uint8_t(k)))
        if (entry.GetTick() == tick && entry.lane == kFirstPlayLane + k)
            return true;
    return false;
}

bool CNewNote::SFieldPass::IsLongNoteBroken(std::size_t k) const
{
    return engine.GetLongNoteStatus(std::uint8_t(k)) == LongNoteStatus::kBroken;
}

std::int64_t CNewNote::SFieldPass::GetReach() const { return engine.GetWindows().w1; }

bool CNewNote::SFieldPass::IsHitFlashing(std::size_t k) const
{
    const std::int64_t stamp = engine.GetLastHitTime(std::uint8_t(k));
    return stamp >= 0 && std::int64_t(now) - stamp <= std::int64_t(kFlashMs);
}

bool CNewNote::SFieldPass::IsMissFlashing() const
{
    const std::int64_t stamp = engine.GetLastEarlyMissTime();
    return stamp >= 0 && std::int64_t(now) - stamp <= std::int64_t(kFlashMs);
}

void CNewNote::SFieldPass::BreakCombo()
{
    engine.m_streak = 0;
    engine.SetCombo(0);
    if (engine.m_effects)
        engine.m_effects->ResetCombo();
}

bool CNewNote::SFieldPass::IsPlaying(const CNewNote& engine) { return engine.GetState() == kStatePlaying; }
