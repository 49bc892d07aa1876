#include "platform/DeskSignals.h"

#include "platform/SessionBus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

namespace platform {
namespace {

constexpr const char* kSwitchInterface = "org.tarnwick.Twirlet";
constexpr const char* kSwitchPath = "/org/tarnwick/Twirlet";
constexpr int kBusCallMs = 2000;

// A folder only this user can reach: owned by us, a real directory, nobody
// else may write or enter it.
bool IsPrivateFolder(const std::string& folder)
{
    struct stat st{};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// $XDG_RUNTIME_DIR, or a private folder of this user in the temporary
// folder; another user may have made that one first, so either is used only
// when it is private to us.
std::string RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return IsPrivateFolder(runtime) ? std::string(runtime) : std::string();
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec)
        return {};
    const std::string folder = (temp / ("tarnwick-runtime-" + std::to_string(getuid()))).string();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(folder) ? folder : std::string();
}

bool IsPlainName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

bool IsOurFifo(const struct stat& st) { return S_ISFIFO(st.st_mode) && st.st_uid == getuid(); }

// The FIFO at the path, opened with the flags (never through a link); -1
// when something else is there. errno tells why.
int OpenFifo(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !IsOurFifo(st)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

void Drain(int fd)
{
    char buffer[256];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

} // namespace

// ---- the capture event ----

CDeskEvent::~CDeskEvent() { Close(); }

std::string CDeskEvent::PathOf(const std::string& name)
{
    if (!IsPlainName(name))
        return {};
    const std::string folder = RuntimeFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

bool CDeskEvent::Create(const std::string& name, bool& alreadyExisted)
{
    Close();
    alreadyExisted = false;
    const std::string path = PathOf(name);
    if (path.empty())
        return false;
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0) {
        // Only a FIFO of ours: a file, a link or another user's FIFO there is
        // someone else's, and we neither use nor remove it.
        if (!IsOurFifo(st))
            return false;
    } else if (errno != ENOENT || (mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST)) {
        return false;
    }
    // The event existed when another process holds it open: a writer can
    // then open it, which it cannot while nobody reads.
    const int probe = OpenFifo(path, O_WRONLY);
    if (probe >= 0) {
        alreadyExisted = true;
        close(probe);
    } else if (errno != ENXIO) {
        return false;
    }
    const int readEnd = OpenFifo(path, O_RDONLY);
    if (readEnd < 0)
        return false;
    // Our own writer keeps the FIFO from reading as ended when the others
    // close theirs, and the mode is ours whatever the umask took away.
    const int writeEnd = OpenFifo(path, O_WRONLY);
    if (writeEnd < 0 || fchmod(readEnd, 0600) != 0) {
        if (writeEnd >= 0)
            close(writeEnd);
        close(readEnd);
        return false;
    }
    m_fd = readEnd;
    m_writeFd = writeEnd;
    Drain(m_fd);
    return true;
}

void CDeskEvent::Close()
{
    // The FIFO stays: another companion may hold it still.
    if (m_fd >= 0)
        close(m_fd);
    if (m_writeFd >= 0)
        close(m_writeFd);
    m_fd = -1;
    m_writeFd = -1;
}

bool CDeskEvent::PollAndReset()
{
    if (m_fd < 0)
        return false;
    char buffer[256];
    bool set = false;
    for (;;) {
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            set = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return set;
    }
}

bool CDeskEvent::Signal(const std::string& name)
{
    const std::string path = PathOf(name);
    if (path.empty())
        return false;
    const int fd = OpenFifo(path, O_WRONLY);
    if (fd < 0)
        return false; // ENXIO: nobody made it
    const char byte = 1;
    ssize_t n;
    do {
        n = write(fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    // A full FIFO is an event set many times over.
    const bool set = n == 1 || (n < 0 && errno == EAGAIN);
    close(fd);
    return set;
}

// ---- the switch signal ----

// Whose connection a signal came from is learnt from the bus while the
// connection is there: a companion hands over to the game by broadcasting
// and quitting at once, and asked only when its signal is read, the bus
// would no longer know it. So every connection on the bus is looked up when
// listening starts and each new one as it comes; the answer is dropped when
// it leaves, after its last signal.
struct CSwitchSignal::Impl {
    SessionBus* bus = nullptr;
    guint subscription = 0;
    guint ownerSubscription = 0;
    std::string member;
    bool heard = false;
    std::map<std::string, bool> connectionIsOurs; // by unique name, never reused on a bus

    ~Impl() { Stop(); }
    void Stop()
    {
        if (bus) {
            if (subscription)
                g_dbus_connection_signal_unsubscribe(bus->Connection(), subscription);
            if (ownerSubscription)
                g_dbus_connection_signal_unsubscribe(bus->Connection(), ownerSubscription);
            bus->Release();
        }
        bus = nullptr;
        subscription = 0;
        ownerSubscription = 0;
        heard = false;
        connectionIsOurs.clear();
    }
    bool LookUp(const std::string& connection);
    bool IsOurUser(const std::string& connection);
    static void OnSignal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant*,
                         gpointer self);
    static void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self);
};

// Asks the bus whose the connection is; one gone already is no one's.
bool CSwitchSignal::Impl::LookUp(const std::string& connection)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus->Connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixUser", g_variant_new("(s)", connection.c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, kBusCallMs, nullptr, &error);
    bool ours = false;
    if (reply) {
        guint32 uid = 0;
        g_variant_get(reply, "(u)", &uid);
        g_variant_unref(reply);
        ours = uid == getuid();
    }
    if (error)
        g_error_free(error);
    connectionIsOurs[connection] = ours;
    return ours;
}

bool CSwitchSignal::Impl::IsOurUser(const std::string& connection)
{
    const auto known = connectionIsOurs.find(connection);
    return known != connectionIsOurs.end() ? known->second : LookUp(connection);
}

void CSwitchSignal::Impl::OnSignal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                                   GVariant*, gpointer data)
{
    Impl* self = static_cast<Impl*>(data);
    if (sender && self->IsOurUser(sender))
        self->heard = true;
}

void CSwitchSignal::Impl::OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                         GVariant* parameters, gpointer data)
{
    Impl* self = static_cast<Impl*>(data);
    const gchar* name = nullptr;
    const gchar* oldOwner = nullptr;
    const gchar* newOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    if (name[0] != ':')
        return; // a well-known name: its owner's own unique name is what signals carry
    if (newOwner[0] != '\0')
        self->LookUp(name);
    else
        self->connectionIsOurs.erase(name);
}

CSwitchSignal::CSwitchSignal() : m_impl(new Impl) {}

CSwitchSignal::~CSwitchSignal() { delete m_impl; }

bool CSwitchSignal::Listen(const std::string& name)
{
    m_impl->Stop();
    if (!g_dbus_is_member_name(name.c_str()))
        return false;
    m_impl->bus = SessionBus::Acquire();
    if (!m_impl->bus)
        return false;
    m_impl->member = name;
    GDBusConnection* connection = m_impl->bus->Connection();
    const SessionBus::ContextScope scope(m_impl->bus);
    m_impl->ownerSubscription = g_dbus_connection_signal_subscribe(
        connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnOwnerChanged, m_impl, nullptr);
    m_impl->subscription = g_dbus_connection_signal_subscribe(connection, nullptr, kSwitchInterface, name.c_str(),
                                                              kSwitchPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                              &Impl::OnSignal, m_impl, nullptr);
    // The connections already there. The bus answers this after it has
    // taken both subscriptions, so a signal sent after Listen returns is
    // heard and a connection coming meanwhile is announced.
    GVariant* reply = m_impl->subscription == 0 || m_impl->ownerSubscription == 0
                          ? nullptr
                          : g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus", "ListNames", nullptr,
                                                        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kBusCallMs,
                                                        nullptr, nullptr);
    if (!reply) {
        m_impl->Stop();
        return false;
    }
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const gchar* each = nullptr;
    while (g_variant_iter_next(names, "&s", &each)) {
        if (each[0] == ':')
            m_impl->LookUp(each);
    }
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return true;
}

bool CSwitchSignal::Broadcast()
{
    if (!m_impl->bus)
        return false;
    GDBusConnection* connection = m_impl->bus->Connection();
    if (!g_dbus_connection_emit_signal(connection, nullptr, kSwitchPath, kSwitchInterface, m_impl->member.c_str(),
                                       nullptr, nullptr))
        return false;
    // Out of the process before returning: the sender may quit at once.
    return g_dbus_connection_flush_sync(connection, nullptr, nullptr) != FALSE;
}

bool CSwitchSignal::Poll()
{
    if (!m_impl->bus)
        return false;
    m_impl->bus->Iterate();
    const bool heard = m_impl->heard;
    m_impl->heard = false;
    return heard;
}

// ---- the desk watcher ----

namespace {

struct DeskWatcher {
    Display* display = nullptr;
    Window root = 0;
    std::string eventName;
    Atom currentDesktop = None;
    Atom wallpaper = None;
    bool randr = false;
    int randrEventBase = 0;
    int width = 0, height = 0;
};

DeskWatcher* g_watcher = nullptr;

void RootSize(Display* display, Window root, int& width, int& height)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, root, &attributes)) {
        width = attributes.width;
        height = attributes.height;
    }
}

} // namespace

bool InstallHook(const std::string& eventName)
{
    UninstallHook();
    if (!IsPlainName(eventName))
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    auto* watcher = new DeskWatcher;
    watcher->display = display;
    watcher->root = DefaultRootWindow(display);
    watcher->eventName = eventName;
    watcher->currentDesktop = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
    watcher->wallpaper = XInternAtom(display, "_XROOTPMAP_ID", False);
    // Our own connection's mask on the root: other clients' masks are theirs.
    XSelectInput(display, watcher->root, PropertyChangeMask | StructureNotifyMask);
    int errorBase = 0;
    if (XRRQueryExtension(display, &watcher->randrEventBase, &errorBase)) {
        watcher->randr = true;
        XRRSelectInput(display, watcher->root, RRScreenChangeNotifyMask);
    }
    RootSize(display, watcher->root, watcher->width, watcher->height);
    XFlush(display);
    g_watcher = watcher;
    return true;
}

void UninstallHook()
{
    if (!g_watcher)
        return;
    XCloseDisplay(g_watcher->display);
    delete g_watcher;
    g_watcher = nullptr;
}

void PollHook()
{
    DeskWatcher* watcher = g_watcher;
    if (!watcher)
        return;
    bool changed = false;
    const auto sizeSeen = [&](int width, int height) {
        if (width > 0 && height > 0 && (width != watcher->width || height != watcher->height)) {
            watcher->width = width;
            watcher->height = height;
            changed = true;
        }
    };
    while (XPending(watcher->display) > 0) {
        XEvent event{};
        XNextEvent(watcher->display, &event);
        if (event.type == PropertyNotify && event.xproperty.window == watcher->root) {
            if (event.xproperty.atom == watcher->currentDesktop || event.xproperty.atom == watcher->wallpaper)
                changed = true;
        } else if (event.type == ConfigureNotify && event.xconfigure.window == watcher->root) {
            sizeSeen(event.xconfigure.width, event.xconfigure.height);
        } else if (watcher->randr && event.type == watcher->randrEventBase + RRScreenChangeNotify) {
            XRRUpdateConfiguration(&event);
            const auto* screen = reinterpret_cast<const XRRScreenChangeNotifyEvent*>(&event);
            const bool turned = (screen->rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
            sizeSeen(turned ? screen->height : screen->width, turned ? screen->width : screen->height);
        }
    }
    if (changed)
        CDeskEvent::Signal(watcher->eventName);
}

} // namespace platform
