/*
 * The house television's two lists: the replays of the "record" folder and
 * the screenshots of the "screensave" folder, each newest first, with the
 * chosen row and the page of 10 rows the dialog shows.
 *
 * The folders are found below the working directory without regard to the
 * case of their names and are read by path; the working directory is never
 * changed. A replay is dated from its header (the six values at bytes 112 to
 * 135 of the settings block, after the tag when the file has one), a
 * screenshot from its name. What cannot be dated is left out with a log
 * line: a replay that cannot be opened, is cut short before its settings
 * block ends, holds a date out of range or has a name the replay screen
 * would not open; a screenshot whose name is not a saved picture's. Files
 * of other extensions are not looked at. A missing folder is an empty list.
 *
 * Deleting removes the chosen row only when the file is gone from the disk
 * afterwards; a file that could not be removed keeps its row, and telling
 * the player is the caller's. The lists are read once: a file that appears
 * later is shown only by a fresh read. Main thread only.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TvFileEntry {
    enum EKind : std::uint8_t { kScreenshot, kUntaggedReplay, kTaggedReplay };

    std::string name; // without the folder
    std::int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    EKind kind = kScreenshot;

    // Column 1 of the row: a replay's two-digit year after "20", a
    // screenshot's year as its name gives it.
    std::string DateText() const;
};

// The folders of the working directory the lists are read from.
inline constexpr const char* kTvReplayFolder = "record";
inline constexpr const char* kTvScreenshotFolder = "screensave";
// The most a replay is read to be dated: the longer tag and the settings
// block that holds the date.
inline constexpr std::size_t kTvReplayHeadBytes = 12 + 176;

// The entry of the replay `name` from the file's first bytes (at least
// kTvReplayHeadBytes of them when the file is that long); nullopt when the
// settings block is cut short or its date is out of range.
std::optional<TvFileEntry> ReadTvReplayEntry(const std::string& name, std::span<const std::uint8_t> head);
// The entry of a screenshot named as the game saves them,
// "yyyymmdd_hhmmss.bmp" or "yyyymmdd_hhmmss_<n>.bmp"; nullopt for any other
// name or a date out of range.
std::optional<TvFileEntry> ParseTvScreenshotName(const std::string& name);

class CHouseTvList {
public:
    static constexpr std::int32_t kRowsPerPage = 10;
    enum EDeleteResult : std::uint8_t {
        kNothingChosen,
        kDeleted,
        kAlreadyGone, // the file had gone already; its row is dropped too
        kNotDeleted,  // the file stays, and so does its row
    };

    // An empty list, as for a missing folder.
    CHouseTvList() = default;
    // `folder` is the path (relative to the working directory) the entries'
    // files are in. The entries are sorted newest first; the first is
    // chosen and its page shown.
    CHouseTvList(std::string folder, std::vector<TvFileEntry> entries);

    static CHouseTvList ReadReplays();
    static CHouseTvList ReadScreenshots();

    const std::vector<TvFileEntry>& Entries() const { return m_entries; }
    const std::string& Folder() const { return m_folder; }
    // -1 when the list is empty.
    std::int32_t Selected() const { return m_selected; }
    const TvFileEntry* Chosen() const;
    // The chosen file's path, empty when none is chosen.
    std::string ChosenPath() const;

    // A row of the list becomes the chosen one; a row outside it changes
    // nothing.
    void Select(std::int32_t row);

    // Pages count from 1; an empty list has one.
    std::int32_t Page() const { return m_page; }
    std::int32_t Pages() const;
    std::int32_t FirstVisibleRow() const { return (m_page - 1) * kRowsPerPage; }
    // The page that holds the chosen row (the first when none is chosen).
    void ShowChosenPage();
    // One page on or back, from the last to the first and the other way.
    void NextPage();
    void PreviousPage();

    // Deletes the chosen file. When it is gone its row leaves the list, the
    // choice stays on the same row or moves up to the new last one, and a
    // page past the new end becomes the last.
    EDeleteResult DeleteChosen();

private:
    std::string m_folder;
    std::vector<TvFileEntry> m_entries;
    std::int32_t m_selected = -1;
    std::int32_t m_page = 1;
};
