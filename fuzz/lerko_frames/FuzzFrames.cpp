// Received bytes fed in reads of up to 1500 bytes to the connection thread's
// own frame cutter, its keep-alive answers going to the handler, and every
// queued frame then taken apart by the handler and read field by field as a
// reader would.
#include "Lerko/NetHandlerBase.h"

#include <algorithm>
#include <cstring>

namespace {

class Timer final : public INormalTimer {
public:
    std::uint32_t Now() override { return 0; }
    bool HasElapsed(std::uint32_t*, std::uint32_t, bool) override { return false; }
};

class Handler final : public CNetHandlerBase {
public:
    explicit Handler(INormalTimer& timer) : CNetHandlerBase(timer) { m_keyBytePosition = 3; }
    ~Handler() override { Shutdown(); }
    bool Connect(const char*, std::uint16_t) override { return false; }

    // No thread runs: the answers (10001, 2068) only take their wire form.
    bool Send(CMsg* message, bool, std::uint16_t) override
    {
        const std::uint16_t id = message->GetID();
        if ((id != kMsgClientKeepAlive && id != kMsgKeyAnswer) || message->GetSize() != CMsg::kHeaderSize)
            __builtin_trap();
        return PrepareOutgoing(message);
    }
    std::size_t delivered = 0;

protected:
    void Deliver(CMsg* message) override
    {
        std::uint32_t value = 0;
        char text[32];
        std::string rest;
        message->ReadU32(&value);
        message->ReadString(text, sizeof text);
        message->ReadString(rest);
        delivered += rest.size();
    }
};

// The connection thread's receiving side without a socket.
class Receiver final : public CThreadBase {
public:
    explicit Receiver(INetHandler* owner) { Bind(nullptr, 0, nullptr, nullptr, 0, nullptr, owner); }
    int Room() const { return CMsg::kBufferSize - m_received; }
    // As a read of `n` bytes into the free end of the receive buffer.
    int Read(const std::uint8_t* data, int n)
    {
        std::memcpy(m_recvBuffer.GetBuff() + m_received, data, static_cast<std::size_t>(n));
        return CutFrames(n);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Timer timer;
    Handler handler(timer);
    Receiver receiver(&handler);
    CMsg frame;
    std::size_t at = 0;
    while (at < size) {
        // A full buffer without a frame ends the connection, as in the thread.
        if (receiver.Room() <= 0)
            return 0;
        const int n = static_cast<int>(std::min<std::size_t>({size - at, 1500, static_cast<std::size_t>(receiver.Room())}));
        const int broken = receiver.Read(data + at, n);
        at += static_cast<std::size_t>(n);
        while (receiver.Receive(&frame)) {
            const std::uint8_t* b = frame.GetBuff();
            const int length = frame.GetSize();
            if (length < CMsg::kHeaderSize || length > CMsg::kBufferSize)
                __builtin_trap();
            // A plain keep-alive is answered by the cutter, never queued.
            if (length > CMsg::kHeaderSize && b[length - 1] == 0 && frame.GetID() == kMsgServerKeepAlive)
                __builtin_trap();
            if (handler.ProcessIncoming(&frame))
                handler.Dispatch(&frame);
        }
        if (broken != 0)
            return 0;
    }
    return 0;
}
