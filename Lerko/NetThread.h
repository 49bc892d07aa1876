/*
 * The connection of one handler: a TCP socket to a dotted numeric IPv4
 * address and the thread that connects it, cuts the received byte stream
 * into frames, answers a plain keep-alive (10000) at once and queues every
 * other frame for the main thread, and drains the queue of outgoing frames.
 * Frames leave and arrive in order. A size field below 4 or above 8192 ends
 * the connection. The owner hears of events only through the notification
 * callback (never while a lock of ours is held), and stops the thread from
 * its own thread: Stop wakes the loop and joins, and must not be called by
 * the connection thread.
 */
#pragma once

#include "Lerko/Msg.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <vector>

class INetHandler;

using CCritSec = std::mutex;

// Notification codes of the connection thread.
enum : std::uint32_t {
    kNetConnected = 1,
    kNetRecvDone = 2,
    kNetSendDone = 3,
    kNetClosed = 4,
    kNetThreadEnd = 5,
};

using NetCallback = void (*)(std::uint32_t code, std::intptr_t detail, INetHandler* owner);

class CMsgQueue {
public:
    bool IsEmpty();
    void Push(const CMsg& message);
    bool Pop(CMsg& out);
    std::size_t Size();
    void Clear();

private:
    std::deque<CMsg> m_list;
    CCritSec m_lock;
};

class CSocketBase {
public:
    CSocketBase() = default;
    virtual ~CSocketBase();
    CSocketBase(const CSocketBase&) = delete;
    CSocketBase& operator=(const CSocketBase&) = delete;

    // False when the host is not a dotted numeric IPv4 address.
    virtual bool Init(const char* host, std::uint16_t port);
    virtual void Close();
    virtual int Send(const void* data, int length) = 0;
    virtual int Recv(void* buffer, int size) = 0;

    // Closing then resets the connection and discards unsent data.
    void SetAbortiveClose();
    int Handle() const { return m_handle; }
    const sockaddr_in& Address() const { return m_address; }

protected:
    int m_handle = -1;
    sockaddr_in m_address{};
    char m_host[512] = {};
    std::uint16_t m_port = 0;
};

class CTcpSocket final : public CSocketBase {
public:
    ~CTcpSocket() override;
    bool Init(const char* host, std::uint16_t port) override;
    int Send(const void* data, int length) override;
    int Recv(void* buffer, int size) override;
};

class CThreadBase {
public:
    CThreadBase() = default;
    virtual ~CThreadBase() = default;
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;

    void Bind(CSocketBase* socket, std::uint32_t value, const std::vector<std::string>* hosts,
              const std::vector<std::uint16_t>* ports, std::uint32_t index, NetCallback callback,
              INetHandler* owner);
    // Pops the oldest received frame into out; false when there is none.
    bool Receive(CMsg* out);

protected:
    // Cuts the frames completed by the `n` bytes just read into the free end
    // of the receive buffer: a plain keep-alive (10000) is answered through
    // the owner's Send, every other frame is queued for Receive. 0, or 1 when
    // a size field cannot be a frame (the bytes from there on stay held).
    int CutFrames(int n);
    // Removes the first frame held in the receive buffer.
    void ConsumeFrame();
    void Notify(std::uint32_t code, std::intptr_t detail);

    NetCallback m_callback = nullptr;
    std::uint32_t m_value = 0;
    CSocketBase* m_socket = nullptr;
    const std::vector<std::string>* m_hosts = nullptr;
    const std::vector<std::uint16_t>* m_ports = nullptr;
    std::uint32_t m_index = 0;
    CMsgQueue m_sendQueue;
    CMsgQueue m_recvQueue;
    int m_remaining = 0;
    int m_sent = 0;
    int m_received = 0;
    CMsg m_recvBuffer;
    CMsg m_outgoing;
    CCritSec m_recvLock;
    CCritSec m_sendLock;
    INetHandler* m_owner = nullptr;
};

class CNetThread final : public CThreadBase {
public:
    CNetThread();
    ~CNetThread() override;

    // Starts the thread on the bound socket; false when it could not start.
    bool Start();
    // Wakes the thread, joins it, closes the socket abortively and forgets
    // every queued, received and half-sent frame. Harmless when not running.
    bool Stop();
    // From Start until Stop has joined the thread.
    bool IsRunning() const { return m_running.load(); }
    // From Start until the thread's body ends (connection closed or failed,
    // or stopped): the frames handed to Send meanwhile are carried.
    bool IsCarrying() const { return m_running.load() && !m_ended.load(); }
    // Queues a copy of a wire frame (dropped when above 8192 bytes or when no
    // thread runs) and sends what the socket takes at once.
    void Send(CMsg* message);

private:
    int Run();
    // 0 on success, 1 on a read or framing error, 2 when the peer closed.
    int OnRead();
    // Sends queued frames until the queue is empty or the socket would block;
    // 0 on success, nonzero on a send error.
    int SendPending();
    bool HasPendingSend();
    void Close();
    void Wake();

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_ended{false};
    int m_wakeEvent = -1;
};

// The size of the frame at the front of `held` received bytes: 0 when more
// bytes are needed, -1 when its size field is below 4 or above 8192.
int FrameSizeAt(const std::uint8_t* held, int received);

// Routes the thread's notifications to the owner's handlers.
void NetThreadCallback(std::uint32_t code, std::intptr_t detail, INetHandler* owner);
