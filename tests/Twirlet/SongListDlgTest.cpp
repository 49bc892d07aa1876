// The jukebox as the player uses it, by pointer presses at its controls:
// pages of eleven rows over the library and the play list, the selection by
// click, Ctrl and the select-all box across pages, play, add and remove
// through the core's play list, the playing song's mark, the coupons drawn
// again on the server's answer, and the rows read from the song list's own
// record bytes.
#include "tests/Twirlet/SkinFixture.h"

#include "Lerko/Msg.h"
#include "System/GameConfig.h"
#include "Twirlet/SkinColors.h"
#include "Twirlet/SongListDlg.h"
#include "Twirlet/SysServices.h"
#include "Twirlet/TwirletCore.h"
#include "Twirlet/TwirletHost.h"
#include "game/SongMgr.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"
#include "platform/VirtualKey.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/platform/RenderTestUtil.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

namespace {

std::string Gbk(const char* utf8) { return gbk::FromUtf8(utf8); }
std::string Utf8(const std::string& text) { return gbk::ToUtf8(text); }

// The left Ctrl key's bit in a key event's modifiers.
constexpr int kCtrl = 0x0040;

// A song-list record laid out by hand at the offsets of the file: the name
// at byte 564, the singer at 628, the seconds of the first difficulty at
// 728 (and other difficulties' after it, which the jukebox does not show).
SongEntry Entry(const std::string& name, const std::string& singer, std::uint32_t seconds)
{
    std::string bytes(SongEntry::kSize, '\0');
    bytes.replace(564, name.size(), name);
    bytes.replace(628, singer.size(), singer);
    for (int i = 0; i < 4; ++i) {
        bytes[std::size_t(728 + i)] = char(seconds >> (8 * i));
        bytes[std::size_t(732 + i)] = char(0x7F);
    }
    SongEntry entry;
    ByteReader in(bytes.data(), bytes.size());
    EXPECT_TRUE(entry.Read(in));
    return entry;
}

// A 16-bit mono PCM WAV of `seconds` of a quiet square wave, its header
// written field by field.
std::string Wav(int rate, int seconds)
{
    const std::uint32_t data = std::uint32_t(rate * seconds * 2);
    std::string out;
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += char(v >> (8 * i));
    };
    const auto u16 = [&](std::uint16_t v) {
        out += char(v);
        out += char(v >> 8);
    };
    out += "RIFF";
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(std::uint32_t(rate));
    u32(std::uint32_t(rate * 2));
    u16(2);
    u16(16);
    out += "data";
    u32(data);
    for (int i = 0; i < rate * seconds; ++i)
        u16((i / 50) % 2 ? 0x0400 : 0xFC00);
    return out;
}

class FakeHost final : public ITwirletHost {
public:
    void ShowNotice(int, const std::string&, bool, std::function<void(int)>) override {}
    void ShowJukeboxNotice(int mode, const std::string& gbkText, std::function<void(int)>) override
    {
        jukeboxNotices.push_back({mode, Utf8(gbkText)});
    }
    void PostQuit(int) override {}
    void ShowAvatarWindow(bool) override {}
    platform::DeskRect GetAvatarRect() const override { return {100, 100, 356, 356}; }
    void PresentAvatar(const platform::Picture&) override {}
    void HideToolDialogs() override {}
    void SetBulletinText(const std::string&) override {}
    void HideBulletin() override {}
    void BroadcastSwitch() override {}

    std::vector<std::pair<int, std::string>> jukeboxNotices;
};

} // namespace

class SongListDlgTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        core.SetHost(&host);
        core.GetUserInfo()->lotteryTickets = 7;
    }

    // The songs 0..count-1 of the group-1 list, "歌曲<n>" by "歌手<n>",
    // n x 7 seconds long.
    void MakeSongs(int count)
    {
        songs.keyboardSongs.clear();
        for (int n = 0; n < count; ++n)
            songs.keyboardSongs.push_back(Entry(Gbk(("歌曲" + std::to_string(n)).c_str()),
                                                Gbk(("歌手" + std::to_string(n)).c_str()), std::uint32_t(n * 7)));
    }
    // The server configuration's songs of a group (its list A).
    void SetGroup(int group, std::vector<std::int32_t> list)
    {
        config.m_companionGroups[std::size_t(group)].listA = std::move(list);
    }
    // A library of the songs 0..count-1 in that order, in group 0.
    void Library(int count)
    {
        std::vector<std::int32_t> list;
        for (int n = 0; n < count; ++n)
            list.push_back(n);
        SetGroup(0, list);
    }

    // The jukebox opened as the avatar window opens it.
    CSongListDlg& Open()
    {
        dlg = std::make_unique<CSongListDlg>(core);
        dlg->Create("Jukebox", 0, 0);
        dlg->Show();
        return *dlg;
    }

    void Click(int x, int y, int modifiers = 0)
    {
        if (modifiers)
            dlg->OnKey(true, platform::kVkControl, modifiers);
        dlg->OnMouseMove(x, y);
        dlg->OnMouseDown(x, y, 1, 1);
        dlg->OnMouseUp(x, y, 1);
        if (modifiers)
            dlg->OnKey(false, platform::kVkControl, 0);
    }
    void Press(CSongListDlg::Control id)
    {
        const COwnerDrawButton& b = dlg->Button(id);
        ASSERT_TRUE(b.IsVisible()) << id;
        ASSERT_GT(b.Width(), 0) << id;
        // The middle of a picture of the button's own size.
        Click(b.X() + b.Width() / 2, b.Y() + b.Height() / 2);
    }
    // A press on row `row` of the list shown.
    void ClickRow(int row, int modifiers = 0)
    {
        Click(CSongListDlg::kListX + 100, CSongListDlg::kListY + row * CSongListDlg::kRowHeight + 5, modifiers);
    }

    // Number and name of each row of the view.
    static std::vector<std::string> Rows(COwnerDrawList& view)
    {
        std::vector<std::string> rows;
        for (int r = 0; r < view.GetItemCount(); ++r)
            rows.push_back(Utf8(view.GetItemText(r, 0) + " " + view.GetItemText(r, 1)));
        return rows;
    }
    // The rows numbered `first` to `last` showing the songs from `song`.
    static std::vector<std::string> Expected(int first, int last, int song)
    {
        std::vector<std::string> rows;
        for (int n = first; n <= last; ++n, ++song) {
            char number[8];
            std::snprintf(number, sizeof number, "%03d", n);
            rows.push_back(std::string(number) + " 歌曲" + std::to_string(song));
        }
        return rows;
    }
    std::vector<int> PlayList() const
    {
        std::vector<int> list;
        for (int i = 0; i < core.GetPlayListSize(); ++i)
            list.push_back(core.GetPlayListSong(i));
        return list;
    }

    void WriteJukeboxSkin()
    {
        WriteSkin("UI_Twirl/SongListDlg/SongList_DlgBg.png", 377, 310, [](int x, int y) -> std::uint32_t {
            if (x < 2 || y < 2 || x >= 375 || y >= 308)
                return 0xFF0C3E57;
            if (y < 26)
                return 0xFF2E8CB0;
            if (x >= 236 && x < 300 && y >= 39 && y < 54)
                return 0xFF062A3C; // the coupon slot
            return 0xFF1B6E8E;
        });
        for (const char* canvas : {"SongList_CheckBg", "SongList_MoneyBg", "SongList_CheckMask"})
            WriteSkin(std::string("UI_Twirl/SongListDlg/") + canvas + ".png", 126, 11, 0);
        WriteSkin("UI_Twirl/SongListDlg/SongList_PageBg.png", 38, 44, 0);
        WriteSkin("UI_Twirl/SongListDlg/SongList_CheckFg.png", 126, 11,
                  [](int x, int) -> std::uint32_t { return (x < 48 || (x > 64 && x < 112)) ? 0xFFB0E0F0 : 0; });
        WriteSkin("UI_Twirl/SongListDlg/SongList_ListBg.jpg", 8, 28,
                  [](int, int y) -> std::uint32_t { return y < 14 ? 0xFF0D3C55 : 0xFF124A66; });
        WriteSkin("UI_Twirl/SongListDlg/SongList_ListCheckMask.jpg", 16, 156, 0xFF0D3C55);
        WriteSkin("UI_Twirl/SongListDlg/SongList_ListCheckFg.png", 16, 156, [](int x, int y) -> std::uint32_t {
            return x >= 4 && x < 12 && (y + 2) % 14 >= 3 && (y + 2) % 14 < 11 ? 0xFF7CFF9C : 0xFF0D3C55;
        });
        const auto button = [](const std::string& base, int count, int w, int h, std::uint32_t rgb) {
            for (int i = 0; i < count; ++i)
                WriteSkin("UI_Twirl/SongListDlg/" + base + "_" + std::to_string(i) + ".png", w, h,
                          [=](int x, int y) -> std::uint32_t {
                              if ((x < 2 || x >= w - 2) && (y < 2 || y >= h - 2))
                                  return 0; // rounded corners
                              return x == 0 || y == 0 || x == w - 1 || y == h - 1
                                         ? 0xFFFFFFFF
                                         : 0xFF000000 | (rgb + std::uint32_t(i) * 0x303030);
                          });
        };
        button("SongList_Close", 3, 26, 13, 0x5E7FA8);
        button("SongList_CheckLib", 2, 62, 22, 0x34506F);
        button("SongList_CheckList", 2, 62, 22, 0x34506F);
        button("SongList_Check", 2, 11, 11, 0x0A3147);
        button("SongList_Pre", 3, 20, 18, 0x5E7FA8);
        button("SongList_Next", 3, 20, 18, 0x5E7FA8);
        button("SongList_Add", 3, 92, 20, 0x137BA6);
        button("SongList_Del", 3, 92, 20, 0x137BA6);
        button("SongList_Play", 3, 31, 20, 0x137BA6);
        button("SongList_Stop", 3, 31, 20, 0x34506F);
    }

    FakeHost host;
    CTwirletCore core;
    CSongMgr songs;
    CGameConfig config;
    std::unique_ptr<CSongListDlg> dlg;
};

TEST_F(SongListDlgTest, TheLibraryIsEachGroupsSongsInGroupOrderOnce)
{
    SetGroup(0, {3, 1, 4});
    SetGroup(1, {1, 5});
    SetGroup(4, {9, 3, 2});
    SetGroup(5, {6});
    // The groups' other lists are not the library's.
    config.m_companionGroups[2].listB = {7};
    config.m_companionGroups[3].listC = {8};
    config.m_companionGroups[3].listD = {10};
    EXPECT_EQ(BuildLibrary(config), (std::vector<int>{3, 1, 4, 5, 9, 2, 6}));
    // Building it reads the configuration only: the list that tells the
    // configuration was read stays as it was.
    EXPECT_EQ(config.m_companionGroups[1].listA, (std::vector<std::int32_t>{1, 5}));
    EXPECT_TRUE(config.m_serverList1.empty());
}

TEST_F(SongListDlgTest, PagesOfElevenRowsWithTheLastPageShowingTheLastSongs)
{
    WriteJukeboxSkin();
    MakeSongs(30);
    enum Step { kNext, kPrev };
    struct Case {
        int tab;
        int size;
        std::vector<Step> steps;
        // After each step: the first and last row's number, the first
        // row's song, the page.
        std::vector<std::array<int, 4>> shown;
        int pages;
    };
    const Case cases[] = {
        {0, 25, {kNext, kNext, kNext, kPrev, kPrev, kPrev},
         {{12, 22, 11, 2}, {15, 25, 14, 3}, {15, 25, 14, 3}, {4, 14, 3, 2}, {1, 11, 0, 1}, {1, 11, 0, 1}}, 3},
        {1, 25, {kNext, kNext, kPrev}, {{12, 22, 11, 2}, {15, 25, 14, 3}, {4, 14, 3, 2}}, 3},
        {0, 10, {kNext, kPrev}, {{1, 10, 0, 1}, {1, 10, 0, 1}}, 1},
        {1, 10, {kNext, kPrev}, {{1, 10, 0, 1}, {1, 10, 0, 1}}, 1},
        // Eleven songs fill the one page: nothing to turn.
        {0, 11, {kNext}, {{1, 11, 0, 1}}, 1},
        {0, 12, {kNext, kPrev}, {{2, 12, 1, 2}, {1, 11, 0, 1}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tab " << c.tab << " songs " << c.size);
        core.ClearPlayList();
        if (c.tab == 0) {
            Library(c.size);
        } else {
            SetGroup(0, {});
            for (int n = 0; n < c.size; ++n)
                core.AddToPlayList(n);
        }
        CSongListDlg& d = Open();
        if (c.tab == 1)
            Press(CSongListDlg::kPlayListTab);
        ASSERT_EQ(d.Tab(), c.tab);
        COwnerDrawList& view = c.tab == 0 ? d.LibraryView() : d.PlayListView();
        EXPECT_EQ(c.tab == 0 ? d.LibraryPage() : d.PlayListPage(), 1);
        EXPECT_EQ(c.tab == 0 ? d.LibraryPages() : d.PlayListPages(), c.pages);
        EXPECT_EQ(Rows(view), Expected(1, std::min(c.size, 11), 0));
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.tab == 0)
                Press(c.steps[i] == kNext ? CSongListDlg::kLibraryNext : CSongListDlg::kLibraryPrev);
            else
                Press(c.steps[i] == kNext ? CSongListDlg::kPlayListNext : CSongListDlg::kPlayListPrev);
            const auto& [first, last, song, page] = c.shown[i];
            EXPECT_EQ(Rows(view), Expected(first, last, song));
            EXPECT_EQ(c.tab == 0 ? d.LibraryPage() : d.PlayListPage(), page);
        }
    }
}

TEST_F(SongListDlgTest, AnEmptyLibraryShowsPageZeroOfZeroAndAnEmptyPlayListOneOfOne)
{
    WriteJukeboxSkin();
    MakeSongs(3);
    CSongListDlg& d = Open();
    EXPECT_EQ(d.LibraryPage(), 0);
    EXPECT_EQ(d.LibraryPages(), 0);
    EXPECT_EQ(d.PlayListPage(), 1);
    EXPECT_EQ(d.PlayListPages(), 1);
    Press(CSongListDlg::kLibraryNext);
    Press(CSongListDlg::kPlay);
    EXPECT_EQ(d.LibraryView().GetItemCount(), 0);
    EXPECT_EQ(core.GetPlayListSize(), 0);
    EXPECT_TRUE(host.jukeboxNotices.empty());
}

TEST_F(SongListDlgTest, AClickSelectsOneSongCtrlAddsAndTurnsOverAndTheBoxSelectsEveryPage)
{
    WriteJukeboxSkin();
    MakeSongs(30);
    // Song numbers not in order: the selection keeps the library's order
    // until a song is added to it by code.
    SetGroup(0, {20, 3, 14, 7, 1, 9, 2, 11, 5, 13, 0});
    SetGroup(2, {8, 4, 6, 12});
    CSongListDlg& d = Open();
    ASSERT_EQ(d.Library().size(), 15u);

    ClickRow(2);
    EXPECT_EQ(d.LibrarySelection(), (std::vector<int>{14}));
    ClickRow(0, kCtrl);
    EXPECT_EQ(d.LibrarySelection(), (std::vector<int>{14, 20}));
    ClickRow(4, kCtrl);
    EXPECT_EQ(d.LibrarySelection(), (std::vector<int>{14, 20, 1}));
    // Ctrl on a selected row takes it out again.
    ClickRow(0, kCtrl);
    EXPECT_EQ(d.LibrarySelection(), (std::vector<int>{14, 1}));
    EXPECT_FALSE(d.LibraryView().IsSelected(0));
    EXPECT_TRUE(d.LibraryView().IsSelected(2));
    // A click without Ctrl keeps that song alone.
    ClickRow(5);
    EXPECT_EQ(d.LibrarySelection(), (std::vector<int>{9}));
    EXPECT_EQ(d.LibraryView().GetSelected(), (std::vector<int>{5}));

    // The selection holds across a page: the next page's rows show it, a
    // song picked there joins it, and back on the first page the first
    // song's row is still selected.
    ClickRow(0, kCtrl);
    Press(CSongListDlg::kLibraryNext);
    EXPECT_EQ(d.LibraryStart(), 4);
    EXPECT_EQ(d.LibraryView().GetSelected(), (std::vector<int>{1}));
    ClickRow(10, kCtrl);
    EXPECT_EQ(d.LibrarySelection(), (std::vector<int>{9, 20, 12}));
    Press(CSongListDlg::kLibraryPrev);
    EXPECT_EQ(d.LibraryView().GetSelected(), (std::vector<int>{0, 5}));
    EXPECT_FALSE(d.Button(CSongListDlg::kSelectAllLibrary).GetCheck());

    // 全选: every song, also those of the other page, in library order.
    Press(CSongListDlg::kSelectAllLibrary);
    EXPECT_TRUE(d.Button(CSongListDlg::kSelectAllLibrary).GetCheck());
    EXPECT_EQ(d.LibrarySelection(), d.Library());
    Press(CSongListDlg::kLibraryNext);
    EXPECT_EQ(d.LibraryView().GetSelected().size(), 11u);
    // A row taken out clears the box; put back by Ctrl it checks it again.
    ClickRow(3, kCtrl);
    EXPECT_FALSE(d.Button(CSongListDlg::kSelectAllLibrary).GetCheck());
    ClickRow(3, kCtrl);
    EXPECT_TRUE(d.Button(CSongListDlg::kSelectAllLibrary).GetCheck());
    Press(CSongListDlg::kLibraryPrev);
    Press(CSongListDlg::kSelectAllLibrary);
    Press(CSongListDlg::kSelectAllLibrary);
    // 播放 plays the library's first song, which becomes the play list.
    Press(CSongListDlg::kPlay);
    EXPECT_EQ(PlayList(), (std::vector<int>{20}));

    // The box again: nothing selected on any page.
    Press(CSongListDlg::kSelectAllLibrary);
    EXPECT_TRUE(d.LibrarySelection().empty());
    EXPECT_TRUE(d.LibraryView().GetSelected().empty());
    Press(CSongListDlg::kLibraryNext);
    EXPECT_TRUE(d.LibraryView().GetSelected().empty());
}

TEST_F(SongListDlgTest, CtrlHeldForEitherListWhicheverHadTheKeys)
{
    WriteJukeboxSkin();
    MakeSongs(12);
    Library(12);
    for (int n = 0; n < 5; ++n)
        core.AddToPlayList(n + 6);
    CSongListDlg& d = Open();
    Press(CSongListDlg::kPlayListTab);
    ClickRow(0);
    Press(CSongListDlg::kLibraryTab);
    ClickRow(1); // the library list takes the keys
    Press(CSongListDlg::kPlayListTab);
    // Ctrl goes down while the library list has the keys, then the press
    // lands on the play list.
    d.OnKey(true, platform::kVkControl, kCtrl);
    const int x = CSongListDlg::kListX + 100, y = CSongListDlg::kListY + 3 * CSongListDlg::kRowHeight + 5;
    d.OnMouseDown(x, y, 1, 1);
    d.OnMouseUp(x, y, 1);
    d.OnKey(false, platform::kVkControl, 0);
    EXPECT_EQ(d.PlayListSelection(), (std::vector<int>{6, 9}));
    EXPECT_EQ(d.LibrarySelection(), (std::vector<int>{1}));
}

TEST_F(SongListDlgTest, PlayAddAndRemoveGoThroughTheCoresPlayList)
{
    WriteJukeboxSkin();
    MakeSongs(30);
    Library(30);
    for (const int song : {25, 26})
        core.AddToPlayList(song);
    CSongListDlg& d = Open();

    // Play from the library: the play list becomes that one song, numbered
    // 001, and the play is asked of the core.
    ClickRow(3);
    Press(CSongListDlg::kPlay);
    EXPECT_EQ(PlayList(), (std::vector<int>{3}));
    EXPECT_EQ(Rows(d.PlayListView()), (std::vector<std::string>{"001 歌曲3"}));
    EXPECT_EQ(d.PlayListPages(), 1);
    // The core asks over the jukebox before the coupon is spent.
    ASSERT_EQ(host.jukeboxNotices.size(), 1u);
    EXPECT_EQ(host.jukeboxNotices[0].first, 3);
    EXPECT_EQ(host.jukeboxNotices[0].second, "每次播放都将消耗一张欢乐券，剩余欢乐券7张。");

    // Added twice: one entry. Then more, to two pages of the play list.
    Press(CSongListDlg::kAdd);
    EXPECT_EQ(PlayList(), (std::vector<int>{3}));
    ClickRow(0);
    for (int row = 1; row < 11; ++row)
        ClickRow(row, kCtrl);
    Press(CSongListDlg::kLibraryNext);
    for (int row = 0; row < 4; ++row)
        ClickRow(row, kCtrl);
    Press(CSongListDlg::kAdd);
    EXPECT_EQ(core.GetPlayListSize(), 15);
    EXPECT_EQ(d.PlayListPages(), 2);

    // Adding while the play list shows its second page brings it back to
    // the first, numbered from 001, and empties its selection.
    Press(CSongListDlg::kPlayListTab);
    Press(CSongListDlg::kPlayListNext);
    EXPECT_EQ(d.PlayListStart(), 4);
    EXPECT_EQ(d.PlayListPage(), 2);
    ClickRow(0);
    EXPECT_EQ(d.PlayListSelection(), (std::vector<int>{4}));
    Press(CSongListDlg::kLibraryTab);
    ClickRow(5);
    Press(CSongListDlg::kAdd);
    EXPECT_EQ(core.GetPlayListSize(), 16);
    EXPECT_EQ(d.PlayListStart(), 0);
    EXPECT_EQ(d.PlayListPage(), 1);
    EXPECT_TRUE(d.PlayListSelection().empty());
    const std::vector<std::string> rows = Rows(d.PlayListView());
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0], "001 歌曲3");
    EXPECT_EQ(rows[1], "002 歌曲0");

    // Remove the selected songs of the play list, from two pages.
    Press(CSongListDlg::kPlayListTab);
    ClickRow(1);
    ClickRow(2, kCtrl);
    Press(CSongListDlg::kPlayListNext);
    ClickRow(10, kCtrl); // the last entry, song 16
    Press(CSongListDlg::kRemove);
    EXPECT_EQ(PlayList(), (std::vector<int>{3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(d.PlayListStart(), 0);
    EXPECT_EQ(d.PlayListPage(), 1);
    EXPECT_EQ(d.PlayListPages(), 2);
    EXPECT_TRUE(d.PlayListSelection().empty());
    EXPECT_FALSE(d.Button(CSongListDlg::kSelectAllPlayList).GetCheck());

    // 全选 of the play list and 播放 on its tab ask for its first song and
    // leave the list as it is.
    Press(CSongListDlg::kSelectAllPlayList);
    EXPECT_EQ(d.PlayListSelection(), PlayList());
    Press(CSongListDlg::kPlay);
    EXPECT_EQ(core.GetPlayListSize(), 13);
    EXPECT_EQ(host.jukeboxNotices.size(), 2u);
    // Remove with everything selected empties the list.
    Press(CSongListDlg::kRemove);
    EXPECT_EQ(core.GetPlayListSize(), 0);
    EXPECT_EQ(d.PlayListView().GetItemCount(), 0);
    EXPECT_EQ(d.PlayListPages(), 1);
    // With nothing selected, play does nothing and remove only goes to the
    // first page.
    Press(CSongListDlg::kPlay);
    Press(CSongListDlg::kRemove);
    EXPECT_EQ(core.GetPlayListSize(), 0);
    EXPECT_EQ(host.jukeboxNotices.size(), 2u);
}

TEST_F(SongListDlgTest, RandomRepeatAndTheControlsOfEachTab)
{
    WriteJukeboxSkin();
    MakeSongs(3);
    Library(3);
    core.SetRepeat(true);
    CSongListDlg& d = Open();
    EXPECT_TRUE(d.Button(CSongListDlg::kRepeat).GetCheck());
    EXPECT_FALSE(d.Button(CSongListDlg::kRandom).GetCheck());
    EXPECT_TRUE(d.Button(CSongListDlg::kLibraryTab).GetCheck());

    using C = CSongListDlg;
    const C::Control library[] = {C::kSelectAllLibrary, C::kLibraryPrev, C::kLibraryNext, C::kAdd};
    const C::Control playList[] = {C::kSelectAllPlayList, C::kPlayListPrev, C::kPlayListNext, C::kRemove,
                                   C::kRepeat, C::kRandom};
    const auto shows = [&](int tab) {
        for (const C::Control id : library)
            EXPECT_EQ(d.Button(id).IsVisible(), tab == 0) << id;
        for (const C::Control id : playList)
            EXPECT_EQ(d.Button(id).IsVisible(), tab == 1) << id;
        EXPECT_EQ(d.LibraryView().IsVisible(), tab == 0);
        EXPECT_EQ(d.PlayListView().IsVisible(), tab == 1);
        EXPECT_EQ(d.Progress().IsVisible(), tab == 1);
        for (const C::Control id : {C::kClose, C::kLibraryTab, C::kPlayListTab, C::kPlay, C::kStop})
            EXPECT_TRUE(d.Button(id).IsVisible()) << id;
    };
    shows(0);
    Press(C::kPlayListTab);
    shows(1);
    EXPECT_FALSE(d.Button(C::kLibraryTab).GetCheck());
    // A press on the tab shown keeps it.
    Press(C::kPlayListTab);
    EXPECT_TRUE(d.Button(C::kPlayListTab).GetCheck());
    EXPECT_EQ(d.Tab(), 1);

    Press(C::kRandom);
    EXPECT_TRUE(core.IsRandom());
    Press(C::kRepeat);
    EXPECT_FALSE(core.IsRepeat());
    Press(C::kRandom);
    EXPECT_FALSE(core.IsRandom());

    // The progress slider follows nothing while no song plays.
    EXPECT_FALSE(d.Progress().IsEnabled());
    EXPECT_EQ(d.Progress().GetRangeMax(), 0);

    Press(C::kLibraryTab);
    shows(0);
    Press(C::kClose);
    EXPECT_FALSE(d.IsVisible());
}

TEST_F(SongListDlgTest, ThePlayingSongIsMarkedOnThePageThatHoldsIt)
{
    MakeSongs(30);
    for (int n = 0; n < 20; ++n)
        core.AddToPlayList(n + 5);
    CSongListDlg& d = Open();
    struct Case {
        int song;
        int marked;
    };
    const Case first[] = {{7, 2}, {5, 0}, {15, 10}, {16, -1}, {99, -1}, {-1, -1}};
    for (const Case& c : first) {
        SCOPED_TRACE(c.song);
        d.MarkPlayingSong(c.song);
        EXPECT_EQ(d.PlayListView().GetMarkedItem(), c.marked);
    }
    // -1 leaves the mark where it is.
    d.MarkPlayingSong(6);
    d.MarkPlayingSong(-1);
    EXPECT_EQ(d.PlayListView().GetMarkedItem(), 1);

    // The core shows the page of the index that starts: the 13th entry is
    // on page 2, which starts at the 12th.
    d.ShowPlayListPageOf(12);
    EXPECT_EQ(d.PlayListPage(), 2);
    EXPECT_EQ(d.PlayListStart(), 11);
    EXPECT_EQ(Rows(d.PlayListView()).front(), "012 歌曲16");
    d.MarkPlayingSong(17);
    EXPECT_EQ(d.PlayListView().GetMarkedItem(), 1);
    d.ShowPlayListPageOf(0);
    EXPECT_EQ(d.PlayListStart(), 0);
    d.MarkPlayingSong(17);
    EXPECT_EQ(d.PlayListView().GetMarkedItem(), -1);
}

TEST_F(SongListDlgTest, RowsShowTheRecordsNameLengthAndSingerAndAnUnknownSongIsEmpty)
{
    songs.keyboardSongs = {Entry(Gbk("月光"), Gbk("小雨"), 125), Entry("Zero", "", 0),
                           Entry(std::string(60, 'n'), std::string(59, 's'), 3599)};
    // The group-0 list is not the jukebox's: its song 1 stays unseen.
    songs.matSongs = {Entry("mat0", "", 1), Entry("mat1", "", 1)};
    SetGroup(0, {0, 1, 2, 99, -1});
    CSongListDlg& d = Open();
    COwnerDrawList& view = d.LibraryView();
    ASSERT_EQ(view.GetItemCount(), 5);
    struct Row {
        const char* number;
        std::string name, length, singer;
    };
    const Row want[] = {
        {"001", "月光", "02′05″", "小雨"},
        {"002", "Zero", "00′00″", ""},
        {"003", std::string(60, 'n'), "59′59″", std::string(59, 's')},
        {"004", "", "00′00″", ""},
        {"005", "", "00′00″", ""},
    };
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(view.GetItemText(r, 0), want[r].number);
        EXPECT_EQ(Utf8(view.GetItemText(r, 1)), want[r].name);
        EXPECT_EQ(Utf8(view.GetItemText(r, 2)), want[r].length);
        EXPECT_EQ(Utf8(view.GetItemText(r, 3)), want[r].singer);
    }
}

TEST_F(SongListDlgTest, TheCouponsAreDrawnAgainWhenThePlayIsAnswered)
{
    WriteJukeboxSkin();
    MakeSongs(3);
    Library(3);
    CSongListDlg& d = Open();
    const auto coupons = [](const CSkinWindow& window) {
        const platform::Picture* back = window.BackBuffer();
        std::vector<std::uint32_t> pixels;
        for (int y = CSongListDlg::kCouponY; y < CSongListDlg::kCouponY + CSongListDlg::kCouponH; ++y)
            for (int x = CSongListDlg::kCouponX; x < CSongListDlg::kCouponX + 40; ++x)
                pixels.push_back(back->Pixel(x, y));
        return pixels;
    };
    ASSERT_NE(d.BackBuffer(), nullptr);
    const std::vector<std::uint32_t> seven = coupons(d);
    int white = 0;
    for (const std::uint32_t p : seven)
        white += p == skin_colors::kWhite;
    EXPECT_GT(white, 5);

    // The core has taken the coupon by the time the jukebox hears of the
    // answer, through the network handler's listeners.
    core.GetUserInfo()->lotteryTickets = 6;
    CSysServices* services = GetSysServices();
    ASSERT_NE(services->GetNetHandler(), nullptr);
    CMsg other;
    other.ID(3804);
    other.WriteU32(0);
    services->GetNetHandler()->Dispatch(&other);
    EXPECT_EQ(coupons(d), seven) << "nothing but 3805 draws them";
    CMsg answer;
    answer.ID(3805);
    answer.WriteU32(0);
    services->GetNetHandler()->Dispatch(&answer);
    ReleaseSysServices();

    CSongListDlg fresh(core);
    fresh.Create("Jukebox", 0, 0);
    fresh.Show();
    EXPECT_NE(coupons(d), seven);
    EXPECT_EQ(coupons(d), coupons(fresh));
    fresh.Hide();

    // Gone with the dialog: the listener is no longer called.
    const std::size_t listeners = services->GetNetHandler()->m_listeners.size();
    dlg.reset();
    EXPECT_EQ(GetSysServices()->GetNetHandler()->m_listeners.size(), listeners - 1);
    ReleaseSysServices();
}

TEST_F(SongListDlgTest, ThePaintedJukeboxMatchesItsReference)
{
    WriteJukeboxSkin();
    MakeSongs(30);
    Library(25);
    for (const int song : {4, 8, 15, 16, 23})
        core.AddToPlayList(song);
    core.GetUserInfo()->lotteryTickets = 42;
    CSongListDlg& d = Open();
    ClickRow(1);
    ClickRow(3, kCtrl);
    Press(CSongListDlg::kLibraryNext);
    ClickRow(4, kCtrl);
    auto picture = platform::Picture::Create(d.Width(), d.Height());
    d.Paint(*picture);
    EXPECT_TRUE(render_test::MatchesReferenceFile(ToImage(*picture),
                                                  testing_support::SourceDir() +
                                                      "/tests/Twirlet/reference/jukebox_library.png",
                                                  "jukebox_library", 24));

    Press(CSongListDlg::kPlayListTab);
    ClickRow(2);
    d.MarkPlayingSong(8);
    d.Paint(*picture);
    EXPECT_TRUE(render_test::MatchesReferenceFile(ToImage(*picture),
                                                  testing_support::SourceDir() +
                                                      "/tests/Twirlet/reference/jukebox_playlist.png",
                                                  "jukebox_playlist", 24));
    render_test::KeepActualPictures();
}

TEST_F(SongListDlgTest, TheProgressFollowsThePlayingSongInMilliseconds)
{
    WriteJukeboxSkin();
    ScopedEnv driver("SDL_AUDIODRIVER"), file("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (Dir() / "out.raw").c_str(), 1);
    std::filesystem::create_directories("music");
    testing_support::WriteFileBytes("music/song.wav", Wav(8000, 3));
    CSysMusic music;
    ASSERT_TRUE(music.Init());
    CSoundMgr sound;
    sound.InitChannels();
    CSongListDlg& d = Open();
    // Nothing plays: an empty range.
    EXPECT_EQ(d.Progress().GetRangeMax(), 0);
    EXPECT_EQ(d.Progress().GetPos(), 0);

    sound.PlaySong("music\\song.wav");
    sound.ResumeSong();
    // The half-second timer takes the length, then the position, in whole
    // seconds times 1000.
    ASSERT_TRUE(PumpUntil([&] { return d.Progress().GetRangeMax() == 3000; })) << d.Progress().GetRangeMax();
    EXPECT_EQ(d.Progress().GetRangeMin(), 0);
    bool moved = false;
    for (int i = 0; i < 40 && !moved; ++i) {
        PumpFor(50);
        moved = d.Progress().GetPos() >= 1000;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(d.Progress().GetPos() % 1000, 0);
    EXPECT_FALSE(d.Progress().IsEnabled());
    dlg.reset();
}
