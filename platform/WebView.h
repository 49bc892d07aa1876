/*
 * Web pages over the game window. The pages are drawn by a helper process
 * of ours ("TarnwickWeb" beside the client), started with the first web view
 * and shared by all of them; each view is one undecorated window of the
 * helper that the caller places in screen coordinates. Commands go out at
 * once and are never waited for; the helper's answers are read when the
 * caller polls, and each view gets its own in the order they came. When
 * its last view closes, the helper is told to end and reaped in the
 * background, killed if it has not ended within a second; closing never
 * waits for it.
 *
 * When the helper cannot be started, or ends, every view of it stays alive
 * and empty: its commands do nothing, and TakeFailure gives one text for the
 * log, once per helper. A view made after that starts a new helper. Which
 * addresses a view may load is the caller's choice (IsInsideWebAddress);
 * the helper refuses the others too. Main thread only.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class WebHelperConnection;

// The helper program; an empty path restores "TarnwickWeb" in the folder of
// the running program.
void SetWebHelperPath(const std::string& path);
std::string GetWebHelperPath();

struct WebViewEvent {
    enum Kind { kTopDocumentComplete, kOpenOutside };
    Kind kind = kTopDocumentComplete;
    std::string text; // the location, or the address to open outside
};

class WebView {
public:
    WebView();
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    // Opens the window at the screen rectangle, shown. `owner` is the X11
    // window the page belongs to (0: none); the helper is started with it
    // when none runs, and told the installation's web host. False when the
    // helper could not be started; the view is then empty.
    bool Create(int x, int y, int width, int height, unsigned long owner, const std::string& webHost);
    // `form` is the body of a form POST (application/x-www-form-urlencoded);
    // empty for a GET.
    void Navigate(const std::string& url, const std::string& form);
    void Move(int x, int y, int width, int height);
    void Show();
    void Hide();
    // Ends the window; the view is empty afterwards.
    void Close();

    // True while the window exists in a running helper.
    bool IsAlive() const;
    // The next event of this view, after reading what the helper sent.
    bool PollEvent(WebViewEvent& event);
    // Why the helper could not start or ended, once; empty otherwise.
    std::string TakeFailure();
    // The helper's process id while it runs (0 otherwise).
    int GetHelperProcessId() const;

private:
    void Send(std::uint8_t code, int x, int y, int width, int height, const std::string& text,
              const std::string& form);

    std::shared_ptr<WebHelperConnection> m_connection;
    std::uint32_t m_id = 0;
};

} // namespace platform
