// The development server's world file on arbitrary text: a world that reads
// leaves no error, one that does not names the file and, past the first
// line, the line; every channel it keeps is found again by its numbers.
#include "tools/devserver/World.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto world = devserver::ParseWorld(text, "w", error);
    if (!world) {
        if (error.rfind("w", 0) != 0)
            std::abort();
        return 0;
    }
    if (!error.empty())
        std::abort();
    for (const auto& channel : world->channels)
        if (!world->FindChannel(channel.group, channel.index))
            std::abort();
    for (const auto& account : world->accounts)
        if (!world->FindAccount(account.name))
            std::abort();
    return 0;
}
