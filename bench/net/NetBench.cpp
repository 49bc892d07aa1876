/*
 * Measures DES encryption of one buffer, by DesCrypt and by Nettle, and the round trip of frames
 * through the network handler. For the round trip a second thread plays the server on loopback: it
 * sends a key, waits for the handler's answer and from then on returns each frame encrypted. The
 * handler works only when Update is called, so the benchmark thread sends a batch and keeps
 * updating until a listener has counted all the replies. The install configuration and the timer
 * are global and are set before the handler is made.
 */
#include "Lerko/DesCrypt.h"
#include "Lerko/NetHandler.h"
#include "platform/InstallConfig.h"
#include "tools/devserver/ServerFrames.h"

#include <benchmark/benchmark.h>
#include <nettle/des.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A multiple of the 8-byte DES block, as Nettle's des_encrypt requires.
constexpr std::size_t kBuffer = 8192;

std::vector<std::uint8_t> Data()
{
    std::vector<std::uint8_t> data(kBuffer);
    // Gives 7, 138, 13 and so on, modulo 256; as 131 is odd, the values repeat only after 256
    // bytes.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return data;
}

void BM_DesCrypt(benchmark::State& state)
{
    auto data = Data();
    const std::uint8_t key[16] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1,
                                  0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    // Says how much of the key counts. With 8 it is the same key that BM_NettleDes uses.
    const int keyLength = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Works in place, so each iteration takes the previous one's output as its input.
        DesCrypt(data.data(), data.data(), static_cast<int>(data.size()), key, keyLength, false);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBuffer));
}
BENCHMARK(BM_DesCrypt)->Arg(8)->Arg(16);

void BM_NettleDes(benchmark::State& state)
{
    auto data = Data();
    const std::uint8_t key[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
    des_ctx ctx;
    // The key schedule is made once, outside the timing, whereas DesCrypt is handed the raw key on
    // every call.
    des_set_key(&ctx, key);
    for (auto _ : state) {
        des_encrypt(&ctx, data.size(), data.data(), data.data());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBuffer));
}
BENCHMARK(BM_NettleDes);

// A clock that stands still and never reports an interval as over, so nothing that waits on it
// comes due during the run.
class Timer final : public INormalTimer {
public:
    std::uint32_t Now() override { return 0; }
    bool HasElapsed(std::uint32_t*, std::uint32_t, bool) override { return false; }
};

// Echoes every frame back, encrypted, after the key exchange.
void EchoServer(int listener, std::atomic<bool>& stop)
{
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0)
        return;
    const devserver::Key key = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto hello = devserver::BuildFrame(2065, devserver::BuildKeyPayload(key, 0, 1), nullptr);
    ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
    devserver::FrameReader reader;
    std::uint8_t buffer[65536];
    bool keyed = false;
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        // The 50 ms limit lets the loop look at the stop flag even when nothing arrives.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reader.Append(buffer, static_cast<std::size_t>(n));
        std::string error;
        std::vector<std::uint8_t> out;
        while (auto frame = reader.Next(keyed ? &key : nullptr, error)) {
            // Frames after this one are decrypted with the key. It is not echoed, so the
            // listener's count is not raised by it.
            if (frame->id == 2068) {
                keyed = true;
                continue;
            }
            const auto reply = devserver::BuildFrame(frame->id, frame->payload, &key);
            // All replies to one read are gathered and leave in a single send.
            out.insert(out.end(), reply.begin(), reply.end());
        }
        if (!out.empty())
            ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    }
    ::close(fd);
}

void BM_HandlerEchoFrames(benchmark::State& state)
{
    std::string error;
    platform::SetInstallConfig(*platform::InstallConfig::Parse("KeyBytePosition = 0\n", "install.cfg", error));
    Timer timer;
    SetNormalTime(&timer);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port stays zero, so bind picks a free one; getsockname then writes it back into address
    // for Connect.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::atomic<bool> stop{false};
    std::thread server(EchoServer, listener, std::ref(stop));

    struct Counter final : IMsgListener {
        void OnMessage(CMsg*) override { ++count; }
        long count = 0;
    } counter;
    // Made after the timer and the counter it uses, both of which must outlive it.
    std::unique_ptr<INetHandler> handler(CreateLerko());
    handler->m_listeners.push_back(&counter);
    handler->Connect("127.0.0.1", ntohs(address.sin_port));
    while (!handler->HasKey())
        handler->Update();

    std::vector<std::uint8_t> payload(static_cast<std::size_t>(state.range(0)), 0x42);
    constexpr int kBatch = 64;
    for (auto _ : state) {
        // Taken from the present count: at 128 the batch is done at 192.
        const long target = counter.count + kBatch;
        for (int i = 0; i < kBatch; ++i) {
            CMsg m;
            m.ID(3000);
            m.WriteData(payload.data(), static_cast<int>(payload.size()));
            handler->Send(&m, false, 0);
        }
        while (counter.count < target)
            handler->Update();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
    // The counter is unhooked first, so disconnecting cannot reach it. The thread then ends at the
    // closed connection or at the flag, and must be joined before stop goes out of scope.
    handler->m_listeners.clear();
    handler->Disconnect();
    stop = true;
    server.join();
    ::close(listener);
    // The handler goes before the global timer pointer is cleared, and that pointer must not
    // outlast the local timer.
    handler.reset();
    SetNormalTime(nullptr);
}
BENCHMARK(BM_HandlerEchoFrames)->Arg(64)->Arg(1024)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
