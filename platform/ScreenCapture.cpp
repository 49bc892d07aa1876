#include "platform/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>

namespace platform {
namespace {

// One connection for one capture: captures are rare (a refresh, a new
// wallpaper), and a connection of our own never meets the window code's.
class DisplayConnection {
public:
    DisplayConnection() : m_display(XOpenDisplay(nullptr)) {}
    ~DisplayConnection()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;
    Display* Get() const { return m_display; }

private:
    Display* m_display;
};

// A colour channel of a pixel by the visual's mask, widened or narrowed to 8 bits.
struct Channel {
    unsigned long mask = 0;
    int shift = 0;
    int bits = 0;
    explicit Channel(unsigned long m) : mask(m)
    {
        if (m != 0) {
            shift = std::countr_zero(m);
            bits = std::popcount(m);
        }
    }
    std::uint32_t Of(unsigned long pixel) const
    {
        if (bits == 0)
            return 0;
        const unsigned long value = (pixel & mask) >> shift;
        if (bits >= 8)
            return std::uint32_t(value >> (bits - 8));
        return std::uint32_t(value * 255 / ((1ul << bits) - 1));
    }
};

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

} // namespace

bool GetScreenSizeX11(int& width, int& height)
{
    const DisplayConnection connection;
    Display* display = connection.Get();
    if (!display)
        return false;
    width = DisplayWidth(display, DefaultScreen(display));
    height = DisplayHeight(display, DefaultScreen(display));
    return true;
}

std::vector<DeskRect> PopupWindowRects()
{
    std::vector<DeskRect> rects;
    const DisplayConnection connection;
    Display* display = connection.Get();
    if (!display)
        return rects;
    const Window root = DefaultRootWindow(display);
    const int screenW = DisplayWidth(display, DefaultScreen(display));
    const int screenH = DisplayHeight(display, DefaultScreen(display));
    // A window may go between the list and the look at it: that look fails
    // with an error that must not end the program.
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(&IgnoreXError);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable ||
                a.c_class != InputOutput || !a.override_redirect)
                continue;
            const int outer = 2 * a.border_width;
            const DeskRect r{std::max(a.x, 0), std::max(a.y, 0), std::min(a.x + a.width + outer, screenW),
                             std::min(a.y + a.height + outer, screenH)};
            if (r.right > r.left && r.bottom > r.top)
                rects.push_back(r);
        }
    }
    if (children)
        XFree(children);
    XSync(display, False);
    XSetErrorHandler(previous);
    return rects;
}

bool CaptureScreen(int x, int y, int width, int height, ScreenPixels& out)
{
    out = ScreenPixels{};
    const DisplayConnection connection;
    Display* display = connection.Get();
    if (!display)
        return false;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, root, &attributes))
        return false;
    const Visual* visual = attributes.visual;
    if (!visual || visual->c_class != TrueColor || (attributes.depth != 24 && attributes.depth != 32))
        return false;
    // Clipped to the screen, in 64 bits so that no sum overflows.
    const long long left = std::max<long long>(x, 0);
    const long long top = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + width, attributes.width);
    const long long bottom = std::min<long long>(static_cast<long long>(y) + height, attributes.height);
    if (width <= 0 || height <= 0 || right <= left || bottom <= top)
        return false;
    const int w = int(right - left), h = int(bottom - top);

    // The root may shrink between the look at its size and the read; the
    // read then fails with an error that must not end the program.
    XSync(display, False);
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(&IgnoreXError);
    XImage* image = XGetImage(display, root, int(left), int(top), unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!image)
        return false;
    if (image->bits_per_pixel != 24 && image->bits_per_pixel != 32) {
        XDestroyImage(image);
        return false;
    }
    const Channel red(image->red_mask ? image->red_mask : visual->red_mask);
    const Channel green(image->green_mask ? image->green_mask : visual->green_mask);
    const Channel blue(image->blue_mask ? image->blue_mask : visual->blue_mask);
    out.width = w;
    out.height = h;
    out.argb.resize(std::size_t(w) * std::size_t(h));
    std::uint32_t* pixel = out.argb.data();
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            const unsigned long value = XGetPixel(image, column, row);
            *pixel++ = 0xFF000000u | red.Of(value) << 16 | green.Of(value) << 8 | blue.Of(value);
        }
    }
    XDestroyImage(image);
    return true;
}

} // namespace platform
