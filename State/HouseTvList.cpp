/*
 * Finds the saved replays and screenshots, dates them and keeps each kind as a sorted list with a
 * chosen row and a current page. ReadReplays takes the date from a file's header, ReadScreenshots
 * from its name; a file that yields none is logged and left out without stopping the rest. The
 * constructor sorts before it chooses a row and derives the page from that row. Later calls keep
 * the chosen row inside the list, or at -1 when it is empty, and the page between 1 and Pages().
 */
#include "State/HouseTvList.h"

#include "Note/Replay.h"
#include "System/LogMgr.h"
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "platform/PathResolver.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

// Must be lower case, because EndsWithFolded folds the name and not the extension.
constexpr std::string_view kScreenshotExtension = ".bmp";

// Folds A to Z only, independent of the locale: "A.BMP" ends with ".bmp". The length check comes
// first, as the subtraction below would wrap for a shorter name.
bool EndsWithFolded(const std::string& name, std::string_view extension)
{
    if (name.size() < extension.size())
        return false;
    const std::string_view tail = std::string_view(name).substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Empty text is refused explicitly, since all_of is true for an empty range.
bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Expects digits only and does not check for overflow; the callers here pass at most four, so
// "0131" gives 131.
std::int32_t Number(std::string_view digits)
{
    std::int32_t n = 0;
    for (const char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

// Month, day and time of day as a clock shows them; the year is the
// caller's.
bool InRange(const TvFileEntry& e)
{
    // The day is compared with 31 whatever the month.
    return e.month >= 1 && e.month <= 12 && e.day >= 1 && e.day <= 31 && e.hour >= 0 && e.hour <= 23 &&
           e.minute >= 0 && e.minute <= 59 && e.second >= 0 && e.second <= 59;
}

void Skip(const std::string& path, const char* why)
{
    LOG_EVENT(2, ("The television leaves out " + path + ": " + why).c_str());
}

// The folder below the working directory, whatever the case of its name;
// empty when there is none.
std::string FindFolder(const char* name)
{
    const auto path = platform::ResolveInstallPath(name);
    // A plain file of that name counts as no folder.
    return path && platform::IsDirectory(*path) ? *path : std::string();
}

// The names in the folder that are no folders themselves. Whether a name
// is a regular file is left to the reading, which checks the file it opened:
// a stat of each name here would add half as much again to the reading.
std::vector<std::string> ListNonFolders(const std::string& path)
{
    // A folder that cannot be opened gives an empty list, the same as one without files.
    std::vector<std::string> names;
    DIR* const dir = opendir(path.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // A file system that does not tell the kind of an entry is asked.
        const bool folder = entry->d_type == DT_UNKNOWN ? platform::IsDirectory(path + "/" + entry->d_name)
                                                        : entry->d_type == DT_DIR;
        if (!folder)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// The operands are swapped, b before a, which turns the ascending order of tie into a descending
// one. Names differ within a folder, so no two entries compare equal. Years compare only within
// one kind: replays hold two digits, screenshots four.
void SortNewestFirst(std::vector<TvFileEntry>& entries)
{
    // Two files of one second: the later name first, which is the one saved
    // later.
    std::sort(entries.begin(), entries.end(), [](const TvFileEntry& a, const TvFileEntry& b) {
        return std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second, b.name) <
               std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.name);
    });
}

} // namespace

std::string TvFileEntry::DateText() const
{
    // "年", "月" and "日" in GBK.
    char text[96];
    // A screenshot's year is complete, while a replay's 7 is printed as 2007. The time is not
    // padded, so five past nine reads "9:5:0". A hex escape takes in every hex digit after it, so
    // the character following each one must not be a hex digit.
    if (kind == kScreenshot)
        std::snprintf(text, sizeof text, "%02d\xC4\xEA%02d\xD4\xC2%02d\xC8\xD5 %d:%d:%d", year, month, day, hour,
                      minute, second);
    else
        std::snprintf(text, sizeof text, "20%02d\xC4\xEA%02d\xD4\xC2%02d\xC8\xD5 %d:%d:%d", year, month, day, hour,
                      minute, second);
    return text;
}

// Accepts a header with either tag or with none. The settings start after a tag or at byte 0, and
// the date is read at the same offset within them. Without a known tag the bytes are simply taken
// as settings, which leaves the range check to turn down files that hold something else.
std::optional<TvFileEntry> ReadTvReplayEntry(const std::string& name, std::span<const std::uint8_t> head)
{
    TvFileEntry entry;
    entry.name = name;
    entry.kind = TvFileEntry::kUntaggedReplay;
    std::size_t settings = 0;
    if (head.size() >= kReplayTagSize) {
        const std::string_view tag(reinterpret_cast<const char*>(head.data()), kReplayTagSize);
        if (tag == kReplayTag || tag == kReplayTagFirst) {
            entry.kind = TvFileEntry::kTaggedReplay;
            settings = kReplayTagSize;
        }
    }
    // Tested before subspan, which must not start past the end of the data.
    if (head.size() < settings + SReplayHeader::kSettingsSize)
        return std::nullopt;
    ByteReader in(head.subspan(settings + SReplayHeader::kDateOffset));
    for (std::int32_t* field : {&entry.year, &entry.month, &entry.day, &entry.hour, &entry.minute, &entry.second})
        in.ReadI32(*field);
    // The year has to fit two digits because DateText puts "20" in front of it.
    if (!in.Ok() || entry.year < 0 || entry.year > 99 || !InRange(entry))
        return std::nullopt;
    return entry;
}

std::optional<TvFileEntry> ParseTvScreenshotName(const std::string& name)
{
    // "yyyymmdd_hhmmss", then "_<n>" for a second picture of one second.
    constexpr std::size_t kStamp = 15;
    // At least 19 characters, 15 for the stamp and 4 for the extension, which keeps the fixed
    // positions below in range and the suffix length from wrapping.
    if (name.size() < kStamp + kScreenshotExtension.size() || !EndsWithFolded(name, kScreenshotExtension))
        return std::nullopt;
    const std::string_view text(name);
    // For "20240131_235959_2.bmp" this is "_2"; without a second picture it is empty. A lone "_"
    // is refused, and so are more than nine digits after it.
    const std::string_view suffix = text.substr(kStamp, name.size() - kStamp - kScreenshotExtension.size());
    if (!AllDigits(text.substr(0, 8)) || text[8] != '_' || !AllDigits(text.substr(9, 6)) ||
        (!suffix.empty() && (suffix[0] != '_' || suffix.size() > 10 || !AllDigits(suffix.substr(1)))))
        return std::nullopt;
    TvFileEntry entry;
    entry.name = name;
    entry.kind = TvFileEntry::kScreenshot;
    entry.year = Number(text.substr(0, 4));
    entry.month = Number(text.substr(4, 2));
    entry.day = Number(text.substr(6, 2));
    entry.hour = Number(text.substr(9, 2));
    entry.minute = Number(text.substr(11, 2));
    entry.second = Number(text.substr(13, 2));
    if (!InRange(entry))
        return std::nullopt;
    return entry;
}

CHouseTvList::CHouseTvList(std::string folder, std::vector<TvFileEntry> entries)
    : m_folder(std::move(folder)), m_entries(std::move(entries))
{
    SortNewestFirst(m_entries);
    // Row 0 is the newest entry, so the sort has to come first.
    m_selected = m_entries.empty() ? -1 : 0;
    ShowChosenPage();
}

CHouseTvList CHouseTvList::ReadReplays()
{
    const std::string folder = FindFolder(kTvReplayFolder);
    if (folder.empty())
        return {};
    std::vector<TvFileEntry> entries;
    for (const std::string& name : ListNonFolders(folder)) {
        // Files with another extension are passed over without a log line; the ones dropped below
        // are logged.
        if (!EndsWithFolded(name, kReplayExtension))
            continue;
        const std::string path = folder + "/" + name;
        // The replay screen opens only the names the recorder gives.
        if (!IsReplayFileName(name)) {
            Skip(path, "not a replay's name");
            continue;
        }
        const auto head = platform::ReadSmallFile(path, kTvReplayHeadBytes);
        if (!head) {
            Skip(path, std::strerror(errno));
            continue;
        }
        auto entry = ReadTvReplayEntry(name, *head);
        if (!entry) {
            Skip(path, "its header is cut short or holds no date");
            continue;
        }
        entries.push_back(std::move(*entry));
    }
    return CHouseTvList(folder, std::move(entries));
}

CHouseTvList CHouseTvList::ReadScreenshots()
{
    const std::string folder = FindFolder(kTvScreenshotFolder);
    if (folder.empty())
        return {};
    std::vector<TvFileEntry> entries;
    for (const std::string& name : platform::ListFiles(folder)) {
        if (!EndsWithFolded(name, kScreenshotExtension))
            continue;
        // The name alone gives the date; the picture is not opened here.
        auto entry = ParseTvScreenshotName(name);
        if (!entry) {
            Skip(folder + "/" + name, "not a screenshot's name");
            continue;
        }
        entries.push_back(std::move(*entry));
    }
    return CHouseTvList(folder, std::move(entries));
}

// Points into m_entries, so it must not be kept across DeleteChosen, which shifts the entries.
const TvFileEntry* CHouseTvList::Chosen() const
{
    return m_selected >= 0 ? &m_entries[static_cast<std::size_t>(m_selected)] : nullptr;
}

// An empty path tells the caller that nothing is chosen.
std::string CHouseTvList::ChosenPath() const
{
    const TvFileEntry* const chosen = Chosen();
    return chosen ? m_folder + "/" + chosen->name : std::string();
}

// A row outside the list leaves the earlier choice in place. The page is not moved; that takes
// ShowChosenPage.
void CHouseTvList::Select(std::int32_t row)
{
    if (row >= 0 && static_cast<std::size_t>(row) < m_entries.size())
        m_selected = row;
}

std::int32_t CHouseTvList::Pages() const
{
    const auto rows = static_cast<std::int32_t>(m_entries.size());
    // Rounds up and gives an empty list one page: with 10 rows a page, 10 entries make 1 page and
    // 11 make 2.
    return std::max(1, (rows + kRowsPerPage - 1) / kRowsPerPage);
}

// Rows count from 0 and pages from 1, so row 9 is on page 1 and row 10 on page 2.
void CHouseTvList::ShowChosenPage() { m_page = m_selected < 0 ? 1 : m_selected / kRowsPerPage + 1; }

void CHouseTvList::NextPage() { m_page = m_page >= Pages() ? 1 : m_page + 1; }

void CHouseTvList::PreviousPage() { m_page = m_page <= 1 ? Pages() : m_page - 1; }

CHouseTvList::EDeleteResult CHouseTvList::DeleteChosen()
{
    if (m_selected < 0)
        return kNothingChosen;
    const std::string path = ChosenPath();
    EDeleteResult result = kDeleted;
    if (!platform::RemoveFile(path)) {
        // A file that no longer exists counts as removed, so its row can go too. With any other
        // error the list stays untouched.
        if (errno != ENOENT) {
            LOG_EVENT(2, ("Can't delete " + path + ": " + std::strerror(errno)).c_str());
            return kNotDeleted;
        }
        result = kAlreadyGone;
    }
    m_entries.erase(m_entries.begin() + m_selected);
    // The index now names the entry after the deleted one. If the last was deleted it steps back,
    // from 2 to 1 when two remain, and it becomes -1 when none do.
    m_selected = std::min(m_selected, static_cast<std::int32_t>(m_entries.size()) - 1);
    // Needs the shortened list: deleting one of 11 entries while page 2 is shown leaves one page,
    // so the page becomes 1.
    m_page = std::min(m_page, Pages());
    return result;
}
