// The development server under load on loopback: whole logins (connect,
// key exchange, login answer, close) and encrypted keep-alive echoes, with
// 1, 16 and 64 clients at once driven from one poll loop of their own.
#include "tools/devserver/DevServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Shared by the server's settings and by PumpClients, which picks the key bytes out at this
// position; the two must agree or the client ends up with a wrong key.
constexpr int kKeyPosition = 3;
constexpr int kMaxClients = 64;

class Server {
public:
    // Makes accounts b0 to b63, one for each client index LoginPayload can be given, so a
    // benchmark argument above kMaxClients would name accounts that don't exist. Listening on port
    // 0 lets the system choose a free port, and it comes before the thread starts so that Port()
    // is known and clients can connect as soon as the constructor returns.
    Server()
    {
        std::string world, error;
        for (int i = 0; i < kMaxClients; ++i)
            world += "account name=b" + std::to_string(i) + " password=pw nickname=B" + std::to_string(i) + "\n";
        devserver::ServerSettings settings(kKeyPosition);
        settings.world = *devserver::ParseWorld(world, "world", error);
        settings.limits.floodFrames = 0;
        settings.log = [](const std::string&) {};
        m_server = std::make_unique<devserver::DevServer>(std::move(settings));
        m_server->Listen(0, error);
        m_thread = std::thread([this] { m_server->RunDemo(); });
    }
    ~Server()
    {
        // The thread runs inside m_server, so it must be told to stop and be joined before the
        // members are destroyed; destroying a thread still joinable would end the process.
        m_server->Stop();
        m_thread.join();
    }
    std::uint16_t Port() const { return static_cast<std::uint16_t>(m_server->Port()); }

private:
    std::unique_ptr<devserver::DevServer> m_server;
    std::thread m_thread;
};

struct Client {
    int fd = -1;
    devserver::FrameReader reader;
    // Holds nothing useful until keyed is set; until then frames are read as plain ones.
    devserver::Key key{};
    bool keyed = false;
    bool ended = false;

    // MSG_NOSIGNAL makes a send to a closed connection fail instead of raising SIGPIPE, which
    // would end the benchmark.
    void Send(const devserver::Bytes& bytes) const { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
};

int Connect(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

// Reads what has arrived for every client; `onFrame` sees each frame.
template <typename OnFrame>
void PumpClients(std::vector<Client>& clients, OnFrame onFrame)
{
    // Built in the order of the clients, so fds[i] and clients[i] belong together below.
    std::vector<pollfd> fds;
    for (const Client& c : clients)
        fds.push_back({c.fd, POLLIN, 0});
    // Waits at most 100 ms. On a timeout or an error nothing is read, and the caller's loop simply
    // tests its condition and calls again.
    if (::poll(fds.data(), fds.size(), 100) <= 0)
        return;
    std::uint8_t buffer[65536];
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP)))
            continue;
        Client& c = clients[i];
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            c.ended = true;
            continue;
        }
        c.reader.Append(buffer, static_cast<std::size_t>(n));
        std::string error;
        // The key is chosen anew for each frame, because one read can bring the key frame and
        // encrypted frames behind it.
        while (auto frame = c.reader.Next(c.keyed ? &c.key : nullptr, error)) {
            if (frame->id == 2065) {
                // With position 3 the eight key bytes are payload bytes 3, 19, 35 and so on up to
                // 115, one from each group of 16.
                for (std::size_t j = 0; j < 8; ++j)
                    c.key[j] = frame->payload[16 * j + kKeyPosition];
                c.keyed = true;
                c.Send(devserver::BuildFrame(2068, {}, nullptr));
            }
            // Runs after the key has been stored and 2068 sent, so whatever a callback sends on
            // seeing 2065 follows that answer.
            onFrame(c, i, *frame);
        }
    }
}

devserver::Bytes LoginPayload(std::size_t i)
{
    // For i = 7 the payload is b, 7 and a zero, then the eight fixed bytes: 11 in all.
    const std::string name = "b" + std::to_string(i);
    devserver::Bytes p(name.begin(), name.end());
    p.push_back(0);
    // password "pw", version 5.3, the game client
    p.insert(p.end(), {0x70, 0x77, 0x00, 0x05, 0x00, 0x03, 0x00, 0x00});
    return p;
}

void BM_DevServerLogins(benchmark::State& state)
{
    const Server server;
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<Client> clients(n);
        for (Client& c : clients)
            c.fd = Connect(server.Port());
        // The round has two phases: first every client gets its login answer and shuts down its
        // sending side, then every connection is read to its end. Only then are the sockets
        // closed.
        std::size_t done = 0;
        while (done < n) {
            PumpClients(clients, [&](Client& c, std::size_t i, const devserver::Frame& f) {
                if (f.id == 2065)
                    c.Send(devserver::BuildFrame(1000, LoginPayload(i), nullptr));
                if (f.id == 1001) {
                    // Ended in order: the next round finds the account free.
                    ::shutdown(c.fd, SHUT_WR);
                    ++done;
                }
            });
        }
        std::size_t ended = 0;
        while (ended < n) {
            PumpClients(clients, [](Client&, std::size_t, const devserver::Frame&) {});
            // Counted afresh from the flags on each pass, since a client that has ended stays
            // flagged and would otherwise be added again. Ends already seen in the first phase
            // count too.
            ended = 0;
            for (const Client& c : clients)
                ended += c.ended ? 1 : 0;
        }
        for (Client& c : clients)
            ::close(c.fd);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// Real time, because the server works on its own thread and its time would not show in this
// thread's CPU time.
BENCHMARK(BM_DevServerLogins)->Arg(1)->Arg(16)->Arg(64)->UseRealTime();

void BM_DevServerEchoFrames(benchmark::State& state)
{
    const Server server;
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<Client> clients(n);
    for (Client& c : clients)
        c.fd = Connect(server.Port());
    // The key exchange is finished for all clients before timing starts, so the loop below
    // measures echoes alone.
    std::size_t keyed = 0;
    while (keyed < n)
        PumpClients(clients, [&](Client&, std::size_t, const devserver::Frame& f) { keyed += f.id == 2065; });
    constexpr int kBatch = 16;
    const devserver::Bytes payload(64, 0x5A);
    for (auto _ : state) {
        for (Client& c : clients) {
            // Each client's 16 frames go out in one send, encrypted with that client's own key.
            devserver::Bytes batch;
            for (int i = 0; i < kBatch; ++i) {
                const auto frame = devserver::BuildFrame(10000, payload, &c.key);
                batch.insert(batch.end(), frame.begin(), frame.end());
            }
            c.Send(batch);
        }
        // Answers are counted over all clients together: 16 clients wait for 256. No answer is
        // left over for the next iteration to count by mistake.
        std::size_t answers = 0;
        while (answers < n * kBatch)
            PumpClients(clients, [&](Client&, std::size_t, const devserver::Frame& f) { answers += f.id == 10001; });
    }
    for (Client& c : clients)
        ::close(c.fd);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * kBatch);
}
BENCHMARK(BM_DevServerEchoFrames)->Arg(1)->Arg(16)->Arg(64)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
