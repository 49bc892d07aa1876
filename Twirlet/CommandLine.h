/*
 * The companion's command line: `Twirlet [HOST [PORT]]`. The host is a
 * dotted IPv4 address and the port 1 to 65535; without a host the
 * installation's CompanionServer (127.0.0.1 when unset) and port 16010. A
 * line that does not read this way is refused with the usage text, before
 * any connection, so the server the companion would hand to the game is
 * always one it could have used itself.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kCompanionUsage = "usage: Twirlet [HOST [PORT]]  (HOST a dotted address, PORT 1-65535)";

// args without the program's name; installServer: the installation's
// CompanionServer, empty when unset.
bool ParseCompanionArgs(const std::vector<std::string>& args, const std::string& installServer, std::string& host,
                        std::uint16_t& port, std::string& error);
