// The song list entries and the dress table lines on arbitrary bytes: the
// entries read stay whole records, and every line yields names within their
// fields.
#include "System/MemReader.h"
#include "game/SongMgr.h"
#include "platform/ByteIO.h"
#include "world/DressTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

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

    std::vector<char> text(data, data + size);
    text.push_back('\0');
    CMemReader reader(text.data(), static_cast<std::uint32_t>(text.size()));
    char line[CMemReader::kLineBuffer];
    CDressTable table;
    while (reader.ReadLine(line)) {
        std::int32_t id = 0;
        DressEntry entry;
        if (!CDressTable::ParseLine(line, id, entry))
            continue;
        if (entry.modelFile.size() > 99 || entry.viewName.size() > entry.modelFile.size() + 4)
            std::abort();
        table[id] = entry;
    }
    return 0;
}
