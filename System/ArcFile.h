/*
 * The packed archive: an index (base name + ".sai") of hash-sorted entries
 * and their names, both stored scrambled, and a data file (".sac") holding
 * each entry's bytes. StartArc reads and checks the whole index before it is
 * used: counts, the name table, every name offset and its NUL, and every
 * entry's data range against the data file, so a damaged archive fails at
 * start-up and lookups and reads never leave their buffers. Lookups and
 * entry reads may run on any thread while the archive is open; StartArc and
 * EndArc run while no other thread reads. The current archive folder, which
 * tells CPackFile the prefix of relative names, is per thread.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ByteReader;
class ByteWriter;

// Installation constants ("ArchiveSeed" and "ArchiveMultiplier" in
// install.cfg) when the file does not set them.
inline constexpr std::uint32_t kDefaultArchiveSeed = 0x7A3C91E5u;

inline constexpr std::size_t kMaxArcPath = 259;

struct SArcHeader {
    static constexpr std::size_t kSize = 16;
    std::uint32_t word0 = 0; // not used
    std::uint32_t count = 0;
    std::uint32_t nameTableSize = 0;
    std::uint32_t word3 = 0; // not used

    bool Read(ByteReader& in);
    void Write(ByteWriter& out) const;
};

struct SArcEntry {
    static constexpr std::size_t kSize = 16;
    std::uint32_t hash = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;     // in the data file
    std::uint32_t nameOffset = 0; // in the name table

    bool Read(ByteReader& in);
    void Write(ByteWriter& out) const;
};

std::uint32_t ArcHashName(std::string_view normalisedName);

// The archive's spelling of a path: single-byte letters upper-cased, '/'
// turned into '\', a leading "DATAS\" dropped. Empty for a path longer than
// kMaxArcPath.
std::string NormaliseArcName(std::string_view path);

// A parsed, descrambled and checked index.
class CArcIndex {
public:
    // The whole index file. False with a reason on damaged bytes; the index
    // is then empty.
    bool Parse(std::span<const std::uint8_t> indexFile, std::uint32_t seed, std::uint32_t multiplier,
               std::string& error);
    // False with the first entry's name when an entry's data lies beyond
    // `dataSize`.
    bool FitsData(std::uint64_t dataSize, std::string& badName) const;
    void Clear();

    const SArcEntry* Find(std::string_view normalisedName) const;
    std::string_view NameOf(const SArcEntry& entry) const;
    const std::vector<SArcEntry>& Entries() const { return m_entries; }

private:
    std::vector<SArcEntry> m_entries;
    std::vector<char> m_names;
};

class CArcFile {
public:
    // Raises "Can't open arc index file [%s]", "Can't open arc file [%s]",
    // or a damaged-index error, after logging it.
    static void StartArc(const std::string& baseName);
    static void EndArc();
    static bool IsOpen();

    // The entry of a resolved path, or null. Valid until EndArc.
    static const SArcEntry* FindEntry(const std::string& path);
    // Reads at most `count` bytes of the entry from `position` on; never
    // beyond the entry.
    static std::uint32_t ReadData(const SArcEntry& entry, std::uint32_t position, void* buffer, std::uint32_t count);
};

// The archive seed of the installation; raises on a malformed value.
std::uint32_t GetArchiveSeed();

void SetArcFolder(const std::string& folder);
void ClearArcFolder();
const std::string& GetArcFolder();

// The given archive folder for the scope's life, then the caller's again
// (none when the caller had none).
class CArcFolderScope {
public:
    explicit CArcFolderScope(const std::string& folder) : m_previous(GetArcFolder()) { SetArcFolder(folder); }
    ~CArcFolderScope()
    {
        if (m_previous.empty())
            ClearArcFolder();
        else
            SetArcFolder(m_previous);
    }
    CArcFolderScope(const CArcFolderScope&) = delete;
    CArcFolderScope& operator=(const CArcFolderScope&) = delete;

private:
    std::string m_previous;
};
