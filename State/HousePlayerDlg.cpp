/*
 * Shows the house's music player: five tabs of songs, paged through a fixed set of rows, with
 * buttons to play a song, stop it or open a web page for it. Initialize binds the controls, builds
 * the lists and asks the server for the favourites; FillPage then draws the rows from the current
 * list and must run again whenever the list, its page or the stopped song changes. Playing takes
 * two steps: the button starts the file by name, and the song information that arrives in
 * OnMessage restarts it with a key. Leaving for the web page waits in Update until the screen has
 * faded out.
 */
#include "State/HousePlayerDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/EftTimed.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "State/ReplayMsg.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogMsg.h"
#include "dialogs/DialogText.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

using screen_ui::Find;

namespace {

using dialog_ui::TwoDigits;

// Difference between an entry's song id and the value the lists hold: id 10005 is value 4.
constexpr std::int32_t kSongIdBase = 10001;
constexpr int kLoopForever = 1;
constexpr std::size_t kExtensionLength = 4;
// Where the second name begins inside an entry's caption field.
constexpr std::size_t kProducerOffset = 40;

// The index is the tab number, also used for m_lists and m_tabButtons, so the order must agree
// with the kTab constants.
const char* const kTabNames[CHousePlayerDlg::kTabs] = {"AllMusic", "RecentMusic", "HotMusic", "RecommendMusic",
                                                       "FavoriteMusic"};

int SongListSelector()
{
    const CRoomState* room = CRoomState::GetInstance();
    return room ? room->keyboardMode : 1;
}

// Without a song manager the caller gets an entry as it was constructed, not an error.
SongEntry Song(std::int32_t value)
{
    SongEntry entry;
    if (const CSongMgr* songs = CSongMgr::GetInstance())
        songs->GetSong(value, entry, SongListSelector());
    return entry;
}

// A name may fill its field to the last character with no NUL after it, so the length search is
// bounded by the array. A start beyond the end gives an empty text.
template <std::size_t N>
std::string FieldText(const std::array<char, N>& field, std::size_t from = 0)
{
    if (from >= N)
        return {};
    const char* start = field.data() + from;
    return std::string(start, strnlen(start, N - from));
}

std::string Joined(std::int64_t a, std::int64_t b, std::int64_t c)
{
    return std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c);
}


void SetLabel(CCtlLabel* label, const std::string& text)
{
    if (label)
        label->SetText(text);
}

void ShowUsable(CCtlBase* control, bool shown)
{
    screen_ui::Show(control, shown);
    screen_ui::Enable(control, shown);
}

void PauseBackgroundMusic(bool pause)
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PauseBgm(pause);
}

// Setting the handle to 0 makes a second call harmless, so ClearRows and the destructor can both
// release the same slot.
void ReleasePicture(TextureHandle& picture)
{
    if (picture)
        if (CTextureMgr* textures = CTextureMgr::GetInstance())
            textures->Release(picture);
    picture = 0;
}

std::wstring Wide(const std::string& gbkText)
{
    std::wstring wide;
    for (char32_t c : gbk::ToUtf32(gbkText))
        wide.push_back(wchar_t(c));
    return wide;
}

} // namespace

void CHousePlayerDlg::SongList::Reset(std::vector<std::int32_t> songs)
{
    values = std::move(songs);
    // Counted from values, because songs has been moved from by now.
    count = std::int32_t(values.size());
    first = 0;
    // Rounds up. If kRows were 6, 13 songs would give (13 + 5) / 6 = 3 pages.
    pages = (count + kRows - 1) / kRows;
    page = pages >= 1 ? 1 : 0;
}

std::int32_t CHousePlayerDlg::SongList::RowsShown() const
{
    // An empty list has page and pages 0: no rows, where the remainder of
    // count - 1 would have asked for four rows of nothing.
    if (count <= 0 || page < 1 || page > pages)
        return 0;
    // Taking the remainder of count - 1 lets a full last page come out full. With kRows at 6, 13
    // songs leave 12 % 6 + 1 = 1 row, and 12 songs leave 11 % 6 + 1 = 6, where 12 % 6 would have
    // given none.
    return page < pages ? kRows : (count - 1) % kRows + 1;
}

CHousePlayerDlg::CHousePlayerDlg()
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

CHousePlayerDlg::~CHousePlayerDlg()
{
    // The dialog may be closed while a song is playing, so the song is stopped before the
    // background music is let go on.
    m_sound.Stop();
    PauseBackgroundMusic(false);
    // Only the icons loaded for the rows are released. The layout's pictures belong to the UI and
    // are left alone.
    for (TextureHandle& picture : m_rowPictures)
        ReleasePicture(picture);
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // Without Initialize no screen was opened, and closing one would hit another dialog's.
    if (ui && IsInitialized())
        ui->CloseDialogScreen();
}

void CHousePlayerDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    // Order matters from here: FillPage needs the controls from Bind and the lists from MakeLists.
    Bind();
    MakeLists();
    m_tab = kTabAll;
    for (int k = 0; k < kTabs; ++k)
        if (m_tabButtons[std::size_t(k)])
            m_tabButtons[std::size_t(k)]->SetTicked(k == kTabAll);
    ShowPageNumbers();
    m_playing = false;
    m_playingIndex = -1;
    // Asks for the favourites, the one list that cannot be built from local data. Its tab is empty
    // until the answer comes.
    screen_ui::SendEmpty(kMsgSongListReq, true);
    FillPage();
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->ReverseFade();
}

void CHousePlayerDlg::Bind()
{
    using Handler = void (CHousePlayerDlg::*)(int, CCtlBase*, std::uint32_t);
    // Finds a control, adds the click handler if it exists, and returns it either way; a missing
    // one is stored as null.
    const auto click = [this](const std::string& name, Handler handler) {
        CCtlBase* control = Find(name);
        if (control)
            control->GetClickList().Add(MakeDelegate(this, handler));
        return control;
    };
    m_closeControl = click("Close", &CHousePlayerDlg::OnCloseButton);
    m_pageUp = click("PageUp", &CHousePlayerDlg::OnPageButton);
    m_pageDown = click("PageDown", &CHousePlayerDlg::OnPageButton);
    m_currentPage = Find<CCtlLabel>("CurrentPage");
    m_totalPage = Find<CCtlLabel>("TotalPage");
    for (int k = 0; k < kTabs; ++k) {
        m_tabButtons[std::size_t(k)] = Find<CCtl3StateButton>(kTabNames[k]);
        click(kTabNames[k], &CHousePlayerDlg::OnTabButton);
    }
    for (int r = 0; r < kRows; ++r) {
        // Control names count from 1 while rows count from 0: row 0 is "music1", "playmusic1" and
        // so on.
        const std::string n = std::to_string(r + 1);
        Row& row = m_rows[std::size_t(r)];
        row.frame = Find("music" + n);
        row.name = Find<CCtlLabel>("musicname" + n);
        row.level = Find<CCtlLabel>("musiclevel" + n);
        row.artist = Find<CCtlLabel>("artist" + n);
        row.maker = Find<CCtlLabel>("maker" + n);
        row.notes = Find<CCtlLabel>("notenum" + n);
        row.length = Find<CCtlLabel>("speed" + n);
        row.picture = Find("musicpic" + n);
        // Icons of any size fill the row's picture.
        if (row.picture)
            row.picture->m_stretch = true;
        // What the layout shows for a song without an icon of its own: a
        // frame of the UI pictures, which outlive the dialog's textures.
        const auto* picture = dynamic_cast<CCtlStatic*>(row.picture);
        const CEftAnimation* background = picture ? picture->GetBackground() : nullptr;
        if (background && !background->GetFrames().empty())
            m_layoutPictures[std::size_t(r)] = background->GetFrames().front();
        row.play = click("playmusic" + n, &CHousePlayerDlg::OnPlayButton);
        row.stop = click("stopmusic" + n, &CHousePlayerDlg::OnStopButton);
        row.mobile = click("mobile" + n, &CHousePlayerDlg::OnMobileButton);
        row.markNew = Find("new" + n);
        row.markHot = Find("hot" + n);
        row.markRecommended = Find("recommend" + n);
    }
}

void CHousePlayerDlg::MakeLists()
{
    const CGameConfig* config = CGameConfig::GetInstance();
    const std::vector<std::int32_t> all = config ? config->m_songValues : std::vector<std::int32_t>();
    m_lists[kTabAll].Reset(all);

    std::unordered_set<std::int32_t> marked[3];
    if (const CSongMgr* songs = CSongMgr::GetInstance()) {
        const int list = SongListSelector();
        // Gathers the ids of one kind of marked song. The getter is passed as a member pointer so
        // that the three kinds share the loop; an index for which it returns a negative number is
        // skipped.
        const auto collect = [&](std::size_t count, auto get, std::unordered_set<std::int32_t>& into) {
            for (std::size_t i = 0; i < count; ++i) {
                SongEntry entry;
                if ((songs->*get)(i, entry, list) >= 0)
                    into.insert(entry.songId);
            }
        };
        collect(songs->GetNewCount(list), &CSongMgr::GetNewSong, marked[0]);
        collect(songs->GetHotCount(list), &CSongMgr::GetHotSong, marked[1]);
        collect(songs->GetRecommendCount(list), &CSongMgr::GetRecommendSong, marked[2]);
    }
    std::vector<std::int32_t> recent, hot, recommended;
    // Walking the configured songs keeps their order in each marked list and leaves out marked
    // songs that are not configured. One song may enter several lists.
    for (const std::int32_t value : all) {
        const std::int32_t id = Song(value).songId;
        if (marked[0].count(id))
            recent.push_back(id - kSongIdBase);
        if (marked[1].count(id))
            hot.push_back(id - kSongIdBase);
        if (marked[2].count(id))
            recommended.push_back(id - kSongIdBase);
    }
    m_lists[kTabRecent].Reset(std::move(recent));
    m_lists[kTabHot].Reset(std::move(hot));
    m_lists[kTabRecommended].Reset(std::move(recommended));
    m_lists[kTabFavourite] = SongList();
}

void CHousePlayerDlg::Update()
{
    if (!m_switchPending)
        return;
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // The state changes only once the fade-out has finished; until then each tick returns here and
    // the buttons that test m_switchPending do nothing.
    if (!ui || !ui->IsFading() || !ui->IsFadeDone())
        return;
    // Cleared before the change is requested, so that a later tick does not request it again.
    m_switchPending = false;
    if (CStateMgr* states = CStateMgr::GetInstance())
        states->ChangeState(m_switchTarget);
}

void CHousePlayerDlg::OnCloseButton(int, CCtlBase*, std::uint32_t) { StartClose(); }

void CHousePlayerDlg::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgSongListAck: {
        std::vector<std::int32_t> songs;
        if (!dialog_msg::ReadSongListAck(message, songs))
            break;
        // The rows shown stay as they are until the tab is selected again,
        // and their buttons go on playing the songs they show.
        if (m_tab == kTabFavourite) {
            // Held aside until OnTabButton takes it over. Replacing the list now would make
            // ValueAt return songs other than those on screen.
            m_receivedFavourites = std::move(songs);
            m_favouritesReceived = true;
        } else {
            m_lists[kTabFavourite].Reset(std::move(songs));
        }
        break;
    }
    case kMsgSongInfoAck: {
        // Only a press of play raises this flag, and StopSong lowers it, so an answer arriving
        // after a stop cannot start the music again.
        if (!m_awaitingSongInfo)
            return;
        const auto ack = replay_msg::ReadSongInfoAck(message);
        // A failed or empty answer leaves the flag up, and a later good one is still accepted.
        if (!ack || ack->status != 0 || ack->entries.empty())
            return;
        m_awaitingSongInfo = false;
        const replay_msg::SongInfoEntry& last = ack->entries.back();
        PauseBackgroundMusic(true);
        m_sound.Stop();
        // Restarts the file named by the last play press, this time with the key and block of the
        // answer's last entry. m_songFile must therefore stay unchanged between the press and the
        // answer.
        m_sound.PlayMusic(Wide(std::string("music\\") + m_songFile.data()), last.key.data(), last.block.data(),
                          kLoopForever, false, false);
        m_playing = true;
        break;
    }
    default:
        break;
    }
}

void CHousePlayerDlg::ShowPageNumbers()
{
    const SongList& list = Current();
    SetLabel(m_currentPage, TwoDigits(list.page));
    SetLabel(m_totalPage, TwoDigits(list.pages));
}

void CHousePlayerDlg::ClearRows()
{
    for (int r = 0; r < kRows; ++r) {
        Row& row = m_rows[std::size_t(r)];
        for (CCtlLabel* label : {row.name, row.level, row.artist, row.maker, row.notes, row.length})
            SetLabel(label, "");
        screen_ui::Show(row.picture, false);
        // The control gets the layout's picture back before the row's icon is released, so it does
        // not go on holding a released texture.
        screen_ui::SetPicture(row.picture, m_layoutPictures[std::size_t(r)]);
        ReleasePicture(m_rowPictures[std::size_t(r)]);
        for (CCtlBase* button : {row.play, row.stop, row.mobile})
            ShowUsable(button, false);
        for (CCtlBase* mark : {row.markNew, row.markHot, row.markRecommended})
            screen_ui::Show(mark, false);
    }
}

// Gives the song value shown in a row, or -1. The button handlers pass RowOf's result straight in,
// so a row of -1 has to be accepted.
std::int32_t CHousePlayerDlg::ValueAt(int row)
{
    const SongList& list = Current();
    if (row < 0 || row >= list.RowsShown())
        return -1;
    const std::int64_t at = std::int64_t(list.first) + row;
    return at < std::int64_t(list.values.size()) ? list.values[std::size_t(at)] : -1;
}

void CHousePlayerDlg::FillPage()
{
    ClearRows();
    const CSongMgr* songs = CSongMgr::GetInstance();
    const int selector = SongListSelector();
    const SongList& list = Current();
    for (int r = 0; r < kRows; ++r) {
        const std::int32_t value = ValueAt(r);
        // Rows past the end of the list stay as ClearRows left them: empty and without buttons.
        if (value < 0)
            continue;
        Row& row = m_rows[std::size_t(r)];
        const SongEntry song = Song(value);
        SetLabel(row.name, song.TitleText());
        SetLabel(row.level, Joined(song.level[0], song.level[1], song.level[2]));
        // The entry keeps one name beside the title, the one the song
        // choice shows as the producer; the maker has no field of its own.
        SetLabel(row.artist, FieldText(song.caption, kProducerOffset));
        SetLabel(row.maker, "");
        SetLabel(row.notes, Joined(song.noteCount[0], song.noteCount[1], song.noteCount[2]));
        // A negative length is shown as zero. A song of 205 seconds reads 3 minutes and 25
        // seconds.
        const std::int32_t seconds = std::max(song.length[0], 0);
        SetLabel(row.length, std::to_string(seconds / 60) + gbk::FromUtf8("分") + std::to_string(seconds % 60) +
                                 gbk::FromUtf8("秒"));
        const std::string icon = FieldText(song.iconName);
        if (CTextureMgr* textures = CTextureMgr::GetInstance(); textures && !icon.empty()) {
            // The archive folder is switched only for the length of this block, while the icon is
            // loaded.
            const CArcFolderScope folder("Datas\\UI.bin");
            m_rowPictures[std::size_t(r)] = textures->Load("Music\\IconsS\\" + icon, 1, true, false);
        }
        // A song without its small icon keeps the layout's own picture.
        if (m_rowPictures[std::size_t(r)])
            screen_ui::SetPicture(row.picture, m_rowPictures[std::size_t(r)]);
        screen_ui::Show(row.picture, true);
        // A row shows at most one mark: new goes before hot, and hot before recommended.
        CCtlBase* mark = song.markNew ? row.markNew : song.markHot ? row.markHot
                                                   : song.markRecommended ? row.markRecommended
                                                                          : nullptr;
        screen_ui::Show(mark, true);
        // A song whose file is not present still shows its details, but gets neither a play, a
        // stop nor a mobile button.
        if (!songs || !songs->IsFilePresent(value, selector))
            continue;
        // m_playingIndex counts through the whole list, not the page. With first at 12 and index
        // 14 the stop button stands in row 2, and it comes back when the player pages away and
        // returns.
        const bool playingHere = m_playing && list.first + r == m_playingIndex;
        ShowUsable(playingHere ? row.stop : row.play, true);
        ShowUsable(row.mobile, true);
    }
}

// The member pointer names which of a row's buttons to compare. The null test keeps a missing
// button from matching a null sender.
int CHousePlayerDlg::RowOf(const CCtlBase* sender, CCtlBase* Row::*control) const
{
    for (int r = 0; r < kRows; ++r)
        if (sender && m_rows[std::size_t(r)].*control == sender)
            return r;
    return -1;
}

void CHousePlayerDlg::StopSong()
{
    m_sound.Stop();
    // Without this, song information still on its way would start the stopped song again.
    // Resetting m_playing and the background music is left to the callers.
    m_awaitingSongInfo = false;
}

void CHousePlayerDlg::OnPageButton(int, CCtlBase* sender, std::uint32_t)
{
    if (m_switchPending)
        return;
    // The page and the first index move together, keeping first equal to (page - 1) * kRows. The
    // ends do not wrap, and a playing song goes on.
    SongList& list = Current();
    if (sender && sender == m_pageUp && list.page > 1) {
        --list.page;
        list.first -= kRows;
    } else if (sender && sender == m_pageDown && list.page < list.pages) {
        ++list.page;
        list.first += kRows;
    } else {
        return;
    }
    SetLabel(m_currentPage, TwoDigits(list.page));
    FillPage();
}

void CHousePlayerDlg::OnTabButton(int, CCtlBase* sender, std::uint32_t)
{
    int tab = -1;
    for (int k = 0; k < kTabs; ++k)
        if (sender && sender == m_tabButtons[std::size_t(k)])
            tab = k;
    if (tab < 0 || m_switchPending)
        return;
    for (int k = 0; k < kTabs; ++k)
        if (m_tabButtons[std::size_t(k)])
            m_tabButtons[std::size_t(k)]->SetTicked(k == tab);
    m_tab = tab;
    // Favourites that arrived while this tab was open are taken over now, when the rows are about
    // to be redrawn anyway. The other lists keep the page they were left on.
    if (tab == kTabFavourite && m_favouritesReceived) {
        m_lists[kTabFavourite].Reset(std::move(m_receivedFavourites));
        m_receivedFavourites.clear();
        m_favouritesReceived = false;
    }
    ShowPageNumbers();
    // The background music stays paused until a stop or the dialog's end.
    StopSong();
    // The playing index belongs to the list just left; kept, it would put a stop button on an
    // unrelated song of the new tab.
    m_playing = false;
    m_playingIndex = -1;
    FillPage();
}

void CHousePlayerDlg::OnPlayButton(int, CCtlBase* sender, std::uint32_t)
{
    const int r = RowOf(sender, &Row::play);
    const std::int32_t value = ValueAt(r);
    if (value < 0 || m_switchPending)
        return;
    const std::string name = Song(value).FileNameText();
    // The music's name is the chart's without its extension, then ".ogg",
    // all within the song file buffer.
    if (name.size() < kExtensionLength || name.size() - kExtensionLength + 4 >= kSongFileSize)
        return;
    const SongList& list = Current();
    m_playingIndex = list.first + r;
    m_currentSong = value;
    // Turns a visible stop button back into play by switching buttons only, so the page's icons
    // need not be loaded again. The pressed row is switched after the loop, as it might be the one
    // already playing.
    for (Row& row : m_rows)
        if (row.stop && row.stop->IsVisible()) {
            ShowUsable(row.play, true);
            ShowUsable(row.stop, false);
        }
    ShowUsable(m_rows[std::size_t(r)].play, false);
    ShowUsable(m_rows[std::size_t(r)].stop, true);

    const std::string file = name.substr(0, name.size() - kExtensionLength) + ".ogg";
    // Clearing the whole buffer first ends the copied name with a NUL and removes the rest of a
    // longer earlier one.
    m_songFile.fill(0);
    std::memcpy(m_songFile.data(), file.data(), file.size());
    PauseBackgroundMusic(true);
    m_sound.Stop();
    m_sound.Play(Wide(std::string("music\\") + m_songFile.data()), kLoopForever, false, false);
    m_playing = true;
    // Lets OnMessage accept the song information that restarts this file with its key.
    m_awaitingSongInfo = true;
}

void CHousePlayerDlg::OnStopButton(int, CCtlBase* sender, std::uint32_t)
{
    const int r = RowOf(sender, &Row::stop);
    if (r < 0 || m_switchPending)
        return;
    // Stopping is the point at which the background music returns, unlike a change of tab.
    // FillPage then puts the play button back, since no index counts as playing any more.
    StopSong();
    PauseBackgroundMusic(false);
    m_playing = false;
    m_playingIndex = -1;
    FillPage();
}

void CHousePlayerDlg::OnMobileButton(int, CCtlBase* sender, std::uint32_t)
{
    const std::int32_t value = ValueAt(RowOf(sender, &Row::mobile));
    if (value < 0 || m_switchPending)
        return;
    if (CGameConfig* config = CGameConfig::GetInstance()) {
        char query[32];
        // The page's content ids count from 1 and are padded to four digits: value 4 becomes
        // "contentid=0005".
        std::snprintf(query, sizeof query, "contentid=%04d", value + 1);
        config->m_webPageSelector = kPhoneWebPage;
        config->m_webQuery = query;
    }
    // Only notes where to go and starts the fade; Update makes the change. The page and query are
    // already set by then for the web state to use.
    m_switchTarget = kStateWeb;
    m_switchPending = true;
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->StartFadeOut(kFadeMs);
}
