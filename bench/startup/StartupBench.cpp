// Start-up time of the game client against the bare SDL2 + OpenGL program,
// watched on a private virtual X server: for the bare program, from process
// start to its first picture; for the client, to the first picture after the
// logo and to the login form taking input (a typed letter showing in the
// account field). The two programs run in turn; prints each pair, the median
// of several runs of each, their ratios and the machine's load.
//
//   startup_bench TARNWICK BARE INSTALL_DIR [RUNS]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::string& dir, const std::string& display, int keepFd = -1)
{
    // The child must not write out what the parent has yet to print.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(127);
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("TARNWICK_NO_DIALOGS", "1", 1);
        (void)keepFd;
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stderr);
        freopen("/dev/null", "w", stdout);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

std::string StartXServer(pid_t& pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                "", "", fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    pollfd pfd{fds[0], POLLIN, 0};
    while (poll(&pfd, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

Window FindWindowOf(Display* display, Window w, pid_t pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success && data && count == 1 &&
            pid_t(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XFree(data);
            return w;
        }
        if (data)
            XFree(data);
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i)
            found = FindWindowOf(display, children[i], pid);
        if (children)
            XFree(children);
    }
    return found;
}

// Starts the program on a fresh X server and calls `step` with the time
// since the start, as often as it can once the program's window exists,
// until `step` says it is done or 30 s pass. False on time-out.
bool Watch(const std::vector<std::string>& args, const std::string& dir,
           const std::function<bool(Display*, Window, double)>& step)
{
    pid_t server = -1;
    const std::string display = StartXServer(server);
    if (display.empty())
        return false;
    Display* x11 = XOpenDisplay(display.c_str());
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const auto start = Clock::now();
    const pid_t pid = Spawn(args, dir, display);
    bool done = false;
    Window w = 0;
    while (!done && Clock::now() - start < std::chrono::seconds(30)) {
        if (!w)
            w = FindWindowOf(x11, DefaultRootWindow(x11), pid);
        if (w)
            done = step(x11, w, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(x11);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return done;
}

int Channel(unsigned long pixel, int shift) { return int((pixel >> shift) & 0xFF); }

int Brightest(unsigned long pixel) { return std::max({Channel(pixel, 16), Channel(pixel, 8), Channel(pixel, 0)}); }

// How many pixels of the window's rectangle `count` takes; -1 when the
// window cannot be read.
int Count(Display* x11, Window w, int x, int y, int width, int height, const std::function<bool(unsigned long)>& count)
{
    XImage* image = XGetImage(x11, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int n = 0;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            n += count(XGetPixel(image, i, j) & 0xFFFFFF) ? 1 : 0;
    XDestroyImage(image);
    return n;
}

// Milliseconds to the bare program's first picture; -1 on time-out.
double BareFirstPicture(const std::string& bare)
{
    double ms = -1;
    Watch({bare}, "", [&](Display* x11, Window w, double now) {
        if (Count(x11, w, 400, 300, 1, 1, [](unsigned long p) {
                return std::abs(Channel(p, 16) - 51) < 8 && std::abs(Channel(p, 8) - 102) < 8 &&
                       std::abs(Channel(p, 0) - 153) < 8;
            }) != 1)
            return false;
        ms = now;
        return true;
    });
    return ms;
}

struct ClientTimes {
    double afterLogo = -1;  // the first picture after the logo
    double ready = -1;      // a typed key shows in the account field
};

// Where the login form lies: its white title, and the inside of the account
// field from the caret on (white until a letter is typed into it). The
// blinking caret alone darkens 8 pixels of it and one typed "m" 20, so the
// count lies between: one letter shows whatever the caret's phase, and the
// caret alone never counts as one.
constexpr int kTitleX = 370, kTitleY = 198, kTitleW = 60, kTitleH = 20;
constexpr int kAccountX = 344, kAccountY = 250, kAccountW = 60, kAccountH = 14;
constexpr int kTypedDarkPixels = 14;

ClientTimes ClientStart(const std::string& tarnwick, const std::string& install)
{
    ClientTimes times;
    bool logoSeen = false, formShown = false, keyDown = false;
    double lastKey = -1e9;
    Watch({tarnwick, "127.0.0.1", "16010", "0"}, install, [&](Display* x11, Window w, double now) {
        if (times.afterLogo < 0) {
            // The logo's ring of lights crosses (620, 300); the first
            // picture after the logo no longer shows it.
            const int lit = Count(x11, w, 620, 300, 1, 1, [](unsigned long p) { return Brightest(p) > 150; });
            const int dark = Count(x11, w, 620, 300, 1, 1, [](unsigned long p) { return Brightest(p) < 100; });
            logoSeen = logoSeen || lit == 1;
            if (logoSeen && dark == 1)
                times.afterLogo = now;
            return false;
        }
        if (!formShown) {
            // Keys go to the window only once the form has faded in whole,
            // so that none can act on an earlier screen.
            formShown = Count(x11, w, kTitleX, kTitleY, kTitleW, kTitleH, [](unsigned long p) {
                            return std::min({Channel(p, 16), Channel(p, 8), Channel(p, 0)}) >= 250;
                        }) > 20;
            if (formShown) {
                XSetInputFocus(x11, w, RevertToParent, CurrentTime);
                XFlush(x11);
            }
            return false;
        }
        if (Count(x11, w, kAccountX, kAccountY, kAccountW, kAccountH, [](unsigned long p) {
                return Brightest(p) < 100;
            }) >= kTypedDarkPixels) {
            times.ready = now;
            return true;
        }
        // A wide letter, held for 20 ms and let go for 20 ms, until one
        // shows: the form takes keys from the frame at which its fade-in
        // has ended, and a frame must see the key down.
        if (now - lastKey >= 20) {
            keyDown = !keyDown;
            XTestFakeKeyEvent(x11, XKeysymToKeycode(x11, XK_M), keyDown ? True : False, CurrentTime);
            XFlush(x11);
            lastKey = now;
        }
        return false;
    });
    return times;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: startup_bench TARNWICK BARE INSTALL_DIR [RUNS]\n");
        return 2;
    }
    const std::string tarnwick = std::filesystem::absolute(argv[1]);
    const std::string bare = std::filesystem::absolute(argv[2]);
    const std::string install = std::filesystem::absolute(argv[3]);
    const int runs = std::max(1, argc > 4 ? std::atoi(argv[4]) : 7);

    // One of each in turn, so that a change of the machine's load falls on
    // both alike.
    std::printf("load average before: %s\n", LoadAverage().c_str());
    std::vector<double> bareTimes, logoTimes, readyTimes;
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(BareFirstPicture(bare));
        const ClientTimes client = ClientStart(tarnwick, install);
        logoTimes.push_back(client.afterLogo);
        readyTimes.push_back(client.ready);
        const double bare = bareTimes.back();
        std::printf("pair %d: bare %.1f ms, after logo %.1f ms, form ready %.1f ms", i + 1, bare, client.afterLogo,
                    client.ready);
        if (bare > 0 && client.afterLogo > 0 && client.ready > 0)
            std::printf(" (%.2f, %.2f)", client.afterLogo / bare, client.ready / bare);
        std::printf("\n");
    }
    std::printf("load average after:  %s\n", LoadAverage().c_str());
    const double b = Median(bareTimes), c = Median(logoTimes), r = Median(readyTimes);
    const bool failed = std::min({*std::min_element(bareTimes.begin(), bareTimes.end()),
                                  *std::min_element(logoTimes.begin(), logoTimes.end()),
                                  *std::min_element(readyTimes.begin(), readyTimes.end())}) < 0;
    std::printf("bare program, first picture:      median %.1f ms over %d runs\n", b, runs);
    std::printf("client, first frame after logo:   median %.1f ms over %d runs\n", c, runs);
    std::printf("client, login form takes a key:   median %.1f ms over %d runs\n", r, runs);
    if (b > 0 && c > 0 && r > 0)
        std::printf("ratio to the bare program: after logo %.2f, form ready %.2f\n", c / b, r / b);
    if (failed)
        std::printf("some runs timed out\n");
    return failed ? 1 : 0;
}
