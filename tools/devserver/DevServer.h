/*
 * A loopback game server for development and tests. It listens on
 * 127.0.0.1 only and serves many clients at once from one poll loop. In
 * demo mode it answers them from a world through its handler table; in
 * script mode it plays a script of expected client frames and canned
 * answers for named clients, and a mismatch ends the run with the script
 * line and, for a payload, the first byte offset that differs. Stop may be
 * called from any thread; either run then ends within 100 ms.
 */
#pragma once

#include "tools/devserver/ServerFrames.h"
#include "tools/devserver/Settings.h"

#include <atomic>
#include <string>
#include <vector>

namespace devserver {

// KeyBytePosition and ServerConfigKey from an installation configuration
// file; false with `error` set when KeyBytePosition is missing or either is
// malformed. A missing ServerConfigKey is the client's built-in one.
bool LoadSettings(const std::string& installConfigPath, ServerSettings& settings, Key& configKey,
                  std::string& error);

// A small "serverconfig.dat" for the demo, enciphered in whole blocks
// under `configKey`: the configuration value (the version a client names
// when it asks again), the song indexes as the first id list and an empty
// second one, and seven groups that list the songs and, when there are
// songs, the scenes; without songs, empty lists and seven empty groups.
Bytes BuildDemoConfig(const Key& configKey, const std::vector<std::uint32_t>& songs = {}, std::uint32_t value = 0);

struct RunResult {
    bool ok = false;
    std::string message;
};

class DevServer {
public:
    explicit DevServer(ServerSettings settings) : m_settings(std::move(settings)) {}
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Port 0 picks a free port; Port() tells which.
    bool Listen(int port, std::string& error);
    int Port() const { return m_port; }

    // One command a line, '#' starts a comment; payloads are hex, spaces
    // allowed. A command may start with a client's name ("A send ..."); one
    // without a name is for the unnamed client, which the first such
    // command waits for.
    //   client NAME connect        wait for the next client and call it NAME
    //   accept                     close the unnamed client and wait for the next
    //   key [16 hex digits]        send 2065 plain with this (or a random) key;
    //                              the server sends under it at once and reads
    //                              under it once the client's 2068 has arrived
    //   send ID plain|enc [HEX]    send a frame; a word "now+MS" in HEX is the
    //                              u32 of the monotonic clock's milliseconds
    //                              (a local client's game clock) plus MS, as
    //                              the line runs
    //   expect ID plain|enc|any [HEX]
    //                              the client's next frame: its id, its form and,
    //                              when given, its payload exactly (a byte
    //                              written "??" may be any); "within
    //                              MS ms" at the end waits that long instead of
    //                              5 s, the server's keep-alives keeping the
    //                              client from falling silent meanwhile once
    //                              nothing has been sent to it for 4 s
    //   expect nothing for MS ms   no frame arrives within MS milliseconds
    //   unordered ... end          the expect lines between, met in any order
    //   raw HEX                    send bytes as they stand
    //   hold / flush [N]           collect what is sent, then write it at once or
    //                              in pieces of N bytes
    //   sleep MS, close, reset     pause; close gracefully; close abortively
    //   expect-close               the client closes the connection
    //   config SIZE...             the configuration file as 2072 pieces of these sizes
    RunResult RunScript(const std::string& script);
    // Serves the world to every client until Stop.
    RunResult RunDemo();
    void Stop() { m_stop = true; }

private:
    ServerSettings m_settings;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
};

} // namespace devserver
