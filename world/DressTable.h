/*
 * The dress table: for every wearable item id the mesh that shows it on a 3D
 * avatar, the name the avatar view control shows for it, and the body slot
 * it takes. Read once at start-up from "dress.txt". Looking an id up never
 * changes the table: item ids come from the server, and an id the table
 * does not hold answers with one shared empty entry whose kind matches no
 * slot.
 */
#pragma once

#include <cstddef>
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

class CDressTable {
public:
    // The longest item file name a line may give; a longer one makes the
    // line unusable rather than naming a different, cut-off file.
    static constexpr std::size_t kMaxNameLength = 99;

    // Fills the table from "dress.txt" of "Datas.bin"; false when the file
    // cannot be opened (the table stays as it was).
    bool Load();
    // The same over a text already in memory (`size` bytes, a NUL ends it
    // early). Lines with an id already held replace that entry.
    void LoadFromText(const char* text, std::size_t size);

    // The entry of an item, or the empty entry (empty names, kind -1).
    const DressEntry& Find(std::int32_t id) const;
    bool Contains(std::int32_t id) const { return m_entries.count(id) != 0; }
    std::size_t size() const { return m_entries.size(); }
    void Set(std::int32_t id, DressEntry entry) { m_entries[id] = std::move(entry); }

    // The parts of one line: a signed decimal id and a name of at most
    // kMaxNameLength characters. False for a line that gives no id in range
    // or no usable name.
    static bool ParseLine(const char* line, std::int32_t& id, DressEntry& entry);
    static std::int32_t KindOf(std::string_view name);

private:
    std::map<std::int32_t, DressEntry> m_entries;
};

CDressTable& GetDressTable();
