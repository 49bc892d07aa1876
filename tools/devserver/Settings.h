/*
 * What the development server is started with: the installation's key
 * position, the server configuration file it hands out, the world it
 * serves with its songs' chart headers, and the bounds that decide when a client is cut off.
 */
#pragma once

#include "tools/devserver/ChartHeaders.h"
#include "tools/devserver/ServerFrames.h"
#include "tools/devserver/World.h"

#include <chrono>
#include <functional>
#include <set>
#include <string>

namespace devserver {

struct Limits {
    int keepAliveMs = 10000;   // the server's 10000 after this long without a client frame; 0: never
    int idleLimitMs = 60000;   // a client silent this long is cut off; 0: never
    int floodFrames = 2000;    // frames a client may send in one second; 0: no limit
    std::size_t outputLimit = std::size_t{4} << 20;  // unsent bytes before a client counts as not reading
    std::size_t maxClients = 256;
};

struct ServerSettings {
    ServerSettings(int position = 0, Bytes config = {}) : keyBytePosition(position), configFile(std::move(config)) {}

    int keyBytePosition = 0;
    Bytes configFile;  // "serverconfig.dat" as served in message 2072; empty: none
    World world;
    // The chart headers a game start sends, by song id.
    ChartHeaders charts;
    Limits limits;
    // How long after the first player asks the match begins.
    std::chrono::milliseconds matchLead = std::chrono::minutes(3);
    // How long a match room stands, its players seated and counted down,
    // between the last of them having built it and its song's start; 0:
    // the song starts at once.
    std::chrono::milliseconds matchHold = std::chrono::seconds(5);
    // Where session events go (one line each, no newline); empty: standard error.
    std::function<void(const std::string&)> log;
    // The message ids whose frames the demo writes to standard output as
    // they come in and go out, so that a test can follow them.
    std::set<std::uint16_t> traced;
    // What the handlers take the time from; empty: the steady clock. Tests
    // move their own.
    std::function<std::chrono::steady_clock::time_point()> clock;

    std::chrono::steady_clock::time_point Now() const { return clock ? clock() : std::chrono::steady_clock::now(); }
};

} // namespace devserver
