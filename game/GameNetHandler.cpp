/*
 * Connects the client to one of several servers and passes what arrives to the game. Connect picks
 * a list entry and starts the connection thread, trying another entry when a start fails. Deliver
 * hands each message to the watch, then to the router or the state manager, then tells the watch
 * it is done. Timing for the base class comes from one shared time object.
 */
#include "game/GameNetHandler.h"

#include "game/StateMgr.h"

#include "System/LogMgr.h"
#include "System/Timer.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The frame timer's time; the system clock while no frame timer exists.
class CFrameTime final : public INormalTimer {
public:
    std::uint32_t Now() override
    {
        // Looked up on each call, so a frame timer created or deleted later is taken into account.
        const CFrameTimer* timer = CFrameTimer::GetInstance();
        return timer != nullptr ? timer->GetNow() : platform::TimeGetTime();
    }
    bool HasElapsed(std::uint32_t* stamp, std::uint32_t ms, bool restamp) override
    {
        const std::uint32_t now = Now();
        // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        // Exactly ms is not yet enough.
        if (now - *stamp <= ms)
            return false;
        if (restamp)
            *stamp = now;
        return true;
    }
};

CFrameTime g_frameTime;

} // namespace

CGameNetHandler::CGameNetHandler() : CNetHandlerBase(g_frameTime) {}

CGameNetHandler::~CGameNetHandler()
{
    Shutdown();
    // Nothing more comes over a connection that has gone.
    if (m_watch)
        m_watch->OnConnectionLost();
}

bool CGameNetHandler::Connect(std::uint32_t window, std::uint32_t index, const std::vector<std::string>* hosts,
                              const std::vector<std::uint16_t>* ports)
{
    if (m_thread.IsRunning())
        Disconnect();
    m_thread.Stop();
    // Without both lists the stored pointers stay as they were.
    if (hosts != nullptr && ports != nullptr) {
        m_hosts = hosts;
        m_ports = ports;
    }
    if (m_hosts == nullptr || ports == nullptr || m_hosts->empty())
        return false;
    std::string error;
    const auto position = ReadKeyBytePosition(error);
    if (!position) {
        LOG_EVENT(2, error.c_str());
        return false;
    }
    m_keyBytePosition = *position;
    ClearPending();
    const std::uint32_t count = static_cast<std::uint32_t>(std::min(m_hosts->size(), m_ports->size()));
    m_index = index < count ? index : 0;
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        started = StartConnection(m_hosts, m_ports, m_index, window);
        if (!started && count > 1) {
            std::uint32_t next = m_index;
            // Draws until the entry differs from the one that failed; with a single entry this
            // would never end, hence the count test above.
            while (next == m_index)
                next = static_cast<std::uint32_t>(std::rand()) % count;
            m_index = next;
        }
    }
    return started;
}

void CGameNetHandler::Deliver(CMsg* message)
{
    if (m_watch) {
        m_watch->OnReceived(*message);
        // The watch may have read from the message, so it is reset before the router reads it.
        message->Clear();
    }
    if (m_router)
        m_router(message);
    else if (CStateMgr* states = CStateMgr::GetInstance())
        states->OnMessage(*message);
    if (m_watch)
        m_watch->OnRouted();
}

void CGameNetHandler::OnDisconnected()
{
    ResetKey();
    if (m_watch)
        m_watch->OnConnectionLost();
}
