/*
 * Runs one connection from the main thread's side. Send checks a message, records throttles and
 * reply waits in m_pending, has PrepareOutgoing frame it and hands it to the network thread.
 * Update takes at most one received frame per call through ProcessIncoming and Dispatch, which
 * ends the matching wait and calls Deliver. The frame key is guarded by m_keyLock, and m_keyValid
 * tells whether there is one. StartConnection begins a connection, OnClosed only marks it closed,
 * and Disconnect takes it down.
 */
#include "Lerko/NetHandlerBase.h"

#include "Lerko/DesCrypt.h"
#include "platform/InstallConfig.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kKeepAliveSilenceMs = 15000;
constexpr std::uint32_t kSweepIntervalMs = 5000;
constexpr std::uint32_t kReplyTimeoutMs = 20000;
// Eight groups of sixteen bytes, each group supplying one key byte.
constexpr int kKeyPayloadSize = 128;
// Largest frames whose wire form still fits the buffer.
constexpr int kMaxPlainSize = CMsg::kBufferSize - 1;
// Encryption pads to a multiple of 8 and adds 3 bytes: 8184 becomes 8187, while 8185 would pad to
// 8192 and leave no room for the framing.
constexpr int kMaxEncryptedSize = CMsg::kBufferSize - 8;

void PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t GetU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

// These ids travel plain even once a key is set. Send and PrepareOutgoing both ask here, so they
// agree on which size limit applies.
bool IsPlainId(std::uint16_t id)
{
    static constexpr std::uint16_t kPlain[] = {1000, 1007, 1002, 1009, 1004, 10001, 2041,
                                               2039, 2066, 1011, 1013, 1015, 1006};
    return std::find(std::begin(kPlain), std::end(kPlain), id) != std::end(kPlain);
}

std::optional<int> ReadKeyBytePosition(std::string& error)
{
    // The error.empty() test after GetU32 tells a missing value from a malformed one, so no old
    // text may remain.
    error.clear();
    // The shared library has no host that loads the installation's
    // configuration for it, so it reads the file itself.
    std::optional<platform::InstallConfig> own;
    // Prefers the configuration the host has loaded. A file read here lives in own, declared at
    // function level so that config stays valid until the value is fetched.
    const platform::InstallConfig* config = &platform::GetInstallConfig();
    if (!config->Get("KeyBytePosition")) {
        own = platform::InstallConfig::Load(platform::kInstallConfigFile, error);
        if (!own)
            return std::nullopt;
        config = &*own;
    }
    const auto value = config->GetU32("KeyBytePosition", error);
    if (!value) {
        if (error.empty())
            error = "install.cfg has no KeyBytePosition";
        return std::nullopt;
    }
    // The position indexes a group of sixteen bytes in the key message, so 15 is the last one that
    // stays inside.
    if (*value > 15) {
        error = "install.cfg: KeyBytePosition must be 0 to 15";
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// Reads the clock at once, so the timer must already be usable.
CNetHandlerBase::CNetHandlerBase(INormalTimer& timer) : m_timer(timer)
{
    const std::uint32_t now = m_timer.Now();
    m_receiveStamp = now;
    m_keepAliveStamp = now;
    m_sweepStamp = now;
}

// CNetHandler's destructor has called Shutdown before this one does, so Shutdown must stay
// harmless when repeated.
CNetHandlerBase::~CNetHandlerBase()
{
    Shutdown();
    m_pending.clear();
}

void CNetHandlerBase::Shutdown()
{
    m_thread.Stop();
    m_socket.Close();
    m_connecting = false;
}

bool CNetHandlerBase::IsConnected() { return m_connected.load(); }

bool CNetHandlerBase::IsConnecting() { return m_connecting.load(); }

void CNetHandlerBase::SetConnected(bool connected) { m_connected = connected; }

void CNetHandlerBase::SetConnecting(bool connecting) { m_connecting = connecting; }

void CNetHandlerBase::ClearPending()
{
    m_pending.clear();
}

// On success the message has become its wire form, so it must be started again with ID before
// another send. A nonzero throttleMs takes precedence: expectReply is then ignored.
bool CNetHandlerBase::Send(CMsg* message, bool expectReply, std::uint16_t throttleMs)
{
    // Without a thread to carry it the frame would be lost, and a reply wait
    // for it would block its id until swept.
    if (!m_thread.IsCarrying())
        return false;
    const std::uint16_t id = message->GetID();
    // Refused before any wait is recorded when the wire form would not fit.
    const int size = message->GetSize();
    const bool encrypt = m_keyValid.load() && !IsPlainId(id);
    if (size < CMsg::kHeaderSize || size > (encrypt ? kMaxEncryptedSize : kMaxPlainSize))
        return false;

    // Both kinds of entry share m_pending: a throttle has a nonzero interval and the message's own
    // id, a reply wait has interval 0 and the id of the reply.
    if (throttleMs != 0) {
        const auto it = std::find_if(m_pending.begin(), m_pending.end(), [id](const PendingRequest& p) {
            return p.interval != 0 && p.id == id;
        });
        if (it != m_pending.end()) {
            // Restamps only when the time has passed, so refused attempts do not prolong the
            // throttle.
            if (!m_timer.HasElapsed(&it->stamp, throttleMs, true))
                return false;
        } else {
            m_pending.push_back({id, throttleMs, m_timer.Now()});
        }
    } else if (expectReply) {
        // A reply's id is the request's plus one: sending 2000 waits for 2001, and a second 2000
        // is refused until that wait ends.
        const std::uint16_t reply = static_cast<std::uint16_t>(id + 1);
        const bool awaited = std::any_of(m_pending.begin(), m_pending.end(), [reply](const PendingRequest& p) {
            return p.interval == 0 && p.id == reply;
        });
        if (awaited)
            return false;
        m_pending.push_back({reply, 0, m_timer.Now()});
    }
    if (!PrepareOutgoing(message))
        return false;
    m_thread.Send(message);
    return true;
}

bool CNetHandlerBase::PrepareOutgoing(CMsg* message)
{
    std::uint8_t* const buffer = message->GetBuff();
    const int size = message->GetSize();
    std::array<std::uint8_t, 8> key{};
    bool encrypt = false;
    if (!IsPlainId(message->GetID()) && m_keyValid.load()) {
        // The key is copied under the lock, so the cipher runs without holding it.
        const std::lock_guard lock(m_keyLock);
        key = m_key;
        encrypt = true;
    }
    if (encrypt) {
        if (size < CMsg::kHeaderSize || size > kMaxEncryptedSize)
            return false;
        // A 10-byte frame pads to 16; with the size in front and the trailer 1 behind, it is 19
        // bytes on the wire.
        const int padded = (size + 7) / 8 * 8;
        std::memset(buffer + size, 0, static_cast<std::size_t>(padded - size));
        DesCrypt(buffer, buffer, padded, key.data(), 8, false);
        // The ciphertext moves up two bytes to make room for an unencrypted size, which the
        // receiver needs before it can decrypt. The ranges overlap, hence memmove.
        std::memmove(buffer + 2, buffer, static_cast<std::size_t>(padded));
        PutU16(buffer, static_cast<std::uint16_t>(padded + 3));
        buffer[padded + 2] = 1;
        return true;
    }
    if (size < CMsg::kHeaderSize || size > kMaxPlainSize)
        return false;
    buffer[size] = 0;
    PutU16(buffer, static_cast<std::uint16_t>(size + 1));
    return true;
}

bool CNetHandlerBase::ProcessIncoming(CMsg* message)
{
    std::uint8_t* const buffer = message->GetBuff();
    const int total = message->GetSize();
    // A frame carries at least its header and trailer.
    if (total < CMsg::kHeaderSize + 1 || total > CMsg::kBufferSize)
        return false;
    const std::uint8_t trailer = buffer[total - 1];
    if (trailer == 1) {
        // Takes off the two size bytes and the trailer, reversing PrepareOutgoing: 19 bytes leave
        // 16 of ciphertext.
        const int cipherLength = total - 3;
        if (!m_keyValid.load() || cipherLength % 8 != 0)
            return false;
        std::array<std::uint8_t, 8> key{};
        {
            const std::lock_guard lock(m_keyLock);
            key = m_key;
        }
        DesCrypt(buffer + 2, buffer + 2, cipherLength, key.data(), 8, true);
        // The decrypted frame carries its own size, which excludes the padding. It is checked
        // against the ciphertext before it is used as a copy length.
        const int inner = GetU16(buffer + 2);
        if (inner < CMsg::kHeaderSize || inner > cipherLength)
            return false;
        std::memmove(buffer, buffer + 2, static_cast<std::size_t>(inner));
    } else if (trailer != 0) {
        return false;
    }
    message->Clear();

    if (message->GetID() == kMsgKey) {
        // The payload ends before the trailer of a plain frame.
        const int payload = message->GetSize() - CMsg::kHeaderSize - (trailer == 0 ? 1 : 0);
        // With 128 payload bytes and a position of at most 15, the last byte read below is 16 * 7
        // + 15 = 127. Position 5, for example, picks bytes 5, 21, 37 and so on to 117.
        if (payload < kKeyPayloadSize || m_keyBytePosition < 0)
            return false;
        // Answered before the new key is taken: the first answer goes out plain.
        CMsg answer;
        answer.ID(kMsgKeyAnswer);
        Send(&answer, false, 0);
        std::array<std::uint8_t, 8> key{};
        for (int j = 0; j < 8; ++j)
            key[static_cast<std::size_t>(j)] = buffer[CMsg::kHeaderSize + 16 * j + m_keyBytePosition];
        {
            const std::lock_guard lock(m_keyLock);
            m_key = key;
        }
        // Set only after the whole key is stored, so a thread that sees the flag does not pick up
        // a half-written key.
        m_keyValid = true;
    }
    return true;
}

void CNetHandlerBase::ResetKey()
{
    const std::lock_guard lock(m_keyLock);
    m_keyValid = false;
    m_key.fill(0);
}

void CNetHandlerBase::Update()
{
    // A paused handler leaves even a closed connection alone: its frames and
    // the teardown wait until it is resumed.
    if (m_paused)
        return;
    if (m_closed.load()) {
        // Frames that arrived before the close are still handed on, one per
        // call; then the connection is torn down here, on the main thread.
        if (m_thread.Receive(&m_incoming)) {
            if (ProcessIncoming(&m_incoming))
                Dispatch(&m_incoming);
        } else {
            // Reached only when the queue is empty, so frames received before the close are not
            // lost.
            Disconnect();
        }
        return;
    }
    if (!m_connected.load())
        return;
    if (m_thread.Receive(&m_incoming)) {
        m_receiveStamp = m_timer.Now();
        m_keepAliveSent = false;
        // m_incoming is reused for the next frame, so a listener that needs the contents later has
        // to copy them.
        if (ProcessIncoming(&m_incoming))
            Dispatch(&m_incoming);
    } else if (m_timer.HasElapsed(&m_receiveStamp, kKeepAliveSilenceMs, true)) {
        CMsg keepAlive;
        keepAlive.ID(kMsgClientKeepAlive);
        Send(&keepAlive, false, 0);
        m_keepAliveSent = true;
        m_keepAliveStamp = m_timer.Now();
    }
    if (m_timer.HasElapsed(&m_sweepStamp, kSweepIntervalMs, true)) {
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            std::uint32_t stamp = it->stamp;
            // Tests a copy of the stamp, so the check cannot extend the wait. Throttles are
            // skipped here; IsBlocked drops them once they expire.
            if (it->interval == 0 && m_timer.HasElapsed(&stamp, kReplyTimeoutMs, false)) {
                m_pending.erase(it);
                // Erasing invalidates the iterator, so the loop must end. One expired wait goes
                // per sweep; further ones are left for later sweeps.
                break;
            }
        }
    }
}

void CNetHandlerBase::Dispatch(CMsg* message)
{
    message->Clear();
    const std::uint16_t id = message->GetID();
    const auto wait = std::find_if(m_pending.begin(), m_pending.end(), [id](const PendingRequest& p) {
        return p.interval == 0 && p.id == id;
    });
    // Ended before Deliver, so a listener may repeat the same request while handling its reply.
    if (wait != m_pending.end())
        m_pending.erase(wait);
    if (id == kMsgServerKeepAlive) {
        // No reply wait: the server's keep-alive has no answer to wait for.
        CMsg answer;
        answer.ID(kMsgClientKeepAlive);
        Send(&answer, false, 0);
        return;
    }
    Deliver(message);
}

// Id 0 asks whether any reply is awaited. Another id asks only about its throttle, never about a
// reply wait.
bool CNetHandlerBase::IsBlocked(std::uint16_t id)
{
    if (id == 0)
        return std::any_of(m_pending.begin(), m_pending.end(), [](const PendingRequest& p) { return p.interval == 0; });
    const auto it = std::find_if(m_pending.begin(), m_pending.end(), [id](const PendingRequest& p) {
        return p.interval != 0 && p.id == id;
    });
    if (it == m_pending.end())
        return false;
    std::uint32_t stamp = it->stamp;
    if (!m_timer.HasElapsed(&stamp, it->interval, false))
        return true;
    m_pending.erase(it);
    return false;
}

void CNetHandlerBase::OnConnected()
{
    m_connected = true;
}

// The exchange lets only the first report of a live connection set m_closed; a repeat finds
// m_connected already false and does nothing.
void CNetHandlerBase::OnClosed()
{
    // Recorded here, on whichever thread noticed; the main thread's next
    // Update tears the connection down.
    if (m_connected.exchange(false))
        m_closed = true;
}

// The thread is given pointers to the lists, not copies made here, so the caller must keep both
// lists alive while the connection runs.
bool CNetHandlerBase::StartConnection(const std::vector<std::string>* hosts, const std::vector<std::uint16_t>* ports,
                                      std::uint32_t index, std::uint32_t value)
{
    m_connecting = false;
    if (index >= hosts->size() || index >= ports->size())
        return false;
    if (!m_socket.Init((*hosts)[index].c_str(), (*ports)[index]))
        return false;
    m_thread.Bind(&m_socket, value, hosts, ports, index, NetThreadCallback, this);
    // Set before Start, so that this assignment cannot overwrite a state the new thread reports.
    m_connecting = true;
    // A new connection has had no silence yet: its first keep-alive is due
    // a full period after it starts, never before the login.
    m_receiveStamp = m_keepAliveStamp = m_timer.Now();
    const bool started = m_thread.Start();
    if (!started) {
        m_connecting = false;
        m_socket.Close();
    }
    return started;
}

// False, changing nothing, when there is neither an open connection nor one waiting for teardown;
// an attempt still connecting counts as neither.
bool CNetHandlerBase::Disconnect()
{
    if (!m_connected.load() && !m_closed.load())
        return false;
    // The thread stops before the socket it uses is closed and before the lists it was given are
    // let go.
    m_thread.Stop();
    m_socket.Close();
    m_connected = false;
    m_connecting = false;
    m_keepAliveSent = false;
    const std::uint32_t now = m_timer.Now();
    m_receiveStamp = now;
    m_keepAliveStamp = now;
    OnDisconnected();
    m_hosts = nullptr;
    m_ports = nullptr;
    m_index = 0;
    m_pending.clear();
    // Cleared last, so a close reported during the teardown does not make the next Update start
    // another one.
    m_closed = false;
    return true;
}
