#include "tools/devserver/DevServer.h"

#include "Lerko/DesCrypt.h"
#include "System/GameConfig.h"
#include "platform/InstallConfig.h"
#include "tools/devserver/Handlers.h"
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/PollLoop.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace devserver {

namespace {

Key RandomKey(std::mt19937& random)
{
    Key key{};
    for (auto& b : key)
        b = static_cast<std::uint8_t>(random());
    return key;
}

// "from session 3 (sally): 4033 0301..." or "to ...": a traced frame.
void Trace(const ServerSettings& settings, const char* way, const Session& session, std::uint16_t id,
           const Bytes& payload)
{
    if (!settings.traced.count(id))
        return;
    static const char* const digits = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t b : payload) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    std::printf("%s %s: %u %s\n", way, session.Label().c_str(), unsigned(id), hex.c_str());
    std::fflush(stdout);
}

// The demo's side of the handlers' server: sends go through the loop to
// every connection the route reaches.
class DemoApi final : public ServerApi {
public:
    DemoApi(PollLoop& loop, const ServerSettings& settings) : m_loop(loop), m_settings(settings) {}

    void Send(const Session& from, To to, std::uint16_t id, const Bytes& payload) override
    {
        for (Session* s : Route(Sessions(), from, to)) {
            Trace(m_settings, "to", *s, id, payload);
            m_loop.SendFrame(static_cast<PollLoop::Connection&>(*s), id, payload, true);
        }
    }
    void Close(Session& session, const std::string& reason) override
    {
        m_loop.Close(static_cast<PollLoop::Connection&>(session), reason);
    }
    std::vector<Session*> Sessions() override
    {
        std::vector<Session*> out;
        for (const auto& c : m_loop.Connections())
            if (c->Open())
                out.push_back(c.get());
        return out;
    }

private:
    PollLoop& m_loop;
    const ServerSettings& m_settings;
};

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

Bytes BuildDemoConfig(const Key& configKey, const std::vector<std::uint32_t>& songs, std::uint32_t value)
{
    // The first id list holds every song, so that a reader that finds it
    // filled takes the file as read; the second is empty. Group 0 holds
    // every song with its marks; groups 1 to 6 (server groups 0 to 5)
    // allow every difficulty and list each song twice, once plain and once
    // selected, and each scene twice, once on either scene list. A song's
    // marks are the same in every group, since each pair sets them again:
    // the first song is new, the second hot, the third recommended. The
    // desktop companion reads the first six groups and plays the plain
    // songs of them, those whose mark has no bit above the lowest 24.
    const auto marks = [&](std::size_t i) { return i < 3 ? std::uint32_t{1} << (8 * i) : 0; };
    PayloadWriter body;
    body.U32(value);  // configuration value
    body.I32(static_cast<std::int32_t>(songs.size()));
    for (const std::uint32_t song : songs)
        body.U32(song);
    body.I32(0);
    for (int group = 0; group < 7; ++group) {
        const std::uint16_t allowed = group > 0 && !songs.empty() ? 1 : 0;
        body.U16(allowed).U16(allowed).U16(allowed);
        const std::size_t copies = group > 0 ? 2 : 1;
        body.I32(static_cast<std::int32_t>(songs.size() * copies));
        for (std::size_t copy = 0; copy < copies; ++copy)
            for (std::size_t i = 0; i < songs.size(); ++i)
                body.I32(static_cast<std::int32_t>(songs[i])).U32(marks(i) | (copy == 0 ? 0 : 0x01000000));
        const std::uint32_t scenes = group > 0 && !songs.empty() ? kSceneCount : 0;
        body.I32(static_cast<std::int32_t>(scenes * 2));
        for (std::uint32_t copy = 0; copy < (scenes > 0 ? 2u : 0u); ++copy)
            for (std::uint32_t scene = 0; scene < scenes; ++scene)
                body.I32(static_cast<std::int32_t>(scene)).U32(copy);
    }
    // Stored in whole blocks: the reader deciphers everything after the
    // header, and a cut last block could not be deciphered. The padding
    // zeros lie beyond the last group, where the reader stops.
    Bytes cipher = body.Take();
    cipher.resize((cipher.size() + 7) / 8 * 8, 0);
    DesCrypt(cipher.data(), cipher.data(), static_cast<int>(cipher.size()), configKey.data(), 8, false);
    PayloadWriter file;
    file.U32(0);  // header, not read by the client
    file.Fixed(cipher, cipher.size());
    return file.Take();
}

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
    // A backlog for a test's sixty-four clients connecting at once.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 128) != 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    return true;
}

RunResult DevServer::RunDemo()
{
    PollLoop loop(m_listener, m_settings.limits, m_settings.log);
    World world = m_settings.world;
    const HandlerTable table = BuildHandlerTable();
    UnservedIds unserved;
    DemoApi api(loop, m_settings);
    std::mt19937 random{std::random_device{}()};

    loop.onAccept = [&](PollLoop::Connection& c) {
        loop.ChangeKey(c, RandomKey(random), m_settings.keyBytePosition, static_cast<std::uint32_t>(random()));
    };
    loop.onClose = [&](PollLoop::Connection& c) {
        Context ctx{world, m_settings, api, c};
        LeaveWorld(ctx);
    };
    loop.onFrame = [&](PollLoop::Connection& c, Frame& frame) {
        Context ctx{world, m_settings, api, c};
        Trace(m_settings, "from", c, frame.id, frame.payload);
        Dispatch(table, ctx, frame, unserved);
    };
    while (!m_stop) {
        loop.Pump(100);
        AnimateRooms(world, m_settings, api);
        PlayRobots(world, m_settings, api);
        SendDueResults(world, m_settings, api);
        RunMatch(world, m_settings, api);
        loop.Sweep();
    }
    return {true, "stopped"};
}

} // namespace devserver
