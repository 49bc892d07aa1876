// The house's music player built from the sample installation's layout,
// over a song list written here: five keyboard songs of the server
// configuration's list (the third without its music, the fourth new and
// hot) and one whose music name leaves no room for ".ogg". Clicked as a
// player clicks: the tabs and their pages for 0, 1, 4 and 5 songs, the
// favourites that arrive later, playing and stopping with the background
// music paused and resumed, the key material of 2070 taken only for a song
// this dialog started, the phone page, and the dialog as the player sees
// it.
#include "State/HousePlayerDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/MessageBoxDlg.h"
#include "System/GameConfig.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "game/StateMgr.h"
#include "platform/Image.h"
#include "platform/PathResolver.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The answers' ids as the server sends them.
constexpr std::uint16_t kSongListAck = 3020, kSongInfoAck = 2070;

struct TestSong {
    const char* file;
    const char* icon;
    const char* title;
    const char* artist;
    bool music; // its ".ogg" is in the music folder
    std::int32_t length;
};

// Songs 0 to 4 are the server configuration's list; song 5 has a name that
// does not fit the song file buffer once it ends in ".ogg".
const TestSong kSongs[] = {
    {"hp_auroraK.gn", "aurora.png", "Aurora", "Lumen", true, 65},
    {"hp_breezeK.gn", "", "Breeze", "Sally", true, 125},
    {"hp_cascadeK.gn", "", "Cascade", "Momo", false, 59},
    {"hp_dawnK.gn", "", "Dawn", "Lumen", true, 180},
    {"hp_echoK.gn", "", "Echo", "Sally", true, 7},
    {"hp_a_name_far_too_long_for_itK.gn", "", "Longname", "Momo", true, 90},
};

void Put(Bytes& entry, std::size_t at, const std::string& text)
{
    std::copy(text.begin(), text.end(), entry.begin() + std::ptrdiff_t(at));
}

void PutNumber(Bytes& entry, std::size_t at, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        entry[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// "music\Songlist.dat" as the song list reads it: a u16 count, then one
// 756-byte record per song.
Bytes SongList()
{
    Bytes list = {std::uint8_t(std::size(kSongs)), 0};
    for (std::size_t i = 0; i < std::size(kSongs); ++i) {
        Bytes entry(756, 0);
        Put(entry, 0, kSongs[i].file);
        Put(entry, 64, kSongs[i].icon);
        PutNumber(entry, 452, 1, 4);                 // the keyboard group
        PutNumber(entry, 456, 10001 + std::uint32_t(i), 4);
        for (std::size_t d = 0; d < 3; ++d) {
            PutNumber(entry, 476 + 2 * d, std::uint32_t(i + 1 + 3 * d), 2);
            PutNumber(entry, 496 + 4 * d, std::uint32_t(100 * (i + 1) + d), 4);
            // The length stands at both places the song list has kept it.
            PutNumber(entry, 688 + 4 * d, std::uint32_t(kSongs[i].length), 4);
            PutNumber(entry, 728 + 4 * d, std::uint32_t(kSongs[i].length), 4);
        }
        Put(entry, 564, kSongs[i].title);
        Put(entry, 628, kSongs[i].artist);
        list.insert(list.end(), entry.begin(), entry.end());
    }
    return list;
}

class HousePlayerDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pictures->LoadPics("MyHouseDlg\\");
        std::filesystem::create_directories("music");
        const Bytes list = SongList();
        testing_support::WriteFileBytes("music/Songlist.dat",
                                        std::string_view(reinterpret_cast<const char*>(list.data()), list.size()));
        const auto ogg = testing_support::BuiltProgram("install") / "music" / "tw_lagoon.ogg";
        for (const TestSong& song : kSongs)
            if (song.music) {
                const std::string name = song.file;
                std::filesystem::copy_file(ogg, "music/" + name.substr(0, name.size() - 4) + ".ogg");
            }
        // Aurora's small icon, a loose file where the UI archive's would be.
        platform::Image icon;
        icon.width = icon.height = 48;
        icon.pixels.assign(48 * 48, 0xFF30C0A0u);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                if ((x - 24) * (x - 24) + (y - 24) * (y - 24) < 14 * 14)
                    icon.pixels[std::size_t(y * 48 + x)] = 0xFFFFF0C0u;
        std::filesystem::create_directories("Datas/UI/Music/IconsS");
        const auto png = platform::EncodePng(icon);
        testing_support::WriteFileBytes("Datas/UI/Music/IconsS/aurora.png",
                                        std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        platform::ClearPathCache();
        ASSERT_TRUE(songs.Load());
        const auto mark = [this](std::size_t i, bool isNew, bool hot, bool recommended) {
            for (auto* list : {&songs.allSongs, &songs.keyboardSongs}) {
                (*list)[i].markNew = isNew;
                (*list)[i].markHot = hot;
                (*list)[i].markRecommended = recommended;
            }
        };
        mark(0, true, false, false);
        mark(1, false, true, false);
        mark(2, false, false, true);
        mark(3, true, true, false);
        songs.RebuildMarkLists();
        config.m_songValues = {0, 1, 2, 3, 4};
        music = std::make_unique<CSysMusic>();
        ASSERT_TRUE(music->Init());
        sound = std::make_unique<CSoundMgr>();
        sound->InitChannels();
    }
    void TearDown() override
    {
        dialog.reset();
        sound.reset();
        music.reset();
        LobbyDialogTest::TearDown();
    }
    void OpenDialog()
    {
        dialog = std::make_unique<CHousePlayerDlg>();
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
        ASSERT_EQ(SentFrames(), (std::vector<Bytes>{{4, 0, 0xCB, 0x0B}})) << "SongListReq, 3019, without payload";
        EXPECT_EQ(net.replies, (std::vector<bool>{true}));
    }
    void ClickOn(const std::string& name) { ClickControl(name, dialog.get()); }
    void Give(const Payload& payload, std::uint16_t id)
    {
        CMsg message = payload.Msg(id);
        dialog->OnMessage(message);
        Frame(20, dialog.get());
    }
    // The four rows' song names as shown, "" for an empty row.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int r = 1; r <= 4; ++r)
            names.push_back(Label("musicname" + std::to_string(r)));
        return names;
    }
    // Per row: 'p' a play button, 's' a stop button, '-' neither.
    std::string Buttons()
    {
        std::string buttons;
        for (int r = 1; r <= 4; ++r) {
            const std::string n = std::to_string(r);
            const bool play = Usable("playmusic" + n), stop = Usable("stopmusic" + n);
            buttons += play && stop ? '!' : play ? 'p' : stop ? 's' : '-';
        }
        return buttons;
    }
    std::string Pages() { return Label("CurrentPage") + "/" + Label("TotalPage"); }
    bool Ticked(const std::string& name)
    {
        auto* box = dynamic_cast<CCtl3StateButton*>(ui->FindControl(name));
        return box && box->IsTicked();
    }
    bool BgmPaused() { return sound->GetBgmSlot()->IsPaused(); }
    bool SongOnSlot()
    {
        std::uint32_t seconds = 0;
        dialog->GetSound().GetSlot()->GetLengthSeconds(seconds);
        return seconds > 0 && dialog->GetSound().IsPlaying();
    }

    CGameConfig config;
    CRoomState room;
    CSongMgr songs;
    CStateMgr states;
    std::unique_ptr<CSysMusic> music;
    std::unique_ptr<CSoundMgr> sound;
    std::unique_ptr<CHousePlayerDlg> dialog;
};

TEST_F(HousePlayerDlgTest, AllSongsOpenOnTheFirstOfTwoPages)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_TRUE(Ticked("AllMusic"));
    for (const char* tab : {"RecentMusic", "HotMusic", "RecommendMusic", "FavoriteMusic"})
        EXPECT_FALSE(Ticked(tab)) << tab;
    EXPECT_EQ(Pages(), "01/02");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Aurora", "Breeze", "Cascade", "Dawn"}));
    // Cascade's music is missing: no play button and no phone button.
    EXPECT_EQ(Buttons(), "pp-p");
    EXPECT_TRUE(Usable("mobile1"));
    EXPECT_FALSE(Shown("mobile3"));

    // The row's details, and one mark: new before hot before recommended.
    EXPECT_EQ(Label("musiclevel2"), "2/5/8");
    EXPECT_EQ(Label("notenum2"), "200/201/202");
    EXPECT_EQ(gbk::ToUtf8(Label("speed2")), "2分5秒");
    EXPECT_EQ(Label("artist2"), "Sally");
    // Aurora's own icon; the others keep the layout's picture.
    EXPECT_TRUE(Shown("musicpic1"));
    const TextureHandle icon = ui->FindControl("musicpic1")->m_picture;
    ASSERT_TRUE(CTextureMgr::GetInstance()->IsValid(icon));
    EXPECT_EQ(CTextureMgr::GetInstance()->GetPicWidth(icon), 48u);
    EXPECT_NE(ui->FindControl("musicpic2")->m_picture, icon);
    const struct {
        int row;
        const char* mark;
    } marks[] = {{1, "new"}, {2, "hot"}, {3, "recommend"}, {4, "new"}};
    for (const auto& m : marks)
        for (const char* kind : {"new", "hot", "recommend"})
            EXPECT_EQ(Shown(kind + std::to_string(m.row)), std::string(kind) == m.mark) << kind << m.row;

    // The second page holds the fifth song alone; there is no third.
    ClickOn("PageDown");
    EXPECT_EQ(Pages(), "02/02");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Echo", "", "", ""}));
    EXPECT_FALSE(CTextureMgr::GetInstance()->IsValid(icon)) << "the icon is let go with its row";
    EXPECT_EQ(Buttons(), "p---");
    EXPECT_FALSE(Shown("musicpic2"));
    EXPECT_FALSE(Shown("new2") || Shown("hot2") || Shown("recommend2"));
    ClickOn("PageDown");
    EXPECT_EQ(Pages(), "02/02");
    ClickOn("PageUp");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Aurora", "Breeze", "Cascade", "Dawn"}));
    ClickOn("PageUp");
    EXPECT_EQ(Pages(), "01/02");
    EXPECT_EQ(Names()[0], "Aurora");
}

TEST_F(HousePlayerDlgTest, EachTabListsItsSongsInTheServerListsOrder)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    const struct {
        const char* tab;
        std::vector<std::string> names;
        const char* pages;
    } cases[] = {
        {"RecentMusic", {"Aurora", "Dawn", "", ""}, "01/01"},
        {"HotMusic", {"Breeze", "Dawn", "", ""}, "01/01"},
        {"RecommendMusic", {"Cascade", "", "", ""}, "01/01"},
        // Before the server's answer the favourites are empty: no row,
        // where a remainder of -1 would have asked for four.
        {"FavoriteMusic", {"", "", "", ""}, "00/00"},
        {"AllMusic", {"Aurora", "Breeze", "Cascade", "Dawn"}, "01/02"},
    };
    for (const auto& c : cases) {
        ClickOn(c.tab);
        EXPECT_TRUE(Ticked(c.tab)) << c.tab;
        for (const char* other : {"AllMusic", "RecentMusic", "HotMusic", "RecommendMusic", "FavoriteMusic"})
            if (std::string(other) != c.tab)
                EXPECT_FALSE(Ticked(other)) << c.tab << " " << other;
        EXPECT_EQ(Names(), c.names) << c.tab;
        EXPECT_EQ(Pages(), c.pages) << c.tab;
    }
    // The hot tab's values are the songs' indexes (song id - 10001).
    EXPECT_EQ(dialog->GetList(CHousePlayerDlg::kTabHot).values, (std::vector<std::int32_t>{1, 3}));
    // An empty tab's page buttons do nothing.
    ClickOn("FavoriteMusic");
    ClickOn("PageDown");
    ClickOn("PageUp");
    EXPECT_EQ(Pages(), "00/00");
    EXPECT_EQ(Buttons(), "----");
}

TEST_F(HousePlayerDlgTest, FavouritesShowOnceTheirTabIsSelectedAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ClickOn("FavoriteMusic");
    // SongListAck: four values, the top byte not part of the song index.
    Give(Payload().i32(4).u32(0x01000004).u32(0x01000001).u32(0xFF000003).u32(0), kSongListAck);
    EXPECT_EQ(Names(), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(Pages(), "00/00");
    ClickOn("FavoriteMusic");
    EXPECT_EQ(dialog->GetList(CHousePlayerDlg::kTabFavourite).values, (std::vector<std::int32_t>{4, 1, 3, 0}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Echo", "Breeze", "Dawn", "Aurora"}));
    EXPECT_EQ(Pages(), "01/01");
    EXPECT_EQ(Buttons(), "pppp");

    // A list that arrives while the tab is shown leaves its rows playing
    // the songs they show until the tab is selected again.
    Give(Payload().i32(2).u32(0x01000000).u32(0x01000001), kSongListAck);
    EXPECT_EQ(Names()[0], "Echo");
    ClickOn("playmusic1");
    EXPECT_EQ(dialog->GetCurrentSong(), 4);
    EXPECT_EQ(dialog->GetSongFile(), "hp_echo.ogg");
    ClickOn("FavoriteMusic");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Aurora", "Breeze", "", ""}));

    // A list of one, then an empty list: one row, then none.
    Give(Payload().i32(1).u32(0x01000002), kSongListAck);
    ClickOn("FavoriteMusic");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Cascade", "", "", ""}));
    EXPECT_EQ(Buttons(), "----");
    Give(Payload().i32(0), kSongListAck);
    ClickOn("FavoriteMusic");
    EXPECT_EQ(Names(), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(Pages(), "00/00");
    // A count beyond the frame keeps the values the frame holds.
    ClickOn("AllMusic");
    Give(Payload().i32(1000).u32(0x01000003), kSongListAck);
    EXPECT_EQ(dialog->GetList(CHousePlayerDlg::kTabFavourite).values, (std::vector<std::int32_t>{3}));
}

TEST_F(HousePlayerDlgTest, OneSongLoopsWhileTheBackgroundMusicPauses)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_FALSE(BgmPaused());
    ClickOn("playmusic1");
    EXPECT_TRUE(dialog->IsPlaying());
    EXPECT_EQ(dialog->GetPlayingIndex(), 0);
    EXPECT_EQ(dialog->GetSongFile(), "hp_aurora.ogg");
    EXPECT_TRUE(SongOnSlot());
    EXPECT_TRUE(BgmPaused());
    EXPECT_EQ(Buttons(), "sp-p");

    // A second song turns the first row back to its play button.
    ClickOn("playmusic4");
    EXPECT_EQ(dialog->GetPlayingIndex(), 3);
    EXPECT_EQ(dialog->GetCurrentSong(), 3);
    EXPECT_EQ(dialog->GetSongFile(), "hp_dawn.ogg");
    EXPECT_EQ(Buttons(), "pp-s");
    // The page changes; the song goes on and its row shows stop again.
    ClickOn("PageDown");
    EXPECT_EQ(Buttons(), "p---");
    ClickOn("PageUp");
    EXPECT_EQ(Buttons(), "pp-s");
    EXPECT_TRUE(SongOnSlot());

    // Stop: the background music comes back.
    ClickOn("stopmusic4");
    EXPECT_FALSE(dialog->IsPlaying());
    EXPECT_EQ(dialog->GetPlayingIndex(), -1);
    EXPECT_FALSE(SongOnSlot());
    EXPECT_FALSE(BgmPaused());
    EXPECT_EQ(Buttons(), "pp-p");

    // A tab change stops the song but leaves the background music paused.
    ClickOn("playmusic2");
    ClickOn("HotMusic");
    EXPECT_FALSE(dialog->IsPlaying());
    EXPECT_FALSE(SongOnSlot());
    EXPECT_TRUE(BgmPaused());
    EXPECT_EQ(Buttons(), "pp--");

    // The dialog's end gives the music back.
    ClickOn("playmusic1");
    dialog.reset();
    EXPECT_FALSE(BgmPaused());
}

TEST_F(HousePlayerDlgTest, AMusicNameTooLongForItsBufferIsNotPlayed)
{
    config.m_songValues = {5, 0};
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_EQ(Buttons(), "pp--");
    ClickOn("playmusic1");
    EXPECT_FALSE(dialog->IsPlaying());
    EXPECT_EQ(Buttons(), "pp--");
    EXPECT_FALSE(BgmPaused());
    EXPECT_EQ(dialog->GetSongFile(), "");
}

TEST_F(HousePlayerDlgTest, KeyMaterialIsTakenOnlyForTheDialogsOwnSong)
{
    // SongInfoAck with status 0 and `count` records of 8 + 512 bytes.
    const auto songInfo = [](std::int32_t status, int count) {
        Payload p;
        p.i32(status).u8(std::uint32_t(count));
        for (int k = 0; k < count; ++k) {
            for (int i = 0; i < 8; ++i)
                p.u8(std::uint32_t(0x10 * k + i));
            for (int i = 0; i < 512; ++i)
                p.u8(std::uint32_t(i & 0xFF));
        }
        return p;
    };
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    // No song of this dialog waits: nothing starts.
    Give(songInfo(0, 1), kSongInfoAck);
    EXPECT_FALSE(dialog->IsPlaying());
    EXPECT_FALSE(BgmPaused());

    ClickOn("playmusic2");
    ASSERT_TRUE(SongOnSlot());
    EXPECT_TRUE(dialog->IsAwaitingSongInfo());
    // Someone else's box stays open whatever arrives.
    screen_ui::ShowBox(0, "wait");
    CMessageBoxDlg* box = ui->GetMessageBox();
    ASSERT_NE(box, nullptr);
    // Answers that hold no key for it change nothing: a failure, no
    // record, a record cut short.
    for (const Payload& ignored : {songInfo(1, 1), songInfo(0, 0), songInfo(0, 1).Cut(5 + 8 + 100)}) {
        Give(ignored, kSongInfoAck);
        EXPECT_TRUE(dialog->IsAwaitingSongInfo());
        EXPECT_TRUE(SongOnSlot());
    }
    // Two records: the last one's key plays the song through the
    // deciphering player, which finds no enciphered music here and stays
    // silent; the other box is left alone.
    Give(songInfo(0, 2), kSongInfoAck);
    EXPECT_FALSE(dialog->IsAwaitingSongInfo());
    EXPECT_FALSE(SongOnSlot());
    EXPECT_TRUE(dialog->IsPlaying());
    EXPECT_TRUE(BgmPaused());
    EXPECT_EQ(ui->GetMessageBox(), box);

    // Taken once: a second answer finds nothing waiting, nor does one after
    // a stop.
    ui->CloseTopDialogScreen();
    Frame(50, dialog.get());
    ClickOn("playmusic1");
    ClickOn("stopmusic1");
    Give(songInfo(0, 1), kSongInfoAck);
    EXPECT_FALSE(dialog->IsPlaying());
    EXPECT_FALSE(BgmPaused());
}

TEST_F(HousePlayerDlgTest, ThePhoneButtonFadesToTheWebPage)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ClickOn("PageDown");
    ClickOn("mobile1");
    EXPECT_EQ(config.m_webPageSelector, 8);
    EXPECT_EQ(config.m_webQuery, "contentid=0005");
    EXPECT_TRUE(dialog->IsSwitchPending());
    EXPECT_TRUE(ui->IsFading());
    EXPECT_EQ(states.GetRequestedStateId(), 0);
    // The fade is drawn to its end, frame by frame.
    for (int i = 0; i < 30 && dialog->IsSwitchPending(); ++i) {
        Frame(50, dialog.get());
        ui->RenderFade();
    }
    EXPECT_FALSE(dialog->IsSwitchPending());
    EXPECT_EQ(states.GetRequestedStateId(), 13);
}

TEST_F(HousePlayerDlgTest, EscapeAndCloseEndTheDialog)
{
    for (bool escape : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        net.sent.clear();
        net.replies.clear();
        if (escape)
            Escape();
        else
            ClickOn("Close");
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
        dialog.reset();
    }
}

TEST_F(HousePlayerDlgTest, ThePlayerAsThePlayerSeesIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ClickOn("playmusic2");
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 100, 76, 600, 448),
                                              "dlg_house_player.png", 8));
    Give(Payload().i32(1).u32(0x01000004), kSongListAck);
    ClickOn("FavoriteMusic");
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 100, 76, 600, 448),
                                              "dlg_house_player_favourite.png", 8));
    render_test::KeepActualPictures();
}

} // namespace
