/*
 * Gives tray icon tests a session bus of their own and a StatusNotifierWatcher on it.
 * PrivateSessionBus runs a dbus-daemon on a socket in a given folder; SniWatcher connects to such
 * an address, claims the watcher's name and serves it from a GLib loop on its own thread. That
 * thread's callbacks keep the list of registered items under a mutex, and the test's thread polls
 * the list or calls the items. Since an item may live in the test's own process and answer only
 * when polled, the waiting functions take a callback to run meanwhile. Start has to succeed before
 * the other calls give anything but empty or false results.
 */
#include "tests/support/SniWatcher.h"

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace testing_support {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// Calls to an item go to this path; a path that an item registers with is not stored.
constexpr const char* kItemPath = "/StatusNotifierItem";

// GDBus checks incoming calls against this description before they reach the handlers, so
// OnMethodCall can unpack its argument without checking the type. The interface has to stay the
// first in the node, because Start registers interfaces[0].
constexpr const char* kWatcherXml =
    "<node>"
    " <interface name='org.kde.StatusNotifierWatcher'>"
    "  <method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/></method>"
    "  <method name='RegisterStatusNotifierHost'><arg name='service' type='s' direction='in'/></method>"
    "  <property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "  <property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "  <property name='ProtocolVersion' type='i' access='read'/>"
    "  <signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "  <signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
    "  <signal name='StatusNotifierHostRegistered'/>"
    " </interface>"
    "</node>";

// Runs `call` on a thread of its own and `whileWaiting` here until it ends.
template <typename Result>
Result WhilePumping(std::function<Result()> call, const SniWatcher::Pump& whileWaiting)
{
    // The async policy is needed: a deferred task would never become ready, and the loop below
    // would not end.
    std::future<Result> result = std::async(std::launch::async, std::move(call));
    while (result.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
        if (whileWaiting)
            whileWaiting();
    }
    return result.get();
}

} // namespace

bool PrivateSessionBus::Start(const std::filesystem::path& folder)
{
    // A second Start replaces the running daemon. It also empties the address, which is set again
    // only on success.
    Stop();
    const std::string daemon = FindProgram("dbus-daemon");
    if (daemon.empty())
        return false;
    const std::filesystem::path socket = folder / "bus";
    std::error_code ec;
    // A socket file left by an earlier daemon would keep the new one from binding. The error code
    // form is used because a missing file is no failure.
    std::filesystem::remove(socket, ec);
    // Characters with a meaning in a D-Bus address have to be escaped in the path, for example a
    // colon as %3A. The string belongs to the caller.
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    const std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    // The daemon prints its address once it listens; the socket's file
    // comes a moment before that, when a connection is still refused.
    const std::filesystem::path log = folder / "dbus-daemon.log";
    if (!m_daemon.Start({daemon, "--session", "--nofork", "--nopidfile", "--print-address", "--address=" + address},
                        folder, {}, log))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (ReadFileBytes(log).find("unix:") != std::string::npos)
            break;
        // A daemon that has already ended fails the start at once instead of after the full 10 s.
        if (!m_daemon.Running() || std::chrono::steady_clock::now() >= deadline) {
            m_daemon.Kill();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_address = address;
    return true;
}

void PrivateSessionBus::Stop()
{
    if (m_daemon.Pid() > 0 && m_daemon.Running())
        m_daemon.Kill();
    m_address.clear();
}

// State shared between the test's thread and the loop's thread. The GLib objects are set up by
// Start; `items` changes later on the loop's thread and is touched only under `mutex`. The struct
// has to outlive the thread, since the callbacks get it as their data pointer.
struct SniWatcher::Impl {
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* node = nullptr;
    guint objectId = 0;
    guint ownerSubscription = 0;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> items; // registration order

    std::string FirstItem() const
    {
        // Returns a copy, so the caller holds no reference into the list once the lock is gone.
        const std::lock_guard<std::mutex> lock(mutex);
        return items.empty() ? std::string() : items.front();
    }

    static void OnMethodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
    {
        Impl* self = static_cast<Impl*>(data);
        if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
            const gchar* service = nullptr;
            g_variant_get(parameters, "(&s)", &service);
            // An object path stands for an item on the caller's own connection.
            const std::string name = service[0] == '/' ? std::string(sender) : std::string(service);
            {
                const std::lock_guard<std::mutex> lock(self->mutex);
                // A name is listed once however often it registers, although the signal below goes
                // out each time. OnOwnerChanged relies on this when it erases a single entry.
                if (std::find(self->items.begin(), self->items.end(), name) == self->items.end())
                    self->items.push_back(name);
            }
            // Waiters are woken and the signal is sent after the lock is released, so neither is
            // held up by it.
            self->changed.notify_all();
            g_dbus_connection_emit_signal(self->connection, nullptr, "/StatusNotifierWatcher", kWatcherName,
                                          "StatusNotifierItemRegistered", g_variant_new("(s)", name.c_str()),
                                          nullptr);
        }
        // Both methods get an empty reply; registering a host has no other effect. For an item the
        // reply comes after the list is updated, so a caller that has its answer is already
        // listed.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                   GError** error, gpointer data)
    {
        Impl* self = static_cast<Impl*>(data);
        if (g_strcmp0(property, "RegisteredStatusNotifierItems") == 0) {
            GVariantBuilder builder;
            g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
            // Held until the array is finished, since the loop reads the strings in place.
            const std::lock_guard<std::mutex> lock(self->mutex);
            for (const std::string& item : self->items)
                g_variant_builder_add(&builder, "s", item.c_str());
            return g_variant_builder_end(&builder);
        }
        // Reported as present although no host is tracked, so items that look for one before
        // showing themselves carry on.
        if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0)
            return g_variant_new_boolean(TRUE);
        if (g_strcmp0(property, "ProtocolVersion") == 0)
            return g_variant_new_int32(0);
        // GDBus expects an error to be set whenever a getter returns null.
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
        return nullptr;
    }

    // An item whose name leaves the bus is no longer registered.
    static void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer data)
    {
        Impl* self = static_cast<Impl*>(data);
        const gchar* name = nullptr;
        const gchar* oldOwner = nullptr;
        const gchar* newOwner = nullptr;
        g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
        // An empty new owner means that the name is gone. A name that was just taken or passed to
        // another connection leaves the list as it is.
        if (newOwner[0] != '\0')
            return;
        bool removed = false;
        {
            const std::lock_guard<std::mutex> lock(self->mutex);
            const auto it = std::find(self->items.begin(), self->items.end(), name);
            if (it != self->items.end()) {
                self->items.erase(it);
                removed = true;
            }
        }
        // The signal goes out only for names that were listed; the bus reports every other name
        // that vanishes here too.
        if (removed) {
            self->changed.notify_all();
            g_dbus_connection_emit_signal(self->connection, nullptr, "/StatusNotifierWatcher", kWatcherName,
                                          "StatusNotifierItemUnregistered", g_variant_new("(s)", name), nullptr);
        }
    }
};

bool SniWatcher::Start(const std::string& busAddress)
{
    Stop();
    auto* impl = new Impl;
    // A context of its own keeps the watcher's callbacks off the default context, which the code
    // under test may be using.
    impl->context = g_main_context_new();
    impl->loop = g_main_loop_new(impl->context, FALSE);
    impl->node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    std::promise<bool> ready;
    std::future<bool> started = ready.get_future();
    // `ready` is borrowed by reference, which works because Start waits for its value before it
    // returns. The address is copied.
    impl->thread = std::thread([impl, busAddress, &ready] {
        // Has to come before the registrations below: GDBus delivers their callbacks to the
        // context that is the thread's default at that moment.
        g_main_context_push_thread_default(impl->context);
        impl->connection = g_dbus_connection_new_for_address_sync(
            busAddress.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        bool ok = false;
        if (impl->connection) {
            // The daemon may be killed while this connection is open, and that must not end the
            // test process.
            g_dbus_connection_set_exit_on_close(impl->connection, FALSE);
            static const GDBusInterfaceVTable vtable = {&Impl::OnMethodCall, &Impl::OnGetProperty, nullptr, {}};
            impl->objectId = g_dbus_connection_register_object(impl->connection, "/StatusNotifierWatcher",
                                                               impl->node->interfaces[0], &vtable, impl, nullptr,
                                                               nullptr);
            // Object and subscription are in place before the name is requested, so a client that
            // sees the name appear can call at once, and no departure of an item is missed.
            impl->ownerSubscription = g_dbus_connection_signal_subscribe(
                impl->connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Impl::OnOwnerChanged, impl, nullptr);
            // Flag 4 asks the bus not to queue the request if the name is taken; answer 1 means
            // that this connection now owns it. Any other answer makes Start fail.
            GVariant* reply = g_dbus_connection_call_sync(
                impl->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", kWatcherName, 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply) {
                guint32 answer = 0;
                g_variant_get(reply, "(u)", &answer);
                g_variant_unref(reply);
                ok = answer == 1 && impl->objectId != 0;
            }
        }
        // Releases Start, possibly before the loop below runs. On failure the loop is skipped and
        // the thread goes straight to its cleanup.
        ready.set_value(ok);
        if (ok)
            g_main_loop_run(impl->loop);
        if (impl->connection) {
            if (impl->ownerSubscription)
                g_dbus_connection_signal_unsubscribe(impl->connection, impl->ownerSubscription);
            if (impl->objectId)
                g_dbus_connection_unregister_object(impl->connection, impl->objectId);
            g_dbus_connection_close_sync(impl->connection, nullptr, nullptr);
            // Dispatches what is still queued on the context, without blocking, while the
            // connection and `impl` both exist.
            while (g_main_context_iteration(impl->context, FALSE)) {
            }
            g_object_unref(impl->connection);
            impl->connection = nullptr;
        }
        g_main_context_pop_thread_default(impl->context);
    });
    // Stored before the result is known, so that Stop can join the thread and free everything
    // after a failure too.
    m_impl = impl;
    if (!started.get()) {
        Stop();
        return false;
    }
    return true;
}

void SniWatcher::Stop()
{
    if (!m_impl)
        return;
    // Quit from inside the loop: a quit that came before the loop started
    // would be forgotten when it starts.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_impl->loop, nullptr);
    g_source_attach(quit, m_impl->context);
    g_source_unref(quit);
    // The thread uses the loop, the context and `impl` up to its last line and closes the
    // connection itself, so nothing may be freed before the join.
    m_impl->thread.join();
    g_main_loop_unref(m_impl->loop);
    g_main_context_unref(m_impl->context);
    g_dbus_node_info_unref(m_impl->node);
    delete m_impl;
    m_impl = nullptr;
}

std::string SniWatcher::WaitForItem(int timeoutMs, const Pump& whileWaiting)
{
    if (!m_impl)
        return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The list is read before the clock, so even a timeout of 0 looks once. The result is the
        // earliest item still registered, or empty when time ran out.
        const std::string item = m_impl->FirstItem();
        if (!item.empty() || std::chrono::steady_clock::now() >= deadline)
            return item;
        if (whileWaiting)
            whileWaiting();
        std::unique_lock<std::mutex> lock(m_impl->mutex);
        // The short wait lets `whileWaiting` run again soon, and it limits to 2 ms the cost of a
        // notification that came between reading the list and waiting here.
        m_impl->changed.wait_for(lock, std::chrono::milliseconds(2));
    }
}

bool SniWatcher::WaitForItemGone(const std::string& service, int timeoutMs, const Pump& whileWaiting)
{
    if (!m_impl)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::vector<std::string> items = RegisteredItems();
        // A service that never registered counts as gone as well. The name has to be the recorded
        // one, which is the sender's connection name for an item registered by path.
        if (std::find(items.begin(), items.end(), service) == items.end())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (whileWaiting)
            whileWaiting();
        std::unique_lock<std::mutex> lock(m_impl->mutex);
        m_impl->changed.wait_for(lock, std::chrono::milliseconds(2));
    }
}

std::vector<std::string> SniWatcher::RegisteredItems() const
{
    if (!m_impl)
        return {};
    const std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->items;
}

namespace {

// A call on the item with no answer waited for (none is asked for): the item
// in the test's own process answers only when the test polls it.
bool CallItem(SniWatcher::Impl* impl, const std::string& item, const char* method, int x, int y)
{
    if (!impl || item.empty())
        return false;
    GDBusMessage* message = g_dbus_message_new_method_call(item.c_str(), kItemPath, kItemInterface, method);
    g_dbus_message_set_body(message, g_variant_new("(ii)", x, y));
    g_dbus_message_set_flags(message, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    // True means that the message was queued for sending, not that the item received it or acted
    // on it.
    const gboolean sent =
        g_dbus_connection_send_message(impl->connection, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(message);
    return sent != FALSE;
}

GVariant* GetItemProperty(SniWatcher::Impl* impl, const std::string& item, const std::string& name,
                          const SniWatcher::Pump& whileWaiting)
{
    // Returns null without a watcher or an item, and also when the call fails or gets no answer in
    // 5 s. Otherwise the caller owns the value and has to unref it.
    if (!impl || item.empty())
        return nullptr;
    GDBusConnection* connection = impl->connection;
    // The blocking call runs on another thread, so the pump can let an item in this process answer
    // it. Called directly, it would wait for an item that nobody polls until it timed out.
    GVariant* reply = WhilePumping<GVariant*>(
        [connection, item, name] {
            return g_dbus_connection_call_sync(connection, item.c_str(), kItemPath,
                                               "org.freedesktop.DBus.Properties", "Get",
                                               g_variant_new("(ss)", kItemInterface, name.c_str()),
                                               G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        },
        whileWaiting);
    if (!reply)
        return nullptr;
    GVariant* value = nullptr;
    // This takes a reference of its own to the inner value, so the reply can be released first.
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

} // namespace

bool SniWatcher::Activate(int x, int y) { return CallItem(m_impl, m_impl ? m_impl->FirstItem() : "", "Activate", x, y); }

bool SniWatcher::ContextMenu(int x, int y)
{
    return CallItem(m_impl, m_impl ? m_impl->FirstItem() : "", "ContextMenu", x, y);
}

bool SniWatcher::ContextMenu(int x, int y, const std::string& service)
{
    // Names the item itself, for tests with more than one registered; the other overload takes the
    // earliest.
    return CallItem(m_impl, service, "ContextMenu", x, y);
}

std::string SniWatcher::ItemProperty(const std::string& name, const Pump& whileWaiting)
{
    GVariant* value = GetItemProperty(m_impl, m_impl ? m_impl->FirstItem() : "", name, whileWaiting);
    if (!value)
        return {};
    // The text is in GVariant's notation, so a string comes back in quotes: Active as 'Active'. An
    // empty result therefore means no value, as an empty string would print as ''.
    gchar* text = g_variant_print(value, FALSE);
    const std::string result = text;
    g_free(text);
    g_variant_unref(value);
    return result;
}

std::optional<std::vector<SniWatcher::IconImage>> SniWatcher::ItemIconPixmap(const Pump& whileWaiting)
{
    GVariant* value = GetItemProperty(m_impl, m_impl ? m_impl->FirstItem() : "", "IconPixmap", whileWaiting);
    if (!value)
        return std::nullopt;
    std::optional<std::vector<IconImage>> result;
    // The type is checked first because unpacking below needs exactly this form. Another type
    // gives nullopt, the same as no answer, while an array without images gives an empty vector.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE("a(iiay)"))) {
        result.emplace();
        GVariantIter iter;
        g_variant_iter_init(&iter, value);
        gint32 width = 0, height = 0;
        GVariant* data = nullptr;
        // The @ay form hands over the pixel array as a variant, which has to be released in each
        // round.
        while (g_variant_iter_next(&iter, "(ii@ay)", &width, &height, &data)) {
            gsize size = 0;
            const auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(data, &size, 1));
            // The pixels are copied here, since `bytes` points into `data` and is invalid after
            // the unref.
            result->push_back(IconImage{width, height, std::vector<std::uint8_t>(bytes, bytes + size)});
            g_variant_unref(data);
        }
    }
    g_variant_unref(value);
    return result;
}

} // namespace testing_support
