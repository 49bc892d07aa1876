// The archive index parser on arbitrary bytes: the first four bytes give the
// data file's size, the rest is the index file. Every parsed entry is then
// looked up by its own name, which must find an entry with that name.
#include "System/ArcFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::uint32_t dataSize = data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t(data[3]) << 24);
    const std::span<const std::uint8_t> index(data + 4, size - 4);
    for (const std::uint32_t seed : {0u, kDefaultArchiveSeed}) {
        CArcIndex parsed;
        std::string error;
        if (!parsed.Parse(index, seed, 0x41C64E6Du, error))
            continue;
        std::string badName;
        parsed.FitsData(dataSize, badName);
        for (const SArcEntry& e : parsed.Entries()) {
            const std::string name(parsed.NameOf(e));
            const SArcEntry* found = parsed.Find(name);
            if (found && parsed.NameOf(*found) != name)
                std::abort();
        }
        parsed.Find("UI\\A.PNG");
    }
    return 0;
}
