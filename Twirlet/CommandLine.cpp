/*
 * Checks the argument count, then the host, then the port, and stops at the first that fails with
 * its error text, so host and port are a usable pair only when the result is true.
 */
#include "Twirlet/CommandLine.h"

#include "Twirlet/TwirletCore.h"

#include <arpa/inet.h>

#include <charconv>

namespace {

bool IsDottedAddress(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

} // namespace

bool ParseCompanionArgs(const std::vector<std::string>& args, const std::string& installServer, std::string& host,
                        std::uint16_t& port, std::string& error)
{
    if (args.size() > 2) {
        error = "too many arguments";
        return false;
    }
    // An empty HOST argument is not replaced by a default; it fails the address check.
    host = args.empty() ? (installServer.empty() ? std::string("127.0.0.1") : installServer) : args[0];
    if (!IsDottedAddress(host)) {
        error = args.empty() ? "CompanionServer in install.cfg is not a dotted address" : "HOST is not a dotted address";
        return false;
    }
    port = CTwirletCore::kDefaultPort;
    if (args.size() == 2) {
        unsigned value = 0;
        const std::string& text = args[1];
        // An unsigned from_chars takes no sign or leading blank, and the end check refuses
        // leftovers such as the x of 80x. 70000 parses but is refused here, before the cast could
        // wrap it to 4464.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) {
            error = "PORT is not a number from 1 to 65535";
            return false;
        }
        port = static_cast<std::uint16_t>(value);
    }
    return true;
}
