/*
 * Turns the lines of a text file into dress entries and answers lookups by item id. Load brings
 * the packed file into memory and hands it to LoadFromText, which splits it into lines and lets
 * ParseLine take each one apart; a line that ParseLine refuses is passed over without ending the
 * load. Callers of GetDressTable share one table, and lookups in it give the empty entry until a
 * load or Set has filled it.
 */
#include "world/DressTable.h"

#include "System/ArcFile.h"
#include "System/MemReader.h"
#include "System/PackFile.h"

#include <array>
#include <climits>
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
    // The leading underscore keeps the two halves of the list apart: "a_woman_coat.x" does not
    // contain "_man_coat", because its "man" follows "wo" and not an underscore.
    for (const auto& [suffix, kind] : kSuffixKinds)
        if (name.find(suffix) != std::string_view::npos)
            return kind;
    return -1;
}

namespace {

// What sscanf's "%d" and "%s" take as white space.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Stops at the terminating NUL, which does not count as space, so the text must end in one.
const char* SkipSpace(const char* p)
{
    while (IsSpace(*p))
        ++p;
    return p;
}

// A signed decimal number the way "%d" reads one, refused when it does not
// fit 32 bits instead of leaving the value to the C library.
const char* ReadId(const char* p, std::int32_t& id)
{
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return nullptr;
    // The limit inside the loop is one above INT32_MAX so that -2147483648 gets through, and
    // leaving there keeps the 64-bit sum from overflowing however many digits follow. The test
    // after the sign is applied then refuses a positive 2147483648.
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > std::int64_t(INT32_MAX) + 1)
            return nullptr;
    }
    value = negative ? -value : value;
    if (value > INT32_MAX)
        return nullptr;
    id = static_cast<std::int32_t>(value);
    return p;
}

} // namespace

bool CDressTable::ParseLine(const char* line, std::int32_t& id, DressEntry& entry)
{
    // The id is already written when the name turns out to be unusable, so a caller must check the
    // result before using it.
    const char* p = ReadId(SkipSpace(line), id);
    if (!p)
        return false;
    // No space is needed between the parts: "12abc" gives id 12 and name "abc", while "12" alone
    // leaves an empty name and is refused.
    p = SkipSpace(p);
    const char* end = p;
    while (*end && !IsSpace(*end))
        ++end;
    const std::size_t length = static_cast<std::size_t>(end - p);
    if (length == 0 || length > kMaxNameLength)
        return false;
    const std::string_view n(p, length);
    entry.modelFile = std::string(n);
    const std::size_t dot = n.find('.');
    const bool garment = n.find("coat") != n.npos || n.find("pant") != n.npos || n.find("shoes") != n.npos ||
                         n.find("one") != n.npos;
    // The dot stays with the second part, so "a_man_coat.x" is shown as "a_man_coat_.x". For an
    // animated id the extension is replaced instead: "b.x" under id 1421 becomes "b_.an".
    if (garment && dot != n.npos)
        entry.viewName = std::string(n.substr(0, dot)) + "_" + std::string(n.substr(dot));
    else if (!garment && id >= kFirstAnimatedView && id <= kLastAnimatedView)
        entry.viewName = (dot == n.npos ? std::string() : std::string(n.substr(0, dot)) + "_") + ".an";
    else
        entry.viewName = entry.modelFile;
    entry.kind = KindOf(n);
    return true;
}

const DressEntry& CDressTable::Find(std::int32_t id) const
{
    static const DressEntry kEmpty;
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? kEmpty : it->second;
}

void CDressTable::LoadFromText(const char* text, std::size_t size)
{
    std::vector<char> copy(text, text + size);
    copy.push_back('\0');
    CMemReader reader(copy.data(), static_cast<std::uint32_t>(copy.size()));
    char line[CMemReader::kLineBuffer];
    while (reader.ReadLine(line)) {
        std::int32_t id = 0;
        DressEntry entry;
        if (ParseLine(line, id, entry))
            m_entries[id] = std::move(entry);
    }
}

bool CDressTable::Load()
{
    SetArcFolder("Datas.bin");
    CPackFile file;
    if (!file.Open("dress.txt"))
        return false;
    std::vector<char> text(file.GetSize());
    // Cut to the number of bytes actually read, so that a short read does not leave zero bytes at
    // the end to be parsed.
    text.resize(file.Read(text.data(), static_cast<std::uint32_t>(text.size())));
    file.Close();
    LoadFromText(text.data(), text.size());
    return true;
}
