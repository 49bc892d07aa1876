/*
 * Shows web pages through a helper process that the views share, talking to it in packets over a
 * socket pair. Each WebView owns a window number on a shared WebHelperConnection; commands go out
 * through Send, and Pump reads what came back and sorts it into one queue per window. The
 * connection lives as long as some view holds it, and its end tells the helper to end. A failure
 * on the socket ends the connection for all its views at once. Ended helpers are reaped on a
 * separate thread, so closing a page does not wait for them.
 */
#include "platform/WebView.h"

#include "platform/WebViewProtocol.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

namespace {

constexpr const char* kHelperName = "TarnwickWeb";
// The helper's end of the socket pair, as the helper is told.
constexpr int kHelperSocket = 3;
// Empty means that no path was set and GetWebHelperPath works one out.
std::string g_helperPath;
// How long a helper told to end may take before it is killed.
constexpr auto kEndGrace = std::chrono::seconds(1);
// How often the reaper looks again while helpers are still ending.
constexpr auto kReapStep = std::chrono::milliseconds(10);

// True once `pid` has ended and is reaped, here or by whoever ignores SIGCHLD.
bool Reaped(pid_t pid)
{
    for (;;) {
        // WNOHANG makes this 0 for a child that is still running, which counts as not reaped.
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done < 0 && errno == EINTR)
            continue;
        return done == pid || (done < 0 && errno == ECHILD);
    }
}

// Reaps the helpers told to end, so that none stays in the process table,
// on a thread of its own: a helper that has stopped answering, or a busy
// machine that is slow to tear one down, never holds up the screen that
// closed the last page. A helper still there after the grace is killed.
// When the program ends, the helpers still going are killed and left to
// init.
class HelperReaper {
public:
    // The lock is released before the join because Run needs it for its last pass, in which
    // helpers that are still there get SIGKILL.
    ~HelperReaper()
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_quitting = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // `pid` has been told to end.
    void Add(pid_t pid)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_ending.push_back({pid, std::chrono::steady_clock::now() + kEndGrace});
        // A running thread finds the new entry on its next pass. Run clears m_running under the
        // lock just before it returns, so once false is seen here the old thread no longer needs
        // the lock, and joining it while holding the lock cannot deadlock.
        if (m_running)
            return;
        // A thread that has left its loop is only finishing.
        if (m_thread.joinable())
            m_thread.join();
        m_running = true;
        m_thread = std::thread(&HelperReaper::Run, this);
    }

private:
    struct Ending {
        pid_t pid;
        std::chrono::steady_clock::time_point killAt;
        // Keeps SIGKILL to one per helper while the passes go on until it is reaped.
        bool killed = false;
    };

    // Holds the lock except while waiting, which is when Add gets in. The thread ends as soon as
    // the list is empty, and Add starts another when needed.
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            // Reaping comes before killing, and a reaped entry is dropped at once: its pid may be
            // given to a new process, which must not get the signal.
            std::erase_if(m_ending, [&](Ending& e) {
                if (Reaped(e.pid))
                    return true;
                if (!e.killed && (m_quitting || now >= e.killAt)) {
                    kill(e.pid, SIGKILL);
                    e.killed = true;
                }
                return false;
            });
            if (m_ending.empty() || m_quitting) {
                m_running = false;
                return;
            }
            m_wake.wait_for(lock, kReapStep);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<Ending> m_ending;
    bool m_running = false;
    bool m_quitting = false;
    std::thread m_thread;
};

HelperReaper& Reaper()
{
    // Made on first use and destroyed at program exit, where its destructor deals with the helpers
    // that are left.
    static HelperReaper reaper;
    return reaper;
}

// Ends the helper without waiting for it.
void EndHelper(pid_t pid)
{
    // Zero stands for no helper, as after Fail. Passed on to kill, 0 would signal the program's
    // own process group.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (!Reaped(pid))
        Reaper().Add(pid);
}

} // namespace

void SetWebHelperPath(const std::string& path) { g_helperPath = path; }

// A path that was set wins, then the helper beside the running executable. The bare name is the
// last resort; posix_spawn does not search PATH, so it is taken from the current directory.
std::string GetWebHelperPath()
{
    if (!g_helperPath.empty())
        return g_helperPath;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return kHelperName;
    return (self.parent_path() / kHelperName).string();
}

// One running helper and the events it sent, kept per window until the
// window's view takes them.
class WebHelperConnection {
public:
    // Runs when the last view lets go. After a failure the socket is -1 and the pid 0, so nothing
    // is closed or signalled twice.
    ~WebHelperConnection()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        EndHelper(m_pid);
    }

    // The owner and the host are fixed on the helper's command line, so they hold for its whole
    // life.
    bool Start(unsigned long owner, const std::string& webHost)
    {
        int pair[2];
        // SOCK_SEQPACKET keeps message boundaries, so one receive yields one packet. Close-on-exec
        // keeps both ends out of other programs started from here.
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            Fail(std::string("no socket for the web helper: ") + std::strerror(errno));
            return false;
        }
        const std::string path = GetWebHelperPath();
        std::string program = path;
        std::string socketArg = "--socket", socketValue = std::to_string(kHelperSocket);
        std::string hostArg = "--web-host", hostValue = webHost;
        std::string ownerArg = "--owner", ownerValue = std::to_string(owner);
        char* argv[] = {program.data(), socketArg.data(), socketValue.data(), hostArg.data(),
                        hostValue.data(),  ownerArg.data(),  ownerValue.data(),  nullptr};

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // dup2 onto itself would keep close-on-exec set.
        int childEnd = pair[1];
        // If the child's end is already 3, it is duplicated to 4 or above first, so that the dup2
        // in the child really makes a new descriptor 3 without close-on-exec.
        if (childEnd == kHelperSocket)
            childEnd = fcntl(pair[1], F_DUPFD_CLOEXEC, kHelperSocket + 1);
        posix_spawn_file_actions_adddup2(&files, childEnd, kHelperSocket);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none;
        sigemptyset(&none);
        // Blocked and ignored signals survive exec; the helper starts with an empty mask and with
        // SIGPIPE and SIGCHLD back at their defaults.
        posix_spawnattr_setsigmask(&attr, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGCHLD);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, program.c_str(), &files, &attr, argv, environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&files);
        // The parent must not keep the helper's end open, or the helper's exit would not show as
        // end of file in Pump.
        if (childEnd != pair[1])
            ::close(childEnd);
        ::close(pair[1]);
        // posix_spawn returns the error number itself, so errno is not read here.
        if (rc != 0) {
            ::close(pair[0]);
            Fail("the web helper " + path + " could not be started: " + std::strerror(rc));
            return false;
        }
        m_pid = pid;
        m_socket = pair[0];
        fcntl(m_socket, F_SETFL, fcntl(m_socket, F_GETFL) | O_NONBLOCK);
        return true;
    }

    // Goes by the socket and not the process: a helper that has died counts as alive until Send or
    // Pump runs into it.
    bool IsAlive() const { return m_socket >= 0; }
    int GetPid() const { return IsAlive() ? int(m_pid) : 0; }
    // Numbers start at 1, which leaves 0 free for a view without a window.
    std::uint32_t NewWindow()
    {
        m_queues[++m_lastWindow];
        return m_lastWindow;
    }
    // Events that still arrive for the window find no queue and are dropped by Pump.
    void ForgetWindow(std::uint32_t id) { m_queues.erase(id); }

    void Send(const WebPacket& packet)
    {
        if (!IsAlive())
            return;
        const std::vector<std::uint8_t> bytes = EncodeWebPacket(packet);
        for (;;) {
            // MSG_NOSIGNAL turns a vanished helper into an error return; otherwise SIGPIPE could
            // end the program.
            if (::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0)
                return;
            if (errno == EINTR)
                continue;
            // A helper that has stopped reading loses commands rather than
            // holding up the frame; the next placement sets things right.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            Fail("the web helper ended");
            return;
        }
    }

    // Reads until nothing is waiting, for all windows and not just the caller's.
    void Pump()
    {
        // The extra byte lets a message over the limit show as too long; with an exact buffer it
        // would be cut to the limit and look like a full one.
        std::vector<std::uint8_t> buffer(kWebPacketLimit + 1);
        while (IsAlive()) {
            const ssize_t n = ::recv(m_socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            // Zero means that the helper has closed its end.
            if (n <= 0) {
                Fail("the web helper ended");
                return;
            }
            const std::optional<WebPacket> packet = DecodeWebPacket(buffer.data(), std::size_t(n));
            if (!packet) {
                Fail("the web helper sent a message that does not decode");
                return;
            }
            const auto queue = m_queues.find(packet->window);
            if (queue == m_queues.end())
                continue;
            WebViewEvent event;
            switch (WebEvent(packet->code)) {
            case WebEvent::kTopDocumentComplete: event.kind = WebViewEvent::kTopDocumentComplete; break;
            case WebEvent::kOpenOutside: event.kind = WebViewEvent::kOpenOutside; break;
            // An event code not listed above is skipped and reading goes on.
            default: continue;
            }
            event.text = packet->text;
            queue->second.push_back(std::move(event));
        }
    }

    // Events received before a failure can still be taken, since Fail leaves the queues alone.
    bool Pop(std::uint32_t id, WebViewEvent& event)
    {
        const auto queue = m_queues.find(id);
        if (queue == m_queues.end() || queue->second.empty())
            return false;
        event = std::move(queue->second.front());
        queue->second.pop_front();
        return true;
    }

    // The reason is given out once per connection, so of several views sharing it the first to ask
    // gets it and the others get an empty string.
    std::string TakeFailure()
    {
        std::string text;
        if (!m_failureTaken && !m_failure.empty()) {
            text = m_failure;
            m_failureTaken = true;
        }
        return text;
    }

private:
    // Keeps the first reason, as later ones would only be consequences. With the socket gone,
    // IsAlive turns false for each view on this connection, and the next Create starts a new
    // helper.
    void Fail(std::string why)
    {
        if (m_failure.empty())
            m_failure = std::move(why);
        if (m_socket >= 0) {
            ::close(m_socket);
            m_socket = -1;
        }
        EndHelper(m_pid);
        m_pid = 0;
    }

    int m_socket = -1;
    pid_t m_pid = 0;
    std::uint32_t m_lastWindow = 0;
    std::map<std::uint32_t, std::deque<WebViewEvent>> m_queues;
    std::string m_failure;
    bool m_failureTaken = false;
};

namespace {

// The helper the next view joins, while it runs.
std::weak_ptr<WebHelperConnection> g_running;

} // namespace

WebView::WebView() = default;

WebView::~WebView() { Close(); }

// Joins the running helper if there is one; owner and webHost then have no effect, as they are
// used only to start a helper. When the start fails, the connection is kept so that TakeFailure
// can give the reason, while the id stays 0 and commands go nowhere.
bool WebView::Create(int x, int y, int width, int height, unsigned long owner, const std::string& webHost)
{
    Close();
    // Pumping first brings out a helper that died unnoticed, so that a view does not join it.
    m_connection = g_running.lock();
    if (m_connection)
        m_connection->Pump();
    if (!m_connection || !m_connection->IsAlive()) {
        m_connection = std::make_shared<WebHelperConnection>();
        if (!m_connection->Start(owner, webHost))
            return false;
        g_running = m_connection;
    }
    m_id = m_connection->NewWindow();
    Send(std::uint8_t(WebCommand::kCreate), x, y, width, height, {}, {});
    return true;
}

// Does nothing before a successful Create or after Close. The other commands come through here,
// with zeros and empty strings for what they do not use.
void WebView::Send(std::uint8_t code, int x, int y, int width, int height, const std::string& text,
                   const std::string& form)
{
    if (!m_connection || m_id == 0)
        return;
    WebPacket packet;
    packet.code = code;
    packet.window = m_id;
    packet.x = x;
    packet.y = y;
    packet.width = width;
    packet.height = height;
    packet.text = text;
    packet.form = form;
    m_connection->Send(packet);
}

void WebView::Navigate(const std::string& url, const std::string& form)
{
    Send(std::uint8_t(WebCommand::kNavigate), 0, 0, 0, 0, url, form);
}

void WebView::Move(int x, int y, int width, int height)
{
    Send(std::uint8_t(WebCommand::kMove), x, y, width, height, {}, {});
}

void WebView::Show() { Send(std::uint8_t(WebCommand::kShow), 0, 0, 0, 0, {}, {}); }

void WebView::Hide() { Send(std::uint8_t(WebCommand::kHide), 0, 0, 0, 0, {}, {}); }

// The command has to go out while the id and the connection are still there. Letting go of the
// connection may be what ends the helper, if no other view holds it.
void WebView::Close()
{
    if (!m_connection)
        return;
    Send(std::uint8_t(WebCommand::kClose), 0, 0, 0, 0, {}, {});
    m_connection->ForgetWindow(m_id);
    m_connection.reset();
    m_id = 0;
}

bool WebView::IsAlive() const { return m_connection && m_id != 0 && m_connection->IsAlive(); }

// Events for other views that are read on the way stay in their queues until those views poll.
bool WebView::PollEvent(WebViewEvent& event)
{
    if (!m_connection)
        return false;
    m_connection->Pump();
    return m_connection->Pop(m_id, event);
}

std::string WebView::TakeFailure() { return m_connection ? m_connection->TakeFailure() : std::string(); }

int WebView::GetHelperProcessId() const { return m_connection ? m_connection->GetPid() : 0; }

} // namespace platform
