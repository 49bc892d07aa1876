// The players of a channel as one player meets them in the lobby, against a
// script of the development server that checks every request byte for byte
// and answers with bytes written out field by field. The channel's user
// list comes in two pieces with a newcomer's entry between them, and the
// list shows everybody, the newcomer in his entering place. A right click
// on a row asks for that player's profile, which shows without her private
// details; a profile answer cut short says it could not be read. The
// player's own profile, from the detail button, shows his details; he
// edits them and saves, an age of 300 refused before anything is sent.
#include "tests/e2e/LobbySelScript.h"

#include <algorithm>
#include <optional>

namespace {

using namespace e2e;

// The lobby's channel list: its rows, 20 pixels apart, and a point on row
// i; the detail button beside the player's figures.
constexpr int kRowsX = 545, kRowsY = 332, kRowsW = 225, kRowsH = 100;
constexpr int kRowX = 650;
int RowY(int row) { return 340 + 20 * row; }
constexpr int kDetailX = 596, kDetailY = 279;
constexpr int kPanelX = 650, kPanelY = 66, kPanelW = 140, kPanelH = 190;
// The profile: the whole dialog and its figure's well in it, the tab page
// of the records and details, the details' tab, its edits and switches,
// Confirm, the close button and the player's name.
constexpr int kProfileX = 40, kProfileY = 64, kProfileW = 720, kProfileH = 500;
constexpr int kWellX = 20, kWellY = 92, kWellW = 250, kWellH = 300;
constexpr int kPagesX = 330, kPagesY = 76, kPagesW = 414, kPagesH = 436;
constexpr int kDetailsTabX = 484, kDetailsTabY = 89;
constexpr int kEditX = 501, kAgeY = 137, kCityY = 171;
constexpr int kSwitchX = 425, kOpenInviteY = 379, kOpenInfoY = 411;
constexpr int kConfirmX = 685, kConfirmY = 536;
constexpr int kCloseX = 737, kCloseY = 55;
constexpr int kNameX = 64, kNameY = 108, kNameW = 150, kNameH = 20;

// A text on the wire: GBK, with its NUL.
std::string Str(const char* utf8)
{
    return Hex(gbk::FromUtf8(utf8)) + "00";
}

// A player of the channel as the user list and the entering broadcast
// carry him; input 0 is the dance mat, room -1 the lobby.
struct Listed {
    const char* nickname;
    int level, sex, input, room, badge;
};

// UserListAck: the count, whether more pieces follow, the entries.
std::string UserListHex(const std::vector<Listed>& entries, bool more)
{
    std::string out = I32(std::int32_t(entries.size())) + U8(more ? 1 : 0);
    for (const Listed& p : entries)
        out += Str(p.nickname) + I32(p.level) + U8(p.sex) + U8(p.input) + I32(p.room) + I32(p.badge);
    return out;
}

// ChannelEnterAck: the newcomer, who stands in the lobby; no room number.
std::string ChannelEnterHex(const Listed& p)
{
    return Str(p.nickname) + I32(p.level) + U8(p.sex) + U8(p.input) + I32(p.badge);
}

// The private block of a profile.
struct Details {
    const char* address;
    int age;
    const char* city;
    const char* qq;
    const char* constellation;
    const char* text;
};

// The values of a profile that differ between the players here; the rest
// are the same for all.
struct Profile {
    const char* nickname;
    int sex, input;
    std::uint32_t level, experience, honour, mvp;
    std::uint32_t wins, draws, losses, perfect, good, bad, miss;
    std::uint32_t body, danPoints, danGrade, weekly, weeklyA, weeklyB, best;
    int bills, invites, open;
    std::optional<Details> block;
    std::uint32_t online, award, companion;
};

// PlayerProfileAck's 75 fields in their order, numbered.
std::string ProfileAckHex(const Profile& p)
{
    const auto u32 = [](std::uint32_t v) { return I32(std::int32_t(v)); };
    std::string out = I32(0);                                      // 1 status: the profile follows
    out += Str(p.nickname) + U8(p.sex) + Str("") + U8(0);          // 2-5 unmarried, no ring
    out += u32(p.level) + u32(p.experience) + u32(1200) + u32(3400); // 6-9 level .. M coins
    out += u32(p.honour) + u32(p.mvp) + u32(0) + U8(p.input);      // 10-13 honour .. input byte
    out += u32(99);                                                // 14 games: the results' sum counts
    out += u32(p.wins) + u32(p.draws) + u32(p.losses);             // 15-17
    out += u32(p.perfect) + u32(p.good) + u32(p.bad) + u32(p.miss); // 18-21
    out += u32(p.body) + U8(0) + u32(0);                           // 22-24 body, status byte, no background
    out += u32(p.danPoints) + u32(p.danGrade);                     // 25-26
    out += u32(p.weekly) + u32(p.weeklyA) + u32(p.weeklyB) + u32(p.best); // 27-30
    out += U16(0);                                                 // 31 no medals
    for (int i = 0; i < 4 + 11; ++i)
        out += u32(0x7FFFFFFF);                                    // 32-46 nothing worn: the defaults
    out += Str("Stars") + U16(7) + U8(1) + u32(321) + U8(1) + Str(""); // 47-52 the family
    out += u32(40) + u32(50);                                      // 53-54 mat and keyboard energy
    out += U8(p.bills) + U8(p.invites) + U8(p.open);               // 55-57 the switches
    if (p.block)                                                   // 58-63 the private block
        out += Str(p.block->address) + U8(p.block->age) + Str(p.block->city) + Str(p.block->qq) +
               Str(p.block->constellation) + Str(p.block->text);
    out += u32(0);                                                 // 64 tail value
    for (int i = 0; i < 8; ++i)
        out += u32(0);                                             // 65-72 no jigsaw pieces
    out += u32(p.online) + u32(p.award) + u32(p.companion);        // 73-75 minutes
    return out;
}

// sally keeps her details to herself: no private block. Half way from
// level 8 (5600) to 9 (7200), from dan grade 2 (300) to 3 (700) and along
// a woman's body bar (75 to 125).
Profile Sally()
{
    return {.nickname = "sally", .sex = 0, .input = 1, .level = 8, .experience = 6400, .honour = 4, .mvp = 3,
            .wins = 20, .draws = 5, .losses = 15, .perfect = 300, .good = 100, .bad = 50, .miss = 50,
            .body = 100, .danPoints = 500, .danGrade = 2, .weekly = 1200, .weeklyA = 3, .weeklyB = 6,
            .best = 98765, .bills = 1, .invites = 1, .open = 0, .block = std::nullopt,
            .online = 600, .award = 720, .companion = 180};
}

// The player's own profile carries his details although he keeps them
// closed. 61 per cent of the way from level 12 (19800) to 13 (23400), a
// third from dan grade 3 (700) to 4 (1300); no best score.
Profile Own()
{
    return {.nickname = "Dancer", .sex = 1, .input = 1, .level = 12, .experience = 22000, .honour = 2, .mvp = 1,
            .wins = 30, .draws = 5, .losses = 15, .perfect = 400, .good = 80, .bad = 10, .miss = 10,
            .body = 120, .danPoints = 900, .danGrade = 3, .weekly = 2500, .weeklyA = 7, .weeklyB = 10,
            .best = 0xFFFFFFFFu, .bills = 1, .invites = 1, .open = 0,
            .block = Details{"杭州市西湖区", 25, "hangzhou", "12345678", "天秤座", "爱跳舞"},
            .online = 1500, .award = 1500, .companion = 0};
}

class PlayersScriptTest : public LobbySelClientTest {
protected:
    // The script's part up to the lobby, the channel entered, the lists
    // left to the case.
    static std::string ToLobby()
    {
        return LoginScript(1) + EntryScript("01") +
               "expect 1004 plain 0000 0100 within 60000 ms\n"
               "send 1005 plain 00000000\n" +
               LobbyEntryScript({});
    }
    platform::Image Rows() { return P().Shot(kRowsX, kRowsY, kRowsW, kRowsH); }
    // The profile with the well of the figure, who dances, blacked out.
    platform::Image Dialog()
    {
        platform::Image shot = P().Shot(kProfileX, kProfileY, kProfileW, kProfileH);
        if (shot.pixels.size() == std::size_t(kProfileW) * kProfileH)
            for (int y = kWellY; y < kWellY + kWellH; ++y)
                for (int x = kWellX; x < kWellX + kWellW; ++x)
                    shot.pixels[std::size_t(y) * kProfileW + std::size_t(x)] = 0xFF000000;
        return shot;
    }
    platform::Image Pages() { return P().Shot(kPagesX, kPagesY, kPagesW, kPagesH); }
    // Until the area shows white text: the labels an answer fills, or a
    // box. A reference is recorded once the screen is still, which it also
    // is while an answer has yet to come.
    void WaitForText(int x, int y, int w, int h)
    {
        Within(60s, [&] {
            const platform::Image shot = P().Shot(x, y, w, h);
            return std::count_if(shot.pixels.begin(), shot.pixels.end(), [](std::uint32_t p) {
                       return (p & 0xFF) >= 230 && (p >> 8 & 0xFF) >= 230 && (p >> 16 & 0xFF) >= 230;
                   }) > 20;
        });
    }
    void WaitForName() { WaitForText(kNameX, kNameY, kNameW, kNameH); }
    // A right click on a row of the channel's list.
    void RightClickRow(int row)
    {
        P().MoveTo(kRowX, RowY(row));
        P().Click(kRowX, RowY(row), 3);
    }
    // The edit's text replaced by `text`.
    void Retype(int y, const std::string& text)
    {
        P().Click(kEditX, y);
        P().Key(XK_End);
        for (int i = 0; i < 12; ++i)
            P().Key(XK_BackSpace);
        P().Type(text);
    }
    // The script's verdict once it has played to its end.
    std::string Verdict()
    {
        Within(120s, [&] { return !m_server.Running(); });
        return EndServer();
    }
};

TEST_F(PlayersScriptTest, TheUserListInPiecesTakesInANewcomerAndARowOpensAnotherPlayersProfile)
{
    const Listed dancer{"Dancer", 12, 1, 1, -1, 0}, lily{"lily", 20, 0, 0, 3, 0};
    const Listed mike{"mike", 3, 1, 0, -1, 0};
    const Listed sally{"sally", 8, 0, 1, -1, 0}, tom{"tom", 15, 1, 1, 7, 0};
    // tom's profile ends after his level, in the middle of the experience.
    const std::string cutShort = I32(0) + Str("tom") + U8(1) + Str("") + U8(0) + I32(15) + "1027";
    const std::string script = ToLobby() +
                               // The list's first piece, mike entering the
                               // channel, then the last piece.
                               "send 2011 plain " + UserListHex({dancer, lily}, true) + "\n"
                               "send 2026 plain " + ChannelEnterHex(mike) + "\n"
                               "send 2011 plain " + UserListHex({sally, tom}, false) + "\n" +
                               // A right click on sally's row.
                               "expect 2037 plain " + Str("sally") + " within 60000 ms\n"
                               "send 2038 plain " + ProfileAckHex(Sally()) + "\n" +
                               // She is looked at, her profile closed and
                               // tom's asked for.
                               "expect 2037 plain " + Str("tom") + " within 60000 ms\n"
                               "send 2038 plain " + cutShort + "\n" + Pause(16);
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());

    // Everybody, each with sex, level and place: the player first, then the
    // dance-mat players newest first (mike, who entered while the list was
    // coming, before lily), then the keyboard players as listed; lily in
    // room 3 and tom in room 7.
    WaitForText(kRowsX, kRowsY, kRowsW, kRowsH);
    ASSERT_TRUE(Shows([&] { return Rows(); }, "players_script_list.png", 45s)) << Logs();

    // sally's profile: her records, and on the details' page nothing of
    // hers, the age 0.
    std::this_thread::sleep_for(1s);
    RightClickRow(3);
    WaitForName();
    ASSERT_TRUE(Shows([&] { return Dialog(); }, "players_script_profile_sally.png", 45s)) << Logs();
    std::this_thread::sleep_for(1s);
    P().Click(kDetailsTabX, kDetailsTabY);
    EXPECT_TRUE(Shows([&] { return Pages(); }, "players_script_sally_details.png")) << Logs();
    // Closed, it leaves the list with her row chosen.
    P().Click(kCloseX, kCloseY);
    ASSERT_TRUE(Shows([&] { return Rows(); }, "players_script_list_sally_chosen.png")) << Logs();

    // tom's profile cannot be read: the player is told, and the profile
    // closes behind the box.
    std::this_thread::sleep_for(1s);
    RightClickRow(4);
    WaitForText(kBoxTextX, kBoxTextY, kBoxTextW, kBoxTextH);
    ASSERT_TRUE(Shows([&] { return Box(); }, "players_script_box_profile_failed.png", 45s)) << Logs();
    CloseBox();
    EXPECT_TRUE(Shows([&] { return Rows(); }, "players_script_list_tom_chosen.png")) << Logs();

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(PlayersScriptTest, TheOwnProfileShowsTheDetailsAndSavesThemRefusingAnAgeOf300)
{
    const std::string script = ToLobby() +
                               // The detail button.
                               "expect 2037 plain " + Str("Dancer") + " within 60000 ms\n"
                               "send 2038 plain " + ProfileAckHex(Own()) + "\n" +
                               // He edits and saves; the age 300 sends
                               // nothing, so the next request is the save
                               // of what he corrected: bills still taken,
                               // invitations refused, the details opened,
                               // the age 26, the city typed anew, the QQ
                               // number, the constellation and the private
                               // text as they came.
                               "expect 2043 plain 01 00 01 1a 7368616e6768616900 313233343536373800 "
                               "ccecb3d3d7f900 b0aeccf8cee800 within 90000 ms\n"
                               "send 2044 plain 00000000\n" + Pause(8);
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());

    std::this_thread::sleep_for(1s);
    P().Click(kDetailX, kDetailY);
    WaitForName();
    ASSERT_TRUE(Shows([&] { return Dialog(); }, "players_script_profile_own.png", 45s)) << Logs();
    std::this_thread::sleep_for(1s);
    P().Click(kDetailsTabX, kDetailsTabY);
    // His details, editable, the switches as he left them.
    EXPECT_TRUE(Shows([&] { return Pages(); }, "players_script_own_details.png")) << Logs();

    Retype(kAgeY, "300");
    P().Click(kConfirmX, kConfirmY);
    ASSERT_TRUE(Shows([&] { return Box(); }, "players_script_box_age.png")) << Logs();
    CloseBox();
    // The profile stays open with what he typed.
    EXPECT_TRUE(Shows([&] { return Pages(); }, "players_script_own_details_300.png")) << Logs();

    Retype(kAgeY, "26");
    Retype(kCityY, "shanghai");
    P().Click(kSwitchX, kOpenInviteY);
    P().Click(kSwitchX, kOpenInfoY);
    EXPECT_TRUE(Shows([&] { return Pages(); }, "players_script_own_details_edited.png")) << Logs();
    P().Click(kConfirmX, kConfirmY);
    // Saved, the profile closes.
    EXPECT_TRUE(Shows([&] { return P().Shot(kPanelX, kPanelY, kPanelW, kPanelH); }, "lobby_panel.png")) << Logs();

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

} // namespace
