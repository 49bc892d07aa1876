/*
 * Runs a web page window from the game's frame. Navigate keeps the address, then hands it to the
 * system browser, to the open page, or to m_pending until Create has opened the window. Each frame
 * ProcessEvents moves the helper's events through the sink's queue into OnEvent, which updates the
 * location and runs the hooks, and then logs a failure if there is one.
 */
#include "2DControl/WebCtrl.h"

#include "System/LogMgr.h"
#include "System/WindowWnd.h"
#include "platform/Gbk.h"
#include "platform/InstallConfig.h"
#include "platform/ShellOpen.h"
#include "platform/WebViewProtocol.h"

#include <cstring>

namespace {

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The whole field is zeroed first, so the text is terminated and nothing of a longer earlier one
// remains. The text must not lie in the field itself, because it would be wiped before the copy.
void CopyField(char (&field)[CWebCtrl::kUrlSize], std::string_view text)
{
    const std::string_view kept = gbk::CutAt(text, CWebCtrl::kUrlSize - 1);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, kept.data(), kept.size());
}

} // namespace

bool CWebSite::Create(const RECT& screen, const std::string& webHost)
{
    m_rect = screen;
    m_shown = true;
    // The page's window belongs to the game window, so it stays above it.
    CWindowWnd* main = CWindowWnd::GetInstance();
    const unsigned long owner = main ? main->GetPlatformWindow().GetX11Window() : 0;
    return m_view.Create(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top, owner,
                         webHost);
}

// The edges become a position and a size: {100, 50, 740, 530} moves the window to 100, 50 with 640
// by 480.
void CWebSite::Place(const RECT& screen)
{
    if (SameRect(screen, m_rect))
        return;
    m_rect = screen;
    m_view.Move(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top);
}

void CWebSite::SetShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (shown)
        m_view.Show();
    else
        m_view.Hide();
}

void CWebEventSink::Pump(platform::WebView& view)
{
    platform::WebViewEvent event;
    while (view.PollEvent(event))
        m_queue.push_back(std::move(event));
    // A hook may navigate or close; what it causes waits for the next frame.
    std::deque<platform::WebViewEvent> now;
    // The swap also keeps the loop below valid: a hook that pumps again appends to m_queue, not to
    // the list being walked.
    now.swap(m_queue);
    for (const platform::WebViewEvent& e : now)
        m_target.OnEvent(e);
}

CWebCtrl::CWebCtrl() : m_events(*this)
{
    if (const auto host = platform::GetInstallConfig().Get("WebHost"))
        m_webHost = *host;
}

CWebCtrl::~CWebCtrl()
{
    // An older window that goes away must not clear the pointer to a newer one.
    if (s_latest == this)
        s_latest = nullptr;
}

bool CWebCtrl::Create(const RECT& screen, const char* url, const char* formData)
{
    s_latest = this;
    // Set before the Navigate below, which would otherwise park the address in m_pending, where
    // the reset at the end drops it.
    m_created = true;
    if (!m_site.Create(screen, m_webHost))
        ReportFailure();
    if (url && *url) {
        Navigate(url, formData);
    } else if (m_pending) {
        // Goes straight to the view, since Navigate parks only addresses that passed its host
        // check.
        m_site.GetView().Navigate(m_pending->first, m_pending->second);
    }
    m_pending.reset();
    return true;
}

void CWebCtrl::Navigate(const char* url, const char* formData)
{
    if (!url || !*url)
        return;
    CopyField(m_url, url);
    // The check and the request both use the kept, possibly cut address, so the page opened is the
    // one that was checked.
    const std::string address = m_url;
    if (!platform::IsInsideWebAddress(address, m_webHost)) {
        platform::OpenUrlInBrowser(address);
        return;
    }
    if (m_created)
        m_site.GetView().Navigate(address, formData ? formData : "");
    else
        m_pending.emplace(address, formData ? formData : "");
}

void CWebCtrl::ProcessEvents()
{
    m_events.Pump(m_site.GetView());
    ReportFailure();
}

void CWebCtrl::Close() { m_site.Close(); }

bool CWebCtrl::HasPage() const { return m_site.GetView().IsAlive(); }

void CWebCtrl::OnEvent(const platform::WebViewEvent& event)
{
    switch (event.kind) {
    case platform::WebViewEvent::kTopDocumentComplete:
        // This hook gets the full text while GetLocation still gives the previous page.
        OnDocumentUrl(event.text.c_str());
        // Unlike m_url, a location that is too long is cleared, not cut: 2047 bytes are kept, 2048
        // leave it empty.
        if (event.text.size() < kUrlSize)
            CopyField(m_location, event.text);
        else
            std::memset(m_location, 0, sizeof m_location);
        OnTopDocumentComplete();
        break;
    case platform::WebViewEvent::kOpenOutside:
        platform::OpenUrlInBrowser(event.text);
        break;
    }
}

void CWebCtrl::ReportFailure()
{
    const std::string failure = m_site.GetView().TakeFailure();
    if (!failure.empty())
        LOG_EVENT(2, ("The web page cannot be shown: " + failure).c_str());
}
