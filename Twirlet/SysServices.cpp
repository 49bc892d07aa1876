/*
 * Keeps one set of services for the process and counts its users. Each GetSysServices call needs
 * one matching ReleaseSysServices; the last release tears the set down and the next call builds a
 * new one. RemoveMsgListener stands apart from the count and works on whatever handler it is
 * given.
 */
#include "Twirlet/SysServices.h"

namespace {
CSysServices* g_services = nullptr;
}

CSysServices* GetSysServices()
{
    if (g_services == nullptr) {
        g_services = new CSysServices();
        g_services->m_timer = CreateNormalTimer();
        g_services->m_clock = CreateLocalTime();
        SetNormalTime(g_services->m_timer);
        g_services->m_handler = CreateLerko();
    }
    ++g_services->m_references;
    return g_services;
}

void ReleaseSysServices()
{
    if (g_services == nullptr || --g_services->m_references > 0)
        return;
    // The handler reads the timer until it is gone.
    delete g_services->m_handler;
    SetNormalTime(nullptr);
    delete g_services->m_clock;
    delete g_services->m_timer;
    delete g_services;
    g_services = nullptr;
}

// The probe must not be the registered listener itself, since both are deleted. It is deleted on a
// null handler or no match too.
void RemoveMsgListener(INetHandler* handler, CMsgDelegate* probe)
{
    if (handler != nullptr && probe != nullptr) {
        auto& listeners = handler->m_listeners;
        for (auto it = listeners.begin(); it != listeners.end(); ++it) {
            auto* delegate = dynamic_cast<CMsgDelegate*>(*it);
            if (delegate != nullptr && delegate->GetObject() == probe->GetObject() &&
                delegate->GetFunction() == probe->GetFunction()) {
                delete delegate;
                listeners.erase(it);
                break;
            }
        }
    }
    delete probe;
}
