/*
 * Runs the server's sockets on one thread around poll(). Each pass of Pump() writes, reads and
 * accepts, checks the timers, then sends what the pass queued. Received bytes go through the
 * connection's frame reader to onFrame, or to its inbox if no handler is set; outgoing frames
 * collect in a buffer that Write() drains. Closing marks a connection with fd -1 but keeps the
 * object, so references held during a pass stay valid until Sweep() frees it. Sweep() must
 * therefore not be called from a callback.
 */
#include "tools/devserver/PollLoop.h"

#include "tools/devserver/MessageIds.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devserver {

namespace {

// The most one recv() takes. What is left stays in the kernel, and poll() reports it again on the
// next pass.
constexpr std::size_t kReadChunk = 65536;

} // namespace

PollLoop::PollLoop(int listener, const Limits& limits, std::function<void(const std::string&)> log)
    : m_listener(listener), m_limits(limits), m_log(std::move(log))
{
    // Accept() loops until accept4() fails, so a blocking listener would hang the whole loop
    // there. The flags already set are kept.
    if (m_listener >= 0)
        ::fcntl(m_listener, F_SETFL, ::fcntl(m_listener, F_GETFL) | O_NONBLOCK);
}

// Closes the clients' sockets without logging or calling onClose; the listener is not closed here.
PollLoop::~PollLoop()
{
    for (auto& c : m_connections)
        if (c->Open()) {
            ::close(c->fd);
            c->fd = -1;
        }
}

void PollLoop::Log(const std::string& line) const
{
    if (m_log)
        m_log(line);
    else
        std::fprintf(stderr, "devserver: %s\n", line.c_str());
}

void PollLoop::Pump(int waitMs)
{
    // fds and owners run in parallel: slot 0 is the listener and has no owner, hence the loop
    // below starting at 1.
    std::vector<pollfd> fds;
    std::vector<Connection*> owners;
    fds.push_back({m_listener, POLLIN, 0});
    owners.push_back(nullptr);
    for (auto& c : m_connections) {
        if (!c->Open())
            continue;
        // POLLOUT is asked for only while bytes are waiting. An idle socket is nearly always
        // writable, so asking regardless would make poll() return at once and spin.
        const bool writing = c->outAt < c->out.size();
        fds.push_back({c->fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0});
        owners.push_back(c.get());
    }
    const int ready = ::poll(fds.data(), fds.size(), waitMs);
    if (ready > 0) {
        for (std::size_t i = 1; i < fds.size(); ++i) {
            Connection& c = *owners[i];
            if (fds[i].revents & POLLOUT)
                Write(c);
            // Write() may just have closed the connection, so it is tested again. Hang-ups and
            // errors also go to Read(), where recv() reports what happened.
            if (c.Open() && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                Read(c);
        }
        if (fds[0].revents & POLLIN)
            Accept();
    }
    // Reached after a timeout or a failed poll() as well, so silent clients are still noticed. The
    // loops go by index because a callback that pumps again can grow m_connections.
    const auto now = Clock::now();
    for (std::size_t i = 0; i < m_connections.size(); ++i)
        if (m_connections[i]->Open())
            CheckTimers(*m_connections[i], now);
    // What the pass produced goes out in one write per connection.
    for (std::size_t i = 0; i < m_connections.size(); ++i)
        if (m_connections[i]->Open() && m_connections[i]->outAt < m_connections[i]->out.size())
            Write(*m_connections[i]);
}

void PollLoop::Accept()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        std::size_t open = 0;
        // Closed connections stay in the list until Sweep(), so its size would count too many.
        for (const auto& c : m_connections)
            open += c->Open() ? 1 : 0;
        // A client over the limit is accepted and closed at once; left in the queue, it would keep
        // the listener readable.
        if (open >= m_limits.maxClients) {
            ::close(fd);
            Log("refused a client: " + std::to_string(open) + " are connected already");
            continue;
        }
        // Frames leave whole and at once; waiting for more would only delay
        // the answer a client waits for.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->id = m_nextId++;
        // The timers measure from these stamps, so they start at the moment of accepting.
        c->lastHeard = c->lastKeepAlive = c->floodWindow = Clock::now();
        m_connections.push_back(std::move(c));
        Connection& added = *m_connections.back();
        if (onAccept)
            onAccept(added);
    }
}

// Does one recv(), then handles every complete frame it made available; an incomplete one waits in
// the reader for more bytes.
void PollLoop::Read(Connection& c)
{
    std::uint8_t buffer[kReadChunk];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n == 0) {
        Close(c, "the client closed the connection");
        return;
    }
    if (n < 0) {
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            Close(c, "the connection was reset");
        return;
    }
    c.reader.Append(buffer, static_cast<std::size_t>(n));
    c.lastHeard = Clock::now();
    for (;;) {
        std::string error;
        // The key is chosen anew for each frame, since a key answer changes it for the frames
        // behind it in the same chunk.
        auto frame = c.reader.Next(c.hasReceiveKey ? &c.receiveKey : nullptr, error);
        if (!error.empty()) {
            Close(c, error);
            return;
        }
        if (!frame)
            return;
        if (m_limits.floodFrames > 0) {
            const auto now = Clock::now();
            // The window is fixed, not sliding: it restarts with the first frame that arrives a
            // second or more after it began. With floodFrames at 100, the 101st frame inside one
            // window closes the connection.
            if (now - c.floodWindow >= std::chrono::seconds(1)) {
                c.floodWindow = now;
                c.floodCount = 0;
            }
            if (++c.floodCount > m_limits.floodFrames) {
                Close(c, "flood: more than " + std::to_string(m_limits.floodFrames) + " frames in a second");
                return;
            }
        }
        // The answer itself was still read with the old key; the new one applies from the next
        // frame on. Switching earlier would misread frames the client sent before it had the new
        // key.
        if (frame->id == kMsgKeyAnswer && c.nextReceiveKey) {
            c.receiveKey = *c.nextReceiveKey;
            c.hasReceiveKey = true;
            c.nextReceiveKey.reset();
            c.keyed = true;
        }
        if (onFrame)
            onFrame(c, *frame);
        else
            c.inbox.push_back(std::move(*frame));
        // The handler may have closed the connection, and the frames still buffered are then
        // dropped.
        if (!c.Open())
            return;
    }
}

// Sends until the buffer is empty or the socket is full. In the latter case outAt keeps the place
// and Pump() waits for POLLOUT. MSG_NOSIGNAL makes a vanished peer an error here instead of a
// SIGPIPE that would end the process.
void PollLoop::Write(Connection& c)
{
    while (c.outAt < c.out.size()) {
        const ssize_t sent = ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Close(c, "the connection failed while sending");
            return;
        }
        c.outAt += static_cast<std::size_t>(sent);
    }
    c.out.clear();
    c.outAt = 0;
}

void PollLoop::CheckTimers(Connection& c, Clock::time_point now)
{
    using std::chrono::milliseconds;
    const auto silent = now - c.lastHeard;
    if (m_limits.idleLimitMs > 0 && silent > milliseconds(m_limits.idleLimitMs)) {
        Close(c, "silent for " + std::to_string(m_limits.idleLimitMs) + " ms");
        return;
    }
    // Both conditions are needed: silence alone would send a keep-alive on each pass. At 10000 ms,
    // one goes out after more than 10 s of silence and the next over 10 s later, unless the client
    // is heard from.
    if (m_limits.keepAliveMs > 0 && silent > milliseconds(m_limits.keepAliveMs) &&
        now - c.lastKeepAlive > milliseconds(m_limits.keepAliveMs)) {
        c.lastKeepAlive = now;
        // Plain, so that the client's connection thread answers it itself.
        SendFrame(c, kMsgServerKeepAlive, {}, false);
    }
}

// Only queues; the bytes leave in Write(). It can close the connection, so a caller that goes on
// using it should check Open().
void PollLoop::SendBytes(Connection& c, const Bytes& bytes)
{
    if (!c.Open())
        return;
    c.out.insert(c.out.end(), bytes.begin(), bytes.end());
    // Counts unsent bytes alone, as sent ones stay in the buffer until it is drained: 1000 held
    // with outAt at 600 count as 400.
    if (c.out.size() - c.outAt > m_limits.outputLimit) {
        Close(c, "not reading: " + std::to_string(c.out.size() - c.outAt) + " bytes unsent");
    }
}

Bytes PollLoop::Encode(const Connection& c, std::uint16_t id, const Bytes& payload, bool encrypted) const
{
    // Without a send key the frame goes out plain even if encryption was asked for.
    return BuildFrame(id, payload, encrypted && c.hasSendKey ? &c.sendKey : nullptr);
}

void PollLoop::SendFrame(Connection& c, std::uint16_t id, const Bytes& payload, bool encrypted)
{
    SendBytes(c, Encode(c, id, payload, encrypted));
}

// The key frame itself is plain; encrypted frames queued after it use the new key.
void PollLoop::ChangeKey(Connection& c, const Key& key, int keyBytePosition, std::uint32_t filler)
{
    SendBytes(c, BuildFrame(kMsgKey, BuildKeyPayload(key, keyBytePosition, filler), nullptr));
    SetKey(c, key);
}

void PollLoop::SetKey(Connection& c, const Key& key)
{
    c.sendKey = key;
    c.hasSendKey = true;
    // Receiving changes over later, when Read() meets the client's key answer.
    c.nextReceiveKey = key;
}

// True means the buffer was handed to the kernel and the connection is still open. Other clients,
// timers and callbacks are served meanwhile. A waitMs of 0 with bytes pending returns false
// without pumping.
bool PollLoop::Flush(Connection& c, int waitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (c.Open() && c.outAt < c.out.size()) {
        if (Clock::now() >= deadline)
            return false;
        Pump(5);
    }
    return c.Open();
}

// A second call does nothing, so the first reason stands. Unsent bytes in the buffer are
// discarded; call Flush() first if a last frame must get out.
void PollLoop::Close(Connection& c, const std::string& reason, bool abortive)
{
    if (!c.Open())
        return;
    if (abortive) {
        // Lingering for zero seconds makes close() reset the connection instead of ending it in
        // order.
        const linger option{1, 0};
        ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    }
    ::close(c.fd);
    c.fd = -1;
    c.closeReason = reason;
    c.out.clear();
    c.outAt = 0;
    Log(c.Label() + " closed: " + reason);
    // Called last, so the handler sees a closed connection with its reason set, and anything it
    // sends there is ignored.
    if (onClose)
        onClose(c);
}

void PollLoop::Sweep()
{
    std::erase_if(m_connections, [](const std::unique_ptr<Connection>& c) { return !c->Open(); });
}

} // namespace devserver
