/*
 * Runs the jukebox window: turns the library and the core's play list into pages of rows, keeps
 * one set of selected song numbers for each, and passes plays and play-list changes to the core.
 * OnInitDialog must run first, since it loads the pictures, makes the buttons, fills both views
 * and starts the progress timer and the message listener. From then on a click changes the page
 * start, the tab or a selection, and a refill rebuilds the rows from that state. The views report
 * row changes back through OnItemChanged, so code that selects rows re-enters the selection rules.
 * Page numbers, coupons and captions are drawn into small canvases of their own, which
 * PaintBackground lays over the background.
 */
#include "Twirlet/SongListDlg.h"

#include "Lerko/Msg.h"
#include "System/GameConfig.h"
#include "Twirlet/SkinColors.h"
#include "Twirlet/SkinLoader.h"
#include "Twirlet/SysServices.h"
#include "Twirlet/TwirletCore.h"
#include "game/SongMgr.h"
#include "sound/SoundMgr.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace {

// The trailing slash matters, as Skin joins the folder and the name with nothing between them.
constexpr const char* kFolder = "UI_Twirl/SongListDlg/";
constexpr std::uint16_t kMsgPlayReply = 3805;
// The song list's group-1 list: the jukebox's song numbers index it.
constexpr int kSongList = 1;
// The minute and second marks of the length column, in GBK.
constexpr const char* kMinuteMark = "\xA1\xE4";
constexpr const char* kSecondMark = "\xA1\xE5";

std::string Skin(const char* name) { return std::string(kFolder) + name; }

bool Contains(const std::vector<int>& list, int song) { return std::find(list.begin(), list.end(), song) != list.end(); }

// Keeps the order of first appearance. The search is linear, so building a long list this way
// takes quadratic time.
void AppendUnlessPresent(std::vector<int>& list, int song)
{
    if (!Contains(list, song))
        list.push_back(song);
}

} // namespace

// A song met again in a later group keeps its first place: lists {5, 7} and {7, 9} give {5, 7, 9}.
// The position in the result is what the library's page starts index.
std::vector<int> BuildLibrary(const CGameConfig& config)
{
    std::vector<int> library;
    for (const CGameConfig::SCompanionGroup& group : config.m_companionGroups)
        for (const std::int32_t song : group.listA)
            AppendUnlessPresent(library, song);
    return library;
}

void CProgressSlider::Paint(platform::Canvas& canvas)
{
    // A groove across the middle and the thumb at the position.
    const int grooveY = Y() + Height() / 2 - 2;
    // With the slider at y 284 and 12 high, the groove fills rows 288 to 291 and its light edge is
    // the last of them.
    canvas.FillRect(X(), grooveY, Width(), 4, skin_colors::kSliderGroove);
    canvas.FillRect(X(), grooveY + 3, Width(), 1, skin_colors::kSliderGrooveLight);
    constexpr int kThumbW = 7;
    // Taken in 64 bits, as is the product below: travel times a position in the millions could
    // pass the range of int.
    const long long span = static_cast<long long>(GetRangeMax()) - GetRangeMin();
    const int travel = std::max(0, Width() - kThumbW);
    // The thumb's left edge moves over the width less the thumb, so at the end of the range it
    // still lies inside the control. At width 200 the travel is 193, and position 60000 of 0 to
    // 240000 gives offset 48. An empty range, as when no song is loaded, puts the thumb at the
    // left and avoids a division by zero.
    const int offset = span > 0 ? int(travel * (static_cast<long long>(GetPos()) - GetRangeMin()) / span) : 0;
    // The rim is a full rectangle; the face drawn next, one pixel in on each side, leaves it
    // showing as a border.
    canvas.FillRect(X() + offset, Y(), kThumbW, Height(), skin_colors::kSliderThumbRim);
    canvas.FillRect(X() + offset + 1, Y() + 1, kThumbW - 2, Height() - 2,
                    IsEnabled() ? skin_colors::kSliderThumb : skin_colors::kSliderThumbDisabled);
}

// ---------------------------------------------------------------------------

const CSongListDlg::SButton CSongListDlg::kButtons[] = {
    {kClose, "SongList_Close", 0, 342, 12, false},
    {kLibraryTab, "SongList_CheckLib", 2, 3, 35, true},
    {kSelectAllLibrary, "SongList_Check", 2, 348, 251, false},
    {kLibraryPrev, "SongList_Pre", 0, 10, 255, false},
    {kLibraryNext, "SongList_Next", 0, 71, 255, false},
    {kAdd, "SongList_Add", 0, 99, 256, true},
    {kPlayListTab, "SongList_CheckList", 2, 66, 35, true},
    {kSelectAllPlayList, "SongList_Check", 2, 348, 251, false},
    {kPlayListPrev, "SongList_Pre", 0, 10, 255, false},
    {kPlayListNext, "SongList_Next", 0, 71, 255, false},
    {kRemove, "SongList_Del", 0, 99, 256, true},
    {kPlay, "SongList_Play", 0, 305, 271, true},
    {kStop, "SongList_Stop", 0, 338, 271, true},
    {kRepeat, "SongList_Check", 2, 242, 251, false},
    {kRandom, "SongList_Check", 2, 307, 251, false},
};

// Nothing is loaded or added here; the controls come with OnInitDialog. The core is held by
// reference and must outlive the window.
CSongListDlg::CSongListDlg(CTwirletCore& core) : CSkinWindow(kWidth, kHeight), m_core(core) {}

CSongListDlg::~CSongListDlg()
{
    // The timer's function captures this, so it must be stopped before the window goes. Zero means
    // OnInitDialog never set one.
    if (m_timer != 0)
        platform::KillDeskTimer(m_timer);
    if (m_services != nullptr) {
        // A new delegate on the same object and method tells which listener to take off. This
        // comes before the release because the network handler is reached through the services.
        RemoveMsgListener(m_services->GetNetHandler(), new CMsgDelegate(this, &CSongListDlg::OnMessage));
        ReleaseSysServices();
    }
}

// Finds the button by position: m_buttons[i] was made from kButtons[i]. The loop is bounded by
// m_buttons, so a call during or before set-up finds just the buttons made so far, and otherwise
// gets the shared spare button, whose changes reach no control of the window.
COwnerDrawButton& CSongListDlg::Button(Control id)
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (kButtons[i].id == id)
            return *m_buttons[i];
    // Every id of the enumeration has its button once the window is made.
    static COwnerDrawButton none;
    return none;
}

// Makes one button from its table entry and ties its click to the method for its id. A new entry
// in kButtons needs a case here too, or its click does nothing.
void CSongListDlg::SetUpButton(const SButton& entry)
{
    auto button = std::make_unique<COwnerDrawButton>();
    button->LoadImages(Skin(entry.base), "png", entry.kind);
    button->Place(entry.x, entry.y);
    if (entry.region)
        button->SetRegionFromImage();
    // The button's release comes on the second press of a double click as
    // on the first, so every click turns a page or a box once.
    switch (entry.id) {
    // Closing hides the window, so the selections, pages and timer carry on until it is destroyed.
    case kClose: button->SetClicked([this] { Hide(); }); break;
    case kLibraryTab: button->SetClicked([this] { OnLibraryTab(); }); break;
    case kPlayListTab: button->SetClicked([this] { OnPlayListTab(); }); break;
    case kSelectAllLibrary: button->SetClicked([this] { OnSelectAllLibrary(); }); break;
    case kSelectAllPlayList: button->SetClicked([this] { OnSelectAllPlayList(); }); break;
    case kLibraryPrev: button->SetClicked([this] { OnLibraryPrev(); }); break;
    case kLibraryNext: button->SetClicked([this] { OnLibraryNext(); }); break;
    case kPlayListPrev: button->SetClicked([this] { OnPlayListPrev(); }); break;
    case kPlayListNext: button->SetClicked([this] { OnPlayListNext(); }); break;
    case kAdd: button->SetClicked([this] { OnAdd(); }); break;
    case kRemove: button->SetClicked([this] { OnRemove(); }); break;
    case kPlay: button->SetClicked([this] { OnPlay(); }); break;
    case kStop: button->SetClicked([this] { OnStop(); }); break;
    case kRepeat: button->SetClicked([this] { OnRepeat(); }); break;
    case kRandom: button->SetClicked([this] { OnRandom(); }); break;
    }
    // The window keeps a plain pointer to the control. The button lives on the heap under a
    // unique_ptr, so its address stays the same when m_buttons grows.
    AddControl(*button);
    // Appended in table order, with no entry skipped, which is what Button relies on to match ids
    // by index.
    m_buttons.push_back(std::move(button));
}

// Pictures come first, then the controls, then the page state, then the refills that read it. The
// refills also draw the page numbers and the play mark, so they need the canvases and views in
// place.
void CSongListDlg::OnInitDialog()
{
    m_captionCanvas = LoadSkin(Skin("SongList_CheckBg.png"));
    m_couponCanvas = LoadSkin(Skin("SongList_MoneyBg.png"));
    m_pageCanvas = LoadSkin(Skin("SongList_PageBg.png"));
    m_background = LoadSkin(Skin("SongList_DlgBg.png"));
    m_captionFg = LoadSkin(Skin("SongList_CheckFg.png"));
    m_captionMask = LoadSkin(Skin("SongList_CheckMask.png"));

    // The list views stand in the buttons' order after the first box of
    // their tab: the library after the library tab, the play list after
    // the play-list tab. Their background is the tile in memory.
    const auto setUpView = [&](COwnerDrawList& view, bool library) {
        view.SetBounds(kListX, kListY, kListW, kListH);
        view.SetRowHeight(kRowHeight);
        view.SetShowSelectionAlways(true);
        view.SetMultipleSelection(true);
        view.SetBackground(LoadSkin(Skin("SongList_ListBg.jpg")), true);
        view.SetUncheckedImage(Skin("SongList_ListCheckMask.jpg"));
        view.SetCheckedImage(Skin("SongList_ListCheckFg.png"));
        for (const int width : kColumnWidths)
            view.InsertColumn(width, COwnerDrawList::kLeft);
        if (library)
            view.SetItemChanged([this](int row, unsigned o, unsigned n) { OnLibraryItemChanged(row, o, n); });
        else
            view.SetItemChanged([this](int row, unsigned o, unsigned n) { OnPlayListItemChanged(row, o, n); });
        AddControl(view);
    };
    // The order of the table is also the order in which the controls are painted, so moving an
    // entry can change what lies on top.
    for (const SButton& entry : kButtons) {
        SetUpButton(entry);
        if (entry.id == kLibraryTab)
            setUpView(m_libView, true);
        else if (entry.id == kPlayListTab)
            setUpView(m_plView, false);
    }
    m_progress.SetBounds(kSliderX, kSliderY, kSliderW, kSliderH);
    m_progress.SetEnabled(false);
    m_progress.SetRange(0, 0);
    AddControl(m_progress);

    m_library.clear();
    // Without a configuration the library stays empty and the window still comes up.
    if (const CGameConfig* config = CGameConfig::GetInstance())
        m_library = BuildLibrary(*config);
    const int size = int(m_library.size());
    m_libStart = 0;
    // Rounds up to whole pages of eleven: 22 songs give 32 / 11 = 2, and 23 give 33 / 11 = 3. An
    // empty library has 0 pages and shows page 0, while the play list's count is never below 1.
    m_libPages = (size + 10) / kPageRows;
    m_libPage = std::min(1, m_libPages);
    m_plStart = 0;
    m_plPage = 1;
    m_plPages = PlayListPagesFor(m_core.GetPlayListSize());
    RefillLibrary();
    RefillPlayList();

    // The boxes start from the core's settings; later clicks write the boxes back to the core in
    // OnRandom and OnRepeat.
    Button(kRandom).SetCheck(m_core.IsRandom() ? 1 : 0);
    Button(kRepeat).SetCheck(m_core.IsRepeat() ? 1 : 0);
    UpdateProgress();
    // The direct call before this fills the slider at once instead of after the first half second.
    m_timer = platform::SetDeskTimer(kTimerMs, [this] { UpdateProgress(); });

    Button(kLibraryTab).SetCheck(1);
    Button(kPlayListTab).SetCheck(0);
    ShowTab(m_tab);

    // The services are kept even when they have no network handler, because the destructor must
    // release what was taken here.
    m_services = GetSysServices();
    if (INetHandler* net = m_services != nullptr ? m_services->GetNetHandler() : nullptr)
        net->m_listeners.push_back(new CMsgDelegate(this, &CSongListDlg::OnMessage));
}

void CSongListDlg::OnKey(bool down, std::uint32_t virtualKey, int modifiers)
{
    // Ctrl held for a click on either list, wherever the keys went.
    m_libView.SetModifiers(modifiers);
    m_plView.SetModifiers(modifiers);
    // The base class then does its usual work with the key. Releases pass through this method as
    // well as presses, so the lists also hear of a modifier being let go.
    CSkinWindow::OnKey(down, virtualKey, modifiers);
}

// ---------------------------------------------------------------------------
// Rows and pages

void CSongListDlg::FillRow(COwnerDrawList& view, int row, int song)
{
    // Stays as constructed when there is no song manager, and the row is then built from those
    // values.
    SongEntry entry;
    if (const CSongMgr* songs = CSongMgr::GetInstance())
        songs->GetSong(song, entry, kSongList);
    // The view's address tells which page start applies. The number shown is the place in the
    // whole list, counted from 1: row 0 of a page starting at 11 reads 012.
    const int start = &view == &m_libView ? m_libStart : m_plStart;
    char number[16];
    std::snprintf(number, sizeof number, "%03d", start + row + 1);
    const std::uint32_t seconds = entry.PlaySeconds(0);
    char length[32];
    // 225 seconds become 03 and 45, each followed by its mark. Minutes are not wrapped into hours.
    std::snprintf(length, sizeof length, "%02u%s%02u%s", seconds / 60, kMinuteMark, seconds % 60, kSecondMark);
    // The other columns use the index the view returns, not the row asked for.
    const int at = view.InsertItem(row, number);
    view.SetItemText(at, 1, entry.TitleText());
    view.SetItemText(at, 2, length);
    view.SetItemText(at, 3, entry.SingerText());
}

// Rebuilds the page at m_libStart, so callers set the start and page number first. The rows are
// new, so their selection is put back from m_libSelection by song number.
void CSongListDlg::RefillLibrary()
{
    m_libView.DeleteAllItems();
    const int size = int(m_library.size());
    for (int i = 0; i < kPageRows && m_libStart + i < size; ++i) {
        const int song = m_library[std::size_t(m_libStart + i)];
        FillRow(m_libView, i, song);
        if (Contains(m_libSelection, song))
            m_libView.SetSelected(i, true);
    }
    DrawPageNumbers();
    Invalidate();
}

// Works like RefillLibrary, but asks the core for the size and songs each time, as the window
// holds no copy of the play list.
void CSongListDlg::RefillPlayList()
{
    m_plView.DeleteAllItems();
    const int size = m_core.GetPlayListSize();
    for (int i = 0; i < kPageRows && m_plStart + i < size; ++i) {
        const int song = m_core.GetPlayListSong(m_plStart + i);
        FillRow(m_plView, i, song);
        if (Contains(m_plSelection, song))
            m_plView.SetSelected(i, true);
    }
    // The playing song keeps its mark where the refill shows it.
    MarkPlayingSong(m_core.GetCurrentSong());
    DrawPageNumbers();
    Invalidate();
}

// For use after the play list's contents change. The selection is emptied before the refill, or
// rows of songs still in the list would be selected again.
void CSongListDlg::RefillPlayListFromStart()
{
    m_plSelection.clear();
    Button(kSelectAllPlayList).SetCheck(0);
    m_plStart = 0;
    m_plPage = 1;
    m_plPages = PlayListPagesFor(m_core.GetPlayListSize());
    RefillPlayList();
}

void CSongListDlg::OnLibraryPrev()
{
    if (m_libStart <= 0)
        return;
    // Stepping back from a last page that was pulled up gives other starts than stepping forward
    // did: 12 goes to 1 and then to 0, while the page goes 3, 2, 1.
    m_libStart = std::max(0, m_libStart - kPageRows);
    --m_libPage;
    RefillLibrary();
}

void CSongListDlg::OnLibraryNext()
{
    // The highest start that still fills a page. It is zero or negative for eleven songs or fewer,
    // and the test below then keeps the page where it is.
    const int last = int(m_library.size()) - kPageRows;
    if (m_libStart >= last)
        return;
    // The last page is pulled up to stay full, so it may repeat rows of the page before. With 23
    // songs the starts are 0, 11 and 12 for pages 1, 2 and 3, and the last page shows songs 13 to
    // 23.
    m_libStart = std::min(m_libStart + kPageRows, last);
    ++m_libPage;
    RefillLibrary();
}

void CSongListDlg::OnPlayListPrev()
{
    if (m_plStart <= 0)
        return;
    m_plStart = std::max(0, m_plStart - kPageRows);
    --m_plPage;
    RefillPlayList();
}

void CSongListDlg::OnPlayListNext()
{
    const int last = m_core.GetPlayListSize() - kPageRows;
    if (m_plStart >= last)
        return;
    // The same pull-up as in the library: the last page ends on the list's last entry.
    m_plStart = std::min(m_plStart + kPageRows, last);
    ++m_plPage;
    RefillPlayList();
}

// Here the start is a plain multiple of eleven and is not pulled up: index 25 gives page 3 and
// start 22, even if few rows follow. A negative index counts as 0.
void CSongListDlg::ShowPlayListPageOf(int index)
{
    const int page = std::max(0, index) / kPageRows;
    m_plPage = page + 1;
    m_plStart = page * kPageRows;
    RefillPlayList();
}

// Compares the songs of the shown rows with the one given and marks the first match. With no match
// on this page, -1 goes to the view in place of a row; a song of -1 returns early and leaves the
// mark as it was.
void CSongListDlg::MarkPlayingSong(int song)
{
    if (song == -1)
        return;
    int marked = -1;
    for (int i = 0; i < kPageRows && i < m_plView.GetItemCount(); ++i)
        if (m_core.GetPlayListSong(m_plStart + i) == song) {
            marked = i;
            break;
        }
    m_plView.SetMarkedItem(marked);
}

// ---------------------------------------------------------------------------
// Tabs and selection

void CSongListDlg::ShowTab(int tab)
{
    if (tab != 0 && tab != 1)
        return;
    const bool library = tab == 0;
    m_libView.SetVisible(library);
    m_plView.SetVisible(!library);
    // Both tabs have their page buttons and select-all box at the same places, so one set must be
    // hidden whenever the other shows. Play, stop, close and the tab buttons are in neither list
    // and stay on both tabs.
    for (const Control id : {kSelectAllLibrary, kLibraryPrev, kLibraryNext, kAdd})
        Button(id).SetVisible(library);
    for (const Control id : {kSelectAllPlayList, kPlayListPrev, kPlayListNext, kRemove, kRepeat, kRandom})
        Button(id).SetVisible(!library);
    m_progress.SetVisible(!library);
    DrawCheckCaptions();
    Invalidate();
}

void CSongListDlg::OnLibraryTab()
{
    Button(kLibraryTab).SetCheck(1);
    Button(kPlayListTab).SetCheck(0);
    m_tab = 0;
    ShowTab(m_tab);
}

void CSongListDlg::OnPlayListTab()
{
    Button(kPlayListTab).SetCheck(1);
    Button(kLibraryTab).SetCheck(0);
    m_tab = 1;
    ShowTab(m_tab);
}

void CSongListDlg::OnItemChanged(COwnerDrawList& view, std::vector<int>& selection, int song, unsigned oldState,
                                 unsigned newState)
{
    constexpr unsigned kSelected = COwnerDrawList::kSelected, kFocused = COwnerDrawList::kFocused;
    // The first rule that fits: a click, a selection by code, a row that
    // lost its selection.
    if (!(oldState & kSelected) && newState == (kSelected | kFocused)) {
        // Without Ctrl the click replaces the whole selection, including songs on other pages that
        // have no row to report the loss. With Ctrl the song goes to the end, so the front, which
        // OnPlay takes, remains the first one clicked.
        if (!view.IsCtrlDown())
            selection.clear();
        AppendUnlessPresent(selection, song);
    } else if (oldState == 0 && newState == kSelected) {
        // A song the selection already holds keeps its place, so that the
        // select-all box keeps the list's order for play.
        if (!Contains(selection, song)) {
            selection.push_back(song);
            // A song newly selected by code puts the whole selection in order of song number: 9
            // and 4 joined by 6 become 4, 6, 9.
            std::sort(selection.begin(), selection.end());
        }
    } else if ((oldState & kSelected) && !(newState & kSelected)) {
        const auto it = std::find(selection.begin(), selection.end(), song);
        // The song may be gone already, since a plain click or a select-all empties the selection
        // before the rows lose their state.
        if (it != selection.end())
            selection.erase(it);
    }
}

void CSongListDlg::OnLibraryItemChanged(int row, unsigned oldState, unsigned newState)
{
    const int index = m_libStart + row;
    // A row beyond the library stands for song -1 instead of reading outside the vector.
    const int song = index >= 0 && index < int(m_library.size()) ? m_library[std::size_t(index)] : -1;
    OnItemChanged(m_libView, m_libSelection, song, oldState, newState);
    // Comparing sizes is enough because the library and this selection each hold a song once. It
    // runs on each row change, so dropping one song also clears the box.
    Button(kSelectAllLibrary).SetCheck(m_libSelection.size() == m_library.size() ? 1 : 0);
}

void CSongListDlg::OnPlayListItemChanged(int row, unsigned oldState, unsigned newState)
{
    OnItemChanged(m_plView, m_plSelection, m_core.GetPlayListSong(m_plStart + row), oldState, newState);
    Button(kSelectAllPlayList).SetCheck(int(m_plSelection.size()) == m_core.GetPlayListSize() ? 1 : 0);
}

void CSongListDlg::OnSelectAllLibrary()
{
    m_libSelection.clear();
    // Read before the rows are touched, because each row change may set this same box again
    // through OnLibraryItemChanged.
    const bool all = Button(kSelectAllLibrary).GetCheck();
    // The selection is complete before the rows are selected, so their change reports find each
    // song present and leave the order alone. Selecting the rows first would select just this page
    // and sort it.
    if (all)
        m_libSelection = m_library;
    for (int i = 0; i < kPageRows; ++i)
        m_libView.SetSelected(i, all);
}

void CSongListDlg::OnSelectAllPlayList()
{
    m_plSelection.clear();
    const bool all = Button(kSelectAllPlayList).GetCheck();
    if (all)
        for (int i = 0; i < m_core.GetPlayListSize(); ++i)
            m_plSelection.push_back(m_core.GetPlayListSong(i));
    // Songs on other pages have no row here; RefillPlayList selects theirs from m_plSelection when
    // their page is shown.
    for (int i = 0; i < kPageRows; ++i)
        m_plView.SetSelected(i, all);
}

// ---------------------------------------------------------------------------
// Play list and play

void CSongListDlg::OnPlay()
{
    if (m_tab == 0) {
        if (m_libSelection.empty())
            return;
        // From the library just the first selected song is played, and it becomes the entire play
        // list. The list and its view are renewed before the play is requested, so the core
        // already has the song in its list by then.
        const int song = m_libSelection.front();
        m_core.ClearPlayList();
        m_core.AddToPlayList(song);
        RefillPlayListFromStart();
        m_core.RequestPlay(song, true);
    } else if (m_tab == 1) {
        if (m_plSelection.empty())
            return;
        // Here the play list stays as it is and the first selected song is requested from it.
        m_core.RequestPlay(m_plSelection.front(), true);
    }
}

void CSongListDlg::OnStop() { m_core.StopDance(); }

void CSongListDlg::OnAdd()
{
    // Songs go over in selection order, and the library's selection is kept. The refill runs even
    // when nothing was selected, which takes the play list back to its first page.
    for (const int song : m_libSelection)
        m_core.AddToPlayList(song);
    RefillPlayListFromStart();
}

void CSongListDlg::OnRemove()
{
    // The loop runs over a copy, so it does not depend on m_plSelection staying unchanged while
    // the core removes songs.
    const std::vector<int> removed = m_plSelection;
    for (const int song : removed)
        m_core.RemoveFromPlayList(song);
    RefillPlayListFromStart();
}

void CSongListDlg::OnRandom() { m_core.SetRandom(Button(kRandom).GetCheck()); }

void CSongListDlg::OnRepeat() { m_core.SetRepeat(Button(kRepeat).GetCheck()); }

void CSongListDlg::UpdateProgress()
{
    const CSoundMgr* sound = CSoundMgr::GetInstance();
    // Length and position are scaled by the same 1000, so their ratio holds. Without a sound
    // manager both are 0, which gives the empty range and a thumb at the left.
    const int length = sound ? sound->GetSongLength() * 1000 : 0;
    const int position = sound ? sound->GetSongPosition() * 1000 : 0;
    // Invalidate repaints the whole window, so it is called here just when the length has changed,
    // not on each tick. The range is set before the position, so the new position is measured
    // against the new song's length.
    if (m_progress.GetRangeMin() != 0 || m_progress.GetRangeMax() != length) {
        m_progress.SetRange(0, length);
        m_progress.Invalidate();
    }
    m_progress.SetPos(position);
}

void CSongListDlg::OnMessage(CMsg* message)
{
    // The listener drops messages with any other id, and a null message too.
    if (message != nullptr && message->GetID() == kMsgPlayReply)
        RefreshCoupons();
}

// ---------------------------------------------------------------------------
// Drawing

void CSongListDlg::DrawPageNumbers()
{
    if (!m_pageCanvas || !m_background)
        return;
    platform::Canvas canvas(*m_pageCanvas);
    // The canvas keeps its pixels between calls, so its piece of the background is copied in first
    // to wipe the old digits; otherwise the new ones would be drawn over them.
    canvas.CopyPicture(m_background.get(), 0, 0, kPageX, kPageY, kPageW, kPageH);
    const int page = m_tab == 0 ? m_libPage : m_plPage;
    const int pages = m_tab == 0 ? m_libPages : m_plPages;
    canvas.DrawText(std::to_string(page), 1, 15, kTextPixels, skin_colors::kWhite);
    canvas.DrawText(std::to_string(pages), 22, 15, kTextPixels, skin_colors::kWhite);
}

void CSongListDlg::DrawCoupons()
{
    if (!m_couponCanvas || !m_background)
        return;
    platform::Canvas canvas(*m_couponCanvas);
    canvas.CopyPicture(m_background.get(), 0, 0, kCouponX, kCouponY, kCouponW, kCouponH);
    canvas.DrawText(std::to_string(m_core.GetCoupons()), 1, 0, kCouponPixels, skin_colors::kWhite);
}

void CSongListDlg::DrawCheckCaptions()
{
    if (!m_captionCanvas || !m_background)
        return;
    platform::Canvas canvas(*m_captionCanvas);
    canvas.CopyPicture(m_background.get(), 0, 0, kCaptionX, kCaptionY, kCaptionW, kCaptionH);
    // The library tab gets the mask picture and the play-list tab the caption picture, in line
    // with the repeat and random boxes that ShowTab shows on the latter alone. If the picture is
    // missing, the bare background remains.
    const platform::Picture* overlay = m_tab == 0 ? m_captionMask.get() : m_captionFg.get();
    if (overlay)
        canvas.DrawPicture(overlay, 0, 0);
}

void CSongListDlg::RefreshCoupons()
{
    DrawCoupons();
    Invalidate();
}

void CSongListDlg::PaintBackground(platform::Canvas& canvas)
{
    if (!m_background)
        return;
    canvas.DrawPicture(m_background.get(), 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight);
    // The canvases are drawn afresh on each paint, so a change of tab, page or coupons shows with
    // the next Invalidate. They are laid on after the background, which would otherwise cover
    // them.
    DrawPageNumbers();
    DrawCoupons();
    DrawCheckCaptions();
    for (const auto& [picture, x, y] : {std::tuple{m_pageCanvas.get(), kPageX, kPageY},
                                        std::tuple{m_couponCanvas.get(), kCouponX, kCouponY},
                                        std::tuple{m_captionCanvas.get(), kCaptionX, kCaptionY}})
        if (picture)
            canvas.DrawPicture(picture, x, y);
}
