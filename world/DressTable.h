/*
 * The dress table: for every wearable item id the mesh that shows it on a 3D
 * avatar, the name the avatar view control shows for it, and the body slot
 * it takes. Read once at start-up from "dress.txt".
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct DressEntry {
    std::string modelFile;
    std::string viewName;
    // Slot kind from the name's suffix; -1 when the name carries none, which
    // also keeps the empty entry of an unknown id from matching any kind.
    std::int32_t kind = -1;
};

// Item id to entry. Looking up an id the table does not hold (operator[])
// adds and returns an empty entry; callers rely on that.
class CDressTable : public std::map<std::int32_t, DressEntry> {
public:
    // Fills the table from "dress.txt" of "Datas.bin"; false when the file
    // cannot be opened (the table stays as it was).
    bool Load();

    // The parts of one line, for the loader and its tests.
    static bool ParseLine(const char* line, std::int32_t& id, DressEntry& entry);
    static std::int32_t KindOf(std::string_view name);
};

CDressTable& GetDressTable();
