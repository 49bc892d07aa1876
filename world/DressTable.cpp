#include "world/DressTable.h"

#include "System/ArcFile.h"
#include "System/MemReader.h"
#include "System/PackFile.h"

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

CDressTable g_dressTable;

// Tested in this order; the first suffix found anywhere in the name wins.
constexpr std::array<std::pair<const char*, std::int32_t>, 28> kSuffixKinds = {{
    {"_man_face", 0},         {"_man_hair", 1},         {"_man_coat", 2},        {"_man_pant", 3},
    {"_man_shoes", 5},        {"_man_hand", 4},         {"_man_expression", 6},  {"_man_glass", 7},
    {"_man_mask", 57},        {"_man_chibang", 8},      {"_man_lingdang", 9},    {"_man_one", 50},
    {"_man_set", 201},        {"_man_starface", 51},    {"_woman_face", 100},    {"_woman_hair", 101},
    {"_woman_coat", 102},     {"_woman_pant", 103},     {"_woman_shoes", 105},   {"_woman_hand", 104},
    {"_woman_expression", 106}, {"_woman_glass", 107},  {"_woman_mask", 157},    {"_woman_chibang", 108},
    {"_woman_lingdang", 109}, {"_woman_one", 150},      {"_woman_set", 200},     {"_woman_starface", 151},
}};

// Items whose view is a picture animation rather than a mesh.
constexpr std::int32_t kFirstAnimatedView = 1421, kLastAnimatedView = 1432;

} // namespace

CDressTable& GetDressTable() { return g_dressTable; }

std::int32_t CDressTable::KindOf(std::string_view name)
{
    for (const auto& [suffix, kind] : kSuffixKinds)
        if (name.find(suffix) != std::string_view::npos)
            return kind;
    return -1;
}

bool CDressTable::ParseLine(const char* line, std::int32_t& id, DressEntry& entry)
{
    char name[100] = {};
    if (std::sscanf(line, "%d %99s", &id, name) != 2)
        return false;
    entry.modelFile = name;
    entry.viewName = name;
    const std::string_view n(name);
    const std::size_t dot = entry.viewName.find('.');
    const bool garment = n.find("coat") != n.npos || n.find("pant") != n.npos || n.find("shoes") != n.npos ||
                         n.find("one") != n.npos;
    if (garment) {
        if (dot != std::string::npos)
            entry.viewName.insert(dot, "_");
    } else if (id >= kFirstAnimatedView && id <= kLastAnimatedView) {
        entry.viewName = (dot == std::string::npos ? std::string() : entry.viewName.substr(0, dot) + "_") + ".an";
    }
    entry.kind = KindOf(n);
    return true;
}

bool CDressTable::Load()
{
    SetArcFolder("Datas.bin");
    CPackFile file;
    if (!file.Open("dress.txt"))
        return false;
    std::vector<char> text(file.GetSize() + 1, '\0');
    text.resize(file.Read(text.data(), file.GetSize()) + 1);
    text.back() = '\0';
    file.Close();

    CMemReader reader(text.data(), static_cast<std::uint32_t>(text.size()));
    char line[CMemReader::kLineBuffer];
    while (reader.ReadLine(line)) {
        std::int32_t id = 0;
        DressEntry entry;
        if (ParseLine(line, id, entry))
            (*this)[id] = std::move(entry);
    }
    return true;
}
