/*
 * Carries wire frames between a handler and one non-blocking TCP socket through two queues, each
 * guarded by its own outer lock. Outgoing frames pass from Send through m_sendQueue and m_outgoing
 * to the socket, pushed on either by the caller or by the loop in Run. Incoming bytes gather in
 * m_recvBuffer, where CutFrames splits them for Receive to fetch. Bind and a successful socket
 * Init must come before Start, and once a thread has run, Stop must join it before another Start
 * succeeds. An eventfd lets other threads interrupt the loop's poll.
 */
#include "Lerko/NetThread.h"

#include "Lerko/Lerko.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t kServerKeepAlive = 10000;
constexpr std::uint16_t kClientKeepAlive = 10001;

// Reads the low byte first whatever the machine's byte order: bytes 0x10 0x27 give 0x2710, which
// is 10000.
std::uint16_t ReadU16At(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

// ---- queue

bool CMsgQueue::IsEmpty()
{
    const std::lock_guard lock(m_lock);
    return m_list.empty();
}

void CMsgQueue::Push(const CMsg& message)
{
    const std::lock_guard lock(m_lock);
    m_list.push_back(message);
}

// The emptiness test and the removal share one lock, so two callers can't both take the last
// message. On false, out keeps its old content.
bool CMsgQueue::Pop(CMsg& out)
{
    const std::lock_guard lock(m_lock);
    if (m_list.empty())
        return false;
    out = m_list.front();
    m_list.pop_front();
    return true;
}

std::size_t CMsgQueue::Size()
{
    const std::lock_guard lock(m_lock);
    return m_list.size();
}

void CMsgQueue::Clear()
{
    const std::lock_guard lock(m_lock);
    m_list.clear();
}

// ---- sockets

CSocketBase::~CSocketBase()
{
    CSocketBase::Close();
}

bool CSocketBase::Init(const char* host, std::uint16_t port)
{
    // Clearing the array and copying at most 511 characters keeps m_host terminated however long
    // the host is.
    std::memset(m_host, 0, sizeof m_host);
    if (host != nullptr)
        std::strncpy(m_host, host, sizeof m_host - 1);
    m_port = port;
    m_address = {};
    m_address.sin_family = AF_INET;
    m_address.sin_port = htons(port);
    return inet_pton(AF_INET, m_host, &m_address.sin_addr) == 1;
}

void CSocketBase::Close()
{
    if (m_handle >= 0) {
        ::shutdown(m_handle, SHUT_WR);
        ::close(m_handle);
        // The -1 makes a second Close do nothing; otherwise it could close an unrelated descriptor
        // that has since been given the same number.
        m_handle = -1;
    }
}

// Needs an open handle, so it has to come before Close; with no handle it does nothing.
void CSocketBase::SetAbortiveClose()
{
    if (m_handle < 0)
        return;
    const linger option{1, 0};
    ::setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &option, sizeof option);
}

CTcpSocket::~CTcpSocket() = default;

bool CTcpSocket::Init(const char* host, std::uint16_t port)
{
    // Closing first lets the same object be initialised again without leaking the earlier
    // descriptor.
    Close();
    if (!CSocketBase::Init(host, port))
        return false;
    // Non-blocking mode keeps connect, send and recv from stalling; the waiting is done in poll,
    // which Stop can interrupt.
    m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    return m_handle >= 0;
}

int CTcpSocket::Send(const void* data, int length)
{
    // MSG_NOSIGNAL turns a write to a broken connection into an error return; without it SIGPIPE
    // would by default end the process.
    return static_cast<int>(::send(m_handle, data, static_cast<std::size_t>(length), MSG_NOSIGNAL));
}

int CTcpSocket::Recv(void* buffer, int size)
{
    return static_cast<int>(::recv(m_handle, buffer, static_cast<std::size_t>(size), 0));
}

// ---- thread base

void CThreadBase::Bind(CSocketBase* socket, std::uint32_t value, const std::vector<std::string>* hosts,
                       const std::vector<std::uint16_t>* ports, std::uint32_t index, NetCallback callback,
                       INetHandler* owner)
{
    m_socket = socket;
    m_value = value;
    m_hosts = hosts;
    m_ports = ports;
    m_index = index;
    m_callback = callback;
    m_owner = owner;
}

bool CThreadBase::Receive(CMsg* out)
{
    const std::lock_guard lock(m_recvLock);
    return m_recvQueue.Pop(*out);
}

// A read can complete several frames, or none. Frames are taken from the front until the rest is
// incomplete or has an impossible size; frames ahead of a bad size are still queued.
int CThreadBase::CutFrames(int n)
{
    std::uint8_t* const buffer = m_recvBuffer.GetBuff();
    m_received += n;
    int keepAlives = 0;
    bool broken = false;
    {
        const std::lock_guard lock(m_recvLock);
        for (;;) {
            const int size = FrameSizeAt(buffer, m_received);
            if (size < 0)
                broken = true;
            if (size <= 0)
                break;
            // A final byte of 0 marks a plain frame. The id is compared only then, because in
            // other frames the bytes at offset 2 may be encrypted and could match by chance.
            const bool plain = size > CMsg::kHeaderSize && buffer[size - 1] == 0;
            if (plain && ReadU16At(buffer + 2) == kServerKeepAlive)
                ++keepAlives;
            else
                m_recvQueue.Push(m_recvBuffer);
            ConsumeFrame();
        }
    }
    // Answered outside the lock: the owner's Send takes the send lock.
    for (int i = 0; i < keepAlives && m_owner != nullptr; ++i) {
        CMsg answer;
        answer.ID(kClientKeepAlive);
        m_owner->Send(&answer, false, 0);
    }
    return broken ? 1 : 0;
}

// Moves the bytes behind the first frame to the front, so the next size field is again at offset
// 0. With 10 bytes held and a size of 6, the last 4 move down and m_received becomes 4. The ranges
// may overlap, hence memmove.
void CThreadBase::ConsumeFrame()
{
    if (m_received < CMsg::kHeaderSize)
        return;
    std::uint8_t* const buffer = m_recvBuffer.GetBuff();
    const int size = std::min<int>(ReadU16At(buffer), m_received);
    std::memmove(buffer, buffer + size, static_cast<std::size_t>(m_received - size));
    m_received -= size;
    m_recvBuffer.Clear();
}

void CThreadBase::Notify(std::uint32_t code, std::intptr_t detail)
{
    if (m_callback != nullptr)
        m_callback(code, detail, m_owner);
}

// ---- connection thread

CNetThread::CNetThread()
{
    m_wakeEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CNetThread::~CNetThread()
{
    Stop();
    if (m_wakeEvent >= 0)
        ::close(m_wakeEvent);
}

bool CNetThread::Start()
{
    // A thread whose body has ended stays joinable until Stop joins it, so a restart without Stop
    // is refused here.
    if (m_thread.joinable() || m_socket == nullptr || m_socket->Handle() < 0 || m_wakeEvent < 0)
        return false;
    // A wake-up left over from an earlier run would make the new thread's first poll return at
    // once. The event is non-blocking, so the read fails when nothing is left and ends the loop.
    std::uint64_t drained = 0;
    while (::read(m_wakeEvent, &drained, sizeof drained) > 0) {
    }
    m_stop = false;
    m_ended = false;
    m_received = 0;
    // Set before the thread exists, so that frames handed to Send while it is still connecting are
    // queued and not dropped.
    m_running = true;
    try {
        // m_ended is set before the notification, so IsCarrying is already false when the owner
        // hears of it. Every return from Run passes through here, so kNetClosed follows a failed
        // connect and a Stop as well.
        m_thread = std::thread([this] {
            Run();
            m_ended = true;
            Notify(kNetClosed, 0);
        });
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

void CNetThread::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeEvent, &one, sizeof one);
}

bool CNetThread::Stop()
{
    if (m_thread.joinable()) {
        // The flag must be set before the wake-up, or the thread could wake, see no stop and go
        // back to sleep. The socket is closed after the join, so the thread never polls a
        // descriptor that has been closed and reused.
        m_stop = true;
        Wake();
        m_thread.join();
        m_running = false;
        Close();
    }
    const std::lock_guard lock(m_sendLock);
    m_sendQueue.Clear();
    m_remaining = 0;
    m_sent = 0;
    return true;
}

void CNetThread::Close()
{
    if (m_socket != nullptr) {
        m_socket->SetAbortiveClose();
        m_socket->Close();
    }
    const std::lock_guard lock(m_recvLock);
    m_recvQueue.Clear();
    m_received = 0;
}

// May be called from several threads; the send lock keeps their frames whole and in order. The
// owner's IsConnected runs under that lock and so must not call back into Send. A send error is
// reported after the lock is released.
void CNetThread::Send(CMsg* message)
{
    if (message->GetSize() > CMsg::kBufferSize || !m_running.load())
        return;
    int result = 0;
    {
        const std::lock_guard lock(m_sendLock);
        m_sendQueue.Push(*message);
        // Before the TCP connect completes the thread sends the queue itself.
        if (m_owner == nullptr || m_owner->IsConnected())
            result = SendPending();
    }
    if (result != 0)
        Notify(kNetClosed, 0);
    else
        Wake();
}

bool CNetThread::HasPendingSend()
{
    const std::lock_guard lock(m_sendLock);
    return m_remaining > 0 || !m_sendQueue.IsEmpty();
}

// A frame the socket takes only in part stays in m_outgoing. If 60 of 100 bytes go out,
// m_remaining is 40 and m_sent 60, and the next call resumes at offset 60 before popping another
// frame. A full socket returns 0, not an error, and leaves that state for the next POLLOUT.
int CNetThread::SendPending()
{
    // The caller holds the send lock.
    for (;;) {
        if (m_remaining == 0) {
            if (!m_sendQueue.Pop(m_outgoing))
                return 0;
            m_remaining = m_outgoing.GetSize();
            m_sent = 0;
            if (m_remaining == 0)
                continue;
        }
        if (m_remaining > CMsg::kBufferSize)
            return 1;
        const int n = m_socket->Send(m_outgoing.GetBuff() + m_sent, m_remaining);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return 0;
            return -1;
        }
        m_remaining -= n;
        m_sent += n;
    }
}

int CNetThread::OnRead()
{
    // A zero-length read would return 0 and look like a close by the peer. After a good CutFrames
    // there is always room, since what remains is shorter than one frame.
    if (m_received >= CMsg::kBufferSize)
        return 1;
    std::uint8_t* const buffer = m_recvBuffer.GetBuff();
    const int n = m_socket->Recv(buffer + m_received, CMsg::kBufferSize - m_received);
    if (n == 0)
        return 2;
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : 1;
    return CutFrames(n);
}

int CNetThread::Run()
{
    const int fd = m_socket->Handle();
    const sockaddr_in& address = m_socket->Address();
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS)
            return 0;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {m_wakeEvent, POLLIN, 0}};
        for (;;) {
            const int r = ::poll(fds, 2, -1);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 || m_stop)
                return 0;
            if (fds[0].revents != 0)
                break;
        }
        // Writability alone doesn't mean success, as a refused connect also ends the wait.
        // SO_ERROR tells the two apart.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return 0;
    }
    if (m_stop)
        return 0;
    if (m_owner != nullptr) {
        // Connected is set before the queue is drained. A concurrent Send either queued its frame
        // in time for the drain below or sees the connection and sends by itself, so no frame is
        // stranded.
        m_owner->SetConnecting(false);
        m_owner->SetConnected(true);
    }
    Notify(kNetConnected, 0);
    {
        // Frames queued while connecting.
        int result = 0;
        {
            const std::lock_guard lock(m_sendLock);
            result = SendPending();
        }
        if (result != 0) {
            Notify(kNetThreadEnd, result);
            return 0;
        }
    }

    int failure = 0;
    while (!m_stop) {
        pollfd fds[2] = {{fd, static_cast<short>(POLLIN | (HasPendingSend() ? POLLOUT : 0)), 0},
                         {m_wakeEvent, POLLIN, 0}};
        const int r = ::poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            failure = -1;
            break;
        }
        if (m_stop)
            return 0;
        if (fds[1].revents & POLLIN) {
            std::uint64_t drained = 0;
            [[maybe_unused]] const ssize_t got = ::read(m_wakeEvent, &drained, sizeof drained);
        }
        const short events = fds[0].revents;
        // Reading first keeps data that arrived together with the close.
        if (events & (POLLIN | POLLHUP | POLLERR)) {
            const int result = OnRead();
            // An orderly close by the peer skips kNetThreadEnd; the owner gets just the kNetClosed
            // sent after Run returns.
            if (result == 2)
                return 0;
            if (result != 0) {
                failure = result;
                break;
            }
            Notify(kNetRecvDone, 0);
        }
        if (events & POLLOUT) {
            int result = 0;
            {
                const std::lock_guard lock(m_sendLock);
                result = SendPending();
            }
            if (result != 0) {
                failure = result;
                break;
            }
            Notify(kNetSendDone, 0);
        }
    }
    if (failure != 0)
        Notify(kNetThreadEnd, failure);
    return 0;
}

// With a size field of 12, 8 bytes held give 0 and 12 or more give 12. The bounds are tested
// before completeness, so a bad size is reported as soon as the header is in.
int FrameSizeAt(const std::uint8_t* held, int received)
{
    if (received < CMsg::kHeaderSize)
        return 0;
    const int size = ReadU16At(held);
    if (size < CMsg::kHeaderSize || size > CMsg::kBufferSize)
        return -1;
    return received >= size ? size : 0;
}

// Runs the owner's handler on the thread that raised the notification. For kNetClosed that can
// also be a caller of Send, not just the connection thread.
void NetThreadCallback(std::uint32_t code, std::intptr_t detail, INetHandler* owner)
{
    if (owner == nullptr)
        return;
    switch (code) {
    case kNetConnected: owner->OnConnected(); break;
    case kNetRecvDone: owner->OnRecvDone(); break;
    case kNetClosed: owner->OnClosed(); break;
    case kNetThreadEnd: owner->OnThreadEnd(static_cast<int>(detail)); break;
    default: break;
    }
}
