/*
 * The process's one connection to the session bus, shared by the tray icon
 * and the switch signal. The connection is made when its first user takes it
 * and closed when the last lets it go, so a user made later under another bus
 * address reaches that bus. Its callbacks run on a main context of its own
 * that nothing iterates but Iterate, called from the main thread's polls: no
 * bus code of ours ever runs on another thread. The address is the
 * environment's, or the user's runtime folder's "bus"; a launcher is never
 * started, and without an address there is no bus.
 */
#pragma once

#include <gio/gio.h>

namespace platform {

class SessionBus {
public:
    // Takes the shared connection; null when there is no session bus.
    static SessionBus* Acquire();
    void Release();

    GDBusConnection* Connection() const { return m_connection; }
    GMainContext* Context() const { return m_context; }
    // Runs the context's pending work without waiting.
    void Iterate();

    // Makes the context the thread's default for as long as it lives, so
    // that what GDBus calls back for the calls made meanwhile comes to it.
    class ContextScope {
    public:
        explicit ContextScope(SessionBus* bus) : m_context(bus->Context()) { g_main_context_push_thread_default(m_context); }
        ~ContextScope() { g_main_context_pop_thread_default(m_context); }
        ContextScope(const ContextScope&) = delete;
        ContextScope& operator=(const ContextScope&) = delete;

    private:
        GMainContext* m_context;
    };

private:
    SessionBus(GDBusConnection* connection, GMainContext* context) : m_connection(connection), m_context(context) {}
    ~SessionBus();

    GDBusConnection* m_connection;
    GMainContext* m_context;
    int m_users = 1;
};

} // namespace platform
