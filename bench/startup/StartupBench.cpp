// Start-up time of the game client against the bare SDL2 + OpenGL program:
// from process start to the first picture presented after the logo (for the
// bare program, to its first picture), watched on a private virtual X
// server. Prints the median of several runs of each and their ratio.
//
//   startup_bench TARNWICK BARE INSTALL_DIR [RUNS]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::string& dir, const std::string& display, int keepFd = -1)
{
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

// Milliseconds from start until `done` holds for the window's pixel at
// (x, y); -1 on time-out.
double TimeTo(const std::vector<std::string>& args, const std::string& dir, int x, int y,
              const std::function<bool(unsigned long)>& done)
{
    pid_t server = -1;
    const std::string display = StartXServer(server);
    if (display.empty())
        return -1;
    Display* x11 = XOpenDisplay(display.c_str());
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const auto start = Clock::now();
    const pid_t pid = Spawn(args, dir, display);
    double ms = -1;
    Window w = 0;
    while (Clock::now() - start < std::chrono::seconds(30)) {
        if (!w)
            w = FindWindowOf(x11, DefaultRootWindow(x11), pid);
        if (w) {
            if (XImage* image = XGetImage(x11, w, x, y, 1, 1, AllPlanes, ZPixmap)) {
                const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
                XDestroyImage(image);
                if (done(pixel)) {
                    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    break;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(x11);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return ms;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

int Channel(unsigned long pixel, int shift) { return int((pixel >> shift) & 0xFF); }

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
    const int runs = argc > 4 ? std::atoi(argv[4]) : 7;

    std::vector<double> bareTimes, clientTimes;
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(TimeTo({bare}, "", 400, 300, [](unsigned long p) {
            return std::abs(Channel(p, 16) - 51) < 8 && std::abs(Channel(p, 8) - 102) < 8 && std::abs(Channel(p, 0) - 153) < 8;
        }));
        // The logo's ring of lights crosses (620, 300); the first picture
        // after the logo no longer shows it.
        bool logoSeen = false;
        clientTimes.push_back(TimeTo({tarnwick, "127.0.0.1", "16010", "0"}, install, 620, 300, [&](unsigned long p) {
            const int brightest = std::max({Channel(p, 16), Channel(p, 8), Channel(p, 0)});
            if (brightest > 150)
                logoSeen = true;
            return logoSeen && brightest < 100;
        }));
    }
    const double b = Median(bareTimes), c = Median(clientTimes);
    std::printf("bare program, first picture:   median %.1f ms over %d runs\n", b, runs);
    std::printf("client, first frame after logo: median %.1f ms over %d runs\n", c, runs);
    if (b > 0 && c > 0)
        std::printf("ratio %.2f\n", c / b);
    return b > 0 && c > 0 ? 0 : 1;
}
