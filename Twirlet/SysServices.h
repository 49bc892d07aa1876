/*
 * The companion's services: the network timer, the engine clock and the
 * network handler, made together on first use and deleted with the last
 * reference. The handler is the network library's (CreateLerko), made after
 * its timer was handed over; when it cannot be made the services hold no
 * handler and the companion reports the connection as failed.
 */
#pragma once

#include "Lerko/Lerko.h"
#include "Twirlet/TwirletClock.h"

class CSysServices {
public:
    INormalTimer* GetNormalTimer() const { return m_timer; }
    ILocalTime* GetLocalTime() const { return m_clock; }
    INetHandler* GetNetHandler() const { return m_handler; }

private:
    friend CSysServices* GetSysServices();
    friend void ReleaseSysServices();
    INormalTimer* m_timer = nullptr;
    ILocalTime* m_clock = nullptr;
    INetHandler* m_handler = nullptr;
    int m_references = 0;
};

// Adds a reference (making the services on the first).
CSysServices* GetSysServices();
void ReleaseSysServices();

// A listener bound to an object's member function taking the message.
class CMsgDelegate final : public IMsgListener {
public:
    template <class T>
    CMsgDelegate(T* object, void (T::*function)(CMsg*))
        : m_object(object), m_function(reinterpret_cast<Function>(function)),
          m_call([](void* o, Function f, CMsg* m) { (static_cast<T*>(o)->*reinterpret_cast<void (T::*)(CMsg*)>(f))(m); })
    {
    }
    void OnMessage(CMsg* message) override { m_call(m_object, m_function, message); }
    void* GetObject() const { return m_object; }
    using Function = void (CMsgDelegate::*)(CMsg*);
    Function GetFunction() const { return m_function; }

private:
    void* m_object;
    Function m_function;
    void (*m_call)(void*, Function, CMsg*);
};

// Removes and deletes the first listener of the handler bound to the probe's
// object and function (the others keep their order), then deletes the probe.
void RemoveMsgListener(INetHandler* handler, CMsgDelegate* probe);
