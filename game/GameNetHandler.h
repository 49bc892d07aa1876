/*
 * The game client's network handler: the shared handler code with the
 * caller's server lists (not copied; they must outlive the connection), up
 * to three thread starts on different list entries, its times from the
 * frame timer, and received messages handed to the state manager. A
 * disconnect forgets the key. Update and Send run on the main thread.
 */
#pragma once

#include "Lerko/NetHandlerBase.h"
#include "System/Singleton.h"

#include <functional>

class CGameNetHandler : public CNetHandlerBase, public TSingleton<CGameNetHandler> {
public:
    CGameNetHandler();
    ~CGameNetHandler() override;

    // Virtual, as Shutdown is: the screens reach this handler through its
    // table alone, so a program built with the screens that never makes the
    // handler (the companion, which takes the library's) carries none of
    // its code.
    virtual bool Connect(std::uint32_t window, std::uint32_t index, const std::vector<std::string>* hosts,
                         const std::vector<std::uint16_t>* ports);
    std::uint32_t GetIndex() const { return m_index; }

    // Received messages go to the state manager's router unless a test
    // takes them.
    using MessageRouter = std::function<void(CMsg*)>;
    void SetRouterForTesting(MessageRouter router) { m_router = std::move(router); }

    // Sees every received message just before and just after it is routed,
    // and hears of each disconnect and of the handler's end: the dialogs keep there which request a
    // late answer belongs to. It must outlive the handler or be unset.
    class IReceiveWatch {
    public:
        virtual void OnReceived(CMsg& message) = 0;
        virtual void OnRouted() = 0;
        virtual void OnConnectionLost() = 0;

    protected:
        ~IReceiveWatch() = default;
    };
    void SetReceiveWatch(IReceiveWatch* watch) { m_watch = watch; }

    using TSingleton<CGameNetHandler>::GetInstance;

protected:
    void Deliver(CMsg* message) override;
    void OnDisconnected() override;

private:
    // The game connects through its server lists only.
    bool Connect(const char*, std::uint16_t) override { return false; }

    MessageRouter m_router;
    IReceiveWatch* m_watch = nullptr;
};
