#include "platform/SessionBus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

SessionBus* g_bus = nullptr;

// The environment's address, else the socket a user's session manager puts
// in the runtime folder. GIO's own look-up would fall back to starting a
// launcher, a child forked from a threaded program.
std::string SessionBusAddress()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && address[0] != '\0')
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st{};
    if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid())
        return {};
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    const std::string result = std::string("unix:path=") + escaped;
    g_free(escaped);
    return result;
}

} // namespace

SessionBus* SessionBus::Acquire()
{
    if (g_bus) {
        ++g_bus->m_users;
        return g_bus;
    }
    const std::string address = SessionBusAddress();
    if (address.empty())
        return nullptr;
    GMainContext* context = g_main_context_new();
    GDBusConnection* connection = nullptr;
    {
        // What the connection calls back for itself comes to our context too.
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_main_context_pop_thread_default(context);
        if (error)
            g_error_free(error);
    }
    if (!connection) {
        g_main_context_unref(context);
        return nullptr;
    }
    // A bus that goes away ends the tray, not the program.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    g_bus = new SessionBus(connection, context);
    return g_bus;
}

void SessionBus::Release()
{
    if (--m_users > 0)
        return;
    g_bus = nullptr;
    delete this;
}

SessionBus::~SessionBus()
{
    // Whatever the users left queued (replies of calls they no longer wait
    // for) is run out before the context goes; their callbacks see that
    // their owners are gone.
    Iterate();
    g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
    Iterate();
    g_object_unref(m_connection);
    g_main_context_unref(m_context);
}

void SessionBus::Iterate()
{
    while (g_main_context_iteration(m_context, FALSE)) {
    }
}

} // namespace platform
