#include "platform/ShellOpen.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>

extern char** environ;

namespace platform {
namespace {

constexpr const char* kDefaultLauncher = "xdg-open";
// How long to wait for the launcher to finish before leaving it to run on.
constexpr int kReapWaitMilliseconds = 500;

std::string g_launcher = kDefaultLauncher;
std::function<bool(const std::string&)> g_opener;

bool IsHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A host name with an optional ":port" (1 to 65535).
bool IsHostAndPort(std::string_view s)
{
    const auto colon = s.find(':');
    const std::string_view host = s.substr(0, colon);
    if (host.empty() || host.front() == '-' || host.front() == '.')
        return false;
    for (const char c : host) {
        if (!IsHostChar(c))
            return false;
    }
    if (colon == std::string_view::npos)
        return true;
    const std::string_view port = s.substr(colon + 1);
    if (port.empty() || port.size() > 5)
        return false;
    unsigned value = 0;
    for (const char c : port) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

// Ordinary URL characters. Quotes, '$', '`', '\\', ';', '|', brackets and
// the like are refused too: the launcher is itself a shell script.
bool IsPathChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~': case '/': case '?': case '#':
    case '@': case '!': case '&': case '*': case '+': case ',': case '=':
    case '%': case ':':
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsOpenableUrl(std::string_view url)
{
    std::string_view rest;
    if (url.starts_with("http://"))
        rest = url.substr(7);
    else if (url.starts_with("https://"))
        rest = url.substr(8);
    else
        return false;
    const auto slash = rest.find('/');
    if (!IsHostAndPort(rest.substr(0, slash)))
        return false;
    if (slash == std::string_view::npos)
        return true;
    for (const char c : rest.substr(slash)) {
        if (!IsPathChar(c))
            return false;
    }
    return true;
}

std::string BuildExitPageUrl(const std::string& host)
{
    if (!IsHostAndPort(host))
        return {};
    return "http://" + host + "/redirect.php";
}

bool OpenUrlInBrowser(const std::string& url)
{
    if (!IsOpenableUrl(url))
        return false;
    if (g_opener)
        return g_opener(url);
    std::string program = g_launcher;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};

    // The launcher starts with no blocked signals and SIGPIPE at its default,
    // whatever this process has set for itself.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return false;

    // A launcher that hands the page to a running browser ends at once; one
    // that runs the browser itself is left running and is reaped by init once
    // this process ends.
    for (int waited = 0; waited < kReapWaitMilliseconds; waited += 10) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return true; // already reaped elsewhere (SIGCHLD ignored)
        const timespec step{0, 10 * 1000000L};
        nanosleep(&step, nullptr);
    }
    return true;
}

void SetBrowserLauncherForTesting(const std::string& program)
{
    g_launcher = program.empty() ? std::string(kDefaultLauncher) : program;
}

void SetUrlOpenerForTesting(std::function<bool(const std::string&)> opener) { g_opener = std::move(opener); }

} // namespace platform
