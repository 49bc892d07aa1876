/*
 * One poll loop over the listening socket and every client connection.
 * Each connection has its own keys: a key change takes effect at once for
 * what the server sends and, for what it receives, once the client's 2068
 * has arrived, since the client sends that answer under its old key. Whole
 * frames reach onFrame in the order they arrived; a connection whose bytes
 * do not cut into frames, that floods, stops reading or falls silent is
 * closed with the reason and its neighbours go on. Nothing here blocks but
 * the poll itself, which waits at most the time asked.
 */
#pragma once

#include "tools/devserver/Handlers.h"
#include "tools/devserver/ServerFrames.h"
#include "tools/devserver/Settings.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class PollLoop {
public:
    using Clock = std::chrono::steady_clock;

    struct Connection : Session {
        int fd = -1;
        std::string closeReason;  // set once closed
        std::deque<Frame> inbox;  // frames for a reader of its own (script mode)

        bool Open() const { return fd >= 0; }

    private:
        friend class PollLoop;
        FrameReader reader;
        Bytes out;
        std::size_t outAt = 0;
        Key sendKey{};
        bool hasSendKey = false;
        Key receiveKey{};
        bool hasReceiveKey = false;
        std::optional<Key> nextReceiveKey;
        Clock::time_point lastHeard;
        Clock::time_point lastKeepAlive;
        Clock::time_point floodWindow;
        int floodCount = 0;
    };

    // Takes over nothing: the listener stays the caller's.
    PollLoop(int listener, const Limits& limits, std::function<void(const std::string&)> log);
    ~PollLoop();
    PollLoop(const PollLoop&) = delete;
    PollLoop& operator=(const PollLoop&) = delete;

    // Waits at most `waitMs` for socket events, then accepts, reads, cuts
    // frames, writes and keeps connections alive.
    void Pump(int waitMs);

    // A frame in its wire form under the connection's sending key
    // (plain when it has none yet).
    Bytes Encode(const Connection& c, std::uint16_t id, const Bytes& payload, bool encrypted) const;
    // Queued; written at the end of the pass (or by Flush), in order.
    void SendFrame(Connection& c, std::uint16_t id, const Bytes& payload, bool encrypted);
    void SendBytes(Connection& c, const Bytes& bytes);
    // Changes to `key` as the header above says; the caller has sent 2065.
    void SetKey(Connection& c, const Key& key);
    // Sends 2065 with `key`, then SetKey.
    void ChangeKey(Connection& c, const Key& key, int keyBytePosition, std::uint32_t filler);
    // Pumps until the connection's output is written or `waitMs` passed.
    bool Flush(Connection& c, int waitMs);
    // Closes at once, the unsent output dropped; `abortive` resets the
    // connection instead of ending it in order.
    void Close(Connection& c, const std::string& reason, bool abortive = false);
    // Forgets closed connections.
    void Sweep();

    const std::vector<std::unique_ptr<Connection>>& Connections() const { return m_connections; }

    std::function<void(Connection&)> onAccept;
    std::function<void(Connection&, Frame&)> onFrame;  // default: the connection's inbox
    std::function<void(Connection&)> onClose;

private:
    void Accept();
    void Read(Connection& c);
    void Write(Connection& c);
    void CheckTimers(Connection& c, Clock::time_point now);
    void Log(const std::string& line) const;

    int m_listener;
    Limits m_limits;
    std::function<void(const std::string&)> m_log;
    std::vector<std::unique_ptr<Connection>> m_connections;
    int m_nextId = 1;
};

} // namespace devserver
