#include "Lerko/NetHandler.h"

#include <atomic>
#include <new>

namespace {

std::atomic<INormalTimer*> g_timer{nullptr};

// Reads the stored timer at every call, so a host may replace it.
class CStoredTimer final : public INormalTimer {
public:
    std::uint32_t Now() override { return GetNormalTime()->Now(); }
    bool HasElapsed(std::uint32_t* stamp, std::uint32_t ms, bool restamp) override
    {
        return GetNormalTime()->HasElapsed(stamp, ms, restamp);
    }
};

CStoredTimer g_storedTimer;

} // namespace

INormalTimer* GetNormalTime()
{
    return g_timer.load();
}

void SetNormalTime(void* timer)
{
    g_timer = static_cast<INormalTimer*>(timer);
}

INetHandler* CreateLerko()
{
    // Without a timer the handler would have no time source at all.
    if (GetNormalTime() == nullptr)
        return nullptr;
    return new (std::nothrow) CNetHandler;
}

CNetHandler::CNetHandler() : CNetHandlerBase(g_storedTimer) {}

CNetHandler::~CNetHandler()
{
    Shutdown();
}

bool CNetHandler::Connect(const char* host, std::uint16_t port)
{
    if (m_thread.IsRunning())
        Disconnect();
    m_thread.Stop();
    std::string error;
    const auto position = ReadKeyBytePosition(error);
    if (!position || host == nullptr)
        return false;
    m_keyBytePosition = *position;
    // A key of an earlier connection must not encrypt the first frames of this one.
    ResetKey();
    m_ownHosts = std::make_unique<std::vector<std::string>>(1, host);
    m_ownPorts = std::make_unique<std::vector<std::uint16_t>>(1, port);
    m_hosts = m_ownHosts.get();
    m_ports = m_ownPorts.get();
    ClearPending();
    m_index = 0;
    return StartConnection(m_hosts, m_ports, 0, 0);
}

bool CNetHandler::Disconnect()
{
    if (!CNetHandlerBase::Disconnect())
        return false;
    m_ownHosts.reset();
    m_ownPorts.reset();
    return true;
}

void CNetHandler::NotifyListeners(CMsg* message)
{
    // By index: a listener may remove listeners from the list while called.
    for (std::size_t i = 0; i < m_listeners.size(); ++i) {
        message->Clear();
        m_listeners[i]->OnMessage(message);
    }
}
