// The dress table on arbitrary text: every entry it keeps has a name within
// its field and a view name at most one "_" and an ".an" longer, and looking
// up any id leaves the table as it was.
#include "world/DressTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CDressTable table;
    table.LoadFromText(reinterpret_cast<const char*>(data), size);
    const std::size_t held = table.size();
    std::int32_t probe = 0;
    if (size >= sizeof probe)
        std::memcpy(&probe, data, sizeof probe);
    for (std::int32_t id : {probe, 0, -1, 1421, 1432}) {
        const DressEntry& entry = table.Find(id);
        if (entry.modelFile.size() > CDressTable::kMaxNameLength || entry.viewName.size() > entry.modelFile.size() + 4)
            std::abort();
        if (!table.Contains(id) && (entry.kind != -1 || !entry.modelFile.empty()))
            std::abort();
    }
    if (table.size() != held)
        std::abort();
    return 0;
}
