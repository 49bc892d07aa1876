/*
 * A loopback relay between clients and a server, for a server that answers
 * late. Each client that connects to Port() gets a connection of its own to
 * the server; what the client sends goes on at once, in order. What the
 * server sends goes on at once too, until Hold: then the server's bytes of
 * the held span stay with the relay until the span has passed, and reach the
 * client in order after it, as from a server that took that long. Nothing
 * is dropped or changed. The relay runs on a thread of its own from
 * construction to destruction.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class LateRelay {
public:
    using Clock = std::chrono::steady_clock;

    explicit LateRelay(const std::string& serverPort) : m_serverPort(std::uint16_t(std::stoi(serverPort)))
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 4) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = std::to_string(ntohs(address.sin_port));
        m_thread = std::thread([this] { Run(); });
    }
    ~LateRelay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (Pair& p : m_pairs) {
            close(p.client);
            close(p.server);
        }
        if (m_listener >= 0)
            close(m_listener);
    }
    LateRelay(const LateRelay&) = delete;
    LateRelay& operator=(const LateRelay&) = delete;

    // Empty when the relay could not listen.
    const std::string& Port() const { return m_port; }

    // The server's bytes of the next `span` reach the clients when it ends.
    void Hold(std::chrono::milliseconds span)
    {
        const std::lock_guard lock(m_lock);
        m_holdUntil = Clock::now() + span;
    }
    // Whether bytes of the server wait in the relay.
    bool Holding()
    {
        const std::lock_guard lock(m_lock);
        for (const Pair& p : m_pairs)
            if (!p.held.empty())
                return true;
        return false;
    }

private:
    struct Held {
        Clock::time_point due;
        std::vector<std::uint8_t> bytes;
    };
    struct Pair {
        int client = -1;
        int server = -1;
        std::deque<Held> held;
        bool gone = false;
    };

    static bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }

    void Accept()
    {
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_serverPort);
        if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(client);
            if (server >= 0)
                close(server);
            return;
        }
        const std::lock_guard lock(m_lock);
        m_pairs.push_back({client, server, {}, false});
    }

    // False when either side has gone.
    bool Pass(Pair& p, int from, bool fromServer)
    {
        std::uint8_t buffer[4096];
        const ssize_t n = recv(from, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        if (!fromServer)
            return WriteAll(p.server, buffer, std::size_t(n));
        const std::lock_guard lock(m_lock);
        const Clock::time_point now = Clock::now();
        if (p.held.empty() && now >= m_holdUntil)
            return WriteAll(p.client, buffer, std::size_t(n));
        // Behind what is held already, so that nothing overtakes it.
        const Clock::time_point due = std::max(now, m_holdUntil);
        p.held.push_back({due, std::vector<std::uint8_t>(buffer, buffer + n)});
        return true;
    }

    bool Release(Pair& p)
    {
        const std::lock_guard lock(m_lock);
        const Clock::time_point now = Clock::now();
        while (!p.held.empty() && p.held.front().due <= now) {
            if (!WriteAll(p.client, p.held.front().bytes.data(), p.held.front().bytes.size()))
                return false;
            p.held.pop_front();
        }
        return true;
    }

    void Run()
    {
        while (!m_stop) {
            std::vector<pollfd> fds = {{m_listener, POLLIN, 0}};
            std::size_t pairs = 0;
            {
                const std::lock_guard lock(m_lock);
                pairs = m_pairs.size();
                for (const Pair& p : m_pairs) {
                    fds.push_back({p.gone ? -1 : p.client, POLLIN, 0});
                    fds.push_back({p.gone ? -1 : p.server, POLLIN, 0});
                }
            }
            if (poll(fds.data(), nfds_t(fds.size()), 10) < 0)
                continue;
            for (std::size_t i = 0; i < pairs; ++i) {
                Pair& p = m_pairs[i];
                if (p.gone)
                    continue;
                bool alive = true;
                if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))
                    alive = Pass(p, p.client, false);
                if (alive && fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))
                    alive = Pass(p, p.server, true);
                if (alive)
                    alive = Release(p);
                if (!alive) {
                    // Each side's going is passed on as the other's close.
                    shutdown(p.client, SHUT_RDWR);
                    shutdown(p.server, SHUT_RDWR);
                    const std::lock_guard lock(m_lock);
                    p.held.clear();
                    p.gone = true;
                }
            }
            if (fds[0].revents & POLLIN)
                Accept();
        }
    }

    const std::uint16_t m_serverPort;
    std::string m_port;
    int m_listener = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    Clock::time_point m_holdUntil{};
    std::vector<Pair> m_pairs;
};

} // namespace e2e
