/*
 * Shows one tray icon over the session bus and turns the panel's calls into a queue of events. Add
 * exports an object at a fixed path, claims a bus name of its own and follows the watcher's coming
 * and going; whenever the watcher appears, the item registers with it anew. The GDBus callbacks
 * fill the queue and keep the watcher state, and they run while Poll lets the bus work, so the
 * caller has to keep polling for clicks to arrive and for HasHost to stay current. Remove undoes
 * it and is also the way out of an Add that fails halfway.
 */
#include "platform/Tray.h"

#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/SessionBus.h"

#include <unistd.h>

#include <deque>

namespace platform {
namespace {

// One string in three roles: the watcher's bus name, the interface of the registration call and
// the filter on owner changes.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// The path is the same for each icon, so a second one on the same connection collides here; that
// is how Add comes to refuse it.
constexpr const char* kItemPath = "/StatusNotifierItem";
// Clicks 499 ms apart make a pair, clicks 500 ms apart do not.
constexpr std::uint32_t kDoubleClickMs = 500;
// Also limits the blocking calls of Add and Remove, so a bus that does not answer can hold the
// caller up for this long per call.
constexpr int kBusCallMs = 2000;

// GDBus checks incoming calls against this description, which lets OnMethodCall unpack its
// arguments without testing their types. A property added here needs a branch in OnGetProperty
// that builds the same type, or the panel gets an error for it.
constexpr const char* kItemXml =
    "<node>"
    " <interface name='org.kde.StatusNotifierItem'>"
    "  <property name='Category' type='s' access='read'/>"
    "  <property name='Id' type='s' access='read'/>"
    "  <property name='Title' type='s' access='read'/>"
    "  <property name='Status' type='s' access='read'/>"
    "  <property name='WindowId' type='i' access='read'/>"
    "  <property name='IconName' type='s' access='read'/>"
    "  <property name='IconPixmap' type='a(iiay)' access='read'/>"
    "  <property name='OverlayIconName' type='s' access='read'/>"
    "  <property name='OverlayIconPixmap' type='a(iiay)' access='read'/>"
    "  <property name='AttentionIconName' type='s' access='read'/>"
    "  <property name='AttentionIconPixmap' type='a(iiay)' access='read'/>"
    "  <property name='AttentionMovieName' type='s' access='read'/>"
    "  <property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "  <property name='ItemIsMenu' type='b' access='read'/>"
    "  <method name='ContextMenu'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "  <method name='Activate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "  <method name='SecondaryActivate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "  <method name='Scroll'><arg name='delta' type='i' direction='in'/><arg name='orientation' type='s' direction='in'/></method>"
    "  <signal name='NewTitle'/>"
    "  <signal name='NewIcon'/>"
    "  <signal name='NewAttentionIcon'/>"
    "  <signal name='NewOverlayIcon'/>"
    "  <signal name='NewToolTip'/>"
    "  <signal name='NewStatus'><arg name='status' type='s'/></signal>"
    " </interface>"
    "</node>";

// Parses the XML once and keeps the node for the life of the process, since the interface info
// handed out belongs to the node. Null when the XML does not parse, and Add then fails.
GDBusInterfaceInfo* ItemInterfaceInfo()
{
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    return node ? g_dbus_node_info_lookup_interface(node, kItemInterface) : nullptr;
}

// An empty array has no child to take its type from, so the element type is spelled out. The
// result is floating and is taken over by whatever packs it or by GDBus when it is returned as a
// property.
GVariant* EmptyPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// One picture in the protocol's form: its pixels ARGB32 in network byte order.
GVariant* PixmapsOf(int width, int height, const std::vector<std::uint32_t>& argb)
{
    // Shifting the bytes out keeps their order independent of the machine's own: 0x80FF2010
    // becomes 80 FF 20 10.
    std::vector<guint8> bytes;
    bytes.reserve(argb.size() * 4);
    for (const std::uint32_t pixel : argb) {
        bytes.push_back(guint8(pixel >> 24));
        bytes.push_back(guint8(pixel >> 16));
        bytes.push_back(guint8(pixel >> 8));
        bytes.push_back(guint8(pixel));
    }
    // The bytes are copied into the variant, so the vector may go at the end of the function. Each
    // variant here is floating and is taken over by the one built around it, which leaves the
    // caller a single floating reference to the whole.
    GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
    GVariant* image = g_variant_new("(ii@ay)", width, height, data);
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &image, 1);
}

// A call to org.freedesktop.DBus; false when it failed.
bool CallBus(GDBusConnection* connection, const char* method, GVariant* parameters, const char* replyType,
             GVariant** reply)
{
    // Blocks until the reply comes or the time limit passes. Floating parameters are consumed by
    // the call, and a reply of another type than replyType counts as a failure.
    GError* error = nullptr;
    GVariant* result = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", method, parameters,
                                                   G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, kBusCallMs,
                                                   nullptr, &error);
    if (error)
        g_error_free(error);
    if (!result)
        return false;
    // A caller that passes a reply pointer owns the result and must unref it. On failure the
    // pointer's target is left as it was.
    if (reply)
        *reply = result;
    else
        g_variant_unref(result);
    return true;
}

} // namespace

struct CTrayIcon::Impl {
    // An asynchronous call's tie back to the icon, cut when the icon goes
    // before the reply comes.
    struct Pending {
        // Null once the icon has been removed; OnRegistered then has nothing to update and just
        // frees what the call held.
        Impl* owner;
        // The generation at the time of the call, by which a late reply is told from a current
        // one.
        unsigned watcherGeneration;
    };

    // Null when no icon is in place; Remove and Poll test it before they touch the bus.
    SessionBus* bus = nullptr;
    // Non-empty from the request for the name until Remove, which releases the name by it.
    std::string serviceName;
    std::string id, title; // UTF-8
    // An owned reference, set before the object is exported and dropped after it is withdrawn, so
    // OnGetProperty finds it non-null.
    GVariant* pixmaps = nullptr;
    guint objectId = 0;
    guint ownerSubscription = 0;
    bool watcherPresent = false;
    bool registered = false;
    // Goes up both when the watcher appears and when it vanishes, and is not reset by Remove.
    unsigned watcherGeneration = 0;
    // Calls still waiting for their reply. OnRegistered deletes the objects; this list is there so
    // that Remove can cut them loose.
    std::vector<Pending*> pending;
    std::deque<TrayEvent> events;
    // True after a first click that may still become a double click; lastClick has a meaning only
    // while this is set.
    bool clickPending = false;
    std::uint32_t lastClick = 0;

    ~Impl() { Remove(); }

    bool Add(const std::string& id, const std::string& title, int width, int height,
             const std::vector<std::uint32_t>& argb);
    void Remove();
    void WatcherAppeared();
    void WatcherVanished();
    void RegisterWithWatcher();
    void OnActivate(int x, int y);

    static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* property, GError**, gpointer self);
    static void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self);
    static void OnRegistered(GObject* source, GAsyncResult* result, gpointer data);
};

// Takes down an icon already in place before anything else, so a failed Add leaves none. Failures
// after the bus is acquired go through Remove, which gives back whatever had been taken by then.
bool CTrayIcon::Impl::Add(const std::string& newId, const std::string& newTitle, int width, int height,
                          const std::vector<std::uint32_t>& argb)
{
    Remove();
    GDBusInterfaceInfo* info = ItemInterfaceInfo();
    if (!info)
        return false;
    bus = SessionBus::Acquire();
    if (!bus)
        return false;
    id = gbk::ToUtf8(newId);
    title = gbk::ToUtf8(newTitle);
    // A picture whose pixel count does not match its size is left out and the icon is added
    // without one: 32 x 32 needs exactly 1024 pixels. The product is taken in size_t so that large
    // sizes do not overflow an int.
    const bool iconFits = width > 0 && height > 0 && argb.size() == std::size_t(width) * std::size_t(height);
    // Sinking the floating reference makes it this object's own, to be dropped in Remove.
    pixmaps = g_variant_ref_sink(iconFits ? PixmapsOf(width, height, argb) : EmptyPixmaps());

    static unsigned s_serial = 0;
    // The serial gives each Add in the process a new name, for example
    // org.kde.StatusNotifierItem-4321-1 and then ...-4321-2, so a later icon does not depend on an
    // earlier name being free again.
    serviceName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++s_serial);
    GDBusConnection* connection = bus->Connection();
    // GDBus delivers callbacks to the main context that is the thread's default when the object is
    // registered or the signal subscribed, so the scope has to surround both.
    const SessionBus::ContextScope scope(bus);
    static const GDBusInterfaceVTable vtable = {&Impl::OnMethodCall, &Impl::OnGetProperty, nullptr, {}};
    // Gives 0 when the path already carries this interface on the connection, as with another icon
    // of the process. The object is exported before the name is requested and the watcher told, so
    // the item can answer as soon as it is known.
    objectId = g_dbus_connection_register_object(connection, kItemPath, info, &vtable, this, nullptr, nullptr);
    GVariant* reply = nullptr;
    // Not queued for the name: a name someone else holds is no name of ours.
    constexpr guint32 kDoNotQueue = 4, kPrimaryOwner = 1;
    // Without an object no name is requested. After a failed request the name is kept for Remove
    // to release, because a call that timed out here may still have been granted by the bus.
    if (objectId == 0 ||
        !CallBus(connection, "RequestName", g_variant_new("(su)", serviceName.c_str(), kDoNotQueue), "(u)", &reply)) {
        Remove();
        return false;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    if (answer != kPrimaryOwner) {
        // Cleared first so that Remove does not ask the bus to release a name this connection does
        // not hold.
        serviceName.clear();
        Remove();
        return false;
    }
    // Subscribed before asking whether the watcher runs, so that one starting
    // in between is seen either way.
    ownerSubscription = g_dbus_connection_signal_subscribe(
        connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        kWatcherName, G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnOwnerChanged, this, nullptr);
    reply = nullptr;
    // A failed query is not an error for Add: the subscription above still reports a watcher that
    // starts later.
    if (CallBus(connection, "NameHasOwner", g_variant_new("(s)", kWatcherName), "(b)", &reply)) {
        gboolean has = FALSE;
        g_variant_get(reply, "(b)", &has);
        g_variant_unref(reply);
        if (has && !watcherPresent)
            WatcherAppeared();
    }
    return true;
}

// May be called with nothing added, and again after a failed Add, since each release is behind a
// check. Events not yet polled are dropped. Releasing the name is a blocking call.
void CTrayIcon::Impl::Remove()
{
    // The replies may still arrive after this object is deleted; with the owner cut, OnRegistered
    // does not touch it.
    for (Pending* call : pending)
        call->owner = nullptr;
    pending.clear();
    if (bus) {
        GDBusConnection* connection = bus->Connection();
        if (ownerSubscription)
            g_dbus_connection_signal_unsubscribe(connection, ownerSubscription);
        if (objectId)
            g_dbus_connection_unregister_object(connection, objectId);
        if (!serviceName.empty())
            CallBus(connection, "ReleaseName", g_variant_new("(s)", serviceName.c_str()), "(u)", nullptr);
        // Last of the bus steps, as the ones above still use its connection.
        bus->Release();
    }
    bus = nullptr;
    ownerSubscription = 0;
    objectId = 0;
    serviceName.clear();
    if (pixmaps)
        g_variant_unref(pixmaps);
    pixmaps = nullptr;
    watcherPresent = false;
    registered = false;
    events.clear();
    clickPending = false;
}

// Registration belongs to one run of the watcher, so HasHost is false again until the new watcher
// has answered.
void CTrayIcon::Impl::WatcherAppeared()
{
    watcherPresent = true;
    registered = false;
    ++watcherGeneration;
    RegisterWithWatcher();
}

void CTrayIcon::Impl::WatcherVanished()
{
    watcherPresent = false;
    registered = false;
    ++watcherGeneration;
}

// Sends the registration without waiting for it. OnRegistered takes over the Pending object and is
// where registered becomes true; after a failure there is no further try until the watcher appears
// again.
void CTrayIcon::Impl::RegisterWithWatcher()
{
    Pending* call = new Pending{this, watcherGeneration};
    pending.push_back(call);
    const SessionBus::ContextScope scope(bus);
    g_dbus_connection_call(bus->Connection(), kWatcherName, kWatcherPath, kWatcherName,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", serviceName.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, kBusCallMs, nullptr, &Impl::OnRegistered, call);
}

void CTrayIcon::Impl::OnRegistered(GObject* source, GAsyncResult* result, gpointer data)
{
    Pending* call = static_cast<Pending*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    Impl* self = call->owner;
    // For example, a call made at generation 1 finds generation 3 if the watcher has since gone
    // and come back; its reply is ignored and the call made at generation 3 decides.
    if (self) {
        std::erase(self->pending, call);
        // A reply to a watcher that has gone since says nothing of the new one.
        if (reply && call->watcherGeneration == self->watcherGeneration && self->watcherPresent)
            self->registered = true;
    }
    if (reply)
        g_variant_unref(reply);
    if (error)
        g_error_free(error);
    delete call;
}

void CTrayIcon::Impl::OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                     GVariant* parameters, gpointer data)
{
    Impl* self = static_cast<Impl*>(data);
    const gchar* name = nullptr;
    const gchar* oldOwner = nullptr;
    const gchar* newOwner = nullptr;
    // The strings are borrowed from parameters and must not be freed or kept.
    g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
    if (g_strcmp0(name, kWatcherName) != 0)
        return;
    // A direct change from one owner to another also lands here with a new owner set, so the item
    // registers with the successor.
    if (newOwner && newOwner[0] != '\0')
        self->WatcherAppeared();
    else
        self->WatcherVanished();
}

// The first click is reported at once as a release, without waiting to see whether a second
// follows. Clicks at 1000, 1300 and 1500 ms give a release, a double click and another release.
// The unsigned difference stays right when the tick value wraps past 32 bits.
void CTrayIcon::Impl::OnActivate(int x, int y)
{
    const std::uint32_t now = GetTickCount();
    TrayEvent event;
    event.x = x;
    event.y = y;
    // The second click of a pair is the double click; a third starts a new pair.
    if (clickPending && now - lastClick < kDoubleClickMs) {
        event.kind = TrayEvent::kLeftDoubleClick;
        clickPending = false;
    } else {
        event.kind = TrayEvent::kLeftUp;
        clickPending = true;
        lastClick = now;
    }
    events.push_back(event);
}

void CTrayIcon::Impl::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
    Impl* self = static_cast<Impl*>(data);
    const std::string name = method;
    if (name == "Activate" || name == "ContextMenu") {
        gint32 x = 0, y = 0;
        g_variant_get(parameters, "(ii)", &x, &y);
        if (name == "Activate") {
            self->OnActivate(x, y);
        } else {
            TrayEvent event;
            event.kind = TrayEvent::kRightUp;
            event.x = x;
            event.y = y;
            self->events.push_back(event);
        }
    }
    // SecondaryActivate and Scroll mean nothing to the program.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Returns a reference that GDBus takes over, floating or not.
GVariant* CTrayIcon::Impl::OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar* property, GError** error, gpointer data)
{
    const Impl* self = static_cast<const Impl*>(data);
    const std::string name = property;
    if (name == "Category")
        return g_variant_new_string("ApplicationStatus");
    if (name == "Id")
        return g_variant_new_string(self->id.c_str());
    if (name == "Title")
        return g_variant_new_string(self->title.c_str());
    if (name == "Status")
        return g_variant_new_string("Active");
    if (name == "WindowId")
        return g_variant_new_int32(0);
    // The extra reference is the one GDBus drops; without it the first read would use up the
    // icon's own.
    if (name == "IconPixmap")
        return g_variant_ref(self->pixmaps);
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
        return EmptyPixmaps();
    if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
        name == "AttentionMovieName")
        return g_variant_new_string("");
    if (name == "ToolTip")
        return g_variant_new("(s@a(iiay)ss)", "", EmptyPixmaps(), "", "");
    // Tells the panel that a click is to arrive as Activate and not merely open a menu.
    if (name == "ItemIsMenu")
        return g_variant_new_boolean(FALSE);
    // A null return has to come with the error set.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
    return nullptr;
}

CTrayIcon::CTrayIcon() : m_impl(new Impl) {}

// Deleting the Impl runs Remove, so an icon still in place leaves the tray here.
CTrayIcon::~CTrayIcon() { delete m_impl; }

bool CTrayIcon::Add(const std::string& id, const std::string& title, int width, int height,
                    const std::vector<std::uint32_t>& argb)
{
    return m_impl->Add(id, title, width, height, argb);
}

void CTrayIcon::Remove() { m_impl->Remove(); }

bool CTrayIcon::HasHost() const
{
    // A bus that went away took the watcher with it, though no word of its
    // going could come.
    return m_impl->watcherPresent && m_impl->registered && m_impl->bus &&
           !g_dbus_connection_is_closed(m_impl->bus->Connection());
}

// Hands out one event per call, oldest first, so a caller drains the queue by calling until it
// gets false. Event is left untouched then.
bool CTrayIcon::Poll(TrayEvent& event)
{
    // Done before looking at the queue, so a click that is already waiting on the bus can be
    // returned by this same call.
    if (m_impl->bus)
        m_impl->bus->Iterate();
    if (m_impl->events.empty())
        return false;
    event = m_impl->events.front();
    m_impl->events.pop_front();
    return true;
}

} // namespace platform
