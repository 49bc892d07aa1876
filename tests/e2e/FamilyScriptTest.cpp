// The family window as a player uses it in the community square, against a
// script of the development server that checks every request byte for
// byte. Opening it asks for the totals and the newest, hot and honour lists
// in a chain; the family list pages through the server or through a search
// that comes in parts; the detail window and Escape; joining and each of
// its answers; the two rankings. An applicant withdraws his application,
// a member fails to leave without a dissolution card, and the leader
// dismisses a member and takes or refuses applicants. A family is founded
// once the form passes its checks in order.
#include "tests/e2e/LobbySelScript.h"

namespace {

using namespace e2e;

// The lobby's community button; the square's family hall where the family window
// opens and its gate out; a
// place over no control of the square or the window, where the pointer
// waits while pictures are taken.
constexpr int kCommunityX = 467, kCommunityY = 26;
constexpr int kHallX = 209, kHallY = 247;
constexpr int kSignpostX = 130, kSignpostY = 285;
constexpr int kRestX = 20, kRestY = 590;
// The OK of an OK/Cancel box.
constexpr int kBoxOkX = 344, kBoxOkY = 367;
// The window's close button and its five tabs.
constexpr int kCloseX = 699, kCloseY = 78;
int TabX(int k) { return 192 + 104 * k; }
constexpr int kTabY = 116;
// Rows of the window's lists stand 26 pixels apart.
constexpr int kRowStep = 26;
// The family list: its first row, the search field and button, the detail
// and join buttons, the strip's labels and arrows.
constexpr int kFamilyRowX = 400, kFamilyRowY = 215;
constexpr int kSearchFieldX = 264, kSearchFieldY = 157, kSearchX = 392, kSearchY = 156;
constexpr int kDetailX = 560, kJoinX = 648, kStripY = 490;
int LabelX(int k) { return 269 + 24 * k; }
constexpr int kLeftX = 243, kRightX = 463;
// The rankings' switches.
constexpr int kHonourX = 160, kHotX = 260, kSwitchY = 155;
// The own family: its two parts, leaving, withdrawing; the member part's
// lists, its row checks and the leader's buttons.
constexpr int kMemPartX = 260, kPartY = 155;
constexpr int kQuitX = 620, kQuitY = 496;
constexpr int kCancelApplicationX = 400, kCancelApplicationY = 394;
constexpr int kApplicantsX = 268, kListSwitchY = 186;
constexpr int kSelectX = 116, kSelectY = 241;
constexpr int kSelectAllX = 176, kDismissX = 530, kPassX = 596, kRefuseX = 662, kMemberButtonsY = 490;
// Founding: the rules' Accept, the form's fields, its emblem checks, the
// scroll bar's right arrow and Apply.
constexpr int kAcceptX = 400, kAcceptY = 480;
constexpr int kNameX = 290, kNameY = 161, kSloganX = 390, kSloganY = 197, kIntroX = 440, kIntroY = 256;
int EmblemCheckX(int k) { return 158 + 69 * k; }
constexpr int kEmblemCheckY = 412;
constexpr int kScrollTrackX = 400, kScrollY = 439;
constexpr int kApplyX = 332, kApplyY = 484;

// A text on the wire: GBK, with its NUL.
std::string Str(const std::string& utf8) { return Hex(gbk::FromUtf8(utf8)) + "00"; }

std::string FamilyName(int i) { return "Star" + std::to_string(i); }
const char* ListText(int i)
{
    static const char* const texts[] = {"欢乐", "热闹", "新人", "友爱"};
    return texts[i % 4];
}

// FamilyRankListAck of `kind` with the families `first` to `first + count -
// 1`: emblem, name, members, honour, list text.
std::string RankListHex(int kind, int first, int count)
{
    std::string out = U8(kind) + I32(count);
    for (int i = first; i < first + count; ++i)
        out += U16(i % 50) + Str(FamilyName(i)) + U16(i % 40 + 2) + I32(9000 - 100 * i) + Str(ListText(i));
    return out;
}

// One family as a page or a search part lists it: name, leader, members,
// list text, honour.
std::string Listed(const std::string& name, int i)
{
    return Str(name) + Str("舞者" + std::to_string(i)) + U16(i % 40 + 2) + Str(ListText(i)) + I32(9000 - 100 * i);
}

std::string Families(int first, int count)
{
    std::string out;
    for (int i = first; i < first + count; ++i)
        out += Listed(FamilyName(i), i);
    return out;
}

// FamilyPageAck from `first`: `count` families, and the empty name that
// ends a short page.
std::string PageHex(int first, int count, bool shortPage)
{
    return I32(first) + Families(first, count) + (shortPage ? "00" : "");
}

// FamilySearchAck: one part of a search's answer.
std::string SearchHex(int flag, int first, int count) { return I32(count) + U8(flag) + Families(first, count); }

// FamilyInfoAck of a family that exists.
std::string InfoHex(const std::string& name, const std::string& leader, int emblem, int members, std::int32_t rank)
{
    return I32(0) + Str(name) + Str(leader) + Str("一起跳到天亮") + Str("每晚八点在广场集合,欢迎新人") + I32(4321) +
           U16(emblem) + U16(0) + U16(members) + I32(rank);
}

struct Entry {
    std::string name;
    std::int32_t number;
    const char* text;
    std::int32_t second;
};

// FamilyListAck: the member list (kind 1) or the applicants (kind 0), the
// list emptied first.
std::string MembersHex(int kind, const std::vector<Entry>& entries)
{
    std::string out = U8(kind) + I32(std::int32_t(entries.size())) + U8(1);
    for (const Entry& e : entries)
        out += Str(e.name) + I32(e.number) + Str(e.text) + (kind == 1 ? I32(e.second) : "");
    return out;
}

std::vector<Entry> Members(int count)
{
    std::vector<Entry> out;
    for (int i = 0; i < count; ++i)
        out.push_back({i == 3 ? "Lily%s" : "Mem" + std::to_string(i), 20 + i, "舞者", 100 * (count - i)});
    return out;
}

std::vector<Entry> Applicants(const std::vector<std::string>& names)
{
    std::vector<Entry> out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out.push_back({names[i], std::int32_t(10 + i), "12-01", 0});
    return out;
}

// The square's mail check on entry, answered with no mail.
std::string SquareEntryScript()
{
    return "expect 6000 plain 00000000 within 120000 ms\n"
           "send 6001 plain 0000000000\n";
}

// The window's opening: the totals, then the newest ten families, the ten
// hot ones and the honour ranking of eleven.
std::string OpeningScript(std::int32_t total)
{
    return "expect 7523 plain within 120000 ms\n"
           "send 7524 plain " + I32(total) + I32(1234) + "\n"
           "expect 7518 plain 02\n"
           "send 7519 plain " + RankListHex(2, 75, 10) + "\n"
           "expect 7518 plain 01\n"
           "send 7519 plain " + RankListHex(1, 20, 10) + "\n"
           "expect 7518 plain 00\n"
           "send 7519 plain " + RankListHex(0, 0, 11) + "\n";
}

// The lobby's requests on the way back from the square, answered with
// `record`. A record that names the player's family makes the client ask
// for it: `familyAsked` expects that request, met in any order with the
// item list's, and `family` answers it.
std::string LobbyAgainScript(const std::string& record, const std::string& familyAsked = {},
                             const std::string& family = {})
{
    return LobbyReturnRequests(120000) +
           "send 2001 plain " + record + "\n"
           "send 2003 plain " + RoomListHex({}) + "\n"
           "send 6001 plain 0000000000\n"
           "unordered\n"
           "expect 7000 plain\n" + familyAsked +
           "end\n"
           "send 7001 plain 00000000\n"
           "send 2072 plain " + I32(0) + "\n"
           "send 2074 plain ffffffff\n"
           "send 2011 plain " + I32(0) + U8(0) + "\n"
           "send 2032 plain " + I32(0) + I32(0) + "\n"
           "send 2060 plain " + I32(0) + I32(0) + "\n" + family;
}

const char* const kOwnFamily = "星光舞团";

class FamilyScriptTest : public LobbySelClientTest {
protected:
    // The lobby as ToLobby reaches it, the server configuration's question
    // answered so that the lobby asks it again on the way back.
    static std::string ToLobbyAnswered() { return ToLobby({}) + "send 2072 plain " + I32(0) + "\n"; }

    platform::Image Window() { return P().Shot(80, 60, 640, 480); }
    // The square's gate, lamps and house, where nothing moves while the
    // pointer rests.
    platform::Image Square() { return P().Shot(90, 200, 240, 150); }
    // A tab's page, and the strip of the family list and the rankings.
    platform::Image Page() { return P().Shot(96, 136, 608, 392); }
    platform::Image Strip() { return P().Shot(228, 476, 252, 28); }
    // The newest and hot lists of the first page.
    platform::Image Lists() { return P().Shot(100, 214, 600, 272); }
    // The message box's whole text, which the window's longer texts fill.
    platform::Image Box() { return P().Shot(264, 248, 272, 88); }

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
    // From the lobby into the square; a click taken late lands on the
    // square's sky, which does nothing.
    void IntoSquare()
    {
        ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kCommunityX, kCommunityY); }, [&] { return Square(); },
                               "familyscript_square.png", 30s, 3))
            << Logs();
    }
    // The family hall clicked until the window's first page shows its lists:
    // the chain has reached its last request. A second click is taken by
    // the window, where it hits no control.
    void OpenWindow()
    {
        ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kHallX, kHallY); }, [&] { return Lists(); },
                               "familyscript_lists.png", 20s, 3))
            << Logs();
    }
    // The close button, until the square shows again.
    void CloseWindow()
    {
        ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kCloseX, kCloseY); }, [&] { return Square(); },
                               "familyscript_square.png", 15s, 3))
            << Logs();
    }
    // A click until `shot` shows `picture`.
    template <class Shot>
    ::testing::AssertionResult Clicked(int x, int y, Shot shot, const std::string& picture)
    {
        return ShowsAfter([&] { ClickAndRest(x, y); }, shot, picture, 10s, 3);
    }
    // The box showing `picture`, closed by the button at x, y.
    void Answer(const std::string& picture, int x = kBoxButtonX, int y = kBoxButtonY)
    {
        ASSERT_TRUE(Shows([&] { return Box(); }, picture, 30s)) << Logs();
        ASSERT_TRUE(GoneAfter([&] { ClickAndRest(x, y); }, [&] { return Box(); }, picture, 5s, 3)) << Logs();
    }
    // The control at x, y clicked until the box shows `picture`, which its
    // button at bx, by closes. A click taken late is done again over the
    // box, which keeps it from the window.
    void Pressed(int x, int y, const std::string& picture, int bx = kBoxButtonX, int by = kBoxButtonY)
    {
        ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(x, y); }, [&] { return Box(); }, picture, 10s, 3)) << Logs();
        ASSERT_TRUE(GoneAfter([&] { ClickAndRest(bx, by); }, [&] { return Box(); }, picture, 5s, 3)) << Logs();
    }
    // The control at x, y clicked until it asks `picture`, which is
    // confirmed.
    void Confirmed(int x, int y, const std::string& picture) { Pressed(x, y, picture, kBoxOkX, kBoxOkY); }
    // A field clicked and `text` typed into it.
    void TypeAt(int x, int y, const std::string& text)
    {
        P().Click(x, y);
        std::this_thread::sleep_for(200ms);
        P().Type(text);
        Rest();
    }
};

TEST_F(FamilyScriptTest, TheListsPagesSearchDetailsJoiningAndRankingsFollowTheServersAnswers)
{
    const std::string script =
        ToLobbyAnswered() + SquareEntryScript() + OpeningScript(85) +
        // The list tab: the first page of all families, then with Right the
        // ninth block alone, with Left the eighth page.
        "expect 7516 plain " + I32(0) + " within 120000 ms\n"
        "send 7517 plain " + PageHex(0, 10, false) + "\n"
        "expect 7516 plain " + I32(80) + " within 60000 ms\n"
        "send 7517 plain " + PageHex(80, 5, true) + "\n"
        "expect 7516 plain " + I32(70) + " within 60000 ms\n"
        "send 7517 plain " + PageHex(70, 10, false) + "\n"
        // A search answered in three parts; its second page is the
        // client's own, then a second search.
        "expect 7527 plain " + Str("star") + " within 60000 ms\n"
        "send 7528 plain " + SearchHex(1, 0, 4) + "\n"
        "send 7528 plain " + SearchHex(0, 4, 4) + "\n"
        "send 7528 plain " + SearchHex(2, 8, 3) + "\n"
        "expect 7527 plain " + Str("star") + " within 60000 ms\n"
        "send 7528 plain " + SearchHex(1, 40, 2) + "\n"
        // The first found family's details, which are out of the ranking.
        "expect 7504 plain " + Str("Star40") + " within 60000 ms\n"
        "send 7505 plain " + InfoHex("Star40", "舞者40", 40, 12, -1) + "\n"
        // Joining it: accepted (the record asked for, left unanswered),
        // then each refusal.
        "expect 7510 plain " + Str("Star40") + " within 60000 ms\n"
        "send 7511 plain " + I32(0) + "\n"
        "expect 2000 plain\n"
        "expect 7510 plain " + Str("Star40") + " within 60000 ms\n"
        "send 7511 plain " + I32(1) + "\n"
        "expect 7510 plain " + Str("Star40") + " within 60000 ms\n"
        "send 7511 plain " + I32(2) + "\n"
        "expect 7510 plain " + Str("Star40") + " within 60000 ms\n"
        "send 7511 plain " + I32(-5) + "\n" +
        // Reopened twice, with no family and with 25: each time the list
        // tab's first page.
        OpeningScript(0) +
        "expect 7516 plain " + I32(0) + " within 60000 ms\n"
        "send 7517 plain " + PageHex(0, 0, true) + "\n" +
        OpeningScript(25) +
        "expect 7516 plain " + I32(0) + " within 60000 ms\n"
        "send 7517 plain " + PageHex(0, 10, false) + "\n" +
        // Escape closes the window, and again leaves the square.
        LobbyAgainScript(PlayerInfoHex()) + Pause(12);
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());
    ASSERT_NO_FATAL_FAILURE(IntoSquare());
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    // The totals, the newest and the hot families, each numbered from 1.
    EXPECT_TRUE(Shows([&] { return Window(); }, "familyscript_first.png")) << Logs();

    // Without a family the own tab only says so.
    ASSERT_NO_FATAL_FAILURE(Pressed(TabX(1), kTabY, "familyscript_box_no_family.png"));
    EXPECT_TRUE(Shows([&] { return Window(); }, "familyscript_first.png")) << Logs();

    // 85 families: labels 1 to 8; Right shows the ninth page alone and asks
    // for it, Left comes back to 1-8 on the eighth page.
    ASSERT_TRUE(Clicked(TabX(2), kTabY, [&] { return Page(); }, "familyscript_list.png")) << Logs();
    ASSERT_TRUE(Clicked(kRightX, kStripY, [&] { return Page(); }, "familyscript_list_9.png")) << Logs();
    ASSERT_TRUE(Clicked(kLeftX, kStripY, [&] { return Page(); }, "familyscript_list_8.png")) << Logs();

    // The three parts of the search make two pages, the second shown
    // without asking.
    TypeAt(kSearchFieldX, kSearchFieldY, "star");
    ASSERT_TRUE(Clicked(kSearchX, kSearchY, [&] { return Page(); }, "familyscript_search.png")) << Logs();
    ASSERT_TRUE(Clicked(LabelX(1), kStripY, [&] { return Page(); }, "familyscript_search_2.png")) << Logs();
    // The second search counts only its own two.
    ASSERT_TRUE(Clicked(kSearchX, kSearchY, [&] { return Page(); }, "familyscript_search_again.png")) << Logs();

    // Details of the first row over the window; Escape closes only them.
    ASSERT_TRUE(ShowsAfter(
        [&] {
            P().Click(kFamilyRowX, kFamilyRowY);
            ClickAndRest(kDetailX, kStripY);
        },
        [&] { return Window(); }, "familyscript_detail.png", 10s, 3))
        << Logs();
    P().Key(XK_Escape);
    ASSERT_TRUE(Shows([&] { return Window(); }, "familyscript_search_window.png")) << Logs();

    // Joining asks first; each answer in its box.
    for (const char* answer : {"familyscript_box_join_0.png", "familyscript_box_join_1.png",
                               "familyscript_box_join_2.png", "familyscript_box_join_-5.png"}) {
        ASSERT_NO_FATAL_FAILURE(Confirmed(kJoinX, kStripY, "familyscript_box_join_star40.png"));
        ASSERT_NO_FATAL_FAILURE(Answer(answer));
    }

    // The rankings: eleven for honour on two pages, ten hot on one.
    ASSERT_TRUE(Clicked(TabX(4), kTabY, [&] { return Page(); }, "familyscript_rank_honour.png")) << Logs();
    ASSERT_TRUE(Clicked(kHotX, kSwitchY, [&] { return Page(); }, "familyscript_rank_hot.png")) << Logs();
    ASSERT_TRUE(Clicked(kHonourX, kSwitchY, [&] { return Page(); }, "familyscript_rank_honour.png")) << Logs();

    // No family: the list tab shows no page label; 25: three.
    ASSERT_NO_FATAL_FAILURE(CloseWindow());
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    ASSERT_TRUE(Clicked(TabX(2), kTabY, [&] { return Strip(); }, "familyscript_strip_none.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseWindow());
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    ASSERT_TRUE(Clicked(TabX(2), kTabY, [&] { return Strip(); }, "familyscript_strip_25.png")) << Logs();

    P().Key(XK_Escape);
    ASSERT_TRUE(Shows([&] { return Square(); }, "familyscript_square.png")) << Logs();
    P().Key(XK_Escape);
    EXPECT_TRUE(Shows([&] { return P().Shot(650, 66, 140, 190); }, "lobby_panel.png", 60s)) << Logs();
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

// The player in his own family: applying (formal 0, with the time he
// applied), a member, or the leader.
FamilyFields Applicant() { return {kOwnFamily, 7, 0, 0, 0, "2026-12-01 20:15"}; }
FamilyFields Member() { return {kOwnFamily, 7, 1, 120, 1, "2026-12-01 20:15"}; }
FamilyFields Leader() { return {kOwnFamily, 7, 0xFF, 500, 1, "2026-11-20 19:30"}; }

// The own tab's request and its answer, after which the game core asks for
// the member lists, answered with `members` and `applicants`.
std::string OwnTabScript(const std::vector<Entry>& members, const std::vector<Entry>& applicants)
{
    return "expect 7504 plain " + Str(kOwnFamily) + " within 60000 ms\n"
           "send 7505 plain " + InfoHex(kOwnFamily, "sally", 7, 12, 2) + "\n"
           "expect 7508 plain\n"
           "send 7509 plain " + MembersHex(1, members) + "\n"
           "send 7509 plain " + MembersHex(0, applicants) + "\n";
}

TEST_F(FamilyScriptTest, AnApplicantWithdrawsAMemberCannotLeaveAndTheLeaderDismissesTakesAndRefuses)
{
    const std::vector<Entry> none;
    std::vector<Entry> afterDismissal = Members(10);
    afterDismissal.erase(afterDismissal.begin() + 3);
    const std::vector<Entry> four = Applicants({"App0", "App1", "App2", "App3"});
    std::vector<Entry> joined = afterDismissal;
    for (const Entry& a : four)
        joined.push_back({a.name, a.number, "舞者", 0});
    std::string script =
        ToLobbyAnswered() + SquareEntryScript() + OpeningScript(85) +
        // Applying to his family from the list makes him an applicant.
        "expect 7516 plain " + I32(0) + " within 120000 ms\n"
        "send 7517 plain " + I32(0) + Listed(kOwnFamily, 7) + Families(1, 2) + "00\n"
        "expect 7510 plain " + Str(kOwnFamily) + " within 60000 ms\n"
        "send 7511 plain " + I32(0) + "\n"
        "expect 2000 plain\n"
        "send 2001 plain " + PlayerInfoHex({}, Applicant()) + "\n";
    // Withdrawn with a database error (the record not asked for), then
    // withdrawn, refused meanwhile, and taken meanwhile, which makes him a
    // member.
    for (const auto& [result, record] : {std::pair{-100, ""}, std::pair{0, "applicant"}, std::pair{2, "applicant"},
                                         std::pair{1, "member"}}) {
        script += OwnTabScript(none, none) +
                  "expect 7531 plain within 60000 ms\n"
                  "send 7532 plain " + I32(result) + "\n";
        if (*record)
            script += "expect 2000 plain\n"
                      "send 2001 plain " +
                      PlayerInfoHex({}, std::string(record) == "member" ? Member() : Applicant()) + "\n";
    }
    script +=
        // The member may not leave without a dissolution card.
        OwnTabScript(Members(3), none) +
        "expect 7506 plain within 60000 ms\n"
        "send 7507 plain " + I32(-2) + "\n" +
        // Back in the lobby he has become the leader.
        LobbyAgainScript(PlayerInfoHex({}, Leader()), "expect 7504 plain " + Str(kOwnFamily) + "\n",
                         "send 7505 plain " + InfoHex(kOwnFamily, "sally", 7, 12, 2) + "\n"
                         "expect 7508 plain\n"
                         "send 7509 plain " + MembersHex(1, Members(10)) + "\n"
                         "send 7509 plain " + MembersHex(0, four) + "\n") +
        SquareEntryScript() + OpeningScript(85) + OwnTabScript(Members(10), four) +
        // Lily, whose name holds a format, dismissed: the four bytes after
        // her name are zero.
        "expect 7512 plain " + Str("Lily%s") + I32(0) + " within 60000 ms\n"
        "send 7513 plain " + I32(0) + Str("Lily%s") + "\n"
        "expect 7508 plain\n"
        "send 7509 plain " + MembersHex(1, afterDismissal) + "\n"
        "send 7509 plain " + MembersHex(0, four) + "\n"
        // The four applicants taken, a new one refused.
        "expect 7514 plain " + U16(4) + U8(1) + Str("App0") + Str("App1") + Str("App2") + Str("App3") +
        " within 60000 ms\n"
        "send 7515 plain " + I32(4) + U8(1) + "\n"
        "expect 7508 plain\n"
        "send 7509 plain " + MembersHex(1, joined) + "\n"
        "send 7509 plain " + MembersHex(0, Applicants({"App9"})) + "\n"
        "expect 7514 plain " + U16(1) + U8(0) + Str("App9") + " within 60000 ms\n"
        "send 7515 plain " + I32(1) + U8(0) + "\n"
        "expect 7508 plain\n"
        "send 7509 plain " + MembersHex(1, joined) + "\n"
        "send 7509 plain " + MembersHex(0, none) + "\n" + Pause(12);
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());
    ASSERT_NO_FATAL_FAILURE(IntoSquare());
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    ASSERT_TRUE(Clicked(TabX(2), kTabY, [&] { return Page(); }, "familyscript_list_own.png")) << Logs();
    P().Click(kFamilyRowX, kFamilyRowY);
    ASSERT_NO_FATAL_FAILURE(Confirmed(kJoinX, kStripY, "familyscript_box_join_own.png"));
    ASSERT_NO_FATAL_FAILURE(Answer("familyscript_box_join_0.png"));

    // Each time the own tab shows the application; withdrawing it asks
    // first, and every answer leads back to the first tab.
    for (const char* answer : {"familyscript_box_withdraw_-100.png", "familyscript_box_withdraw_0.png",
                               "familyscript_box_withdraw_2.png", "familyscript_box_withdraw_1.png"}) {
        ASSERT_TRUE(Clicked(TabX(1), kTabY, [&] { return Page(); }, "familyscript_application.png")) << answer;
        ASSERT_NO_FATAL_FAILURE(Confirmed(kCancelApplicationX, kCancelApplicationY, "familyscript_box_withdraw.png"));
        ASSERT_NO_FATAL_FAILURE(Answer(answer));
        ASSERT_TRUE(Shows([&] { return Window(); }, "familyscript_first.png")) << answer;
    }

    // A member sees his family; leaving it needs a card, and the page
    // stays.
    ASSERT_TRUE(Clicked(TabX(1), kTabY, [&] { return Page(); }, "familyscript_own.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(Confirmed(kQuitX, kQuitY, "familyscript_box_quit.png"));
    ASSERT_NO_FATAL_FAILURE(Answer("familyscript_box_quit_-2.png"));
    EXPECT_TRUE(Shows([&] { return Page(); }, "familyscript_own.png")) << Logs();

    // By the signpost to the lobby and back.
    ASSERT_NO_FATAL_FAILURE(CloseWindow());
    P().Click(kSignpostX, kSignpostY);
    ASSERT_TRUE(Shows([&] { return P().Shot(650, 66, 140, 190); }, "lobby_panel.png", 60s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoSquare());
    ASSERT_NO_FATAL_FAILURE(OpenWindow());

    // The leader's member part: nine members a page with their checks.
    ASSERT_TRUE(Clicked(TabX(1), kTabY, [&] { return Page(); }, "familyscript_own_leader.png")) << Logs();
    ASSERT_TRUE(Clicked(kMemPartX, kPartY, [&] { return Page(); }, "familyscript_members.png")) << Logs();
    P().Click(kSelectX, kSelectY + 3 * kRowStep);
    ASSERT_NO_FATAL_FAILURE(Confirmed(kDismissX, kMemberButtonsY, "familyscript_box_dismiss.png"));
    ASSERT_NO_FATAL_FAILURE(Answer("familyscript_box_dismissed.png"));
    EXPECT_TRUE(Shows([&] { return Page(); }, "familyscript_members_after.png")) << Logs();

    // SelectAll on the page of four applicants checks four, who are taken.
    ASSERT_TRUE(Clicked(kApplicantsX, kListSwitchY, [&] { return Page(); }, "familyscript_applicants.png")) << Logs();
    ASSERT_TRUE(Clicked(kSelectAllX, kMemberButtonsY, [&] { return Page(); }, "familyscript_applicants_all.png"))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(Confirmed(kPassX, kMemberButtonsY, "familyscript_box_pass.png"));
    ASSERT_NO_FATAL_FAILURE(Answer("familyscript_box_passed.png"));

    // The new applicant refused.
    ASSERT_TRUE(Clicked(kApplicantsX, kListSwitchY, [&] { return Page(); }, "familyscript_applicant_new.png"))
        << Logs();
    P().Click(kSelectX, kSelectY);
    ASSERT_NO_FATAL_FAILURE(Confirmed(kRefuseX, kMemberButtonsY, "familyscript_box_refuse.png"));
    ASSERT_NO_FATAL_FAILURE(Answer("familyscript_box_refused.png"));

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(FamilyScriptTest, FoundingChecksTheFormInOrderAndSendsTheEmblemInViewOfTheScrolledRow)
{
    const std::string script =
        ToLobby({}) + SquareEntryScript() + OpeningScript(85) +
        "expect 7500 plain within 120000 ms\n"
        "send 7501 plain " + I32(0) + "\n"
        // Emblem check 2 with the row scrolled to 8: emblem 10.
        "expect 7502 plain " + Str("stars") + Str("go") + Str("hi") + U16(10) + " within 120000 ms\n"
        "send 7503 plain " + I32(0) + "\n"
        "expect 2000 plain\n"
        "send 2001 plain " + PlayerInfoHex({}, {"stars", 90, 0xFF, 0, 1, ""}) + "\n" + Pause(12);
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());
    ASSERT_NO_FATAL_FAILURE(IntoSquare());
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    ASSERT_TRUE(Clicked(TabX(3), kTabY, [&] { return Page(); }, "familyscript_rules.png")) << Logs();
    // Accept asks the server once.
    ASSERT_TRUE(Clicked(kAcceptX, kAcceptY, [&] { return Page(); }, "familyscript_form.png")) << Logs();

    // Apply names what is missing first: the emblem, the name, the slogan,
    // the introduction; then a name holding "%".
    ASSERT_NO_FATAL_FAILURE(Pressed(kApplyX, kApplyY, "familyscript_box_no_emblem.png"));
    P().Click(EmblemCheckX(2), kEmblemCheckY);
    ASSERT_NO_FATAL_FAILURE(Pressed(kApplyX, kApplyY, "familyscript_box_no_name.png"));
    P().Click(kNameX, kNameY);
    std::this_thread::sleep_for(200ms);
    P().Type("stars");
    P().Key(XK_5, true);
    ASSERT_NO_FATAL_FAILURE(Pressed(kApplyX, kApplyY, "familyscript_box_no_slogan.png"));
    TypeAt(kSloganX, kSloganY, "go");
    ASSERT_NO_FATAL_FAILURE(Pressed(kApplyX, kApplyY, "familyscript_box_no_intro.png"));
    TypeAt(kIntroX, kIntroY, "hi");
    ASSERT_NO_FATAL_FAILURE(Pressed(kApplyX, kApplyY, "familyscript_box_bad_name.png"));

    // The "%" taken away; the row scrolled by a press on the track, which
    // jumps a page of eight, the chosen check staying where it was. (The
    // arrows step by four but repeat while held, and a loaded client may
    // see a click held past the repeat's delay.)
    P().Click(kNameX, kNameY);
    P().Key(XK_End);
    P().Key(XK_BackSpace);
    P().Click(kScrollTrackX, kScrollY);
    Rest();
    ASSERT_TRUE(Shows([&] { return Page(); }, "familyscript_form_filled.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(Confirmed(kApplyX, kApplyY, "familyscript_box_found.png"));
    ASSERT_NO_FATAL_FAILURE(Answer("familyscript_box_founded.png"));
    EXPECT_TRUE(Shows([&] { return Window(); }, "familyscript_first.png")) << Logs();

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

} // namespace
