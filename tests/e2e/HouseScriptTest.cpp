// The player's house as a player uses it, against a script of the
// development server that checks every request byte for byte. From the
// square the house asks for its mail with its own byte; the plaques over
// the clothes press, the exit and the bookshelf light while pointed at; an
// invitation is heard as on the square. The television lists the replays
// and screenshots of folders prepared in the working folder (a replay the
// recorder wrote, one without a tag, one cut short and pictures under
// good and bad names), deletes one, plays the recorded one on the replay
// screen and opens again when the player comes back. From the shop: the
// music player's songs and favourites, and the computer's details saved
// and loaded again at levels 0, 150 and 151, its history graph and its
// statistics in parts. The wardrobe renews expired clothes and sells the
// clothes it quoted whatever list arrives before OK.
#include "tests/e2e/LobbySelScript.h"

#include "Note/Replay.h"
#include "platform/ByteIO.h"
#include "platform/Image.h"

#include <array>
#include <filesystem>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// The lobby's community and shop buttons, the square's house, the shop's
// way home.
constexpr int kCommunityX = 467, kCommunityY = 26;
constexpr int kShopButtonX = 395, kShopButtonY = 26;
constexpr int kSquareHouseX = 285, kSquareHouseY = 250;
constexpr int kShopHouseX = 594, kShopHouseY = 25;
// The house's furniture.
constexpr int kExitX = 74, kExitY = 310;
constexpr int kPressX = 211, kPressY = 270;
constexpr int kShelfX = 650, kShelfY = 255;
constexpr int kDeskX = 371, kDeskY = 328;
constexpr int kTvX = 518, kTvY = 340;
constexpr int kPlayerX = 215, kPlayerY = 506;
// Where the pointer waits while pictures are taken: over no furniture.
constexpr int kRestX = 420, kRestY = 588;
// The OK of an OK/Cancel box.
constexpr int kBoxOkX = 344, kBoxOkY = 367;
// The television: its tabs, its first row and the rows' step, Delete, Play
// and its close button; the replay screen's Exit.
constexpr int kMovieX = 163, kPhotoX = 293, kTvTabY = 150;
constexpr int kTvRowX = 220, kTvRowY = 204;
constexpr int kDeleteX = 472, kPlayX = 604, kTvButtonsY = 461;
constexpr int kTvCloseX = 699, kTvCloseY = 108;
constexpr int kReplayExitX = 740, kReplayExitY = 572;
// The music player: its all-songs and favourites tabs and its close button.
constexpr int kAllSongsX = 178, kFavouritesX = 618, kSongTabY = 134;
constexpr int kPlayerCloseX = 679, kPlayerCloseY = 94;
// The computer: its three page tabs, the invitation switch, save and close.
constexpr int kInfoTabX = 160, kStatisticTabX = 276, kSongsTabX = 392, kComputerTabY = 106;
constexpr int kInviteSwitchX = 454, kSwitchY = 410;
constexpr int kSubmitX = 538, kComputerCloseX = 642, kComputerButtonsY = 503;
// The wardrobe: row n (1-8) of its stored items, Sell, and its close button.
constexpr int kCabinetX = 80, kCabinetY = 95;
int RowX(int n) { return kCabinetX + 328 + 74 * ((n - 1) % 4) + 34; }
int RowY(int n) { return kCabinetY + 104 + 92 * ((n - 1) / 4) + 34; }
constexpr int kSellX = kCabinetX + 507, kSellY = kCabinetY + 311;
constexpr int kCabinetCloseX = kCabinetX + 615, kCabinetCloseY = kCabinetY + 21;

std::string Str(const std::string& utf8) { return Hex(gbk::FromUtf8(utf8)) + "00"; }

// The replay's settings block: its size, stage 4, one dancer on song 0 of
// the keyboard list at difficulty 1 in the room "Disco", the date (the year
// in two digits) and a dance time base of 100 ms.
std::array<std::uint8_t, SReplayHeader::kSettingsSize> Settings(const std::array<std::int32_t, 6>& date)
{
    std::array<std::uint8_t, SReplayHeader::kSettingsSize> block{};
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            block[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    put(0, 176);
    put(16, 4);
    put(20, 1);
    block[40] = 1;
    block[41] = 1;
    const std::string room = "Disco";
    std::copy(room.begin(), room.end(), block.begin() + 44);
    for (std::size_t i = 0; i < date.size(); ++i)
        put(112 + 4 * i, std::uint32_t(date[i]));
    put(140, 100);
    return block;
}

// A song as the song screen's recorder keeps and writes it: Dancer alone,
// dated 19 December 2026 at 20:15:00, its end a minute after its lead-in.
std::string RecordedReplay()
{
    CReplay r;
    r.Reset();
    r.BeginRecording();
    r.SetSettings(Settings({26, 12, 19, 20, 15, 0}));
    r.SetRoundMusic(0, 0);
    SUserInfo dancer;
    dancer.nickname = "Dancer";
    dancer.sex = 1;
    r.AddPlayer(dancer, 0);
    r.SetSeatPosition(0, 0, 0, 0);
    r.SetTimeOffset(3000);
    r.AddEvent(63000, -1, CReplay::kSongOverEvent, 0, 0, 0, -1);
    ByteWriter out;
    r.Write(out);
    return std::string(out.Bytes().begin(), out.Bytes().end());
}

// A replay of the oldest kind: no tag, the settings block first, dated
// 20 December 2026 at 21:05:09, padded to `size` bytes or cut to them.
std::string UntaggedReplay(std::size_t size = 400)
{
    const auto block = Settings({26, 12, 20, 21, 5, 9});
    std::string file(block.begin(), block.end());
    file.resize(size, '\0');
    return file;
}

// A screenshot as the game saves them: a blue picture with a white square.
std::string Screenshot()
{
    platform::Image image;
    image.width = 80;
    image.height = 60;
    image.pixels.assign(std::size_t(image.width) * image.height, 0xFF2060C0u);
    for (std::uint32_t y = 20; y < 40; ++y)
        for (std::uint32_t x = 30; x < 50; ++x)
            image.pixels[y * image.width + x] = 0xFFFFFFFFu;
    const auto bytes = platform::EncodeBmp(image);
    return std::string(bytes.begin(), bytes.end());
}

// The house's mail check, its one byte, answered with no mail.
std::string HouseEntryScript(int withinMs)
{
    return "expect 6000 plain 01 within " + std::to_string(withinMs) + " ms\n"
           "send 6001 plain 0000000000\n";
}

// The square's mail check, answered with no mail, then the house's.
std::string SquareToHouseScript()
{
    return "expect 6000 plain 00000000 within 120000 ms\n"
           "send 6001 plain 0000000000\n" + HouseEntryScript(120000);
}

// The lobby's requests on the way back from the house, answered as on its
// first entry.
std::string LobbyAgainScript()
{
    return LobbyReturnRequests(120000) +
           "send 2001 plain " + PlayerInfoHex() + "\n"
           "send 2003 plain " + RoomListHex({}) + "\n"
           "send 6001 plain 0000000000\n"
           "expect 7000 plain\n"
           "send 7001 plain 00000000\n"
           "send 2072 plain " + I32(0) + "\n"
           "send 2074 plain ffffffff\n"
           "send 2011 plain " + I32(0) + U8(0) + "\n"
           "send 2032 plain " + I32(0) + I32(0) + "\n"
           "send 2060 plain " + I32(0) + I32(0) + "\n" + Pause(8);
}

// What a case chooses of the player's profile (PlayerProfileAck, 2038).
struct Profile {
    std::uint32_t level = 0, experience = 150;
    std::uint8_t bills = 1, invites = 0, open = 1, age = 23;
};

// PlayerProfileAck for Dancer, in the order the server sends its fields:
// status, names, level, experience, coins, honour, insignia, record,
// judgements, looks, family, privacy switches and details, the rest 0.
std::string ProfileHex(const Profile& p)
{
    std::string out = I32(0) + Str("Dancer") + U8(0) + Str("") + U8(0);
    for (const std::uint32_t v : {p.level, p.experience, 3000u, 40u, 17u, 0u, 5u})
        out += I32(std::int32_t(v));
    out += U8(1) + I32(0) + I32(3) + I32(1) + I32(4);
    for (const std::int32_t v : {60, 20, 15, 5})
        out += I32(v);
    out += I32(88) + U8(0) + I32(0);
    for (int i = 0; i < 5; ++i)
        out += I32(0);
    out += I32(-1) + U16(0);
    for (int i = 0; i < 15; ++i)
        out += I32(0x7FFFFFFF);
    out += Str("星光舞团") + U16(7) + U8(0) + I32(1234) + U8(1) + Str("");
    out += I32(0) + I32(0) + U8(p.bills) + U8(p.invites) + U8(p.open);
    out += Str("1 Quay Road") + U8(p.age) + Str("Rivertown") + Str("12345678") + Str("Leo") + Str("my own words");
    for (int i = 0; i < 12; ++i)
        out += I32(0);
    return out;
}

// PlayerDetailsReq (2043) as the computer saves the details: the three
// switches, the age, then city, QQ and constellation.
std::string DetailsHex(int bills, int invites, int open)
{
    return U8(bills) + U8(invites) + U8(open) + U8(23) + Str("Rivertown") + Str("12345678") + Str("Leo");
}

// PlayStatAck (7005): one part of the statistics of a mode and difficulty,
// each record a song with its four counts, a -1 and the shown number.
struct Stat {
    std::uint32_t song;
    std::int32_t perfect, cool, bad, miss, shown;
};
std::string StatHex(int mode, int level, bool more, const std::vector<Stat>& stats)
{
    std::string out = U8(mode) + U8(level) + I32(std::int32_t(stats.size())) + U8(more ? 1 : 0);
    for (const Stat& s : stats)
        out += I32(std::int32_t(s.song)) + I32(s.perfect) + I32(s.cool) + I32(s.bad) + I32(s.miss) + I32(-1) +
               I32(s.shown);
    return out;
}

// The computer's opening: the profile and the history asked for, answered
// with `profile` and the last ten placings, whose answer asks for the
// keyboard's easy statistics, which come in `parts`.
std::string ComputerOpens(const Profile& profile, const std::vector<std::string>& parts)
{
    std::string out = "expect 2037 plain " + Str("Dancer") + " within 60000 ms\n"
                      "expect 7006 plain\n"
                      "send 2038 plain " + ProfileHex(profile) + "\n"
                      "send 7007 plain " + I32(0) + "02010403ff0301020500" + "\n"
                      "expect 7004 plain 0100\n";
    for (const std::string& part : parts)
        out += "send 7005 plain " + part + "\n";
    return out;
}

struct Item {
    int slot, code;
    const char* name; // UTF-8
    int expired;
};

// ItemListAck (7001): each item's slot, code, amount, expired byte, expiry
// text, currency, name and level limit.
std::string ItemListHex(const std::vector<Item>& items)
{
    std::string out = I32(std::int32_t(items.size()));
    for (const Item& i : items)
        out += U16(i.slot) + I32(i.code) + I32(-1) + U8(i.expired) + Str("2027-06-30") + U8(0) + Str(i.name) + I32(5);
    return out;
}

// The record of Dancer with `g` G coins and `m` M coins.
std::string RecordHex(std::int32_t g, std::int32_t m)
{
    std::string record = PlayerInfoHex();
    const std::string coins = I32(1200) + I32(3400);
    record.replace(record.find(coins), coins.size(), I32(g) + I32(m));
    return record;
}

class HouseScriptTest : public LobbySelClientTest {
protected:
    void SetUp() override
    {
        LobbySelClientTest::SetUp();
        // The music player and the computer name the installation's songs,
        // and the replay plays one.
        fs::create_directories(m_dir / "music");
        fs::copy(BuiltProgram("install") / "music", m_dir / "music", fs::copy_options::recursive);
    }
    // The lobby, the configuration of the installation's songs handed to it.
    static std::string ToLobbyWithSongs() { return ToLobby({}) + "config 100000\n"; }

    void Rest()
    {
        P().MoveTo(kRestX, kRestY);
        std::this_thread::sleep_for(300ms);
    }
    void ClickAndRest(int x, int y)
    {
        P().Click(x, y);
        Rest();
    }
    // The top of the room, where the plaques light.
    platform::Image Top() { return P().Shot(0, 0, 800, 150); }
    platform::Image Tv() { return P().Shot(80, 90, 640, 420); }
    platform::Image MusicPlayer() { return P().Shot(100, 76, 600, 448); }
    // The computer's pages beside the turning figure: the fields and the
    // bar of the first, the whole of the others.
    platform::Image Details() { return P().Shot(306, 134, 392, 330); }
    platform::Image ComputerPage() { return P().Shot(96, 124, 608, 408); }
    // The wardrobe's money and stored items, beside the turning figure.
    platform::Image Wardrobe() { return P().Shot(kCabinetX + 288, kCabinetY + 36, 342, 300); }
    // A message box whose text is wider than most.
    platform::Image WideBox() { return P().Shot(220, 265, 360, 60); }

    // From the lobby into the square, then into the house.
    void IntoHouseFromSquare()
    {
        ASSERT_NO_FATAL_FAILURE(IntoLobby());
        ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kCommunityX, kCommunityY); },
                               [&] { return P().Shot(90, 200, 240, 150); }, "familyscript_square.png", 30s, 3))
            << Logs();
        ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kSquareHouseX, kSquareHouseY); }, [&] { return Top(); },
                               "housescript_top.png", 30s, 3))
            << Logs();
    }
    // The box showing `picture` in `box`, closed by the button at x, y.
    void Answer(const std::string& picture, int x = kBoxButtonX, int y = kBoxButtonY,
                const std::function<platform::Image()>& box = {})
    {
        const auto shot = box ? box : [this] { return Box(); };
        ASSERT_TRUE(Shows(shot, picture, 30s)) << Logs();
        ASSERT_TRUE(GoneAfter([&] { ClickAndRest(x, y); }, shot, picture, 5s, 3)) << Logs();
    }
    // The house's exit, until the lobby shows, and the script's verdict.
    void LeaveToLobby()
    {
        ASSERT_TRUE(Shows([&] { return Top(); }, "housescript_top.png")) << Logs();
        P().Click(kExitX, kExitY);
        EXPECT_TRUE(Shows([&] { return P().Shot(650, 66, 140, 190); }, "lobby_panel.png", 60s)) << Logs();
        const std::string verdict = Verdict();
        EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
    }
    // The working folder's replays and screenshots.
    void PrepareFolders()
    {
        const fs::path record = m_dir / "record", screens = m_dir / "screensave";
        fs::create_directories(record);
        fs::create_directories(screens);
        WriteFileBytes(record / "261219201500.rec", RecordedReplay());
        WriteFileBytes(record / "261220210509.rec", UntaggedReplay());
        WriteFileBytes(record / "261221000000.rec", UntaggedReplay(112));
        WriteFileBytes(record / "my dance.rec", RecordedReplay());
        WriteFileBytes(screens / "20261220_210509.bmp", Screenshot());
        WriteFileBytes(screens / "holiday.bmp", Screenshot());
        WriteFileBytes(screens / "2026122_080000.bmp", Screenshot());
    }
};

// Into the house from the square, whose mail check is its own; the plaques
// over the clothes press, the exit and the bookshelf while pointed at; an
// invitation taken and its full room told; the television's lists on the
// prepared folders, Delete of the untagged replay, Play of the recorded one
// on the replay screen and the television again on coming back.
TEST_F(HouseScriptTest, FromTheSquareThePlaquesAnInvitationAndTheTelevisionsReplayAndReturn)
{
    PrepareFolders();
    const std::string script =
        ToLobbyWithSongs() + SquareToHouseScript() +
        "client cue connect within 120000 ms\n"
        "send 2058 plain " + Str("tom") + I32(101) + U8(0) + "\n"
        // Room 101 is not locked: its number and an empty password.
        "expect 3002 plain " + I32(101) + "00 within 60000 ms\n"
        "send 3003 plain " + I32(1) + I32(-2) + "\n" +
        // Back from the replay screen.
        HouseEntryScript(180000) + LobbyAgainScript();
    const fs::path playLog = Dir() / "replay.txt";
    if (!LogIn(script, {"TARNWICK_TEST_REPLAY_LOG=" + playLog.string()}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoHouseFromSquare());

    const struct {
        int x, y;
        const char* picture;
    } lit[] = {{kPressX, kPressY, "housescript_top_press.png"},
               {kExitX, kExitY, "housescript_top_exit.png"},
               {kShelfX, kShelfY, "housescript_top_shelf.png"}};
    for (const auto& l : lit) {
        P().MoveTo(l.x, l.y);
        EXPECT_TRUE(Shows([&] { return Top(); }, l.picture)) << Logs();
    }
    Rest();
    EXPECT_TRUE(Shows([&] { return Top(); }, "housescript_top.png")) << Logs();

    ASSERT_TRUE(Cue());
    ASSERT_NO_FATAL_FAILURE(Answer("shopscript_box_invited.png", kBoxOkX, kBoxOkY));
    ASSERT_NO_FATAL_FAILURE(Answer("shopscript_box_room_full.png"));

    // The untagged replay, newest, first and chosen; the recorded one
    // under it; the short and the misnamed files left out. The screenshot
    // of a saved picture's name alone.
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kTvX, kTvY); }, [&] { return Tv(); }, "housescript_tv.png", 20s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kPhotoX, kTvTabY); }, [&] { return Tv(); }, "housescript_tv_photo.png",
                           10s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kMovieX, kTvTabY); }, [&] { return Tv(); }, "housescript_tv.png", 10s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kDeleteX, kTvButtonsY); }, [&] { return Tv(); },
                           "housescript_tv_deleted.png", 10s, 1))
        << Logs();
    EXPECT_FALSE(fs::exists(m_dir / "record" / "261220210509.rec"));
    EXPECT_TRUE(fs::exists(m_dir / "record" / "261219201500.rec"));

    // The recorded replay played, left by Exit, and the television again.
    P().Click(kTvRowX, kTvRowY);
    ClickAndRest(kPlayX, kTvButtonsY);
    ASSERT_TRUE(Eventually([&] { return P().Shot(698, 560, 84, 24); }, "replaydemo_exit.png", 60s)) << Logs();
    // The replay itself plays, not the box of one that cannot: its dancer
    // begins the first section.
    ASSERT_TRUE(Within(30s, [&] { return ReadFileBytes(playLog).find("step 0 0 ") != std::string::npos; }))
        << ReadFileBytes(playLog) << Logs();
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kReplayExitX, kReplayExitY); }, [&] { return Tv(); },
                           "housescript_tv_deleted.png", 30s, 2))
        << Logs();
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(kTvCloseX, kTvCloseY); }, [&] { return Tv(); },
                          "housescript_tv_deleted.png", 10s, 3))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(LeaveToLobby());
}

// Into the house through the shop's door; the music player's songs and the
// favourites it is sent; the computer opened three times: its details
// saved and the saved details loaded again, the experience bar at levels
// 0, 150 and 151, the history's graph and the statistics in two parts.
TEST_F(HouseScriptTest, FromTheShopTheMusicPlayersSongsAndTheComputersDetailsGraphAndStatistics)
{
    Profile first; // level 0: an empty bar
    Profile saved;
    saved.invites = 1;
    saved.level = 150;
    saved.experience = 17280599; // one short of the top: the bar all but full
    Profile top = saved;
    top.level = 151;
    top.experience = 17280600;
    const std::string script =
        ToLobbyWithSongs() +
        // The shop's opening, a catalogue without offers.
        "expect 5012 plain " + I32(0) + " within 60000 ms\n"
        "send 5013 plain " + I32(7) + I32(0) + I32(1) + I32(0) + "\n"
        "send 5001 plain\n"
        "expect 5014 plain " + I32(0) + "\n"
        "send 5015 plain " + I32(0) + U8(0) + "\n"
        "expect 5010 plain " + I32(0) + "\n"
        "send 5011 plain " + I32(0) + I32(0) + U8(0) + "\n" + HouseEntryScript(120000) +
        // The music player: the favourites, the third song and the first.
        "expect 3019 plain within 60000 ms\n"
        "send 3020 plain " + I32(2) + I32(0x01000002) + I32(0x01000000) + "\n" +
        ComputerOpens(first, {StatHex(1, 0, true, {{1, 120, 30, 5, 2, 3}}), StatHex(1, 0, false, {{2, 80, 20, 0, 0, 1}})}) +
        // Saved with invitations taken, and told so.
        "expect 2043 plain " + DetailsHex(1, 1, 1) + " within 60000 ms\n"
        "send 2044 plain " + I32(0) + "\n" +
        // Loaded again as saved: saving them untouched sends the same.
        ComputerOpens(saved, {StatHex(1, 0, false, {})}) +
        "expect 2043 plain " + DetailsHex(1, 1, 1) + " within 60000 ms\n"
        "send 2044 plain " + I32(0) + "\n" +
        ComputerOpens(top, {StatHex(1, 0, false, {})}) + LobbyAgainScript();
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kShopButtonX, kShopButtonY); }, [&] { return P().Shot(0, 0, 800, 92); },
                           "shopscript_bars.png", 60s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kShopHouseX, kShopHouseY); }, [&] { return Top(); },
                           "housescript_top.png", 30s, 3))
        << Logs();

    // The songs of the server's list; the favourites once their tab is
    // chosen after they came.
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kPlayerX, kPlayerY); }, [&] { return MusicPlayer(); },
                           "housescript_player.png", 20s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kFavouritesX, kSongTabY); }, [&] { return MusicPlayer(); },
                           "housescript_player_favourites.png", 10s, 3))
        << Logs();
    ClickAndRest(kAllSongsX, kSongTabY);
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(kPlayerCloseX, kPlayerCloseY); }, [&] { return MusicPlayer(); },
                          "housescript_player.png", 10s, 3))
        << Logs();

    // Level 0: no threshold ahead, an empty bar.
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kDeskX, kDeskY); }, [&] { return Details(); },
                           "housescript_details_level0.png", 20s, 3))
        << Logs();
    ClickAndRest(kInviteSwitchX, kSwitchY);
    ClickAndRest(kSubmitX, kComputerButtonsY);
    ASSERT_NO_FATAL_FAILURE(Answer("housescript_box_saved.png"));
    // The last ten placings, the latest first; the songs' statistics of
    // both parts.
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kStatisticTabX, kComputerTabY); }, [&] { return ComputerPage(); },
                           "housescript_computer_graph.png", 10s, 3))
        << Logs();
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kSongsTabX, kComputerTabY); }, [&] { return ComputerPage(); },
                           "housescript_computer_songs.png", 10s, 3))
        << Logs();
    ClickAndRest(kInfoTabX, kComputerTabY);
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(kComputerCloseX, kComputerButtonsY); }, [&] { return Details(); },
                          "housescript_details_level0.png", 10s, 3))
        << Logs();

    // Level 150 one short of the top: the bar all but full; the details as
    // saved, saved again untouched.
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kDeskX, kDeskY); }, [&] { return Details(); },
                           "housescript_details_level150.png", 20s, 3))
        << Logs();
    ClickAndRest(kSubmitX, kComputerButtonsY);
    ASSERT_NO_FATAL_FAILURE(Answer("housescript_box_saved.png"));
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(kComputerCloseX, kComputerButtonsY); }, [&] { return Details(); },
                          "housescript_details_level150.png", 10s, 3))
        << Logs();
    // The top level: no threshold ahead, an empty bar again.
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kDeskX, kDeskY); }, [&] { return Details(); },
                           "housescript_details_level151.png", 20s, 3))
        << Logs();
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(kComputerCloseX, kComputerButtonsY); }, [&] { return Details(); },
                          "housescript_details_level151.png", 10s, 3))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(LeaveToLobby());
}

// The wardrobe: expired hair renewed for its quoted price, the list asked
// for again; a shirt quoted for sale, a list in another order arriving
// before OK, and the shirt sold all the same, the record asked for.
TEST_F(HouseScriptTest, TheWardrobeRenewsExpiredClothesAndSellsTheQuotedShirt)
{
    const std::vector<Item> stored = {
        {10, 972, "星光外套", 0}, {11, 960, "条纹衬衫", 0}, {12, 971, "蓬松短发", 1}, {13, 1451, "牛仔长裤", 0}};
    const std::vector<Item> renewed = {
        {10, 972, "星光外套", 0}, {11, 960, "条纹衬衫", 0}, {12, 971, "蓬松短发", 0}, {13, 1451, "牛仔长裤", 0}};
    const std::vector<Item> reordered = {
        {10, 972, "星光外套", 0}, {13, 1451, "牛仔长裤", 0}, {11, 960, "条纹衬衫", 0}, {12, 971, "蓬松短发", 0}};
    const std::string script =
        ToLobbyWithSongs() + SquareToHouseScript() +
        "expect 7000 plain within 60000 ms\n"
        "send 7001 plain " + ItemListHex(stored) + "\n"
        // The renewal: the quote (name, sale price, days, currency M,
        // price), OK, and the renewal granted.
        "expect 5006 plain " + U16(12) + " within 60000 ms\n"
        "send 5007 plain " + I32(0) + Str("蓬松短发") + I32(40) + I32(7) + U8(1) + I32(30) + "\n"
        "expect 7010 plain " + U16(12) + " within 60000 ms\n"
        "send 7011 plain " + U16(12) + I32(0) + "\n"
        "expect 7000 plain\n"
        "send 7001 plain " + ItemListHex(renewed) + "\n"
        // The sale: the quote in G, then a list that moves the shirt.
        "expect 5006 plain " + U16(11) + " within 60000 ms\n"
        "send 5007 plain " + I32(0) + Str("条纹衬衫") + I32(120) + I32(30) + U8(0) + I32(500) + "\n"
        "send 7001 plain " + ItemListHex(reordered) + "\n"
        "expect 5004 plain " + U16(11) + " within 60000 ms\n"
        "send 5005 plain " + U16(11) + I32(0) + "\n"
        "expect 2000 plain\n"
        "send 2001 plain " + RecordHex(1320, 3370) + "\n" + LobbyAgainScript();
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoHouseFromSquare());
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kPressX, kPressY); }, [&] { return Wardrobe(); },
                           "housescript_wardrobe.png", 20s, 3))
        << Logs();

    P().DoubleClick(RowX(3), RowY(3));
    Rest();
    ASSERT_NO_FATAL_FAILURE(Answer("housescript_box_renew.png", kBoxOkX, kBoxOkY, [&] { return WideBox(); }));
    EXPECT_TRUE(Shows([&] { return Wardrobe(); }, "housescript_wardrobe_renewed.png")) << Logs();

    // The box holds the wardrobe's input until it is taken away, a frame
    // after it is last drawn, which a loaded client makes long enough for
    // the click on the shirt to be lost: the hair's row, double-clicked for
    // the renewal, then stayed the chosen one though no row showed it, and
    // Sell quoted the hair. The shirt is clicked again until its row shows
    // chosen; a click taken seconds late is not what a loaded client does.
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(RowX(2), RowY(2)); }, [&] { return Wardrobe(); },
                          "housescript_wardrobe_renewed.png", 5s, 3))
        << Logs();
    ClickAndRest(kSellX, kSellY);
    ASSERT_NO_FATAL_FAILURE(Answer("housescript_box_sale.png", kBoxOkX, kBoxOkY, [&] { return WideBox(); }));
    EXPECT_TRUE(Shows([&] { return Wardrobe(); }, "housescript_wardrobe_sold.png")) << Logs();
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(kCabinetCloseX, kCabinetCloseY); }, [&] { return Wardrobe(); },
                          "housescript_wardrobe_sold.png", 10s, 3))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(LeaveToLobby());
}

} // namespace
