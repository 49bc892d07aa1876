/*
 * The cues of an end-to-end test to the development server's script: each
 * cue connects the client a "client NAME connect within MS ms" line waits
 * for, telling the script that the test has seen what it waited for. The
 * connections stay open until the cues are cleared or go.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

class ScriptCues {
public:
    ScriptCues() = default;
    ~ScriptCues() { Clear(); }
    ScriptCues(const ScriptCues&) = delete;
    ScriptCues& operator=(const ScriptCues&) = delete;

    // A connection to the script's port on loopback; false when it is refused.
    bool Cue(const std::string& port)
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return false;
        }
        m_fds.push_back(fd);
        return true;
    }
    void Clear()
    {
        for (const int fd : m_fds)
            close(fd);
        m_fds.clear();
    }

private:
    std::vector<int> m_fds;
};

} // namespace e2e
