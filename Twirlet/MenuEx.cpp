/*
 * Builds the tray menu, draws it and runs it as a pop-up window. LoadMenu makes a top menu whose
 * one item owns the real pop-up, which the owner gets from GetSubMenu and shows with
 * TrackPopupMenu. The window passes its input back to the menu, where ItemAt turns a height into
 * an item for Select and OnPopupRelease. Whichever way the menu closes, Close hides the window and
 * leaves the callback to a timer. s_openMenu, shared by all menus, keeps at most one of them
 * registered as open.
 */
#include "Twirlet/MenuEx.h"

#include "Twirlet/SkinColors.h"
#include "Twirlet/SkinLoader.h"
#include "platform/Gbk.h"
#include "platform/VirtualKey.h"

#include <algorithm>

// One item of a menu description: a command, a separator (id 0) or a
// pop-up with its items.
struct CMenuEx::SMenuSource {
    int id = 0;
    std::string text; // UTF-8 in the description
    bool disabled = false;
    std::vector<SMenuSource> items;
    bool popup = false;
};

namespace {

constexpr int kItemWidth = 133 - 16;
// The pop-up's width with the margin the menu keeps beside its items; the
// background picture is drawn to this width.
constexpr int kPopupWidth = 130;
constexpr int kBottomBorder = 1;

// Not owned. It stays set from TrackPopupMenu until the close timer has run, another menu is
// tracked or the menu is destroyed.
CMenuEx* s_openMenu = nullptr;

} // namespace

// Holds no menu state of its own: input and painting go to the menu, which owns this window, so
// the reference stays valid for the window's life.
class CMenuEx::CPopupWindow : public CSkinWindow {
public:
    CPopupWindow(CMenuEx& menu, int width, int height) : CSkinWindow(width, height), m_menu(menu) {}

    platform::DeskHit HitTest(int, int) override { return platform::DeskHit::kClient; }
    void OnMouseMove(int x, int y) override { m_menu.OnPopupMove(x, y); }
    // A press only selects; the choice is made on release, so the pointer can still move to
    // another item.
    void OnMouseDown(int x, int y, int, int) override { m_menu.OnPopupMove(x, y); }
    void OnMouseUp(int x, int y, int button) override
    {
        if (button == 1)
            m_menu.OnPopupRelease(x, y);
    }
    void OnMouseLeave() override { m_menu.Select(-1); }
    void OnKey(bool down, std::uint32_t virtualKey, int) override { m_menu.OnPopupKey(down, virtualKey); }
    void OnCloseRequest() override { m_menu.Close(0); }

protected:
    void PaintBackground(platform::Canvas& canvas) override { m_menu.PaintItems(canvas); }

private:
    CMenuEx& m_menu;
};

CMenuEx::CMenuEx() : m_background(LoadSkin(kBackground)) {}

// The timer's callback holds this pointer, so a pending one must not outlive the menu, nor may
// CloseOpenMenu find it afterwards.
CMenuEx::~CMenuEx()
{
    if (m_closeTimer)
        platform::KillDeskTimer(m_closeTimer);
    if (s_openMenu == this)
        s_openMenu = nullptr;
}

// Replaces everything built before, so pointers from GetSubMenu or GetItem do not survive a second
// call. The information texts are copied during the call: the owner must set them first, and a
// later change shows only after loading again.
bool CMenuEx::LoadMenu(int menuId)
{
    if (menuId != kTrayMenu)
        return false;
    SMenuSource popup;
    popup.popup = true;
    popup.text = "Twirlet";
    const auto add = [&popup](int id, const char* text, bool disabled = false) {
        SMenuSource item;
        item.id = id;
        item.text = text;
        item.disabled = disabled;
        popup.items.push_back(item);
    };
    add(32798, "在线时间 ", true);
    add(32796, "ID ", true);
    add(32797, "欢乐券 ", true);
    // Runs of separators serve as spacing, one pixel each. With information texts that end in a
    // blank, the pop-up is 3 x 20 + 8 + 8 x 17 + 13 = 217 pixels high, plus 1 for the border.
    for (int i = 0; i < 8; ++i)
        add(0, "");
    add(32776, "暂停/播放");
    add(32785, "衣柜");
    add(32782, "点唱机");
    add(32780, "选项");
    add(32800, "刷新");
    add(32804, "切换至Stepvane");
    add(32807, "最小化/还原");
    add(32778, "退出");
    for (int i = 0; i < 13; ++i)
        add(0, "");

    m_items.clear();
    m_subMenus.clear();
    m_subMenuAt.clear();
    CMenuExItem top;
    top.text = gbk::FromUtf8(popup.text);
    top.id = -1;
    m_items.push_back(top);
    auto sub = std::make_unique<CMenuEx>();
    BuildPopup(popup, *sub);
    m_subMenus.push_back(std::move(sub));
    m_subMenuAt.push_back(0);
    return true;
}

// Recursion runs on the same object and hands its m_top down, so pop-ups at every depth read the
// texts of the menu the owner filled in.
void CMenuEx::BuildPopup(const SMenuSource& source, CMenuEx& target)
{
    target.m_top = m_top;
    for (std::size_t position = 0; position < source.items.size(); ++position) {
        const SMenuSource& from = source.items[position];
        CMenuExItem item;
        if (from.popup) {
            item.text = gbk::FromUtf8(from.text);
            item.id = -1;
            auto nested = std::make_unique<CMenuEx>();
            BuildPopup(from, *nested);
            target.m_subMenuAt.push_back(int(position));
            target.m_subMenus.push_back(std::move(nested));
        } else if (from.id == 0) {
            item.id = 0;
        } else {
            item.id = from.id;
            item.greyed = from.disabled;
            // The position decides, not the id: a command moved into the first three places would
            // lose its own text.
            if (position == 0)
                item.text = m_top->onlineText;
            else if (position == 1)
                item.text = m_top->userIdText;
            else if (position == 2)
                item.text = m_top->couponText;
            else
                item.text = gbk::FromUtf8(from.text);
        }
        target.m_items.push_back(std::move(item));
    }
}

CMenuEx* CMenuEx::GetSubMenu(int position) const
{
    for (std::size_t i = 0; i < m_subMenuAt.size(); ++i)
        if (m_subMenuAt[i] == position)
            return m_subMenus[i].get();
    return nullptr;
}

// Null for a position out of range, which lets Select and OnPopupRelease pass on the -1 of ItemAt
// unchecked.
const CMenuExItem* CMenuEx::GetItem(int position) const
{
    return position >= 0 && position < int(m_items.size()) ? &m_items[position] : nullptr;
}

// Either pointer may be null. A separator leaves the width untouched, so a caller that wants it
// must set it beforehand.
void CMenuEx::MeasureItem(const CMenuExItem& item, int* width, int* height) const
{
    if (item.id == 0) {
        if (height)
            *height = kSeparatorHeight;
        return;
    }
    if (width)
        *width = kItemWidth;
    // Testing the last byte is enough, as the second byte of a GBK character is never a blank.
    if (height)
        *height = !item.text.empty() && item.text.back() == ' ' ? 20 : kTextHeight + 2;
}

int CMenuEx::PopupWidth() const { return kPopupWidth; }

int CMenuEx::PopupHeight() const
{
    int height = 0;
    for (const CMenuExItem& item : m_items) {
        int h = 0;
        MeasureItem(item, nullptr, &h);
        height += h;
    }
    return height + kBottomBorder;
}

platform::DeskRect CMenuEx::ItemRect(int position) const
{
    int top = 0;
    for (int i = 0; i < int(m_items.size()); ++i) {
        int h = 0;
        MeasureItem(m_items[i], nullptr, &h);
        if (i == position)
            return {0, top, PopupWidth(), top + h};
        top += h;
    }
    return {};
}

int CMenuEx::ItemAt(int y) const
{
    int top = 0;
    for (int i = 0; i < int(m_items.size()); ++i) {
        int h = 0;
        MeasureItem(m_items[i], nullptr, &h);
        if (y >= top && y < top + h)
            return i;
        top += h;
    }
    return -1;
}

void CMenuEx::DrawItem(platform::Canvas& canvas, const CMenuExItem& item, const platform::DeskRect& rect,
                       bool selected) const
{
    // Copying the item's own band of the background also wipes out an earlier highlight.
    if (m_background)
        canvas.CopyPicture(m_background.get(), rect.left, rect.top, rect.left, rect.top, rect.Width(), rect.Height());
    if (item.id == 0)
        return;
    const int textTop = rect.top + (rect.Height() - kTextHeight) / 2 + 2;
    const int textLeft = rect.left + kTextLeft;
    const bool information = !item.text.empty() && item.text.back() == ' ';
    if (selected && !item.text.empty() && !information)
        canvas.FillRect(rect.left + 7, rect.top, rect.right - 6 - (rect.left + 7), rect.Height(),
                        skin_colors::kMenuSelection);
    const int width = rect.right - textLeft, height = rect.bottom - textTop;
    if (item.greyed) {
        // The light copy, one pixel right and down, goes first so that the grey text lies over it
        // and looks engraved.
        canvas.DrawTextInRect(item.text, textLeft + 1, textTop + 1, width, height, kTextPixels,
                              skin_colors::kMenuGreyedLight, platform::kTextLeft);
        canvas.DrawTextInRect(item.text, textLeft, textTop, width, height, kTextPixels, skin_colors::kMenuGreyedText,
                              platform::kTextLeft);
    } else {
        canvas.DrawTextInRect(item.text, textLeft, textTop, width, height, kTextPixels, skin_colors::kMenuText,
                              platform::kTextLeft);
    }
}

void CMenuEx::PaintItems(platform::Canvas& canvas) const
{
    for (int i = 0; i < int(m_items.size()); ++i)
        DrawItem(canvas, m_items[i], ItemRect(i), i == m_selected);
}

void CMenuEx::Paint(platform::Picture& target) const
{
    platform::Canvas canvas(target);
    canvas.Clear();
    PaintItems(canvas);
}

void CMenuEx::TrackPopupMenu(int x, int y, std::function<void(int)> done)
{
    // The other menu's callback still comes, with 0, from its own timer after this one is open.
    if (s_openMenu && s_openMenu != this)
        s_openMenu->Close(0);
    s_openMenu = this;
    m_done = std::move(done);
    m_selected = -1;
    const int width = PopupWidth(), height = PopupHeight();
    int screenWidth = 0, screenHeight = 0;
    CSkinWindow::ScreenSize(screenWidth, screenHeight);
    // Centred on the point and below it. If that passes the bottom edge the menu goes above the
    // point: 218 high at y 1000 on a screen 1080 high gives a top of 782. A screen size of 0 skips
    // these corrections.
    int left = x - width / 2, top = y;
    if (screenHeight > 0 && top + height > screenHeight)
        top = y - height;
    if (screenWidth > 0)
        left = std::clamp(left, 0, std::max(0, screenWidth - width));
    top = std::max(0, top);
    if (!m_window)
        m_window = std::make_unique<CPopupWindow>(*this, width, height);
    m_window->Create("Twirlet", left, top, true);
    // The window is kept between uses, and its size is set anew because a reload may have changed
    // the height.
    m_window->SetBounds(left, top, width, height);
    m_window->Show();
    if (m_window->IsCreated())
        m_window->DeskWindow().Raise();
}

bool CMenuEx::IsTracking() const { return m_window && m_window->IsVisible(); }

platform::DeskRect CMenuEx::GetPopupRect() const { return m_window ? m_window->GetRect() : platform::DeskRect{}; }

// Separators and positions outside the menu become -1. An unchanged selection returns early, so
// moving within one item causes no repaint.
void CMenuEx::Select(int position)
{
    const CMenuExItem* item = GetItem(position);
    if (!item || item->id == 0)
        position = -1;
    if (position == m_selected)
        return;
    m_selected = position;
    if (m_window)
        m_window->Invalidate();
}

void CMenuEx::OnPopupMove(int /*x*/, int y) { Select(ItemAt(y)); }

void CMenuEx::OnPopupRelease(int /*x*/, int y)
{
    const CMenuExItem* item = GetItem(ItemAt(y));
    // Separators have id 0 and nested pop-ups -1, so only enabled commands close the menu; a
    // release elsewhere leaves it open.
    if (item && item->id > 0 && !item->greyed)
        Close(item->id);
}

void CMenuEx::OnPopupKey(bool down, std::uint32_t virtualKey)
{
    if (down && virtualKey == platform::kVkEscape)
        Close(0);
}

// The first call decides the command: while its timer is pending, further calls do nothing. The
// timer is needed because this often runs inside a handler of the very window that the callback
// may destroy along with the menu.
void CMenuEx::Close(int command)
{
    if (!m_window || m_closeTimer)
        return;
    m_window->Hide();
    m_command = command;
    m_closeTimer = platform::SetDeskTimer(0, [this] {
        // Stopped first, so the callback runs once and a later Close can start a new timer.
        platform::KillDeskTimer(m_closeTimer);
        m_closeTimer = 0;
        // Another menu may have been opened since and must stay registered.
        if (s_openMenu == this)
            s_openMenu = nullptr;
        // Moved to a local so that the function being run is not destroyed with the menu, and so
        // that it may track the menu again with a new callback.
        auto done = std::move(m_done);
        m_done = nullptr;
        const int chosen = m_command;
        // The callback may delete the menu: nothing touches it afterwards.
        if (done)
            done(chosen);
    });
}

void CMenuEx::CloseOpenMenu()
{
    if (s_openMenu)
        s_openMenu->Close(0);
}
