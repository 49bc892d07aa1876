/*
 * Looks resources up by name in one archive, an index file (.sai) with a data file (.sac), and
 * reads their bytes. StartArc has to succeed first: it descrambles and checks the index, then
 * checks the entries against the size of the data file. FindEntry then normalises a path and finds
 * its entry by hash and name, and ReadData reads from the data file at that entry's offset. The
 * open archive is shared by the whole process, while the arc folder is kept per thread.
 */
#include "System/ArcFile.h"

#include "System/Crc32.h"
#include "System/FileWin.h"
#include "System/LogMgr.h"
#include "System/QelException.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"
#include "platform/InstallConfig.h"

#include <cstring>

namespace {

struct ArcState {
    CArcIndex index;
    CFileWin data;
    bool open = false;
};

ArcState& State()
{
    static ArcState state;
    return state;
}

thread_local std::string t_arcFolder;

constexpr std::string_view kDatasPrefix = "DATAS\\";

} // namespace

bool SArcHeader::Read(ByteReader& in)
{
    return in.ReadU32(word0) && in.ReadU32(count) && in.ReadU32(nameTableSize) && in.ReadU32(word3);
}

void SArcHeader::Write(ByteWriter& out) const
{
    out.WriteU32(word0);
    out.WriteU32(count);
    out.WriteU32(nameTableSize);
    out.WriteU32(word3);
}

bool SArcEntry::Read(ByteReader& in)
{
    return in.ReadU32(hash) && in.ReadU32(size) && in.ReadU32(offset) && in.ReadU32(nameOffset);
}

void SArcEntry::Write(ByteWriter& out) const
{
    out.WriteU32(hash);
    out.WriteU32(size);
    out.WriteU32(offset);
    out.WriteU32(nameOffset);
}

// Adds up the characters, each less 32 in 8-bit arithmetic and shifted left by 0, 5, 10, 15 or 20
// bits in turn. "AB" gives 33 + (34 << 5) = 1121. The name must be normalised first, as the hash
// depends on case and on the kind of slash.
std::uint32_t ArcHashName(std::string_view normalisedName)
{
    std::uint32_t sum = 0;
    unsigned shift = 0;
    for (const char ch : normalisedName) {
        const auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) - 32);
        sum += static_cast<std::uint32_t>(c) << shift;
        shift = shift == 20 ? 0 : shift + 5;
    }
    return sum % 65521u;
}

// Brings a path to the form used for hashing and comparing: "datas/ui/a.dds" becomes "UI\A.DDS".
// An overlong path gives an empty string, which FindEntry tells apart from an empty path.
std::string NormaliseArcName(std::string_view path)
{
    if (path.size() > kMaxArcPath)
        return {};
    // One pass, as every resource open comes through here. A double-byte
    // character is stepped over whole: its trail byte may look like a letter.
    std::string name(path);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (gbk::IsLeadByte(c) && i + 1 < name.size())
            ++i;
        else if (c >= 'a' && c <= 'z')
            name[i] = static_cast<char>(c - 'a' + 'A');
        else if (c == '/')
            name[i] = '\\';
    }
    // This has to follow the loop, since the prefix is compared in upper case and with a
    // backslash.
    if (name.compare(0, kDatasPrefix.size(), kDatasPrefix) == 0)
        name.erase(0, kDatasPrefix.size());
    return name;
}

bool CArcIndex::Parse(std::span<const std::uint8_t> indexFile, std::uint32_t seed, std::uint32_t multiplier,
                      std::string& error)
{
    // Members are filled only after every check has passed, so a failed parse leaves the index
    // empty.
    Clear();
    ByteReader in(indexFile);
    SArcHeader header;
    if (!header.Read(in)) {
        error = "Arc index file is truncated";
        return false;
    }
    // Computed in 64 bits, because a large count times the entry size could wrap in 32 bits and
    // pass the check below.
    const std::uint64_t tableBytes = std::uint64_t{header.count} * SArcEntry::kSize;
    if (tableBytes + header.nameTableSize > in.Remaining()) {
        error = "Arc index file is truncated";
        return false;
    }
    std::vector<std::uint8_t> table(indexFile.begin() + SArcHeader::kSize,
                                    indexFile.begin() + SArcHeader::kSize + static_cast<std::ptrdiff_t>(tableBytes));
    Descramble(seed, multiplier, table.data(), table.data() + table.size());
    const auto namesBegin = indexFile.begin() + SArcHeader::kSize + static_cast<std::ptrdiff_t>(tableBytes);
    std::vector<std::uint8_t> names(namesBegin, namesBegin + header.nameTableSize);
    Descramble(seed, multiplier, names.data(), names.data() + names.size());

    std::vector<SArcEntry> entries(header.count);
    ByteReader tableReader(table);
    for (SArcEntry& e : entries) {
        e.Read(tableReader);
        // The name must start inside the table and end with a NUL there.
        if (e.nameOffset >= names.size() ||
            !std::memchr(names.data() + e.nameOffset, 0, names.size() - e.nameOffset)) {
            error = "Arc index file has a bad entry name";
            return false;
        }
    }
    m_entries = std::move(entries);
    m_names.assign(names.begin(), names.end());
    return true;
}

// Once this holds for the open data file, ReadData needs no check of its own against the file's
// end.
bool CArcIndex::FitsData(std::uint64_t dataSize, std::string& badName) const
{
    for (const SArcEntry& e : m_entries) {
        if (std::uint64_t{e.offset} + e.size > dataSize) {
            badName = std::string(NameOf(e));
            return false;
        }
    }
    return true;
}

void CArcIndex::Clear()
{
    m_entries.clear();
    m_names.clear();
}

// Relies on Parse having found a NUL at or after the name's offset; the view ends there.
std::string_view CArcIndex::NameOf(const SArcEntry& entry) const
{
    return std::string_view(m_names.data() + entry.nameOffset);
}

// Needs the entries in ascending order of hash. The halving steps move the base only onto entries
// with a smaller hash, so no match is left behind it. With hashes 3, 5, 5, 9, 12 and 12 wanted,
// the base goes from 0 to 2 to 3, and the scan finds 12 at 4. Entries may share a hash, so the
// name decides.
const SArcEntry* CArcIndex::Find(std::string_view normalisedName) const
{
    const std::uint32_t h = ArcHashName(normalisedName);
    const std::size_t n = m_entries.size();
    std::size_t base = 0;
    std::size_t step = n / 2;
    while (step != 0) {
        if (m_entries[base + step].hash < h)
            base += step;
        if (step < 2)
            break;
        step /= 2;
    }
    for (std::size_t i = base; i < n; ++i) {
        const SArcEntry& e = m_entries[i];
        if (e.hash > h)
            break;
        if (e.hash == h && NameOf(e) == normalisedName)
            return &e;
    }
    return nullptr;
}

// A setting that is absent gives the default seed, but one that is reported as an error throws.
std::uint32_t GetArchiveSeed()
{
    std::string error;
    const auto value = platform::GetInstallConfig().GetU32("ArchiveSeed", error);
    if (!error.empty())
        THROW_ERROR("%s", error.c_str());
    return value.value_or(kDefaultArchiveSeed);
}

void CArcFile::StartArc(const std::string& baseName)
{
    ArcState& state = State();
    // Closes the archive opened before, so entry pointers obtained from FindEntry must not be kept
    // across this call.
    EndArc();
    try {
        const std::string indexPath = baseName + ".sai";
        CFileWin indexFile;
        if (!indexFile.Open(indexPath))
            THROW_ERROR("Can't open arc index file [%s]", indexPath.c_str());
        const std::uint32_t seed = GetArchiveSeed();
        const std::uint32_t multiplier = GetScrambleMultiplier();

        std::uint8_t headerBytes[SArcHeader::kSize] = {};
        const std::uint32_t fileSize = indexFile.GetSize();
        SArcHeader header;
        // The reader covers only the bytes really read. For a file shorter than a header,
        // header.Read fails first, and the unsigned subtraction in the second half of the
        // condition, which would wrap, is not evaluated.
        ByteReader headerReader(headerBytes, indexFile.Read(headerBytes, sizeof headerBytes));
        // Checked before anything is allocated, so a huge count costs nothing.
        if (!header.Read(headerReader) ||
            std::uint64_t{header.count} * SArcEntry::kSize + header.nameTableSize > fileSize - SArcHeader::kSize)
            THROW_ERROR("Arc index file is truncated [%s]", indexPath.c_str());
        std::vector<std::uint8_t> bytes(fileSize);
        std::memcpy(bytes.data(), headerBytes, SArcHeader::kSize);
        const std::uint32_t rest = fileSize - SArcHeader::kSize;
        if (indexFile.Read(bytes.data() + SArcHeader::kSize, rest) != rest)
            THROW_ERROR("Arc index file is truncated [%s]", indexPath.c_str());
        std::string error;
        if (!state.index.Parse(bytes, seed, multiplier, error))
            THROW_ERROR("%s [%s]", error.c_str(), indexPath.c_str());

        const std::string dataPath = baseName + ".sac";
        if (!state.data.Open(dataPath))
            THROW_ERROR("Can't open arc file [%s]", dataPath.c_str());
        std::string badName;
        if (!state.index.FitsData(state.data.GetSize(), badName))
            THROW_ERROR("Arc entry lies outside the arc file [%s] [%s]", badName.c_str(), dataPath.c_str());
        // Set last, so that FindEntry and ReadData answer only once both files have passed their
        // checks.
        state.open = true;
    } catch (const CQelException& e) {
        // Drops whatever was loaded before the failure, so the archive is fully closed when the
        // caller gets the exception.
        EndArc();
        LOG_EVENT(2, e.GetText());
        throw;
    }
}

void CArcFile::EndArc()
{
    ArcState& state = State();
    state.index.Clear();
    state.data.Close();
    state.open = false;
}

bool CArcFile::IsOpen() { return State().open; }

// The result points into the shared index and is valid until the next StartArc or EndArc.
const SArcEntry* CArcFile::FindEntry(const std::string& path)
{
    const ArcState& state = State();
    if (!state.open)
        return nullptr;
    const std::string name = NormaliseArcName(path);
    if (name.empty() && !path.empty())
        return nullptr;
    return state.index.Find(name);
}

std::uint32_t CArcFile::ReadData(const SArcEntry& entry, std::uint32_t position, void* buffer, std::uint32_t count)
{
    const ArcState& state = State();
    if (!state.open || position >= entry.size)
        return 0;
    // The position is below the size here, so the subtraction can't wrap. With size 100, position
    // 90 and count 50, 10 bytes are asked for.
    const std::uint32_t n = std::min(count, entry.size - position);
    return state.data.ReadAt(std::uint64_t{entry.offset} + position, buffer, n);
}

void SetArcFolder(const std::string& folder) { t_arcFolder.assign(gbk::CutAt(folder, kMaxArcPath)); }
void ClearArcFolder() { t_arcFolder.clear(); }
const std::string& GetArcFolder() { return t_arcFolder; }
