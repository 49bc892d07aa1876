#include "tools/devserver/DevServer.h"

#include "Lerko/DesCrypt.h"
#include "System/GameConfig.h"
#include "platform/InstallConfig.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace devserver {

namespace {

constexpr std::uint16_t kKeyMsg = 2065;
constexpr std::uint16_t kServerKeepAlive = 10000;
constexpr std::uint16_t kClientKeepAlive = 10001;
constexpr std::uint16_t kOptionsOut = 2039;
constexpr std::uint16_t kOptionsRequest = 2041;
constexpr std::uint16_t kOptionsIn = 2042;
constexpr std::uint16_t kServerConfig = 2072;
constexpr int kDefaultWaitMs = 5000;

using Clock = std::chrono::steady_clock;

void PutI32(Bytes& out, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

Key RandomKey()
{
    std::random_device device;
    Key key{};
    for (auto& b : key)
        b = static_cast<std::uint8_t>(device());
    return key;
}

} // namespace

bool LoadSettings(const std::string& installConfigPath, ServerSettings& settings, Key& configKey, std::string& error)
{
    const auto config = platform::InstallConfig::Load(installConfigPath, error);
    if (!config)
        return false;
    const auto position = config->GetU32("KeyBytePosition", error);
    if (!position || *position > 15) {
        if (error.empty())
            error = installConfigPath + ": KeyBytePosition (0 to 15) is missing or malformed";
        return false;
    }
    // Without a ServerConfigKey the client takes its built-in one, and so
    // does the server that writes its file.
    const auto key = config->GetHexBytes("ServerConfigKey", 8, error);
    if (!key && !error.empty())
        return false;
    settings.keyBytePosition = static_cast<int>(*position);
    if (key)
        std::copy(key->begin(), key->end(), configKey.begin());
    else
        configKey = kDefaultServerConfigKey;
    return true;
}

Bytes BuildDemoConfig(const Key& configKey)
{
    Bytes body;
    PutI32(body, 0);  // configuration value
    PutI32(body, 0);  // list A
    PutI32(body, 0);  // list B
    for (int group = 0; group < 7; ++group) {
        body.insert(body.end(), 6, 0);  // three flags
        PutI32(body, 0);                // songs
        PutI32(body, 0);                // values
    }
    // Stored in whole blocks: the reader deciphers everything after the
    // header, and a cut last block could not be deciphered. The padding
    // zeros lie beyond the last group, where the reader stops.
    body.resize((body.size() + 7) / 8 * 8, 0);
    DesCrypt(body.data(), body.data(), static_cast<int>(body.size()), configKey.data(), 8, false);
    Bytes file(4, 0);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// One accepted client.
class DevServer::Session {
public:
    Session(int fd, const std::atomic<bool>& stop) : m_fd(fd), m_stop(stop) {}
    ~Session() { Close(false); }

    void Close(bool abortive)
    {
        if (m_fd < 0)
            return;
        if (abortive) {
            const linger option{1, 0};
            ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        }
        ::close(m_fd);
        m_fd = -1;
    }

    bool Write(const Bytes& bytes)
    {
        if (m_holding) {
            m_held.insert(m_held.end(), bytes.begin(), bytes.end());
            return true;
        }
        return WriteNow(bytes.data(), bytes.size());
    }

    bool WriteNow(const std::uint8_t* data, std::size_t n)
    {
        while (n > 0) {
            const ssize_t sent = ::send(m_fd, data, n, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += sent;
            n -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    bool Send(std::uint16_t id, const Bytes& payload, bool encrypted)
    {
        return Write(BuildFrame(id, payload, encrypted && m_hasKey ? &m_key : nullptr));
    }

    // The next client frame within `waitMs`; nullopt with `error` on time-out,
    // close or a malformed frame.
    std::optional<Frame> Receive(int waitMs, std::string& error)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            if (auto frame = m_reader.Next(m_hasKey ? &m_key : nullptr, error))
                return frame;
            if (!error.empty())
                return std::nullopt;
            const int got = ReadSome(deadline, error);
            if (got <= 0)
                return std::nullopt;
        }
    }

    // True when the client closes the connection within `waitMs`.
    bool WaitForClose(int waitMs, std::string& error)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            const int got = ReadSome(deadline, error);
            if (error == "client closed the connection" || error == "connection reset")
                return true;
            if (got <= 0)
                return false;
        }
    }

    void SetKey(const Key& key)
    {
        m_key = key;
        m_hasKey = true;
    }

    bool m_holding = false;
    Bytes m_held;

private:
    // >0 bytes read, 0 with `error` on time-out or close, -1 on error.
    int ReadSome(Clock::time_point deadline, std::string& error)
    {
        std::uint8_t buffer[4096];
        for (;;) {
            if (m_stop) {
                error = "stopped";
                return -1;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                error = "timed out waiting for the client";
                return 0;
            }
            pollfd fd{m_fd, POLLIN, 0};
            const int r = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 100)));
            if (r < 0 && errno != EINTR) {
                error = "poll failed";
                return -1;
            }
            if (r <= 0)
                continue;
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n == 0) {
                error = "client closed the connection";
                return 0;
            }
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                error = "connection reset";
                return -1;
            }
            m_reader.Append(buffer, static_cast<std::size_t>(n));
            return static_cast<int>(n);
        }
    }

    int m_fd;
    const std::atomic<bool>& m_stop;
    FrameReader m_reader;
    Key m_key{};
    bool m_hasKey = false;
};

DevServer::~DevServer()
{
    if (m_listener >= 0)
        ::close(m_listener);
}

bool DevServer::Listen(int port, std::string& error)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        error = "cannot create a socket";
        return false;
    }
    const int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    return true;
}

namespace {

int Accept(int listener, const std::atomic<bool>& stop, int waitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (!stop && Clock::now() < deadline) {
        pollfd fd{listener, POLLIN, 0};
        if (::poll(&fd, 1, 100) > 0)
            return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    return -1;
}

// The first byte at which two payloads differ.
std::size_t FirstDifference(const Bytes& a, const Bytes& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

} // namespace

RunResult DevServer::RunScript(const std::string& script)
{
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    std::unique_ptr<Session> session;
    auto fail = [&number](const std::string& text) { return RunResult{false, "line " + std::to_string(number) + ": " + text}; };
    auto accept = [&]() {
        session.reset();
        const int fd = Accept(m_listener, m_stop, 10000);
        if (fd >= 0)
            session = std::make_unique<Session>(fd, m_stop);
        return session != nullptr;
    };

    while (std::getline(lines, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string command;
        if (!(words >> command))
            continue;
        std::string rest;
        std::getline(words, rest);

        if (command == "accept") {
            if (!accept())
                return fail("no client connected");
            continue;
        }
        if (!session && !accept())
            return fail("no client connected");

        if (command == "key") {
            Key key = RandomKey();
            if (const auto hex = ParseHex(rest); hex && hex->size() == 8)
                std::copy(hex->begin(), hex->end(), key.begin());
            else if (!rest.empty() && rest.find_first_not_of(" \t\r") != std::string::npos)
                return fail("key takes 16 hex digits");
            const Bytes payload = BuildKeyPayload(key, m_settings.keyBytePosition, static_cast<std::uint32_t>(number));
            // The key message itself goes out plain.
            if (!session->Write(BuildFrame(kKeyMsg, payload, nullptr)))
                return fail("send failed");
            session->SetKey(key);
        } else if (command == "send" || command == "expect") {
            std::istringstream args(rest);
            unsigned id = 0;
            std::string form, hexText;
            if (!(args >> id >> form) || (form != "plain" && form != "enc" && form != "any"))
                return fail(command + " needs an id and plain, enc or any");
            std::getline(args, hexText);
            const auto payload = ParseHex(hexText);
            if (!payload)
                return fail("bad hex payload");
            if (command == "send") {
                if (!session->Send(static_cast<std::uint16_t>(id), *payload, form == "enc"))
                    return fail("send failed");
                continue;
            }
            std::string error;
            const auto frame = session->Receive(kDefaultWaitMs, error);
            if (!frame)
                return fail("expected " + std::to_string(id) + ": " + error);
            if (frame->id != id)
                return fail("expected message " + std::to_string(id) + ", got " + std::to_string(frame->id) + " (" +
                            ToHex(frame->payload) + ")");
            if (form != "any" && frame->encrypted != (form == "enc"))
                return fail("message " + std::to_string(id) + " arrived " +
                            (frame->encrypted ? "encrypted" : "plain"));
            if (hexText.find_first_not_of(" \t\r") != std::string::npos && frame->payload != *payload) {
                const std::size_t at = FirstDifference(frame->payload, *payload);
                return fail("message " + std::to_string(id) + " differs at byte offset " + std::to_string(at) +
                            ": got " + ToHex(frame->payload) + ", expected " + ToHex(*payload));
            }
        } else if (command == "raw") {
            const auto bytes = ParseHex(rest);
            if (!bytes)
                return fail("bad hex bytes");
            if (!session->Write(*bytes))
                return fail("send failed");
        } else if (command == "hold") {
            session->m_holding = true;
        } else if (command == "flush") {
            std::size_t chunk = 0;
            std::istringstream(rest) >> chunk;
            session->m_holding = false;
            const Bytes held = std::move(session->m_held);
            session->m_held.clear();
            if (chunk == 0)
                chunk = held.size();
            for (std::size_t at = 0; at < held.size(); at += chunk) {
                if (!session->WriteNow(held.data() + at, std::min(chunk, held.size() - at)))
                    return fail("send failed");
                if (at + chunk < held.size())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        } else if (command == "sleep") {
            int ms = 0;
            std::istringstream(rest) >> ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else if (command == "close") {
            session->Close(false);
        } else if (command == "reset") {
            session->Close(true);
        } else if (command == "expect-close") {
            std::string error;
            if (!session->WaitForClose(kDefaultWaitMs, error))
                return fail("the client did not close the connection: " + error);
        } else if (command == "config") {
            // config SIZE... : the configuration file in 2072 pieces of these sizes.
            std::istringstream args(rest);
            std::vector<std::size_t> sizes;
            std::size_t size = 0;
            while (args >> size)
                sizes.push_back(size);
            const Bytes& file = m_settings.configFile;
            std::size_t at = 0;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                const std::size_t length = std::min(sizes[i], file.size() - at);
                Bytes payload;
                PutI32(payload, i + 1 == sizes.size() ? 1 : 2);
                if (i == 0)
                    PutI32(payload, static_cast<std::int32_t>(file.size()));
                PutI32(payload, static_cast<std::int32_t>(length));
                payload.insert(payload.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                               file.begin() + static_cast<std::ptrdiff_t>(at + length));
                at += length;
                if (!session->Send(kServerConfig, payload, true))
                    return fail("send failed");
            }
        } else {
            return fail("unknown command " + command);
        }
    }
    return {true, "script done"};
}

RunResult DevServer::RunDemo()
{
    Bytes options;  // the stored 32 option bytes; empty until the client sends 2039
    while (!m_stop) {
        const int fd = Accept(m_listener, m_stop, 1000);
        if (fd < 0)
            continue;
        Session session(fd, m_stop);
        const Key key = RandomKey();
        if (!session.Write(BuildFrame(kKeyMsg, BuildKeyPayload(key, m_settings.keyBytePosition, 1), nullptr)))
            continue;
        session.SetKey(key);
        if (!m_settings.configFile.empty()) {
            const Bytes& file = m_settings.configFile;
            constexpr std::size_t kPiece = 1000;
            for (std::size_t at = 0; at < file.size(); at += kPiece) {
                const std::size_t length = std::min(kPiece, file.size() - at);
                Bytes payload;
                PutI32(payload, at + length >= file.size() ? 1 : 2);
                if (at == 0)
                    PutI32(payload, static_cast<std::int32_t>(file.size()));
                PutI32(payload, static_cast<std::int32_t>(length));
                payload.insert(payload.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                               file.begin() + static_cast<std::ptrdiff_t>(at + length));
                session.Send(kServerConfig, payload, true);
            }
        }
        auto lastKeepAlive = Clock::now();
        for (;;) {
            std::string error;
            const auto frame = session.Receive(1000, error);
            if (Clock::now() - lastKeepAlive > std::chrono::seconds(10)) {
                session.Send(kServerKeepAlive, {}, false);
                lastKeepAlive = Clock::now();
            }
            if (!frame) {
                if (error == "timed out waiting for the client")
                    continue;
                break;
            }
            if (frame->id == kServerKeepAlive) {
                session.Send(kClientKeepAlive, {}, false);
            } else if (frame->id == kOptionsOut && frame->payload.size() >= 32) {
                options.assign(frame->payload.begin(), frame->payload.begin() + 32);
            } else if (frame->id == kOptionsRequest) {
                Bytes payload;
                PutI32(payload, options.empty() ? 1 : 0);
                payload.insert(payload.end(), options.begin(), options.end());
                session.Send(kOptionsIn, payload, true);
            }
        }
    }
    return {true, "stopped"};
}

} // namespace devserver
