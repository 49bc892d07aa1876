/*
 * The web window: one page of the operator's web site over the game window,
 * drawn by the web helper process (platform/WebView.h). CWebCtrl is the
 * window: it navigates, keeps the last address it was sent to and the
 * location of the last page that finished loading, and calls its hooks for
 * each finished page. CWebSite is where the page sits: the helper's window,
 * its screen rectangle and whether it is shown, told to the helper only when
 * they change. CWebEventSink takes what the helper reports for the window
 * into a queue of the window's own and hands it on from the frame, never
 * from inside the helper's call.
 *
 * Only pages that IsInsideWebAddress allows for the installation's
 * "WebHost" are opened inside; every other address, and every page the
 * player opens in a new window, goes to the system browser without its form
 * data. A helper that cannot start or that ends leaves the window empty;
 * the log says so once and everything else goes on. Main thread only.
 */
#pragma once

#include "platform/D3D9Types.h"
#include "platform/WebView.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>

class CWebCtrl;

class CWebSite {
public:
    // Opens the helper's window at the rectangle (screen coordinates).
    bool Create(const RECT& screen, const std::string& webHost);
    void Place(const RECT& screen);
    void SetShown(bool shown);
    void Close() { m_view.Close(); }

    platform::WebView& GetView() { return m_view; }
    const platform::WebView& GetView() const { return m_view; }
    const RECT& GetRect() const { return m_rect; }
    bool IsShown() const { return m_shown; }

private:
    platform::WebView m_view;
    RECT m_rect{};
    bool m_shown = false;
};

class CWebEventSink {
public:
    explicit CWebEventSink(CWebCtrl& target) : m_target(target) {}
    // Takes the helper's events for the window, then hands every queued one
    // to the window in order.
    void Pump(platform::WebView& view);

private:
    CWebCtrl& m_target;
    std::deque<platform::WebViewEvent> m_queue;
};

class CWebCtrl {
public:
    // The address and location fields keep at most kUrlSize - 1 bytes.
    static constexpr std::size_t kUrlSize = 2048;

    CWebCtrl();
    virtual ~CWebCtrl();
    CWebCtrl(const CWebCtrl&) = delete;
    CWebCtrl& operator=(const CWebCtrl&) = delete;

    // Opens the window at the screen rectangle, shown, and navigates to the
    // address when one is given, else to the last one asked for before.
    // True also when the helper could not start: the window is then empty.
    // Main thread only.
    bool Create(const RECT& screen, const char* url, const char* formData);
    // An empty address does nothing. The address is kept (cut to the field,
    // on a character boundary); form data makes the request a form POST.
    // Before Create the page waits for the window.
    void Navigate(const char* url, const char* formData);
    // Each frame: what the helper reported since the last call.
    void ProcessEvents();
    void Close();

    CWebSite& GetSite() { return m_site; }
    const char* GetUrl() const { return m_url; }
    // Empty until a page finished loading, and after a location that does
    // not fit the field.
    const char* GetLocation() const { return m_location; }
    // True while the helper shows the window's page.
    bool HasPage() const;

    // For the screens that show and hide it themselves.
    static CWebCtrl* GetLatest() { return s_latest; }

protected:
    // A document finished loading (this helper reports the top page only).
    virtual void OnDocumentUrl(const char*) {}
    // The top page finished loading; GetLocation holds its location.
    virtual void OnTopDocumentComplete() {}

private:
    friend class CWebEventSink;
    void OnEvent(const platform::WebViewEvent& event);
    void ReportFailure();

    CWebSite m_site;
    CWebEventSink m_events;
    char m_url[kUrlSize]{};
    char m_location[kUrlSize]{};
    std::string m_webHost;
    bool m_created = false;
    // The page asked for before the window was open: address and form.
    std::optional<std::pair<std::string, std::string>> m_pending;

    static inline CWebCtrl* s_latest = nullptr;
};
