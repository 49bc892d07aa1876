/*
 * Runs a stack of speech bubbles and the typing area that feeds it. HandleInput fires the key
 * list, which leads to OnKey: keys open the field, and Enter sends the line through m_send and,
 * with m_echo set, on to ShowText, where FitLine picks a size and PushBubble makes the item. The
 * items are linked through m_newer and m_older, and m_bubbles, m_count and the items' indices must
 * mirror those links. Items move themselves in their Tick, the newest towards its home and the
 * others after their newer neighbour. Create has to succeed first, as it sets the area that items
 * are made with.
 */
#include "2DControl/CtlBubble.h"

#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/FrameNow.h"
#include "System/InputMap.h"
#include "System/Timer.h"
#include "game/GameData.h"
#include "platform/Gbk.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr std::uint32_t kLeftPress = 1, kRightPress = 2, kLeftRelease = 4, kMove = 7, kKeyDown = 12, kKeyUp = 13;
// The kDik values are DirectInput scan codes.
constexpr std::uint32_t kDikEscape = 1, kDikEnter = 28, kDikPadEnter = 156, kDikUp = 200, kDikLeft = 203,
                        kDikRight = 205, kDikDown = 208;
constexpr std::uint32_t kRiseInterval = 800, kStepInterval = 50;
// Negative is up the screen; an item moves a sixteenth of this per step, 0.625.
constexpr float kRiseSpeed = -10;
constexpr std::int32_t kEmoteWidth = 24, kLineHeight = 16;
constexpr const char* kArchive = "Datas\\UI.bin";

CFrameTimer* Frame() { return CFrameTimer::GetInstance(); }

// Without a frame timer nothing counts as elapsed, so movement and expiry stand still.
bool Elapsed(std::uint32_t& stamp, std::uint32_t ms)
{
    CFrameTimer* frame = Frame();
    return frame && CTimer::HasElapsed(*frame, stamp, ms, 1);
}

// The archive folder for a block, put back however the block is left.
class ArcFolderScope {
public:
    // The old folder is read in the initialiser, before the body replaces it.
    explicit ArcFolderScope(const char* folder) : m_saved(GetArcFolder()) { SetArcFolder(folder); }
    ArcFolderScope(const ArcFolderScope&) = delete;
    ArcFolderScope& operator=(const ArcFolderScope&) = delete;
    ~ArcFolderScope()
    {
        if (m_saved.empty())
            ClearArcFolder();
        else
            SetArcFolder(m_saved);
    }

private:
    std::string m_saved;
};

// Sizes count from 0 but file names from 1: prefix T, size 0 and .an give T1.an in the folder.
std::string Numbered(const std::string& folder, const char* prefix, std::int32_t size, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%d%s", prefix, size + 1, extension);
    return folder + name;
}

} // namespace

// (left, top, right, bottom) of the text inside each size's picture.
const RECT CCtlBubble::kSizeRects[kSizeCount] = {
    {63, 48, 109, 64}, {59, 48, 114, 64}, {54, 48, 118, 64}, {50, 48, 122, 64},
    {45, 48, 127, 64}, {42, 48, 132, 64}, {37, 48, 137, 64}, {32, 46, 141, 62},
    {39, 41, 134, 73}, {29, 40, 144, 72}, {19, 40, 156, 72},
};

// ---------------------------------------------------------------------------
// CCtlBubbleItem

CCtlBubbleItem::CCtlBubbleItem() = default;

CCtlBubbleItem::~CCtlBubbleItem() = default;

// The size must be a valid index of kSizeRects, as it is used unchecked. On false the item is
// unfinished and the caller has to delete it. m_label is set only once the label is ready, so the
// label setters do nothing before that.
bool CCtlBubbleItem::Create(const char* normal, const char* hover, const char* pushed, const char* focus,
                            const RECT* home, const char* mask, CCtlBase* parent, const std::string& folder,
                            std::int32_t size)
{
    m_folder = folder;
    m_size = size;
    CUIFolderScope noFolder("");
    ArcFolderScope archive(kArchive);
    if (!CCtlButton::Create(normal, hover, pushed, hover, focus, home, mask, parent, 1))
        return false;
    auto* label = new CCtlLabel;
    label->SetExpressions(true);
    label->SetWordWrap(true);
    label->SetFormat(0, 0, 0);
    const RECT& area = CCtlBubble::kSizeRects[std::size_t(size)];
    if (!label->Create((folder + "empty.an").c_str(), &area, this, -1)) {
        delete label;
        return false;
    }
    m_label = label;
    // Both clocks start now, so a new item neither steps nor rises at once.
    m_stepStamp = m_riseStamp = FrameNow();
    return true;
}

void CCtlBubbleItem::SetLabelText(const std::string& text)
{
    if (m_label)
        m_label->SetText(text);
}

void CCtlBubbleItem::SetLabelNumber(std::int32_t number)
{
    if (m_label)
        m_label->SetNumber(number);
}

void CCtlBubbleItem::SetLabelColour(std::uint32_t colour)
{
    if (m_label)
        m_label->SetTextColour(colour);
}

bool CCtlBubbleItem::IsLabelEmpty() const { return !m_label || m_label->GetText().empty(); }

void CCtlBubbleItem::SetLabelSingleLine(bool single)
{
    if (m_label)
        m_label->SetFormat(0, 0, single ? DT_SINGLELINE : 0);
}

// How far this item stands above its newer neighbour: 35% of the height, plus 10, 20 or 30 for
// sizes 8, 9 and 10, the ones with room for two text lines. A picture 100 high at size 9 gives 35
// + 20 = 55.
float CCtlBubbleItem::StackOffset() const
{
    const float height = float(m_rect.bottom - m_rect.top);
    return 0.35f * height + (m_size >= 8 ? float(10 * m_size - 70) : 0.0f);
}

void CCtlBubbleItem::Tick()
{
    // Only the newest item rises by itself; the older ones come along because they follow it.
    if (m_index == 0 && m_arrived && !m_rising && Elapsed(m_riseStamp, kRiseInterval)) {
        m_rising = true;
        m_riseSpeed = kRiseSpeed;
    }
    // A dragged item stays under the mouse. After the release it eases back to its home or its
    // neighbour, since dragging leaves the home as it was.
    if (!m_dragging && Elapsed(m_stepStamp, kStepInterval)) {
        if (!m_newer) {
            if (!m_rising) {
                // A third of the distance left is covered per step, so 90 units off becomes 60,
                // then 40.
                m_x += (m_homeX - m_x) * 50 / 150;
                m_y += (m_homeY - m_y) * 50 / 150;
            } else if (std::fabs(m_y + m_riseSpeed / 16 - (m_homeY + m_riseSpeed)) < 0.1f) {
                // The place reached becomes the new home. From a home of exactly y = 100, 15 steps
                // of 0.625 lead to 90.625; the next step compares 90 with 90 and ends the rise.
                m_rising = false;
                m_homeY = m_y;
            } else {
                m_y += m_riseSpeed / 16;
            }
            m_arrived = std::fabs(m_homeY - m_y) <= 1;
        } else {
            m_x += (m_newer->m_x - m_x) * 50 / 150;
            // Uses this item's own offset, so a larger bubble keeps more distance.
            m_y += (m_newer->m_y - StackOffset() - m_y) * 50 / 150;
        }
    }
    CCtlButton::Tick();
}

// True when this item takes the event, which ends the search in CCtlBubble::HandleInput.
bool CCtlBubbleItem::HandleStackInput(const InputEvent& event)
{
    if (event.type == kKeyDown)
        return false;
    float x = 0, y = 0;
    EventPoint(event, x, y);
    const bool inside = ButtonHit(x, y);
    TrackHover(event, inside);
    // Fires only on a change: 0 on entering, 1 on leaving. m_hovered is set last, so handlers
    // still see the former state.
    const auto hover = [&](bool in) {
        if (in && !m_hovered)
            GetHoverList().Fire2(this, 0);
        else if (!in && m_hovered)
            GetHoverList().Fire2(this, 1);
        m_hovered = in;
    };
    // While this item holds the capture it goes on taking events outside its shape, so a quick
    // drag does not lose it. When an unrelated control holds it, TakeFocus fails, and hover and
    // drag end here.
    if (!TakeFocus() || !(inside || IsCaptured())) {
        if (event.type == kKeyUp)
            GetKeyUpList().Fire3(event.code, event.param, this);
        if (m_hovered)
            hover(false);
        m_dragging = false;
        return false;
    }
    switch (event.type) {
    case kLeftPress:
        if (inside) {
            // Stops the rise and withdraws the arrival, so the item has to come home again before
            // it can rise.
            m_rising = m_arrived = false;
            GetPressList().Fire2(this, 0);
            m_dragging = true;
            SetCapture(true);
            const D3DXVECTOR2 origin = GetParent() ? GetParent()->LocalToScreen(D3DXVECTOR2(0, 0)) : D3DXVECTOR2(0, 0);
            // The grip point within the item: parent origin 100, item at 20 and mouse at 125 give
            // 5, and a move to 135 then puts the item at 30.
            m_dragX = x - origin.x - m_x;
            m_dragY = y - origin.y - m_y;
        }
        return true;
    case kRightPress:
        if (inside && m_hovered)
            GetRightDownList().Fire2(this, 1);
        return true;
    case kLeftRelease:
        // Only a press that began on this item can become a click, and only when it is released
        // inside.
        if (m_dragging) {
            m_dragging = false;
            if (GetFocusInput() == this)
                SetCapture(false);
            if (inside)
                GetClickList().Fire3(1, this, event.param);
        }
        hover(inside);
        return true;
    case kMove:
        if (m_dragging) {
            // Asked again on each move, because the parent may have moved since the press.
            const D3DXVECTOR2 origin = GetParent() ? GetParent()->LocalToScreen(D3DXVECTOR2(0, 0)) : D3DXVECTOR2(0, 0);
            m_x = x - origin.x - m_dragX;
            m_y = y - origin.y - m_dragY;
            return true;
        }
        hover(true);
        return true;
    default:
        hover(true);
        return true;
    }
}

// ---------------------------------------------------------------------------
// CCtlBubble

CCtlBubble::CCtlBubble() : m_edit(new CCtlEdit) {}

// Pictures and bubbles need no delete here: they are children, and the base destructor, which runs
// after this body, deletes them.
CCtlBubble::~CCtlBubble()
{
    // Before Create the field belongs to no tree.
    if (m_edit && !m_edit->GetParent())
        delete m_edit;
    m_edit = nullptr;
}

void CCtlBubble::SetCapacity(std::int32_t capacity)
{
    // Clamped to 1..kMaxBubbles, since Renumber fills m_bubbles only that far; a capacity of 0
    // becomes 1.
    m_capacity = capacity < 1 ? 1 : capacity > kMaxBubbles ? kMaxBubbles : capacity;
    // A new line only ever makes room for itself, so the stack must already
    // be within the capacity.
    while (m_count > m_capacity && m_newest)
        DeleteOldest();
}

CCtlBubbleItem* CCtlBubble::GetBubble(int index) const
{
    return index >= 0 && index < m_count ? m_bubbles[std::size_t(index)] : nullptr;
}

// home must not be null. Its size becomes the area of the parts, starting at 0,0, while its corner
// stays in m_created for SetScreenPos. The bubble joins the parent only after its parts are made,
// so on false it has not been added there.
bool CCtlBubble::Create(const RECT* home, CCtlBase* parent, bool editable)
{
    m_created = *home;
    m_editable = editable;
    const RECT area{0, 0, home->right - home->left, home->bottom - home->top};
    CUIFolderScope noFolder("");
    ArcFolderScope archive(kArchive);
    if (!CCtlLabel::Create(nullptr, home, nullptr, -1))
        return false;
    // Children as they are made, so a part that fails leaves the others to
    // go with the bubble. The toolkit draws a control's children from the
    // last to the first: the field comes first so that its text and caret
    // lie over the opaque typing pictures, and the standing bubbles, added
    // as they are said, lie under the typing area. The mouse never reaches
    // these children through the tree: the bubble offers it to its stack.
    m_edit->AddEditFlags(CCtlEdit::kAlwaysFocus);
    // If this fails the field has no parent yet, and the destructor deletes it.
    if (!m_edit->Create((m_folder + "empty.an").c_str(), &area, nullptr, -1))
        return false;
    AddChild(m_edit);
    auto* opening = new CCtlLabel;
    if (!opening->Create((m_folder + "addani.an").c_str(), &area, nullptr, 1)) {
        delete opening;
        return false;
    }
    opening->SetVisible(false);
    AddChild(opening);
    m_opening = opening;
    for (int i = 0; i < kSizeCount; ++i) {
        auto* picture = new CCtlLabel;
        if (!picture->Create(Numbered(m_folder, "T", i, ".an").c_str(), &area, nullptr, -1)) {
            delete picture;
            return false;
        }
        picture->SetVisible(false);
        AddChild(picture);
        m_typingPictures[std::size_t(i)] = picture;
    }
    m_edit->SetSingleLine(false);
    m_edit->GetEditCore()->SetRect(kSizeRects[0]);
    m_edit->GetTextChangedList().Add(MakeDelegate(this, &CCtlBubble::OnTextChanged));
    m_edit->SetEnabled(editable);
    m_edit->SetVisible(false);
    if (parent)
        parent->AddChild(this);
    m_home = area;
    m_lastChange = FrameNow();
    GetKeyDownList().Add(MakeDelegate(this, &CCtlBubble::OnKey));
    if (editable)
        EditRegistry::SetKeyOpener(m_edit);
    return true;
}

void CCtlBubble::SetScreenPos(float x, float y)
{
    // The corner given to Create is an offset: left 10 and x 200 give 210.
    m_x = x + float(m_created.left);
    m_y = y + float(m_created.top);
}

void CCtlBubble::SetEditable(bool editable)
{
    m_editable = editable;
    m_edit->SetEnabled(editable);
    // The key opener is shared with other fields, so it is given up only while it is this one.
    if (editable)
        EditRegistry::SetKeyOpener(m_edit);
    else if (m_edit->GetEditCore() && EditRegistry::GetKeyOpener() == m_edit->GetEditCore())
        EditRegistry::SetKeyOpener(nullptr);
}

// Returns the smallest size that holds the text, or the last one when none does or there is no
// editor. Plain text 40 wide with one emote needs 40 + 24 = 64: size 0 has 46 and size 1 has 55,
// so size 2 with exactly 64 is chosen if the text takes one line. This is an estimate, which
// FitLine checks against a real label.
std::int32_t CCtlBubble::ChooseSize(const std::string& text)
{
    std::vector<SEmoteMark*> marks;
    CChatHelper::FindEmotes(text.c_str(), &marks);
    // The text without its emote codes, which count by their icons instead.
    std::string plain;
    std::size_t at = 0;
    for (const SEmoteMark* mark : marks) {
        const std::size_t first = std::size_t(mark->firstByte);
        // lastByte belongs to the code itself, hence the + 1: a mark over bytes 2 to 4 of 7 leaves
        // 0, 1, 5 and 6. A mark that starts inside the one before is passed over.
        if (first >= at) {
            plain.append(text, at, first - at);
            at = std::size_t(mark->lastByte) + 1;
        }
    }
    if (at < text.size())
        plain.append(text, at, std::string::npos);
    const std::int32_t emotes = std::int32_t(marks.size());
    for (SEmoteMark* mark : marks)
        delete mark;
    CEditCore* core = m_edit->GetEditCore();
    if (!core)
        return kSizeCount - 1;
    const std::int32_t width = core->MeasureWidth(plain);
    for (int size = 0; size < kSizeCount - 1; ++size) {
        const RECT& r = kSizeRects[size];
        const std::int32_t fit = (r.bottom - r.top) / kLineHeight;
        const std::int32_t needed = core->MeasureLines(r, plain);
        // Both tests are needed: the first counts the room for the emotes, the second the line
        // breaks of the plain text.
        if ((r.right - r.left) * fit >= width + kEmoteWidth * emotes && fit >= needed)
            return size;
    }
    return kSizeCount - 1;
}

// Rebuilds slots, indices and names from the links. It must follow each change of the list:
// GetBubble and HandleInput read the slots, and a stale one would point to a deleted item.
void CCtlBubble::Renumber()
{
    m_bubbles.fill(nullptr);
    int index = 0;
    for (CCtlBubbleItem* item = m_newest; item && index < kMaxBubbles; item = item->m_older, ++index) {
        m_bubbles[std::size_t(index)] = item;
        item->m_index = std::uint8_t(index);
        char name[48];
        // "第 %d  个泡泡"
        std::snprintf(name, sizeof name, "\xB5\xDA %d  \xB8\xF6\xC5\xDD\xC5\xDD", index);
        item->SetName(name);
    }
    if (m_newest) {
        m_newest->m_newer = nullptr;
    }
}

// Unlinks the last item before deleting it, because the item's destructor leaves the control tree
// but does not touch m_newer and m_older.
void CCtlBubble::DeleteOldest()
{
    CCtlBubbleItem* oldest = m_newest;
    while (oldest && oldest->m_older)
        oldest = oldest->m_older;
    if (!oldest)
        return;
    if (oldest->m_newer)
        oldest->m_newer->m_older = nullptr;
    if (oldest == m_newest)
        m_newest = nullptr;
    delete oldest;
    --m_count;
    Renumber();
}

bool CCtlBubble::PushBubble(std::int32_t size)
{
    // A new line starts the lifetime count again.
    m_lastChange = FrameNow();
    if (m_count >= m_capacity)
        DeleteOldest();
    auto* item = new CCtlBubbleItem;
    const std::string normal = Numbered(m_folder, "N", size, ".an");
    const std::string numbered = Numbered(m_folder, "", size, ".an");
    const std::string mask = Numbered(m_folder, "", size, ".msk");
    if (!item->Create(normal.c_str(), numbered.c_str(), numbered.c_str(), normal.c_str(), &m_home, mask.c_str(),
                      nullptr, m_folder, size)) {
        delete item;
        return false;
    }
    AddChild(item);
    item->m_older = m_newest;
    if (m_newest)
        m_newest->m_newer = item;
    m_newest = item;
    ++m_count;
    item->SetLabelColour(m_bubbleColour);
    // Where the item stands after Create is the home that Tick eases it to.
    item->m_homeX = item->m_x;
    item->m_homeY = item->m_y;
    Renumber();
    Relayout();
    return true;
}

// Counts lines by laying the text out in a real label, gone on return. A label that cannot be made
// gives 0, which FitLine takes as fitting.
std::size_t CCtlBubble::LabelLines(const std::string& text, std::int32_t size) const
{
    // A label like the bubble's own, never drawn.
    CUIFolderScope noFolder("");
    ArcFolderScope archive(kArchive);
    CCtlLabel probe;
    probe.SetExpressions(true);
    probe.SetWordWrap(true);
    probe.SetFormat(0, 0, 0);
    if (!probe.Create((m_folder + "empty.an").c_str(), &kSizeRects[std::size_t(size)], nullptr, -1))
        return 0;
    probe.SetText(text);
    return probe.GetLines().size();
}

// May shorten the text. Starts at ChooseSize's estimate and grows until the real label fits; only
// when the last size overflows too is the line cut and given dots.
std::int32_t CCtlBubble::FitLine(std::string& text)
{
    const auto fit = [](std::int32_t size) {
        const RECT& r = kSizeRects[std::size_t(size)];
        return std::size_t((r.bottom - r.top) / kLineHeight);
    };
    std::int32_t size = ChooseSize(text);
    for (; size < kSizeCount; ++size)
        if (LabelLines(text, size) <= fit(size))
            return size;
    size = kSizeCount - 1;
    // The places the line may be cut: between characters, never inside an
    // emote code.
    std::vector<SEmoteMark*> marks;
    {
        CUIFolderScope emotes("Expressions\\");
        CChatHelper::FindEmotes(text.c_str(), &marks);
    }
    std::vector<std::size_t> cuts;
    std::size_t mark = 0;
    for (std::size_t at = 0; at < text.size();) {
        // An emote adds one cut, in front of it, and is then stepped over whole. The letters a and
        // b, a two-byte character and c give cuts 0, 1, 2 and 4.
        cuts.push_back(at);
        while (mark < marks.size() && std::size_t(marks[mark]->firstByte) < at)
            ++mark;
        if (mark < marks.size() && std::size_t(marks[mark]->firstByte) == at)
            at = std::size_t(marks[mark++]->lastByte) + 1;
        else
            at += gbk::CharLength(text, at);
    }
    for (SEmoteMark* m : marks)
        delete m;
    const auto cut = [&](std::size_t n) {
        std::string shown = text.substr(0, cuts[n]);
        // Spaces go so that the dots follow the last word. The second byte of a GBK character is
        // never a space, so none is split.
        while (!shown.empty() && shown.back() == ' ')
            shown.pop_back();
        return shown + "...";
    };
    // The longest cut that still fits; the empty one always does.
    std::size_t low = 0, high = cuts.size() - 1;
    while (low < high) {
        // Rounded up: with low 3 and high 4 the middle must be 4, or low would stay at 3 and the
        // loop would never end.
        const std::size_t middle = (low + high + 1) / 2;
        if (LabelLines(cut(middle), size) <= fit(size))
            low = middle;
        else
            high = middle - 1;
    }
    text = cut(low);
    return size;
}

bool CCtlBubble::ShowText(const std::string& text)
{
    std::string shown = text;
    if (!PushBubble(FitLine(shown)))
        return false;
    m_newest->SetLabelText(shown);
    return true;
}

void CCtlBubble::Reset()
{
    while (m_count > 0 && m_newest)
        DeleteOldest();
    m_count = 0;
    m_newest = nullptr;
    m_bubbles.fill(nullptr);
    if (CEditCore* core = m_edit->GetEditCore())
        core->SetText(nullptr);
    m_edit->SetVisible(false);
    m_size = 0;
    if (m_edit->GetEditCore() && EditRegistry::GetKeyOpener() == m_edit->GetEditCore())
        EditRegistry::SetKeyOpener(nullptr);
    m_editable = false;
    m_typing = false;
    // Last, so that no picture is left showing if clearing the text above picked one.
    SelectStyle(-1);
}

// Shows at most one picture; -1 or an index out of range shows none. Style 0 begins with the
// opening animation, and Tick puts its standing picture in place later.
void CCtlBubble::SelectStyle(std::int32_t index)
{
    for (CCtlLabel* picture : m_typingPictures)
        if (picture)
            picture->SetVisible(false);
    if (m_opening)
        m_opening->SetVisible(false);
    m_style = index < -1 || index >= kSizeCount ? -1 : index;
    if (m_style == 0 && m_opening)
        m_opening->SetVisible(true);
    else if (m_style > 0 && m_typingPictures[std::size_t(m_style)])
        m_typingPictures[std::size_t(m_style)]->SetVisible(true);
}

void CCtlBubble::RestartOpening()
{
    if (!m_opening)
        return;
    CUIFolderScope noFolder("");
    const RECT area = m_home;
    // Goes to the CCtlStatic base to make only the picture part again. Tick ends the opening after
    // one cycle, so each typing needs a fresh one.
    m_opening->CCtlStatic::Create((m_folder + "addani.an").c_str(), &area, nullptr, 1);
}

void CCtlBubble::RestartTypingPicture()
{
    // Style 0 is left out because RestartOpening handles it; SelectStyle keeps m_style within the
    // array.
    if (m_style > 0)
        if (CEftAnimation* animation = m_typingPictures[std::size_t(m_style)]->GetBackground())
            animation->Start();
}

// Fits the typing area to the field's present text. The picture stays as it is until
// SelectStyle(m_size) is called.
void CCtlBubble::Relayout()
{
    m_size = ChooseSize(m_edit->GetEditCore() ? m_edit->GetEditCore()->GetText() : "");
    if (CEditCore* core = m_edit->GetEditCore())
        core->SetRect(kSizeRects[m_size]);
}

void CCtlBubble::OnTextChanged(CCtlBase*)
{
    if (!m_editable)
        return;
    Relayout();
    SelectStyle(m_size);
}

void CCtlBubble::StartTyping()
{
    SetFocusEdit(m_edit);
    m_edit->SetVisible(true);
    RestartOpening();
    // Makes room for the typing area: with offset 35, a newest bubble at y = 0 gets a home 35
    // higher, while one already at -35 or above is left alone. The older ones follow it.
    if (m_newest && m_newest->m_y > -m_newest->StackOffset()) {
        m_newest->m_rising = m_newest->m_arrived = false;
        m_newest->m_homeY -= m_newest->StackOffset();
    }
    m_typing = true;
    SelectStyle(m_size);
    RestartTypingPicture();
}

void CCtlBubble::StopTyping()
{
    if (CEditCore* core = m_edit->GetEditCore())
        core->SetText(nullptr);
    m_edit->SetVisible(false);
    SetFocusEdit(nullptr);
}

void CCtlBubble::OnKey(std::uint32_t key, std::uint32_t, CCtlBase*)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    CEditCore* current = EditRegistry::GetCurrent();
    CCtlEdit* fallback = ui ? ui->GetDefaultEdit() : nullptr;
    // Keys count as meant for this bubble when its own field or the UI's default field has the
    // keyboard.
    const bool keysHere =
        current && (current == m_edit->GetEditCore() || (fallback && current == fallback->GetEditCore()));
    if (!m_editable || !keysHere || (ui && ui->IsDialogOpen()))
        return;
    Relayout();
    if (key == kDikEscape || key == kDikUp || key == kDikLeft || key == kDikRight || key == kDikDown)
        return;
    if (key == kDikEnter || key == kDikPadEnter) {
        if (!m_typing) {
            StartTyping();
            return;
        }
        // Copied, because StopTyping empties the editor.
        const std::string text = m_edit->GetEditCore()->GetText();
        m_edit->SetVisible(false);
        SelectStyle(-1);
        m_typing = false;
        if (text.empty()) {
            StopTyping();
            if (m_newest)
                m_newest->m_homeY += m_newest->StackOffset();
            return;
        }
        // Listeners get the whole line; ShowText shortens only its own copy.
        m_send.Fire2(this, text);
        if (m_echo)
            ShowText(text);
        StopTyping();
        return;
    }
    m_edit->SetVisible(true);
    if (m_typing) {
        SetFocusEdit(m_edit);
        Relayout();
    } else {
        StartTyping();
    }
    // The key's text came before the key and found no field: it is the
    // first of the line.
    if (const std::string text = EditRegistry::TakeUnclaimedText(m_keyTime); !text.empty())
        m_edit->GetEditCore()->OnTextInput(text);
    // Chosen again here, since the text just put in may have changed m_size.
    SelectStyle(m_size);
    RestartTypingPicture();
}

void CCtlBubble::OnKeyNotify(std::uint32_t key, std::uint32_t param, CCtlBase* sender) { OnKey(key, param, sender); }

// Key events are never reported as taken, though a key-down fires the list. Mouse events go to the
// items from the newest on, and the first to take one ends the search.
bool CCtlBubble::HandleInput(const InputEvent& event)
{
    if (event.type == kLeftPress && m_edit->GetEditCore() && EditRegistry::GetCurrent() == m_edit->GetEditCore()) {
        float x = 0, y = 0;
        EventPoint(event, x, y);
        CQelUIMgr* ui = CQelUIMgr::GetInstance();
        // A press outside the bubble hands the keyboard back to the default field.
        if (!HitTest(x, y) && ui && ui->GetDefaultEdit())
            EditRegistry::SetCurrent(ui->GetDefaultEdit()->GetEditCore());
    }
    if (event.type == kKeyDown) {
        // Set before the list fires, because OnKey uses it to claim the key's text.
        m_keyTime = event.time;
        GetKeyDownList().Fire3(event.code, event.param, this);
    }
    if (!m_interactive || event.type == kKeyDown || event.type == kKeyUp)
        return false;
    for (CCtlBubbleItem* item : m_bubbles) {
        if (item && item->HandleStackInput(event)) {
            // Mouse activity on the stack puts off the expiry.
            m_lastChange = FrameNow();
            return true;
        }
    }
    return false;
}

// CCtlBase::Update calls Tick before it walks the children, so deleting a bubble here does not
// disturb that walk.
void CCtlBubble::Tick()
{
    UpdateTip();
    if (m_style == 0 && m_opening) {
        CEftAnimation* opening = m_opening->GetBackground();
        // A missing animation counts as finished, so the standing picture still appears.
        if (!opening || opening->GetCycles() >= 1) {
            m_opening->SetVisible(false);
            if (m_typingPictures[0])
                m_typingPictures[0]->SetVisible(true);
        }
    }
    if (m_count > 0 && Elapsed(m_lastChange, std::uint32_t(m_lifetime)))
        DeleteOldest();
}
