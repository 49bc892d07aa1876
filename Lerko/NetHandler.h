/*
 * The library's handler: one server address and port of its own, received
 * messages handed to the listeners of the interface in list order, and all
 * its times read from the timer the host set with SetNormalTime.
 */
#pragma once

#include "Lerko/NetHandlerBase.h"

#include <memory>

class CNetHandler final : public CNetHandlerBase {
public:
    CNetHandler();
    ~CNetHandler() override;

    bool Connect(const char* host, std::uint16_t port) override;
    bool Disconnect() override;
    void NotifyListeners(CMsg* message);

protected:
    void Deliver(CMsg* message) override { NotifyListeners(message); }

private:
    std::unique_ptr<std::vector<std::string>> m_ownHosts;
    std::unique_ptr<std::vector<std::uint16_t>> m_ownPorts;
};

// The timer that SetNormalTime stored; null before.
INormalTimer* GetNormalTime();
