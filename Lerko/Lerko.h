/*
 * The public face of the network library: the message class, the handler
 * interface, the listener interface and the host's timer. A host hands over
 * its timer with SetNormalTime before CreateLerko, calls Update once per
 * frame on one thread (listeners are called from inside it, in registration
 * order, one received message per call), and checks IsConnected before
 * sending. Received message 10000 (keep-alive) is answered and never passed
 * on. Nothing here is secure: the frame key travels in the open.
 */
#pragma once

#include "Lerko/Msg.h"

#include <cstdint>
#include <vector>

// The host's clock, in milliseconds; wraps at 2^32.
class INormalTimer {
public:
    virtual ~INormalTimer() = default;
    // Advances the clock; hosts that advance it elsewhere leave it empty.
    virtual void Update() {}
    virtual std::uint32_t Now() = 0;
    // True when more than ms milliseconds have passed since *stamp; then,
    // with restamp, *stamp := Now().
    virtual bool HasElapsed(std::uint32_t* stamp, std::uint32_t ms, bool restamp) = 0;
};

class IMsgListener {
public:
    virtual ~IMsgListener() = default;
    virtual void OnMessage(CMsg* message) = 0;
};

class INetHandler {
public:
    virtual ~INetHandler() = default;
    virtual bool Disconnect() = 0;
    virtual void ClearPending() = 0;
    // False, sending nothing, while a throttle of this id runs, while the
    // reply to this request is awaited, or when the frame is too large.
    virtual bool Send(CMsg* message, bool expectReply, std::uint16_t throttleMs) = 0;
    virtual bool IsConnected() = 0;
    virtual bool IsConnecting() = 0;
    virtual void SetConnected(bool connected) = 0;
    virtual void SetConnecting(bool connecting) = 0;
    virtual bool IsBlocked(std::uint16_t id) = 0;
    virtual void OnConnected() = 0;
    virtual void OnClosed() = 0;
    virtual void OnSendDone() = 0;
    virtual void OnRecvDone() = 0;
    virtual void OnThreadEnd(int code) = 0;
    // Turns a message into its wire form in place; false when it cannot be sent.
    virtual bool PrepareOutgoing(CMsg* message) = 0;
    // Turns a received wire frame back into a message in place; false when the
    // frame is malformed and is to be dropped.
    virtual bool ProcessIncoming(CMsg* message) = 0;
    virtual void ResetKey() = 0;
    virtual const std::uint8_t* GetKey() = 0;
    virtual bool HasKey() = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void Update() = 0;
    virtual void Dispatch(CMsg* message) = 0;
    // Starts the connection thread; the TCP connect completes later
    // (IsConnected). False when the host is not a dotted numeric address or
    // the installation lacks a valid KeyBytePosition.
    virtual bool Connect(const char* host, std::uint16_t port) = 0;

    std::vector<IMsgListener*> m_listeners;
};

// Null when no timer was set or the handler cannot be made.
INetHandler* CreateLerko();
void SetNormalTime(void* timer);
