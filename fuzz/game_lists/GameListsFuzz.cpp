// The song list entries on arbitrary bytes: the entries read stay whole
// records.
#include "game/SongMgr.h"
#include "platform/ByteIO.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader in(data, size);
    std::size_t read = 0;
    for (SongEntry entry; entry.Read(in);) {
        ++read;
        if (entry.FileNameText().size() > entry.fileName.size())
            std::abort();
    }
    if (read != size / SongEntry::kSize)
        std::abort();
    return 0;
}
