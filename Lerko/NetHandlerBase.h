/*
 * The code both handlers share: reply waits and per-id throttles on send,
 * the wire form (trailer byte, encryption once the server's key message has
 * arrived, except for the ids that always travel plain), the key exchange,
 * the keep-alive after 15 s of silence, the sweep of reply waits older than
 * 20 s, and one received message per Update. Everything but the keep-alive
 * answer of the connection thread runs on the main thread; a connection the
 * thread finds closed is torn down by the next Update (while paused, Update
 * does nothing at all), and IsConnected is false from the moment the thread
 * notices. Send refuses, recording nothing, when no thread would carry the
 * frame.
 */
#pragma once

#include "Lerko/Lerko.h"
#include "Lerko/NetThread.h"

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct PendingRequest {
    std::uint16_t id = 0;        // reply wait: the awaited reply id; throttle: the message id
    std::uint16_t interval = 0;  // 0 marks a reply wait
    std::uint32_t stamp = 0;
};

inline constexpr std::uint16_t kMsgKey = 2065;
inline constexpr std::uint16_t kMsgKeyAnswer = 2068;
inline constexpr std::uint16_t kMsgServerKeepAlive = 10000;
inline constexpr std::uint16_t kMsgClientKeepAlive = 10001;

// The ids that always travel unencrypted.
bool IsPlainId(std::uint16_t id);

// KeyBytePosition (0 to 15) of the process's installation configuration, or
// else of "install.cfg" in the working directory; nullopt with `error` set
// when it is missing or malformed.
std::optional<int> ReadKeyBytePosition(std::string& error);

class CNetHandlerBase : public INetHandler {
public:
    explicit CNetHandlerBase(INormalTimer& timer);
    ~CNetHandlerBase() override;

    bool Disconnect() override;
    void ClearPending() override;
    bool Send(CMsg* message, bool expectReply, std::uint16_t throttleMs) override;
    // Out of line, as every operation the game's screens call through the
    // handler's table is: a call the compiler guesses the target of keeps
    // no copy of the handler's code in a program that never makes it.
    bool IsConnected() override;
    bool IsConnecting() override;
    void SetConnected(bool connected) override;
    void SetConnecting(bool connecting) override;
    bool IsBlocked(std::uint16_t id) override;
    void OnConnected() override;
    void OnClosed() override;
    void OnSendDone() override {}
    void OnRecvDone() override {}
    void OnThreadEnd(int) override {}
    bool PrepareOutgoing(CMsg* message) override;
    bool ProcessIncoming(CMsg* message) override;
    void ResetKey() override;
    const std::uint8_t* GetKey() override { return m_key.data(); }
    bool HasKey() override { return m_keyValid.load(); }
    void SetPaused(bool paused) override { m_paused = paused; }
    void Update() override;
    void Dispatch(CMsg* message) override;

    const std::vector<PendingRequest>& Pending() const { return m_pending; }
    bool KeepAliveSent() const { return m_keepAliveSent; }
    const CNetThread& Thread() const { return m_thread; }
    // Stops and joins the connection thread whatever its state, connecting
    // included (Disconnect leaves a connecting thread alone), closes the
    // socket and clears connecting; the rest is Disconnect's. The derived
    // destructors call it before their members go. Virtual, so that a caller
    // holding a derived handler reaches it through the handler's table.
    virtual void Shutdown();

protected:
    // Hands a received message on (listeners or the game's router).
    virtual void Deliver(CMsg* message) = 0;
    // Called by Disconnect once the connection is down, before the lists go.
    virtual void OnDisconnected() {}
    // Binds and starts the thread on hosts[index]; false when the address is
    // not numeric or the thread did not start.
    bool StartConnection(const std::vector<std::string>* hosts, const std::vector<std::uint16_t>* ports,
                         std::uint32_t index, std::uint32_t value);
    CNetThread m_thread;
    CTcpSocket m_socket;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_connecting{false};
    std::atomic<bool> m_closed{false};
    bool m_keepAliveSent = false;
    std::uint32_t m_sweepStamp = 0;
    std::uint32_t m_keepAliveStamp = 0;
    std::uint32_t m_receiveStamp = 0;
    const std::vector<std::string>* m_hosts = nullptr;
    const std::vector<std::uint16_t>* m_ports = nullptr;
    std::uint32_t m_index = 0;
    std::vector<PendingRequest> m_pending;
    std::array<std::uint8_t, 8> m_key{};
    std::atomic<bool> m_keyValid{false};
    int m_keyBytePosition = -1;
    bool m_paused = false;
    INormalTimer& m_timer;

private:
    std::mutex m_keyLock;  // the connection thread encrypts its keep-alive answer
    CMsg m_incoming;
};
