/*
 * Reads the song list file into one full list and a keyboard or mat list, then answers lookups by
 * list value and position. Load runs the steps in order: drop the old data, read and split the
 * records, look for the music files, then go through the server configuration or rebuild the mark
 * lists. The index tables lead from a position in a list to the song's place in allSongs, whose
 * order filePresent shares. The mark lists hold positions only, which MarkedSong turns back into
 * entries.
 */
#include "game/SongMgr.h"

#include "System/Directory.h"
#include "System/FileWin.h"
#include "System/GameConfig.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"

#include <cstring>
#include <filesystem>
#include <set>

namespace {

constexpr const char* kSongList = "music\\Songlist.dat";
constexpr const char* kMusicFolder = "music";

template <std::size_t N>
bool ReadArray(ByteReader& in, std::array<char, N>& a)
{
    return in.ReadBytes(a.data(), N);
}
template <std::size_t N>
bool ReadArray(ByteReader& in, std::array<std::uint8_t, N>& a)
{
    return in.ReadBytes(a.data(), N);
}
// The element size chooses the two-byte or four-byte read. After a failure ok short-circuits the
// remaining reads, so later elements keep their values.
template <class T, std::size_t N>
bool ReadNumbers(ByteReader& in, std::array<T, N>& a)
{
    bool ok = true;
    for (T& v : a) {
        if constexpr (sizeof(T) == 2)
            ok = ok && in.ReadI16(v);
        else
            ok = ok && in.ReadI32(v);
    }
    return ok;
}

} // namespace

bool SongEntry::Read(ByteReader& in)
{
    // The chain follows the record's byte order, because each read continues where the last one
    // ended; swapping two fields would mix up their contents. Reading by field keeps struct
    // padding out of the matter, and the widths add up to the 756 of kSize. A failed read stops
    // the chain, so after false the entry is only partly filled.
    return ReadArray(in, fileName) && ReadArray(in, iconName) && ReadArray(in, labelName) &&
           ReadArray(in, previewName) && in.ReadU8(markNew) && in.ReadU8(markHot) && in.ReadU8(markRecommended) &&
           ReadArray(in, texts) && in.ReadI32(group) && in.ReadI32(songId) && ReadArray(in, values1) &&
           ReadNumbers(in, level) && ReadArray(in, values2) && ReadNumbers(in, noteCount) &&
           ReadArray(in, values3) && ReadArray(in, caption) && ReadNumbers(in, length) && ReadArray(in, values4);
}

std::string SongEntry::FileNameText() const
{
    // A name that fills all 64 bytes has no NUL, hence the bounded length.
    return std::string(fileName.data(), strnlen(fileName.data(), fileName.size()));
}

std::string SongEntry::TitleText() const
{
    // Record offsets less the start of their member: values3 begins at byte 508 and caption at
    // 588. The title therefore starts at values3[56] and has 24 bytes there and 40 in the caption,
    // 64 at most. Resizing an earlier member would move these starts.
    constexpr std::size_t kTitleInValues3 = 564 - 508, kTitleInCaption = 628 - 588;
    std::string title;
    for (std::size_t i = kTitleInValues3; i < values3.size(); ++i) {
        // A NUL in this part ends the whole title; going on to the caption would append bytes that
        // lie behind its end.
        if (values3[i] == 0)
            return title;
        title += char(values3[i]);
    }
    for (std::size_t i = 0; i < kTitleInCaption; ++i) {
        if (caption[i] == '\0')
            break;
        title += caption[i];
    }
    return title;
}

std::string SongEntry::SingerText() const
{
    constexpr std::size_t kSingerInCaption = 628 - 588;
    const char* singer = caption.data() + kSingerInCaption;
    return std::string(singer, strnlen(singer, caption.size() - kSingerInCaption));
}

std::uint32_t SongEntry::PlaySeconds(int difficulty) const
{
    if (difficulty < 0 || difficulty > 2)
        return 0;
    // values4 begins at byte 700, so difficulty 2 reads values4[36] to values4[39]. The bytes are
    // joined lowest first, whatever the machine's own order.
    const std::size_t at = 728 - 700 + 4 * std::size_t(difficulty);
    return std::uint32_t(values4[at]) | std::uint32_t(values4[at + 1]) << 8 | std::uint32_t(values4[at + 2]) << 16 |
           std::uint32_t(values4[at + 3]) << 24;
}

CSongMgr::CSongMgr() = default;
CSongMgr::~CSongMgr() = default;

// The result is dropped: without a song list the manager still exists, with empty lists.
void CSongMgr::Init() { Load(); }

// Load counts up and appends, so everything has to start from zero or a second load would double
// the songs.
void CSongMgr::Clear()
{
    allSongs.clear();
    keyboardSongs.clear();
    matSongs.clear();
    filePresent.clear();
    m_keyboardIndex.clear();
    m_matIndex.clear();
    m_allIndex.clear();
    songCount = keyboardCount = matCount = 0;
    m_keyboardMarks = {};
    m_matMarks = {};
}

bool CSongMgr::Load()
{
    CFileWin file;
    if (!file.Open(kSongList))
        return false;
    std::vector<std::uint8_t> bytes(file.GetSize());
    // Cut to the bytes really read, so that a short read is not parsed as records full of zeros.
    bytes.resize(file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    file.Close();

    // Only now that the file has been opened are the old lists dropped; a reload that fails to
    // open it keeps them.
    Clear();
    ByteReader in(bytes);
    std::uint16_t count = 0;
    in.ReadU16(count);
    filePresent.assign(count, 0);
    for (std::uint16_t i = 0; i < count; ++i) {
        SongEntry entry;
        // A list that ends early keeps the songs read so far.
        if (!entry.Read(in))
            break;
        // The marks stored in the file are ignored. They are zeroed before the copies below, so
        // both lists start unmarked.
        entry.markNew = entry.markHot = entry.markRecommended = 0;
        // Any group other than 1 counts as dance mat. The index is noted before the entry joins
        // allSongs, whose size is then the place the entry will get: groups 1, 0, 1 give a
        // keyboard index of 0, 2 and a mat index of 1.
        if (entry.group == 1) {
            keyboardSongs.push_back(entry);
            m_keyboardIndex.push_back(allSongs.size());
            ++keyboardCount;
        } else {
            matSongs.push_back(entry);
            m_matIndex.push_back(allSongs.size());
            ++matCount;
        }
        // Position and index are equal here; the table lets IsFilePresent treat all three lists
        // alike.
        m_allIndex.push_back(allSongs.size());
        allSongs.push_back(entry);
    }
    songCount = static_cast<std::uint16_t>(allSongs.size());
    // The count in the file may exceed the records read, so the flags are cut back to one per
    // song.
    filePresent.resize(allSongs.size());

    ScanMusicFolder();
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->LoadServerConfig();
    else
        RebuildMarkLists();
    return true;
}

void CSongMgr::ScanMusicFolder()
{
    // The stems of the ".ogg" files, compared with the song names as they
    // are spelt; the extension is matched in any letter case.
    std::set<std::string> stems;
    const auto folder = ResolveDiskName(kMusicFolder);
    if (!folder)
        return;
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields no items instead of an
    // exception.
    for (const auto& item : std::filesystem::directory_iterator(*folder, ec)) {
        if (!item.is_regular_file(ec))
            continue;
        const std::string name = gbk::FromUtf8(item.path().filename().string());
        if (name.size() < 4 || gbk::ToLowerAscii(name.substr(name.size() - 4)) != ".ogg")
            continue;
        stems.insert(name.substr(0, name.find('.')));
    }
    // Flags are only set here, never taken back; Load zeroes them beforehand.
    for (std::size_t i = 0; i < allSongs.size() && i < filePresent.size(); ++i) {
        // A name that is no more than its extension names no music.
        const std::string fileName = allSongs[i].FileNameText();
        // The last four characters go whatever they are: "abc.ogg" and "abc.mp3" both look for the
        // stem "abc".
        if (fileName.size() > 4 && stems.count(fileName.substr(0, fileName.size() - 4)))
            filePresent[i] = 1;
    }
}

// Works from the marks in allSongs alone, so it must run again after they change; the copies in
// the group lists are not looked at.
void CSongMgr::RebuildMarkLists()
{
    m_keyboardMarks = {};
    m_matMarks = {};
    for (const SongEntry& song : allSongs) {
        MarkLists& marks = song.group == 1 ? m_keyboardMarks : m_matMarks;
        // songId 10001 gives position 0 and 20012 gives 11. This finds the right song only while
        // each group's records stand in the file in the order of their numbers, starting at 1.
        const std::int32_t position = song.songId % 10000 - 1;
        if (song.markNew)
            marks.newSongs.push_back(position);
        if (song.markHot)
            marks.hotSongs.push_back(position);
        if (song.markRecommended)
            marks.recommendedSongs.push_back(position);
    }
}

const std::vector<SongEntry>& CSongMgr::ListOf(int list) const
{
    return list == 1 ? keyboardSongs : list == 0 ? matSongs : allSongs;
}

const std::vector<std::size_t>& CSongMgr::IndexOf(int list) const
{
    return list == 1 ? m_keyboardIndex : list == 0 ? m_matIndex : m_allIndex;
}

void CSongMgr::GetSong(std::int32_t position, SongEntry& entry, int list) const
{
    const std::vector<SongEntry>& songs = ListOf(list);
    entry = position >= 0 && static_cast<std::size_t>(position) < songs.size() ? songs[position] : SongEntry{};
}

std::uint32_t CSongMgr::IsFilePresent(std::int32_t position, int list) const
{
    const std::vector<std::size_t>& index = IndexOf(list);
    // The second bound guards the step from list position to allSongs. If the file's third record
    // is the first mat song, position 0 of list 0 reads filePresent[2].
    if (position < 0 || static_cast<std::size_t>(position) >= index.size() || index[position] >= filePresent.size())
        return 0;
    return filePresent[index[position]];
}

std::size_t CSongMgr::GetNewCount(int list) const { return MarksOf(list).newSongs.size(); }
std::size_t CSongMgr::GetHotCount(int list) const { return MarksOf(list).hotSongs.size(); }
std::size_t CSongMgr::GetRecommendCount(int list) const { return MarksOf(list).recommendedSongs.size(); }

// Shared by the three getters below. The entry is overwritten in either case, so a caller's
// earlier song does not survive a failed lookup.
std::int32_t CSongMgr::MarkedSong(const std::vector<std::int32_t>& marks, std::size_t i, SongEntry& entry,
                                  int list) const
{
    if (i >= marks.size()) {
        entry = SongEntry{};
        return -1;
    }
    GetSong(marks[i], entry, list);
    return marks[i];
}

std::int32_t CSongMgr::GetNewSong(std::size_t i, SongEntry& entry, int list) const
{
    return MarkedSong(MarksOf(list).newSongs, i, entry, list);
}

std::int32_t CSongMgr::GetHotSong(std::size_t i, SongEntry& entry, int list) const
{
    return MarkedSong(MarksOf(list).hotSongs, i, entry, list);
}

std::int32_t CSongMgr::GetRecommendSong(std::size_t i, SongEntry& entry, int list) const
{
    return MarkedSong(MarksOf(list).recommendedSongs, i, entry, list);
}
