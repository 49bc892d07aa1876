// The desktop companion's cost as a whole process while it runs logged in:
// its avatar window shown with the avatar at rest, then hidden at rest,
// hidden again after a visit to the wardrobe (opened from the tray menu and
// left open as the avatar is hidden, which closes it), shown again and the
// avatar dancing a song of the jukebox, then hidden while the song plays on;
// beside the bare SDL2 loop with the same window
// and sleeps (twirlet_bare), both measured over the same intervals in one
// run. The companion runs in a scratch copy of the sample installation
// against the development server's demo world, under a virtual X server of
// its own, with a session bus and a tray watcher of the benchmark's own; it
// is logged in as dancer through its login dialog by XTest, and the first
// interval starts once the channel's bulletin has scrolled away. The song
// is the first of the jukebox's library, played from the tray menu's
// jukebox and paid for with a happy ticket in its notice, as a player does;
// the avatar is hidden and shown again by a double click on its tray icon.
// The bare loop runs under a second virtual X server and is hidden and
// shown by SIGUSR1 at the same moments. Prints, for each program, the CPU
// seconds per second (user and system time of all its threads over the
// interval) and the resident memory at the interval's end (VmRSS, and
// VmHWM, the peak since it started), and the companion's ratio to the bare
// loop.
//
//   twirlet_bench [SECONDS]   (each interval, 60 unless given; the dance's
//                              and the one after it 30 at most, so that
//                              they end within the song)
#include "tests/e2e/PrivateXServer.h"
#include "tests/support/SniWatcher.h"
#include "tests/support/TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

using Clock = std::chrono::steady_clock;

// The login dialog's size and points inside its account and password edits
// and its log-in button, a little way in from their corners at (81, 48),
// (81, 80) and (36, 132); the avatar window's size.
constexpr int kLoginWidth = 219, kLoginHeight = 162;
constexpr int kUserX = 91, kUserY = 55, kPasswordX = 91, kPasswordY = 87, kLoginX = 66, kLoginY = 142;
constexpr int kAvatarSize = 256;
// The bulletin strip at the top of the screen.
constexpr int kBulletinWidth = 384, kBulletinHeight = 20;
// The tray menu, its jukebox row (below three information lines of 20
// pixels and two separators, the third command row); the jukebox, the
// middle of its library's first row and its play button; the notice and
// its OK, which stands beside its Cancel.
constexpr int kMenuWidth = 130, kMenuHeight = 218, kMenuWardrobeY = 3 * 20 + 8 + 17 * 1 + 8,
              kMenuJukeboxY = 3 * 20 + 8 + 17 * 2 + 8;
constexpr int kWardrobeWidth = 410, kWardrobeHeight = 277;
constexpr int kJukeboxWidth = 377, kJukeboxHeight = 310, kFirstRowX = 110, kFirstRowY = 94, kPlayX = 320,
              kPlayY = 281;
constexpr int kNoticeWidth = 219, kNoticeHeight = 139, kNoticeOkX = 68, kNoticeOkY = 118;
// The shortest sample song is a little over 37 s long.
constexpr int kPlaySeconds = 30;
// The options with the experience notice already answered, so the login
// goes straight on to the channel; the other bytes are the defaults.
const std::string kOptions("\x00\x01\x02\x1E\x01\x01", 6);

bool Until(std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    for (const auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(50ms))
        if (done())
            return true;
    return false;
}

// The viewable windows of `pid` on the display, by the process id SDL
// gives each window it makes.
std::vector<Window> WindowsOf(Display* x11, Window w, pid_t pid)
{
    std::vector<Window> found;
    const Atom pidAtom = XInternAtom(x11, "_NET_WM_PID", True);
    if (pidAtom != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x11, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data && count == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(x11, w, &attributes) && attributes.map_state == IsViewable)
                found.push_back(w);
        }
        if (data)
            XFree(data);
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(x11, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n; ++i) {
            const std::vector<Window> below = WindowsOf(x11, children[i], pid);
            found.insert(found.end(), below.begin(), below.end());
        }
        if (children)
            XFree(children);
    }
    return found;
}

// A viewable window of `pid` of the given size; 0 when there is none.
Window ShownWindow(Display* x11, pid_t pid, int width, int height)
{
    for (Window w : WindowsOf(x11, DefaultRootWindow(x11), pid)) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(x11, w, &attributes) && attributes.width == width && attributes.height == height)
            return w;
    }
    return 0;
}

void Click(Display* x11, Window w, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(x11, w, DefaultRootWindow(x11), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(x11, DefaultScreen(x11), rootX, rootY, CurrentTime);
    XFlush(x11);
    std::this_thread::sleep_for(100ms);
    XTestFakeButtonEvent(x11, 1, True, CurrentTime);
    XFlush(x11);
    std::this_thread::sleep_for(60ms);
    XTestFakeButtonEvent(x11, 1, False, CurrentTime);
    XFlush(x11);
    std::this_thread::sleep_for(150ms);
}

void Type(Display* x11, const std::string& letters)
{
    for (char c : letters) {
        const KeyCode key = XKeysymToKeycode(x11, KeySym(XK_a + (c - 'a')));
        XTestFakeKeyEvent(x11, key, True, CurrentTime);
        XFlush(x11);
        std::this_thread::sleep_for(40ms);
        XTestFakeKeyEvent(x11, key, False, CurrentTime);
        XFlush(x11);
        std::this_thread::sleep_for(40ms);
    }
}

// The whole process's CPU time so far (all its threads, user and system),
// in seconds; negative when it cannot be read.
double CpuSeconds(pid_t pid)
{
    const std::string text = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    // The name in parentheses may hold spaces; the fields follow its end.
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(end + 1));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // The state is field 3; user and system time are fields 14 and 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14)
            utime = std::stoull(field);
        if (number == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A line of /proc/PID/status in MiB ("VmRSS", "VmHWM"); negative when missing.
double StatusMiB(pid_t pid, const std::string& name)
{
    std::istringstream status(ReadFileBytes("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::atof(line.c_str() + name.size() + 1) / 1024.0;
    return -1;
}

struct Figures {
    double cpuPerSecond = -1, rss = -1, hwm = -1;
};

// Both processes over the same `seconds`.
void Measure(pid_t a, pid_t b, int seconds, Figures& figuresA, Figures& figuresB)
{
    const double a0 = CpuSeconds(a), b0 = CpuSeconds(b);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double a1 = CpuSeconds(a), b1 = CpuSeconds(b);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    figuresA = {(a1 - a0) / wall, StatusMiB(a, "VmRSS"), StatusMiB(a, "VmHWM")};
    figuresB = {(b1 - b0) / wall, StatusMiB(b, "VmRSS"), StatusMiB(b, "VmHWM")};
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void PrintRow(const char* what, double companion, double bare, int decimals)
{
    std::printf("%-28s %12.*f %12.*f %8.2f\n", what, decimals, companion, decimals, bare,
                bare > 0 ? companion / bare : 0.0);
}

// Why the run stopped, with the end of the companion's log.
int Fail(const char* what, const fs::path& log)
{
    std::fprintf(stderr, "twirlet_bench: %s\n", what);
    const std::string text = ReadFileBytes(log);
    std::fprintf(stderr, "%s", text.substr(text.size() > 2000 ? text.size() - 2000 : 0).c_str());
    return 1;
}

int Run(const fs::path& dir, int seconds)
{
    // The scratch installation: the archive, the settings, the demo world
    // for the server, and the options.
    const fs::path game = dir / "game", home = dir / "home";
    fs::create_directories(game);
    fs::create_directories(home / "config");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    for (const char* file : {"Datas.sai", "Datas.sac", "install.cfg", "world.txt"})
        fs::copy_file(BuiltProgram("install") / file, game / file);
    // The song list, the charts and the music of the jukebox and the dance.
    fs::copy(BuiltProgram("install") / "music", game / "music", fs::copy_options::recursive);
    WriteFileBytes(game / "TwirletConfig.dat", kOptions);

    testing_support::PrivateSessionBus bus;
    testing_support::SniWatcher watcher;
    if (!bus.Start(dir) || !watcher.Start(bus.Address())) {
        std::fprintf(stderr, "twirlet_bench: no session bus or tray watcher\n");
        return 1;
    }

    ChildProcess server;
    const fs::path serverLog = dir / "devserver.txt";
    if (!server.Start({BuiltProgram("tools/devserver/devserver").string(), "--port", "0", "--install", "install.cfg"},
                      game, {}, serverLog))
        return Fail("the development server did not start", serverLog);
    std::string port;
    Until(10s, [&] {
        const std::string text = ReadFileBytes(serverLog);
        const std::string key = "listening on 127.0.0.1:";
        const std::size_t at = text.find(key);
        if (at != std::string::npos && text.find('\n', at) != std::string::npos)
            port = text.substr(at + key.size(), text.find('\n', at) - at - key.size());
        return !port.empty();
    });
    if (port.empty())
        return Fail("the development server did not listen", serverLog);

    e2e::PrivateXServer companionX, bareX;
    if (companionX.Name().empty() || bareX.Name().empty()) {
        std::fprintf(stderr, "twirlet_bench: no virtual X server\n");
        return 1;
    }
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (home / "config").string(),
                                          "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                          "DBUS_SESSION_BUS_ADDRESS=" + bus.Address(), "SDL_AUDIODRIVER=dummy",
                                          "TARNWICK_NO_DIALOGS=1"};
    auto with = [&env](const std::string& display) {
        std::vector<std::string> e = env;
        e.push_back("DISPLAY=" + display);
        return e;
    };
    ChildProcess companion, bare;
    const fs::path companionLog = dir / "twirlet.txt", bareLog = dir / "bare.txt";
    if (!companion.Start({BuiltProgram("Tarnwick/Twirlet").string(), "127.0.0.1", port}, game,
                         with(companionX.Name()), companionLog))
        return Fail("the companion did not start", companionLog);
    if (!bare.Start({BuiltProgram("bench/twirlet/twirlet_bare").string()}, game, with(bareX.Name()), bareLog))
        return Fail("the bare loop did not start", bareLog);

    Display* x11 = XOpenDisplay(companionX.Name().c_str());
    Display* bareX11 = XOpenDisplay(bareX.Name().c_str());
    if (x11 == nullptr || bareX11 == nullptr)
        return Fail("a virtual X server cannot be opened", companionLog);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const pid_t pid = companion.Pid();
    Window login = 0;
    if (!Until(30s, [&] { return (login = ShownWindow(x11, pid, kLoginWidth, kLoginHeight)) != 0; }))
        return Fail("no login dialog", companionLog);
    XSetInputFocus(x11, login, RevertToParent, CurrentTime);
    XSync(x11, False);
    std::this_thread::sleep_for(300ms);
    Click(x11, login, kUserX, kUserY);
    Type(x11, "dancer");
    Click(x11, login, kPasswordX, kPasswordY);
    Type(x11, "dancer");
    Click(x11, login, kLoginX, kLoginY);
    if (!Until(30s, [&] { return ShownWindow(x11, pid, kAvatarSize, kAvatarSize) != 0; }))
        return Fail("the avatar window did not show after the login", companionLog);
    if (watcher.WaitForItem(10000).empty())
        return Fail("the companion's tray icon did not register", companionLog);
    if (ShownWindow(bareX11, bare.Pid(), kAvatarSize, kAvatarSize) == 0)
        return Fail("the bare loop shows no window", bareLog);
    // The channel's bulletin comes in the first moments and scrolls its
    // passes across the top of the screen for half a minute or so: the
    // avatar at rest is measured once its strip has gone.
    std::this_thread::sleep_for(3s);
    if (!Until(90s, [&] { return ShownWindow(x11, pid, kBulletinWidth, kBulletinHeight) == 0; }))
        return Fail("the bulletin strip did not go", companionLog);
    std::this_thread::sleep_for(1s);

    std::printf("load average before: %s\n", LoadAverage().c_str());
    std::fflush(stdout);
    Figures shownCompanion, shownBare, hiddenCompanion, hiddenBare, wardrobeCompanion, wardrobeBare, danceCompanion,
        danceBare, songCompanion, songBare;
    Measure(pid, bare.Pid(), seconds, shownCompanion, shownBare);

    // Two clicks on the tray icon within the double-click time hide the
    // avatar or show it again; the bare loop follows at the same moment.
    auto toggle = [&](bool hide) {
        watcher.Activate(0, 0);
        std::this_thread::sleep_for(100ms);
        watcher.Activate(0, 0);
        kill(bare.Pid(), SIGUSR1);
        const bool companionDone =
            Until(10s, [&] { return (ShownWindow(x11, pid, kAvatarSize, kAvatarSize) == 0) == hide; });
        const bool bareDone =
            Until(10s, [&] { return (ShownWindow(bareX11, bare.Pid(), kAvatarSize, kAvatarSize) == 0) == hide; });
        // The desktop is read again before the window comes back; the
        // interval starts once both have settled.
        std::this_thread::sleep_for(2s);
        return companionDone && bareDone;
    };
    if (!toggle(true))
        return Fail("the avatar window did not hide on the tray's double click", companionLog);
    Measure(pid, bare.Pid(), seconds, hiddenCompanion, hiddenBare);
    if (!toggle(false))
        return Fail("the avatar window did not show again on the tray's double click", companionLog);

    const auto openMenu = [&] {
        Window menu = 0;
        for (int tries = 0; tries < 3 && menu == 0; ++tries) {
            watcher.ContextMenu(512, 100);
            Until(5s, [&] { return (menu = ShownWindow(x11, pid, kMenuWidth, kMenuHeight)) != 0; });
        }
        return menu;
    };
    // The wardrobe from the tray menu, looked at for a while; hiding the
    // avatar takes it away with the other tool windows.
    Window menu = openMenu();
    if (menu == 0)
        return Fail("the tray menu did not show", companionLog);
    Click(x11, menu, kMenuWidth / 2, kMenuWardrobeY);
    if (!Until(10s, [&] { return ShownWindow(x11, pid, kWardrobeWidth, kWardrobeHeight) != 0; }))
        return Fail("the wardrobe did not show", companionLog);
    std::this_thread::sleep_for(3s);
    if (!toggle(true))
        return Fail("the avatar window did not hide on the tray's double click", companionLog);
    if (ShownWindow(x11, pid, kWardrobeWidth, kWardrobeHeight) != 0)
        return Fail("the wardrobe stayed with the avatar hidden", companionLog);
    Measure(pid, bare.Pid(), seconds, wardrobeCompanion, wardrobeBare);
    if (!toggle(false))
        return Fail("the avatar window did not show again on the tray's double click", companionLog);

    // The jukebox from the tray menu, its first song played and the ticket
    // spent; it steps aside as the request goes, and the dance starts with
    // the server's answer.
    menu = openMenu();
    if (menu == 0)
        return Fail("the tray menu did not show", companionLog);
    Click(x11, menu, kMenuWidth / 2, kMenuJukeboxY);
    Window jukebox = 0;
    if (!Until(10s, [&] { return (jukebox = ShownWindow(x11, pid, kJukeboxWidth, kJukeboxHeight)) != 0; }))
        return Fail("the jukebox did not show", companionLog);
    Click(x11, jukebox, kFirstRowX, kFirstRowY);
    Click(x11, jukebox, kPlayX, kPlayY);
    Window notice = 0;
    if (!Until(10s, [&] { return (notice = ShownWindow(x11, pid, kNoticeWidth, kNoticeHeight)) != 0; }))
        return Fail("the play was not asked for", companionLog);
    Click(x11, notice, kNoticeOkX, kNoticeOkY);
    if (!Until(10s, [&] { return ShownWindow(x11, pid, kJukeboxWidth, kJukeboxHeight) == 0; }))
        return Fail("the jukebox did not step aside for the dance", companionLog);
    // A refusal would show its notice with the server's answer.
    std::this_thread::sleep_for(2s);
    if (ShownWindow(x11, pid, kNoticeWidth, kNoticeHeight) != 0 ||
        ShownWindow(x11, pid, kJukeboxWidth, kJukeboxHeight) != 0)
        return Fail("the play was refused", companionLog);
    const int danceSeconds = std::min(seconds, kPlaySeconds);
    Measure(pid, bare.Pid(), danceSeconds, danceCompanion, danceBare);

    // Hidden again while the song plays on: its music is decoded and mixed
    // whether the avatar shows or not.
    if (!toggle(true))
        return Fail("the avatar window did not hide on the tray's double click", companionLog);
    Measure(pid, bare.Pid(), danceSeconds, songCompanion, songBare);
    std::printf("load average after:  %s\n", LoadAverage().c_str());
    XCloseDisplay(x11);
    XCloseDisplay(bareX11);

    if (!companion.Running() || !bare.Running())
        return Fail("a program ended during the measurement", companionLog);
    const std::string heading = std::to_string(seconds) + " s shown at rest, " + std::to_string(seconds) +
                                " s hidden at rest, " + std::to_string(seconds) + " s hidden after the wardrobe, " +
                                std::to_string(danceSeconds) + " s dancing, " +
                                std::to_string(danceSeconds) + " s hidden with the song on";
    std::printf("%s\n%-28s %12s %12s %8s\n", heading.c_str(), "", "companion", "bare loop", "ratio");
    PrintRow("shown:  CPU s per s", shownCompanion.cpuPerSecond, shownBare.cpuPerSecond, 4);
    PrintRow("shown:  VmRSS MiB", shownCompanion.rss, shownBare.rss, 1);
    PrintRow("hidden: CPU s per s", hiddenCompanion.cpuPerSecond, hiddenBare.cpuPerSecond, 4);
    PrintRow("hidden: VmRSS MiB", hiddenCompanion.rss, hiddenBare.rss, 1);
    PrintRow("after wardrobe: CPU s per s", wardrobeCompanion.cpuPerSecond, wardrobeBare.cpuPerSecond, 4);
    PrintRow("dancing: CPU s per s", danceCompanion.cpuPerSecond, danceBare.cpuPerSecond, 4);
    PrintRow("dancing: VmRSS MiB", danceCompanion.rss, danceBare.rss, 1);
    PrintRow("song on, hidden: CPU s per s", songCompanion.cpuPerSecond, songBare.cpuPerSecond, 4);
    PrintRow("VmHWM MiB (peak)", songCompanion.hwm, songBare.hwm, 1);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (argc > 2 || seconds < 1) {
        std::fprintf(stderr, "usage: twirlet_bench [SECONDS]\n");
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "twirlet-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("twirlet_bench: mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    const int status = Run(dir, seconds);
    std::error_code error;
    fs::remove_all(dir, error);
    return status;
}
