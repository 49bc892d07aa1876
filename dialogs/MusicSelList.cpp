// The song list half of the song choice: tabs, pages, rows, the difficulty
// buttons, the selected song's details and preview, and the play list.
#include "dialogs/MusicSelDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/Delegate.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "System/FrameNow.h"
#include "dialogs/DialogMsg.h"
#include "dialogs/DialogText.h"
#include "dialogs/MusicSelShared.h"
#include "game/GameNetHandler.h"
#include "game/RoomState.h"
#include "game/RoomTables.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "platform/Gbk.h"
#include "sound/SoundPlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using screen_ui::Find;
using namespace music_sel;

namespace {

using dialog_ui::TwoDigits;

// "随机", "分", "秒" in GBK.
constexpr const char* kRandomText = "\xCB\xE6\xBB\xFA";
constexpr const char* kMinutes = "\xB7\xD6";
constexpr const char* kSeconds = "\xC3\xEB";
// "′" and "″" in GBK.
constexpr const char* kPrime = "\xA1\xE4";
constexpr const char* kDoublePrime = "\xA1\xE5";

// The producer's text stands 40 bytes into the caption field.
constexpr std::size_t kProducerOffset = 40;

// Reads text from a fixed field, starting at `from`. The text ends at the first zero byte or at
// the end of the array, so a field filled to its last byte needs no terminator. A start at or past
// N gives an empty string.
template <std::size_t N>
std::string FieldText(const std::array<char, N>& field, std::size_t from = 0)
{
    if (from >= N)
        return {};
    const char* start = field.data() + from;
    const void* end = std::memchr(start, 0, N - from);
    return std::string(start, end ? static_cast<const char*>(end) : field.data() + N);
}

// Picks which of the song manager's lists all lookups here use. It follows the room's
// keyboardMode, and is 1 while there is no room state.
int SongList()
{
    const CRoomState* room = CRoomState::GetInstance();
    return room ? room->keyboardMode : 1;
}

// The result of GetSong is not passed on, and with no song manager the entry comes back as it was
// constructed. Callers that need to know whether a position exists must check it first, as
// GroupSong and SelectSong do.
SongEntry Song(std::int32_t index)
{
    SongEntry entry;
    if (const CSongMgr* songs = CSongMgr::GetInstance())
        songs->GetSong(index, entry, SongList());
    return entry;
}

std::int32_t Clamped(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return std::max(low, std::min(value, high));
}


} // namespace

// Null for the group, random and play list tabs, so callers also use it as the test for a
// marked-songs tab. The entries are song indices plus 1, so each reader subtracts 1 before looking
// a song up.
const std::vector<std::int32_t>* CMusicSelDlg::MarkList() const
{
    switch (m_tab) {
    case kTabNew:
        return &m_newList;
    case kTabHot:
        return &m_hotList;
    case kTabRecommended:
        return &m_recommendedList;
    default:
        return nullptr;
    }
}

// Takes 64 bits so that callers can pass the result of a subtraction, negative or not, without
// checking it themselves.
std::int32_t CMusicSelDlg::GroupSong(std::int64_t position) const
{
    return position >= 0 && position < std::int64_t(m_groupSongs.size()) ? m_groupSongs[std::size_t(position)] : -1;
}

// A null sender gives -1 even if some controls were not found, so an empty slot of the array is
// never taken for a match.
int CMusicSelDlg::IndexOf(const CCtlBase* sender, const std::array<CCtlBase*, kRows>& controls) const
{
    for (int k = 0; k < kRows; ++k)
        if (sender && controls[std::size_t(k)] == sender)
            return k;
    return -1;
}

// Gives kRows, not -1, when no row is ticked. SetScroll ignores that value, and OnWheel counts
// from it as from a row just below the last one.
int CMusicSelDlg::CheckedRow() const
{
    for (int k = 0; k < kRows; ++k)
        if (IsChecked(m_rows[std::size_t(k)]))
            return k;
    return kRows;
}

// Finds the controls, works out where the list opens and builds the marked lists. The group's
// songs, their count and the room mode must be set before the call, since the opening position,
// the marks and the forced random tab are all derived from them.
void CMusicSelDlg::InitSongList()
{
    const auto click = [this](const std::string& name, void (CMusicSelDlg::*handler)(int, CCtlBase*, std::uint32_t)) {
        CCtlBase* control = Find(name);
        if (control)
            control->GetClickList().Add(MakeDelegate(this, handler));
        return control;
    };
    for (int k = 0; k < kTabs; ++k)
        m_tabs[std::size_t(k)] = click("musictype_" + std::to_string(k), &CMusicSelDlg::OnTab);
    for (int k = 0; k < kRows; ++k) {
        const std::size_t at = std::size_t(k);
        m_rows[at] = click("musicSel_" + std::to_string(k), &CMusicSelDlg::OnRow);
        if (m_rows[at])
            m_rows[at]->GetRightDownList().Add(MakeDelegate(this, &CMusicSelDlg::OnRowRight));
        m_highlights[at] = Find("restore_" + std::to_string(k));
        m_levels[at] = Find("musiclev_" + std::to_string(k));
        m_times[at] = Find("musictime_" + std::to_string(k));
        m_new[at] = Find("new" + std::to_string(k));
        m_hot[at] = Find("hot" + std::to_string(k));
        m_recommended[at] = Find("recommend" + std::to_string(k));
    }
    const char* difficulties[] = {"easy", "normal", "hard"};
    for (std::size_t k = 0; k < 3; ++k)
        m_difficultyButtons[k] = click(difficulties[k], &CMusicSelDlg::OnDifficulty);
    m_left = click("btleft", &CMusicSelDlg::OnPage);
    m_right = click("btright", &CMusicSelDlg::OnPage);
    m_pageInfo = Find<CCtlLabel>("PageInfo");
    m_producer = Find<CCtlLabel>("music_producer");
    m_noteCount = Find<CCtlLabel>("music_note");
    m_length = Find<CCtlLabel>("music_time");
    m_levelDisk = Find("diffiuclty_disk");
    m_disk = Find("disk");
    m_songLabel = Find("musicname");
    m_scroll = Find<CCtlScrollBar>("musicscroll");
    if (CCtlBase* wheel = Find("winmusicwhell"))
        wheel->GetWheelList().Add(MakeDelegate(this, &CMusicSelDlg::OnWheel));

    // 1. The first look.
    CheckDifficulty(0);
    if (m_scroll) {
        // The scroll bar covers the nine rows of one page, not the whole list; its position
        // follows the chosen row.
        m_scroll->SetRange(0, kRows - 1);
        m_scroll->SetPos(Clamped(m_scroll->GetPos(), 0, kRows - 1));
    }
    if (m_tab < 0 || m_tab >= kTabs)
        m_tab = kTabAll;
    SetChecked(m_tabs[std::size_t(m_tab)], true);
    for (int k = 0; k < kRows; ++k) {
        const std::size_t at = std::size_t(k);
        SetText(m_rows[at], "");
        for (CCtlBase* hidden : {m_highlights[at], m_new[at], m_hot[at], m_recommended[at]})
            SetShown(hidden, false);
    }

    // 2. Where the list opens.
    CRoomState* room = CRoomState::GetInstance();
    // The remembered row is only a starting value: the group tab replaces it with the row of the
    // room's song, and the random tab with the room's difficulty class.
    m_row = room ? room->rememberedRow : 0;
    m_difficulty = room ? room->difficulty : 0;
    if (m_tab == kTabAll) {
        const std::int32_t song = room ? std::int32_t(room->musicId) : -1;
        const auto found = std::find(m_groupSongs.begin(), m_groupSongs.end(), song);
        if (found == m_groupSongs.end()) {
            // A song the group does not list (or an empty list) opens the
            // first page at its first row, not at a row before it.
            m_pageStart = 0;
            m_row = 0;
            // The last song of the group is the one shown in the first row, because the list runs
            // backwards. An empty group gives -1.
            m_selected = m_groupSongCount > 0 ? m_groupSongCount - 1 : -1;
        } else {
            const std::int32_t i = std::int32_t(found - m_groupSongs.begin());
            // Turns a position in the group into page and row of the reversed list. With 25 songs
            // and the room's song at position 3, fromEnd is 21, which gives row 21 % 9 = 3 on the
            // page starting at 18. FillSongList computes the reverse: 25 - 18 - 1 - 3 = 3.
            const std::int32_t fromEnd = m_groupSongCount - i - 1;
            m_selected = i;
            m_row = fromEnd % kRows;
            m_pageStart = fromEnd / kRows * kRows;
        }
    } else if (m_tab == kTabRandom) {
        m_row = room && room->difficultyClass != kNoDifficultyClass ? room->difficultyClass : 0;
    }
    if (m_pageStart < 0)
        m_pageStart = 0;
    // The row may come straight from the room state, so it is brought into range here before it is
    // used as an index into the row arrays.
    if (m_row < 0 || m_row >= kRows)
        m_row = 0;

    // 3. A difficulty the group no longer allows falls back to easy.
    if (room && !Allows(room->chosenDifficulty))
        room->chosenDifficulty = 0;

    // 4. The play-list menus.
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance()) {
        FolderScope folders("Datas\\UI.bin", "RoomDlg\\");
        ui->CreatePopMenu(kPopLayout);
    }
    // Both menus come from the pop-up layout, so they can be looked up only after CreatePopMenu.
    // They stay hidden until OnRowRight shows the one that fits the tab.
    m_popAdd = Find<CCtlPopMenu>("Pop_Add");
    m_popDel = Find<CCtlPopMenu>("Pop_Del");
    SetShown(m_popAdd, false);
    SetShown(m_popDel, false);
    click("Pop_AddButton", &CMusicSelDlg::OnPopAdd);
    click("Pop_DelButton", &CMusicSelDlg::OnPopDel);

    // 5. The men-versus-women mode plays random songs only.
    if (m_roomMode == 1) {
        for (CCtlBase* tab : m_tabs)
            SetEnabled(tab, false);
        // All tabs are disabled first and the random one is then enabled again. SelectTab fills
        // the page in this mode even if the random tab was already the current one.
        SetEnabled(m_tabs[kTabRandom], true);
        SetChecked(m_tabs[kTabRandom], true);
        SelectTab(kTabRandom);
    }

    // 6. The marked songs of the group.
    if (const CSongMgr* songs = CSongMgr::GetInstance()) {
        const int list = SongList();
        // One routine for the three kinds of mark; `get` is the member function that reads the
        // i-th song of that kind. Songs keep the manager's order, and those outside the group are
        // dropped.
        const auto collect = [&](std::size_t count, auto get, std::vector<std::int32_t>& into) {
            for (std::size_t i = 0; i < count; ++i) {
                SongEntry entry;
                if ((songs->*get)(i, entry, list) < 0)
                    continue;
                // The last four decimal digits of the id are the song index plus 1. An id of 20015
                // gives key 15, which is kept only if the group holds song index 14. The key
                // itself is stored, not the index.
                const std::int32_t key = entry.songId % 10000;
                if (std::find(m_groupSongs.begin(), m_groupSongs.end(), key - 1) != m_groupSongs.end())
                    into.push_back(key);
            }
        };
        collect(songs->GetNewCount(list), &CSongMgr::GetNewSong, m_newList);
        collect(songs->GetHotCount(list), &CSongMgr::GetHotSong, m_hotList);
        collect(songs->GetRecommendCount(list), &CSongMgr::GetRecommendSong, m_recommendedList);
    }
    if (const std::vector<std::int32_t>* marks = MarkList())
        m_entryCount = std::int32_t(marks->size());
    else if (m_tab == kTabAll)
        m_entryCount = m_groupSongCount;
    else if (m_tab == kTabRandom)
        m_entryCount = 3;
}

// Shows the current page and the number of pages, both counted from 1. With 25 entries and a page
// start of 9 this is 9 / 9 + 1 = 2 of 24 / 9 + 1 = 3. Subtracting 1 from the count keeps 18
// entries at two pages.
void CMusicSelDlg::ShowPageLabel()
{
    if (!m_pageInfo)
        return;
    // The random tab has one page whatever m_entryCount says, so it never takes the empty-list
    // form.
    const std::int32_t count = m_tab == kTabRandom ? 1 : m_entryCount;
    char text[32];
    if (count <= 0)
        std::snprintf(text, sizeof text, "%02d / %02d", 0, 0);
    else if (m_tab == kTabRandom)
        std::snprintf(text, sizeof text, "%02d / %02d", 1, 1);
    else
        std::snprintf(text, sizeof text, "%02d / %02d", int(m_pageStart / kRows + 1), int((count - 1) / kRows + 1));
    m_pageInfo->SetText(text);
}

// Ticks one button and clears the others; a value above 2 leaves all three cleared.
void CMusicSelDlg::CheckDifficulty(std::uint8_t difficulty)
{
    for (std::size_t k = 0; k < 3; ++k)
        SetChecked(m_difficultyButtons[k], k == difficulty);
}

// Rows out of range are ignored, which lets callers pass the result of CheckedRow unchecked.
void CMusicSelDlg::SetScroll(int row)
{
    if (m_scroll && row >= 0 && row < kRows)
        m_scroll->SetPos(row);
}

// Fills one row for a song index and makes it clickable. It only ever turns a mark on, so the row
// must have been cleared first, as FillSongList does; otherwise marks of the previous page would
// remain.
void CMusicSelDlg::ShowSongRow(int row, std::int32_t songIndex, std::uint8_t difficulty)
{
    const std::size_t at = std::size_t(row);
    const SongEntry entry = Song(songIndex);
    SetText(m_rows[at], " " + FieldText(entry.caption, 0));
    // Level and length are stored per difficulty. A difficulty out of range reads the first one
    // instead of running past the arrays.
    const std::size_t d = difficulty < 3 ? difficulty : 0;
    SetText(m_levels[at], TwoDigits(entry.level[d]));
    // A negative length counts as zero. A length of 205 seconds is split into 3 minutes and 25
    // seconds.
    const std::int32_t seconds = std::max(entry.length[d], 0);
    SetText(m_times[at], TwoDigits(seconds / 60) + kPrime + TwoDigits(seconds % 60) + kDoublePrime);
    SetEnabled(m_rows[at], true);
    // A row carries one mark at most: new goes before hot, and hot before recommended.
    if (entry.markNew)
        SetShown(m_new[at], true);
    else if (entry.markHot)
        SetShown(m_hot[at], true);
    else if (entry.markRecommended)
        SetShown(m_recommended[at], true);
}

// Writes the difficulty classes the group allows into rows that FillSongList has just blanked and
// disabled; a class that is skipped therefore stays an empty, dead row, and the others keep their
// row numbers.
void CMusicSelDlg::ShowRandomRows()
{
    const bool pk = m_roomMode == 1;
    for (int k = 0; k < int(kDifficultyClassCount) && k < kRows; ++k) {
        bool shown = false;
        // In room mode 1 there are three classes, and rows 1 and 2 each need the difficulty of the
        // same number. In the other modes rows 1 and 2 both need difficulty 1, and rows from 3 on
        // need difficulty 2.
        if (pk)
            shown = k == 0 || (k == 1 && Allows(1)) || (k == 2 && Allows(2));
        else
            shown = k == 0 || ((k == 1 || k == 2) && Allows(1)) || (k >= 3 && Allows(2));
        if (!shown)
            continue;
        // Set in from the list's border by a blank, as the song titles are.
        SetText(m_rows[std::size_t(k)], " " + std::string(RandomDifficultyText(k, pk)));
        SetEnabled(m_rows[std::size_t(k)], true);
    }
}

// Redraws the page that starts at `pageStart` for the current tab, then selects the song in row
// m_row. The start is used as given and not stored, so callers set m_pageStart themselves before
// or alongside the call.
void CMusicSelDlg::FillSongList(std::uint8_t difficulty, std::int32_t pageStart)
{
    // OK is enabled on every fill, because an empty play list disables it further down and the
    // next tab has to get it back.
    SetEnabled(m_ok, true);
    for (int k = 0; k < kRows; ++k) {
        const std::size_t at = std::size_t(k);
        SetText(m_rows[at], "");
        SetShown(m_highlights[at], false);
        SetText(m_levels[at], "");
        SetText(m_times[at], "");
        // Rows start out disabled and ShowSongRow enables those with a song. The unused rows of a
        // short last page thus cannot be clicked, and OnWheel steps over them.
        SetEnabled(m_rows[at], false);
        for (CCtlBase* mark : {m_new[at], m_hot[at], m_recommended[at]})
            SetShown(mark, false);
    }
    const std::int64_t b = pageStart;
    if (m_tab == kTabPlayList) {
        // The play list holds plain song indices and is shown first to last, unlike the group's
        // lists, so row k is simply entry b + k.
        const std::int64_t size = std::int64_t(m_playList.size());
        m_entryCount = std::int32_t(size);
        if (size == 0)
            SetEnabled(m_ok, false);
        for (int k = 0; k < kRows; ++k)
            if (b + k < size)
                ShowSongRow(k, m_playList[std::size_t(b + k)], difficulty);
        if (b + m_row < size)
            SelectSong(m_playList[std::size_t(b + m_row)]);
    } else if (const std::vector<std::int32_t>* marks = MarkList()) {
        const std::int64_t size = std::int64_t(marks->size());
        m_entryCount = std::int32_t(size);
        for (int k = 0; k < kRows; ++k) {
            // Counts back from the end, since the last entry is shown first. With 12 entries and a
            // page start of 9, rows 0 to 2 show entries 2, 1 and 0; row 3 would be -1 and stays
            // blank.
            const std::int64_t index = size - b - 1 - k;
            if (index >= 0 && index < size)
                ShowSongRow(k, (*marks)[std::size_t(index)] - 1, difficulty);
        }
        // For a marked-songs tab SelectSong expects the position in the list, not the song. If the
        // page is too short for m_row, nothing is selected and the details stay as they were.
        if (b + m_row < size)
            SelectSong(std::int32_t(size - b - m_row - 1));
    } else if (m_tab == kTabAll) {
        const std::int64_t n = m_groupSongCount;
        for (int k = 0; k < kRows; ++k) {
            const std::int64_t position = n - b - 1 - k;
            if (position >= 0 && position < n)
                ShowSongRow(k, m_groupSongs[std::size_t(position)], difficulty);
        }
        // No check is needed for a row past the end: the position is then negative, and SelectSong
        // returns without changing anything.
        SelectSong(std::int32_t(n - b - m_row - 1));
    } else {
        ShowRandomRows();
        if ((m_roomMode == 1 && m_row >= 3) || (m_row == 1 && !Allows(1)) || m_row >= int(kDifficultyClassCount))
            m_row = 0;
        if (m_pageInfo)
            m_pageInfo->SetText("01 / 01");
        SelectSong(0);
    }
    CheckDifficulty(difficulty);
}

bool CMusicSelDlg::IsPreviewPlaying() const { return m_preview && m_preview->IsPlaying(); }

// Clears the pending start as well as the sound; with the sound alone stopped, Update would still
// start the preview once the delay ran out.
void CMusicSelDlg::StopPreview()
{
    m_previewStart = -1;
    if (m_preview)
        m_preview->Stop();
}

void CMusicSelDlg::StopDisk(bool atStart)
{
    if (!m_spin)
        return;
    if (atStart)
        m_spin->Start();
    m_spin->Stop();
}

// Levels count from 1 and frames from 0, so level 1 shows frame 0, and with 12 frames level 12 is
// the last one that shows a disk.
void CMusicSelDlg::ShowDisk(std::int32_t level)
{
    // A level with no frame of its own (0, or above the disk's frames)
    // shows no disk rather than a picture from beyond the frames.
    if (level < 1 || std::size_t(level) > m_diskFrames.size()) {
        SetShown(m_levelDisk, false);
        return;
    }
    screen_ui::SetPicture(m_levelDisk, m_diskFrames[std::size_t(level - 1)]);
    SetShown(m_levelDisk, true);
}

void CMusicSelDlg::ShowSongPictures(const std::string& icon, const std::string& label)
{
    // The previous pair is released before the members are overwritten, because they hold the only
    // record here of the handles to give back.
    ReleasePictures(m_icon, m_label);
    if (CTextureMgr* textures = CTextureMgr::GetInstance()) {
        m_icon = textures->Load(icon, 1, true, false);
        m_label = textures->Load(label, 1, true, false);
    }
    screen_ui::SetPicture(m_disk, m_icon);
    screen_ui::SetPicture(m_songLabel, m_label);
}

// Shows the details of a song and arms its preview. What `entry` means depends on the tab: a
// position in the group's songs, a position in the marked list, or on the play list the song index
// itself. The highlight comes from m_row, so callers set the row first.
void CMusicSelDlg::SelectSong(std::int32_t entry)
{
    FolderScope folders("Datas\\UI.bin", "RoomDlg\\");
    const auto highlightRow = [this](int row) {
        for (int k = 0; k < kRows; ++k) {
            SetChecked(m_rows[std::size_t(k)], k == row);
            SetShown(m_highlights[std::size_t(k)], k == row);
        }
    };
    // m_empty is set by ClickRow when the tab's list has no entries. The entry is then ignored and
    // the details are blanked, while m_selected keeps its value.
    if (m_empty) {
        highlightRow(-1);
        SetText(m_producer, "");
        SetText(m_noteCount, "");
        SetText(m_length, "");
        SetShown(m_levelDisk, false);
        ShowSongPictures("Music\\Icons\\none.png", "Music\\Labels\\none.png");
        StopDisk(true);
        StopPreview();
        return;
    }
    // A random choice has no song to look up or to preview; the class is given by m_row alone, and
    // the entry is only stored.
    if (m_tab == kTabRandom) {
        highlightRow(m_row >= int(kDifficultyClassCount) ? 0 : m_row);
        SetText(m_producer, kRandomText);
        SetText(m_noteCount, kRandomText);
        SetText(m_length, kRandomText);
        SetShown(m_levelDisk, false);
        m_selected = entry;
        ShowSongPictures("Music\\Icons\\random.png", "Music\\Labels\\random.png");
        StopDisk(true);
        StopPreview();
        return;
    }
    std::int32_t song = entry;
    if (const std::vector<std::int32_t>* marks = MarkList()) {
        // An invalid position returns before anything is touched, so the earlier song's details
        // and its pending preview remain.
        if (entry < 0 || std::size_t(entry) >= marks->size())
            return;
        song = (*marks)[std::size_t(entry)] - 1;
    } else if (m_tab == kTabAll) {
        song = GroupSong(entry);
        if (song < 0)
            return;
    }
    highlightRow(m_row);
    const SongEntry details = Song(song);
    const std::size_t d = m_difficulty < 3 ? m_difficulty : 0;
    SetText(m_producer, FieldText(details.caption, kProducerOffset));
    // Each selection starts the delay again, so moving quickly through the rows plays nothing new.
    // A preview already sounding goes on until Update stops it to play the next one.
    m_previewStart = FrameNowOrClock();
    m_previewPath.clear();
    for (char32_t c : gbk::ToUtf32(std::string("music\\exper\\") + FieldText(details.previewName)))
        m_previewPath.push_back(wchar_t(c));
    ShowDisk(details.level[d]);
    SetText(m_noteCount, std::to_string(details.noteCount[d]));
    m_speedIndex = kChosenSongSpeed;
    const std::int32_t seconds = std::max(details.length[d], 0);
    SetText(m_length, TwoDigits(seconds / 60) + " " + kMinutes + TwoDigits(seconds % 60) + " " + kSeconds);
    // On the marked-songs tabs the song index is kept, not the position that was passed in; on the
    // group tab it stays a position. ClickRow and OnPopAdd rely on this difference.
    m_selected = MarkList() ? song : entry;
    ShowSongPictures("Music\\Icons\\" + FieldText(details.iconName), "Music\\Labels\\" + FieldText(details.labelName));
    // The disk stands still during the delay; Update sets it turning when it starts the preview.
    StopDisk(false);
}

// Runs once per tick: it starts a preview that is due, and sets the difficulty buttons and random
// rows to what the group allows, overriding whatever else enabled them since the last tick.
void CMusicSelDlg::Update()
{
    // 1. The preview, once the song has stayed selected long enough.
    if (m_previewStart >= 0 && !IsChecked(m_tabs[kTabRandom]) && !m_empty &&
        std::int64_t(FrameNowOrClock()) - m_previewStart > std::int64_t(kPreviewDelayMs)) {
        // Cleared before playing so that one selection starts one preview, not one on every later
        // tick.
        m_previewStart = -1;
        if (m_preview) {
            m_preview->Stop();
            m_preview->Play(m_previewPath, 1, false, false);
        }
        ++m_previewsStarted;
        if (m_spin) {
            m_spin->Restart(5000, 0);
            m_spin->Start();
        }
    }
    // 2. The difficulties the group allows.
    for (CCtlBase* button : m_difficultyButtons)
        SetEnabled(button, true);
    if (!Allows(2)) {
        SetEnabled(m_difficultyButtons[2], false);
        if (m_tab == kTabRandom) {
            // Row 2 needs difficulty 2 in room mode 1 but only difficulty 1 otherwise, so without
            // difficulty 2 it can stay enabled only outside that mode.
            SetEnabled(m_rows[2], m_roomMode != 1 && Allows(1));
            for (int k = 3; k < int(kDifficultyClassCount); ++k)
                SetEnabled(m_rows[std::size_t(k)], false);
        }
    }
    if (!Allows(1)) {
        SetEnabled(m_difficultyButtons[1], false);
        if (m_tab == kTabRandom) {
            SetEnabled(m_rows[1], false);
            SetEnabled(m_rows[2], false);
        }
    }
}

// Switches tabs and opens the new one at its first page and row. Choosing the current tab again
// only restores the ticks, so page, row and preview are left alone, except in room mode 1, where
// the page is always filled again.
void CMusicSelDlg::SelectTab(int tab)
{
    if (tab < 0 || tab >= kTabs)
        return;
    for (int k = 0; k < kTabs; ++k)
        SetChecked(m_tabs[std::size_t(k)], k == tab);
    // Must be worked out before m_tab is overwritten on the next line.
    const bool changed = tab != m_tab;
    m_tab = tab;
    if (!changed && m_roomMode != 1)
        return;
    // Takes the difficulty over from the buttons, counting only one that is both enabled and
    // ticked. If there is none, m_difficulty keeps its value.
    for (std::uint8_t d = 0; d < 3; ++d)
        if (IsEnabled(m_difficultyButtons[d]) && IsChecked(m_difficultyButtons[d])) {
            m_difficulty = d;
            break;
        }
    // Relies on m_tab being set already: MarkList reads it, and the range check above leaves only
    // the three marked tabs for the last branch, so the pointer there is not null.
    if (tab == kTabAll)
        m_entryCount = m_groupSongCount;
    else if (tab == kTabRandom)
        m_entryCount = 3;
    else if (tab == kTabPlayList)
        m_entryCount = std::int32_t(m_playList.size());
    else
        m_entryCount = std::int32_t(MarkList()->size());
    m_pageStart = 0;
    // Comes before the fill because it sets m_row and m_empty, which the selection inside
    // FillSongList reads. It in turn needs m_pageStart to be zero already.
    ClickRow(0);
    FillSongList(m_difficulty, 0);
    ShowPageLabel();
    SetScroll(CheckedRow());
}

void CMusicSelDlg::OnTab(int, CCtlBase* sender, std::uint32_t)
{
    for (int k = 0; k < kTabs; ++k)
        if (sender && m_tabs[std::size_t(k)] == sender) {
            SelectTab(k);
            return;
        }
}

// Makes `row` of the current page the chosen one. The song is selected again only if it differs
// from m_selected, so repeated clicks on one row do not restart the preview delay.
void CMusicSelDlg::ClickRow(int row)
{
    if (row < 0 || row >= kRows)
        return;
    for (int k = 0; k < kRows; ++k) {
        SetChecked(m_rows[std::size_t(k)], k == row);
        SetShown(m_highlights[std::size_t(k)], k == row);
    }
    m_row = row;
    const std::int64_t b = m_pageStart;
    if (m_tab == kTabPlayList) {
        const std::int64_t size = std::int64_t(m_playList.size());
        // With an empty list the 0 passed on is not a song: m_empty makes SelectSong blank the
        // details.
        if (size == 0) {
            m_empty = 1;
            SelectSong(0);
        } else if (b + row < size) {
            m_empty = 0;
            const std::int32_t song = m_playList[std::size_t(b + row)];
            if (song != m_selected)
                SelectSong(song);
        }
        return;
    }
    if (const std::vector<std::int32_t>* marks = MarkList()) {
        const std::int64_t size = std::int64_t(marks->size());
        if (size == 0) {
            m_empty = 1;
            SelectSong(0);
            return;
        }
        if (b + row < size) {
            m_empty = 0;
            const std::int32_t entry = std::int32_t(size - row - b - 1);
            // m_selected holds a song index on these tabs, so the comparison needs the song, while
            // SelectSong still gets the position.
            const std::int32_t song = (*marks)[std::size_t(entry)] - 1;
            if (song != m_selected)
                SelectSong(entry);
            if (m_tab == kTabHot)
                SetScroll(row);
            return;
        }
    }
    m_empty = 0;
    SetScroll(row);
    // The same count from the end as in FillSongList: 25 songs, page start 18 and row 3 give
    // position 3. On the random tab this number does not identify the class, so there the
    // selection is always made again.
    const std::int32_t entry = std::int32_t(m_groupSongCount - b - row - 1);
    if (m_tab == kTabRandom || entry != m_selected)
        SelectSong(entry);
}

void CMusicSelDlg::OnRow(int, CCtlBase* sender, std::uint32_t)
{
    const int row = IndexOf(sender, m_rows);
    if (row >= 0)
        ClickRow(row);
    else
        return;
    // A click ticks the box itself; the row stays the one chosen.
    SetChecked(m_rows[std::size_t(row)], true);
}

// Selects the row under the cursor and opens the menu for the tab: add on the group and marked
// tabs, remove on the play list, none on the random tab. Unlike ClickRow it does not compare with
// m_selected, so the preview delay starts again each time.
void CMusicSelDlg::OnRowRight(CCtlBase* sender, int)
{
    const int row = IndexOf(sender, m_rows);
    if (row < 0)
        return;
    for (int k = 0; k < kRows; ++k) {
        SetChecked(m_rows[std::size_t(k)], k == row);
        SetShown(m_highlights[std::size_t(k)], k == row);
    }
    // OnPopDel later finds its song from the page start and this row, so the row must be stored
    // before the menu opens.
    m_row = row;
    const std::int64_t b = m_pageStart;
    CCtlPopMenu* menu = nullptr;
    if (m_tab == kTabAll) {
        SelectSong(std::int32_t(m_groupSongCount - b - row - 1));
        menu = m_popAdd;
    } else if (m_tab == kTabPlayList) {
        if (b + row < std::int64_t(m_playList.size()))
            SelectSong(m_playList[std::size_t(b + row)]);
        menu = m_popDel;
    } else if (const std::vector<std::int32_t>* marks = MarkList()) {
        const std::int64_t size = std::int64_t(marks->size());
        if (b + row < size)
            SelectSong(std::int32_t(size - row - b - 1));
        menu = m_popAdd;
    }
    SetScroll(row);
    if (menu) {
        menu->ShowAtCursor();
        menu->SetVisible(true);
        menu->SetEnabled(true);
    }
}

void CMusicSelDlg::OnWheel(CCtlBase*, int notches)
{
    // A positive count moves up. With no row ticked the start is 9, so one notch up lands on row
    // 8. The wheel stays within the page; a target outside it is ignored.
    int i = CheckedRow() - notches;
    if (i < 0 || i >= kRows)
        return;
    // Goes up past disabled rows. With rows 0 to 2 filled and row 2 ticked, one notch down aims at
    // row 3, falls back to row 2, and ends there because that row is already ticked.
    while (i >= 0 && !IsEnabled(m_rows[std::size_t(i)]))
        --i;
    if (i < 0 || IsChecked(m_rows[std::size_t(i)]))
        return;
    ClickRow(i);
}

// Any sender other than the left button counts as a step forward. The page is filled again even at
// either end of the list, and m_row is kept, so the same row of the new page becomes the selected
// one.
void CMusicSelDlg::OnPage(int, CCtlBase* sender, std::uint32_t)
{
    if (sender && sender == m_left) {
        if (m_pageStart - kRows >= 0)
            m_pageStart -= kRows;
    } else if (m_pageStart + kRows < m_entryCount) {
        m_pageStart += kRows;
    }
    FillSongList(m_difficulty, m_pageStart);
    ShowPageLabel();
}

// The choice goes into the room state's chosenDifficulty at once, without waiting for OK. The page
// is filled again because levels and lengths differ by difficulty, which also selects the row's
// song anew.
void CMusicSelDlg::OnDifficulty(int, CCtlBase* sender, std::uint32_t)
{
    for (std::uint8_t d = 0; d < 3; ++d)
        if (sender && m_difficultyButtons[d] == sender) {
            m_difficulty = d;
            if (CRoomState* room = CRoomState::GetInstance())
                room->chosenDifficulty = d;
            FillSongList(m_difficulty, m_pageStart);
            return;
        }
}

void CMusicSelDlg::OnPopAdd(int, CCtlBase*, std::uint32_t)
{
    SetShown(m_popAdd, false);
    // m_selected is already a song index on the marked tabs and the play list; on the group tab it
    // is a position and has to be translated. Without a valid song nothing is sent.
    const std::int32_t song = MarkList() ? m_selected : (m_tab == kTabPlayList ? m_selected : GroupSong(m_selected));
    if (song < 0)
        return;
    CMsg message;
    dialog_msg::WritePlaylistAddReq(message, song);
    if (CGameNetHandler* net = screen_ui::Net())
        net->Send(&message, true, 0);
}

void CMusicSelDlg::OnPopDel(int, CCtlBase*, std::uint32_t)
{
    SetShown(m_popDel, false);
    // The position is checked again here, since the play list may have become shorter while the
    // menu was open.
    const std::int64_t position = std::int64_t(m_pageStart) + m_row;
    if (position < 0 || position >= std::int64_t(m_playList.size()))
        return;
    CMsg message;
    // The request names the song, not its place in the list. m_playList itself is not changed
    // here.
    dialog_msg::WritePlaylistDelReq(message, m_playList[std::size_t(position)]);
    if (CGameNetHandler* net = screen_ui::Net())
        net->Send(&message, true, 0);
}
