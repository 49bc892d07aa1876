// Received bytes as the connection thread cuts them, each frame then taken
// apart by the handler and read field by field as a reader would.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Timer timer;
    Handler handler(timer);
    CMsg held;
    int received = 0;
    std::size_t at = 0;
    while (at < size) {
        // Feed in reads of up to 1500 bytes, as a socket might.
        const int room = CMsg::kBufferSize - received;
        const int n = static_cast<int>(std::min<std::size_t>({size - at, 1500, static_cast<std::size_t>(room)}));
        std::memcpy(held.GetBuff() + received, data + at, static_cast<std::size_t>(n));
        at += static_cast<std::size_t>(n);
        received += n;
        for (;;) {
            const int frame = FrameSizeAt(held.GetBuff(), received);
            if (frame < 0)
                return 0;
            if (frame == 0)
                break;
            CMsg message(held);
            if (handler.ProcessIncoming(&message))
                handler.Dispatch(&message);
            std::memmove(held.GetBuff(), held.GetBuff() + frame, static_cast<std::size_t>(received - frame));
            received -= frame;
        }
        if (received >= CMsg::kBufferSize)
            return 0;
    }
    return 0;
}
