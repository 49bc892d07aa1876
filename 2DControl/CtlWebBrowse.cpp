/*
 * Shows a web page inside the UI by keeping the site of a CWebCtrl over the control's rectangle on
 * the screen. Create only prepares the object and its page; the first Tick opens the window, and
 * each Tick handles its events, places the site and decides whether it is shown. The setters hide
 * the page at once when the control may no longer show it, but leave showing it again to Tick.
 */
#include "2DControl/CtlWebBrowse.h"

#include "2DControl/XMLInterfacePharse.h"
#include "System/WindowWnd.h"

#include <cmath>
#include <memory>

namespace {

// The layouts' picture, 800 x 600, is stretched over the game window's
// client area, in full screen as in a window of another size.
constexpr float kPictureWidth = 800, kPictureHeight = 600;

struct ClientArea {
    int x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
};

ClientArea MainClientArea()
{
    ClientArea area;
    if (CWindowWnd* main = CWindowWnd::GetInstance()) {
        platform::Window& window = main->GetPlatformWindow();
        window.GetClientOrigin(area.x, area.y);
        int w = 0, h = 0;
        window.GetClientSize(w, h);
        // A client area without width or height keeps the scale at 1, so the page is not shrunk to
        // nothing. An area of 1600 by 1200 gives a scale of 2 both ways.
        if (w > 0 && h > 0) {
            area.scaleX = float(w) / kPictureWidth;
            area.scaleY = float(h) / kPictureHeight;
        }
    }
    return area;
}

// "WebBrowse": the rectangle, the name and the page opened first; no tip and
// no background.
CCtlBase* CreateWebBrowse(CXMLInterfacePharse&, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto control = std::make_unique<CCtlWebBrowse>();
    CXMLInterfacePharse::ReadName(attrs, *control);
    const std::optional<std::string> url = attrs.Text("url");
    if (!url)
        attrs.Fail("xml error at url must exist");
    if (!control->Create(url->c_str(), &rect, parent))
        return nullptr;
    // The pointer gives up the control only after Create has succeeded; on a failure before that
    // it deletes it.
    return control.release();
}

const CLayoutElementRegistrar s_webBrowse("WebBrowse", "CreateWebBrowse", &CreateWebBrowse);

} // namespace

CCtlWebBrowse::~CCtlWebBrowse() { Close(); }

bool CCtlWebBrowse::Create(const char* url, const RECT* rect, CCtlBase* parent)
{
    if (!CCtlStatic::Create(nullptr, rect, parent, -1))
        return false;
    // Layouts may be built on a loading thread; the window is opened by the
    // first tick, on the main thread.
    m_web = std::make_unique<CWebCtrl>();
    m_web->Navigate(url, nullptr);
    return true;
}

void CCtlWebBrowse::Close()
{
    if (!m_web)
        return;
    m_web->Close();
    m_web.reset();
}

RECT CCtlWebBrowse::ScreenRect(int originX, int originY, float scaleX, float scaleY) const
{
    // Both edges are scaled, so that pages side by side stay side by side.
    const D3DXVECTOR2 at = LocalToScreen(D3DXVECTOR2(0, 0));
    const float right = at.x + float(m_rect.right - m_rect.left);
    const float bottom = at.y + float(m_rect.bottom - m_rect.top);
    RECT r;
    // At scale 1.5 an edge at 33 rounds from 49.5 to 50, both for the page that ends there and for
    // the one that starts there.
    r.left = originX + int(std::lround(at.x * scaleX));
    r.top = originY + int(std::lround(at.y * scaleY));
    r.right = originX + int(std::lround(right * scaleX));
    r.bottom = originY + int(std::lround(bottom * scaleY));
    return r;
}

bool CCtlWebBrowse::ShouldShow() const { return IsVisible() && IsShown() && !IsDisabled(); }

void CCtlWebBrowse::Tick()
{
    if (!m_web)
        return;
    const ClientArea area = MainClientArea();
    const int x = area.x, y = area.y;
    if (!m_opened) {
        m_opened = true;
        // Storing the origin now makes the first comparison below find no movement, so the page
        // can appear in this very tick.
        m_originX = x;
        m_originY = y;
        m_web->Create(ScreenRect(x, y, area.scaleX, area.scaleY), nullptr, nullptr);
    }
    m_web->ProcessEvents();
    // Tested again because the control may have been closed while the events were handled.
    if (!m_web)
        return;
    // The page stays hidden while the game window moves and comes back at the first tick that
    // finds the origin unchanged.
    const bool moving = x != m_originX || y != m_originY;
    m_originX = x;
    m_originY = y;
    CWebSite& site = m_web->GetSite();
    site.Place(ScreenRect(x, y, area.scaleX, area.scaleY));
    site.SetShown(ShouldShow() && !moving);
}

void CCtlWebBrowse::SetShown(bool shown)
{
    // The base class goes first, because ShouldShow reads the state it changes; the other setters
    // below keep the same order.
    CCtlStatic::SetShown(shown);
    if (m_web && !ShouldShow())
        m_web->GetSite().SetShown(false);
}

void CCtlWebBrowse::SetVisible(bool visible)
{
    CCtlStatic::SetVisible(visible);
    if (m_web && !ShouldShow())
        m_web->GetSite().SetShown(false);
}

void CCtlWebBrowse::SetEnabled(bool enabled)
{
    CCtlStatic::SetEnabled(enabled);
    if (m_web && !ShouldShow())
        m_web->GetSite().SetShown(false);
}

void CCtlWebBrowse::SetParentDisabled(bool disabled)
{
    CCtlStatic::SetParentDisabled(disabled);
    if (m_web && !ShouldShow())
        m_web->GetSite().SetShown(false);
}
