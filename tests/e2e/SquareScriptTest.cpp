// The community square as a player walks it, against a script of the
// development server that checks every request byte for byte. The lobby's
// community button leads in and the square asks for its mail; a building
// pointed at plays its sign while the others stand still; the family hall,
// the chapel, the status board, the house, the gate and Escape each lead
// where they should, with the requests of the window or screen they open.
// An invitation that arrives in the square is answered, for a room that is
// gone and for a locked one. The lottery's lever sends its play request on
// the press and spins on the release; its answers of each kind, a refused
// ticket and one that never comes; the mailbox it hands over to hands back
// to it.
#include "tests/e2e/LobbySelScript.h"

#include <signal.h>

namespace {

using namespace e2e;

// The lobby's community button, the square's hot areas and a place over no
// control of the square or its windows.
constexpr int kCommunityX = 467, kCommunityY = 26;
constexpr int kPlayZoneX = 478, kPlayZoneY = 308;
constexpr int kGateX = 130, kGateY = 285;
constexpr int kHallX = 209, kHallY = 247;
constexpr int kHouseX = 285, kHouseY = 250;
constexpr int kBoardX = 534, kBoardY = 227;
constexpr int kChapelX = 402, kChapelY = 220;
constexpr int kRestX = 20, kRestY = 590;
// The OK of an OK/Cancel box.
constexpr int kBoxOkX = 344, kBoxOkY = 367;
// The password dialog's field and OK.
constexpr int kPasswordX = 400, kPasswordY = 299, kPasswordOkX = 340, kPasswordOkY = 346;
// The lottery: the lever's ball, the area its pull ends in, Close and Mail.
constexpr int kLeverX = 648, kLeverY = 117, kPullEndX = 650, kPullEndY = 393;
constexpr int kLotteryCloseX = 577, kLotteryCloseY = 47;
constexpr int kMailX = 314, kMailY = 535;

// A text on the wire: GBK, with its NUL.
std::string Str(const char* utf8) { return Hex(gbk::FromUtf8(utf8)) + "00"; }

// The square's mail check on entry, a u32 0, answered with no mail.
std::string SquareEntryScript(int withinMs = 120000)
{
    return "expect 6000 plain 00000000 within " + std::to_string(withinMs) +
           " ms\n"
           "send 6001 plain 0000000000\n";
}

// The lobby's requests on the way back, answered as on the first entry;
// the server configuration's question answered so that it is asked again.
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
           "send 2060 plain " + I32(0) + I32(0) + "\n";
}

// GamingContinueAck played: status 0, the prize item 1421 named "Ring", the
// class (255 no prize).
std::string PlayedHex(int prizeClass) { return I32(0) + I32(1421) + Str("Ring") + U8(prizeClass); }

// The machine's boxes are translucent over reels that stop where the
// client's own draw puts them: only the text of a box is compared, the
// pixels where its reference shows red, pink or white letters.
bool OffTheText(std::uint32_t want, std::uint32_t)
{
    const int r = int(want >> 16 & 0xFF), g = int(want >> 8 & 0xFF), b = int(want & 0xFF);
    const bool red = r > 150 && r > g + 100;
    const bool white = r > 215 && g > 215 && b > 215;
    return !red && !white;
}

class SquareScriptTest : public LobbySelClientTest {
protected:
    // The lobby as ToLobby reaches it, the server configuration's question
    // answered so that the lobby asks it again on the way back.
    static std::string ToLobbyAnswered() { return ToLobby({}) + "send 2072 plain " + I32(0) + "\n"; }

    platform::Image Lobby() { return P().Shot(650, 66, 140, 190); }
    // The square's gate, lamps and house, where nothing moves while the
    // pointer rests.
    platform::Image Square() { return P().Shot(90, 200, 240, 150); }
    // The whole square under its sky.
    platform::Image WholeSquare() { return P().Shot(80, 150, 640, 260); }
    // The house's sign and the play zone's, which move only while their
    // building is pointed at.
    platform::Image HouseSign() { return P().Shot(240, 205, 110, 30); }
    platform::Image PlaySign() { return P().Shot(440, 255, 120, 40); }
    // The lottery's reels, its ticket count and its two exits.
    platform::Image Reels() { return P().Shot(251, 217, 298, 253); }
    platform::Image Tickets() { return P().Shot(458, 517, 96, 36); }
    platform::Image CloseButton() { return P().Shot(566, 36, 22, 22); }
    platform::Image MailButton() { return P().Shot(250, 518, 128, 34); }
    // Close and Mail both usable, or both shut.
    ::testing::AssertionResult Exits(bool open, std::chrono::milliseconds limit = 15s)
    {
        const std::string state = open ? "open" : "shut";
        if (::testing::AssertionResult close =
                Shows([&] { return CloseButton(); }, "squarescript_close_" + state + ".png", limit);
            !close)
            return close;
        return Shows([&] { return MailButton(); }, "squarescript_mail_" + state + ".png", limit);
    }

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
                               "squarescript_square.png", 30s, 3))
            << Logs();
    }
    // The message box's whole text, which the longer texts fill.
    platform::Image WideBox() { return P().Shot(264, 248, 272, 88); }
    // Whether a box's blue button stands at its place.
    bool BoxButtonShown()
    {
        const platform::Image button = P().Shot(375, 360, 50, 12);
        std::size_t blue = 0;
        for (const std::uint32_t p : button.pixels) {
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            blue += b > r + 60 && b > g + 30;
        }
        return blue * 10 > button.pixels.size() * 6;
    }
    // A box of the machine telling `picture`, closed with its button.
    void Told(const std::string& picture)
    {
        ASSERT_TRUE(Within(30s, [&] { return BoxButtonShown(); })) << picture << Logs();
        ASSERT_TRUE(Eventually([&] { return WideBox(); }, picture, 15s, OffTheText)) << Logs();
        ASSERT_TRUE(Retried([&] { ClickAndRest(kBoxButtonX, kBoxButtonY); }, [&] { return !BoxButtonShown(); }, 5s, 3))
            << picture;
    }
    void BackInLobby() { ASSERT_TRUE(Shows([&] { return Lobby(); }, "lobby_panel.png", 60s)) << Logs(); }
    // The box showing `picture`, closed by the button at x, y.
    void Answer(const std::string& picture, int x = kBoxButtonX, int y = kBoxButtonY)
    {
        ASSERT_TRUE(Shows([&] { return WideBox(); }, picture, 30s)) << Logs();
        ASSERT_TRUE(GoneAfter([&] { ClickAndRest(x, y); }, [&] { return WideBox(); }, picture, 5s, 3)) << Logs();
    }

    // The left button held or let go where the pointer is, for a drag.
    void Button(bool down)
    {
        if (!m_drag)
            m_drag = XOpenDisplay(P().XName().c_str());
        ASSERT_NE(m_drag, nullptr);
        XTestFakeButtonEvent(m_drag, 1, down ? True : False, CurrentTime);
        XFlush(m_drag);
        std::this_thread::sleep_for(150ms);
    }
    void TearDown() override
    {
        if (m_drag)
            XCloseDisplay(m_drag);
        LobbySelClientTest::TearDown();
    }
    // The lever pressed and held: the play request goes out.
    void PressLever()
    {
        P().MoveTo(kLeverX, kLeverY);
        std::this_thread::sleep_for(150ms);
        Button(true);
    }
    // The lever drawn down to the end of its pull and let go there: the
    // reels start, and the exits are shut.
    void ReleaseLever()
    {
        P().MoveTo(kLeverX, (kLeverY + kPullEndY) / 2);
        std::this_thread::sleep_for(100ms);
        P().MoveTo(kPullEndX, kPullEndY);
        std::this_thread::sleep_for(150ms);
        Button(false);
        Rest();
    }
    // The client's frame clock moved forward by `ms`.
    void Advance(int ms)
    {
        sigval value{};
        value.sival_int = ms;
        ASSERT_EQ(sigqueue(m_client.Pid(), SIGUSR1, value), 0);
    }

    Display* m_drag = nullptr;
};

TEST_F(SquareScriptTest, TheBuildingsPlayWhilePointedAtAndLeadToTheirWindowsAndScreens)
{
    const std::string script =
        ToLobbyAnswered() + SquareEntryScript() +
        // The family hall: the window's totals, then its three rankings,
        // all empty.
        "expect 7523 plain within 120000 ms\n"
        "send 7524 plain " + I32(0) + I32(0) + "\n"
        "expect 7518 plain 02\n"
        "send 7519 plain " + U8(2) + I32(0) + "\n"
        "expect 7518 plain 01\n"
        "send 7519 plain " + U8(1) + I32(0) + "\n"
        "expect 7518 plain 00\n"
        "send 7519 plain " + U8(0) + I32(0) + "\n"
        // The chapel: the marriage office asks for the friends and the
        // items, not for the marriage list of a player who has proposed to
        // nobody.
        "expect 2031 plain within 120000 ms\n"
        "expect 7000 plain\n"
        "send 2032 plain " + I32(0) + I32(0) + "\n"
        "send 7001 plain 00000000\n" +
        // The status board's page comes from the web host, and the square
        // asks for its mail again when the player comes back to it.
        SquareEntryScript() +
        // The house asks for its mail in its own form.
        "expect 6000 plain 01 within 120000 ms\n"
        "send 6001 plain 0000000000\n" +
        // Escape in the house, the gate and Escape in the square: each
        // time the lobby.
        LobbyAgainScript() + SquareEntryScript() + LobbyAgainScript() + SquareEntryScript() + LobbyAgainScript() +
        Pause(8);
    if (!ServePages() || !LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());
    ASSERT_NO_FATAL_FAILURE(IntoSquare());
    // The square through its wide camera, nothing pointed at.
    EXPECT_TRUE(Shows([&] { return WholeSquare(); }, "squarescript_whole.png")) << Logs();

    // Each building pointed at plays its own props or sign while those of
    // the others stay; let go, it comes back to its first picture.
    const auto shot = [&](int x, int y, int w, int h) { return [=, this] { return P().Shot(x, y, w, h); }; };
    const auto square = [&] { return Square(); };
    const auto playZone = [&] { return PlaySign(); };
    const struct Pointed {
        int x, y;
        std::function<platform::Image()> own;
        const char* picture;
        std::function<platform::Image()> other;
        const char* still;
    } pointed[] = {
        {kGateX, kGateY, shot(95, 240, 60, 25), "squarescript_gate_sign.png", playZone, "squarescript_play_sign.png"},
        {kHallX, kHallY, shot(232, 240, 110, 105), "squarescript_lamps.png", playZone, "squarescript_play_sign.png"},
        {kHouseX, kHouseY, [&] { return HouseSign(); }, "squarescript_house_sign.png", playZone,
         "squarescript_play_sign.png"},
        {kBoardX, kBoardY, shot(495, 200, 80, 45), "squarescript_board.png", square, "squarescript_square.png"},
        {kChapelX, kChapelY, shot(370, 170, 100, 110), "squarescript_chapel.png", square, "squarescript_square.png"},
        {kPlayZoneX, kPlayZoneY, playZone, "squarescript_play_sign.png", square, "squarescript_square.png"},
    };
    for (const Pointed& p : pointed) {
        const auto& own = p.own;
        const auto& other = p.other;
        ASSERT_TRUE(Shows(own, p.picture)) << p.picture;
        P().MoveTo(p.x, p.y);
        EXPECT_TRUE(Within(5s, [&] { return !LooksLike(own(), p.picture, false, IsPetal); })) << p.picture;
        EXPECT_TRUE(Shows(other, p.still)) << p.picture;
        Rest();
        EXPECT_TRUE(Shows(own, p.picture)) << p.picture;
    }

    // The family hall opens the family window over the square; Escape closes it.
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(kHallX, kHallY); }, [&] { return Square(); },
                          "squarescript_square.png", 20s, 3))
        << Logs();
    EXPECT_TRUE(Shows([&] { return P().Shot(80, 60, 640, 480); }, "squarescript_family.png", 30s)) << Logs();
    P().Key(XK_Escape);
    ASSERT_TRUE(Shows([&] { return Square(); }, "squarescript_square.png")) << Logs();

    // The chapel opens the marriage office; Escape closes it.
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(kChapelX, kChapelY); }, [&] { return Square(); },
                          "squarescript_square.png", 20s, 3))
        << Logs();
    P().Key(XK_Escape);
    ASSERT_TRUE(Shows([&] { return Square(); }, "squarescript_square.png", 30s)) << Logs();

    // The billboard leads to the status board's page; Escape back.
    P().Click(kBoardX, kBoardY);
    EXPECT_TRUE(Within(60s, [&] {
        return ReadFileBytes(Dir() / "web/server.log").find("web GET /bbs/vyk.html") != std::string::npos;
    })) << Logs();
    EXPECT_TRUE(Within(30s, [&] { return P().Pages().size() == 1; })) << Describe(P().Pages());
    std::this_thread::sleep_for(500ms);
    P().Focus();
    P().Key(XK_Escape);
    EXPECT_TRUE(Within(15s, [&] { return P().Pages().empty(); })) << Describe(P().Pages());
    ASSERT_TRUE(Shows([&] { return Square(); }, "squarescript_square.png", 60s)) << Logs();

    // The house, and from it Escape to the lobby.
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(kHouseX, kHouseY); }, [&] { return Square(); },
                          "squarescript_square.png", 30s, 3))
        << Logs();
    EXPECT_TRUE(Shows([&] { return P().Shot(); }, "squarescript_house.png", 60s)) << Logs();
    P().Key(XK_Escape);
    ASSERT_NO_FATAL_FAILURE(BackInLobby());

    // The gate, then Escape.
    ASSERT_NO_FATAL_FAILURE(IntoSquare());
    P().Click(kGateX, kGateY);
    ASSERT_NO_FATAL_FAILURE(BackInLobby());
    ASSERT_NO_FATAL_FAILURE(IntoSquare());
    P().Key(XK_Escape);
    ASSERT_NO_FATAL_FAILURE(BackInLobby());

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(SquareScriptTest, AnInvitationInTheSquareLeadsToTheRoomOrItsPasswordAndTellsOfARoomThatIsGone)
{
    const std::string script =
        ToLobby({}) + SquareEntryScript() +
        "client cue connect within 120000 ms\n"
        "send 2058 plain " + Str("abc") + I32(123) + U8(0) + "\n"
        // Room 123 is not locked: its number and an empty password; it is
        // gone.
        "expect 3002 plain " + I32(123) + "00 within 60000 ms\n"
        "send 3003 plain " + I32(1) + I32(-1) + "\n"
        "client locked connect within 60000 ms\n"
        "send 2058 plain " + Str("abc") + I32(124) + U8(1) + "\n"
        // Room 124 is locked: the password typed for it.
        "expect 3002 plain " + I32(124) + Hex("pw12") + "00 within 60000 ms\n"
        "send 3003 plain " + I32(1) + I32(-3) + "\n" + Pause(12);
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());
    ASSERT_NO_FATAL_FAILURE(IntoSquare());

    ASSERT_TRUE(Cue());
    ASSERT_NO_FATAL_FAILURE(Answer("squarescript_box_invited_123.png", kBoxOkX, kBoxOkY));
    ASSERT_NO_FATAL_FAILURE(Answer("squarescript_box_no_room.png"));

    ASSERT_TRUE(Cue());
    ASSERT_NO_FATAL_FAILURE(Answer("squarescript_box_invited_124.png", kBoxOkX, kBoxOkY));
    ASSERT_TRUE(Shows([&] { return P().Shot(250, 225, 300, 150); }, "squarescript_password.png", 30s)) << Logs();
    P().Click(kPasswordX, kPasswordY);
    std::this_thread::sleep_for(200ms);
    P().Type("pw12");
    std::this_thread::sleep_for(300ms);
    P().Click(kPasswordOkX, kPasswordOkY);
    ASSERT_NO_FATAL_FAILURE(Answer("squarescript_box_wrong_password.png"));
    EXPECT_TRUE(Shows([&] { return Square(); }, "squarescript_square.png")) << Logs();

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

TEST_F(SquareScriptTest, TheLotterySpinsOnEachAnswerGivesTicketsBackAndHandsOverToTheMailbox)
{
    // Each play: the request on the press, the answer once the test has
    // seen the reels start.
    const auto play = [](const std::string& name, const std::string& answer) {
        return "expect 3500 plain within 120000 ms\n"
               "client " + name + " connect within 60000 ms\n" + answer;
    };
    // A prize is followed by the square's mail check, answered with none.
    const std::string prizeCheck = "expect 6000 plain 00000000 within 60000 ms\n"
                                   "send 6001 plain 0000000000\n";
    const std::string script =
        ToLobby({}) + SquareEntryScript() +
        play("first", "send 3501 plain " + PlayedHex(0) + "\n" + prizeCheck) +
        play("top", "send 3501 plain " + PlayedHex(2) + "\n" + prizeCheck) +
        play("none", "send 3501 plain " + PlayedHex(255) + "\n") +
        play("refused", "send 3501 plain " + I32(1) + "\n") +
        play("silent", "") +
        // The machine gives the play up and asks for the record: the server
        // never took that ticket.
        "expect 2000 plain within 120000 ms\n"
        "send 2001 plain " + PlayerInfoHex({}, {}, 4) + "\n" +
        // The mailbox asks for the friends and the mail.
        "expect 2031 plain within 120000 ms\n"
        "expect 6000 plain\n"
        "send 2032 plain " + I32(0) + I32(0) + "\n"
        "send 6001 plain 0000000000\n" + Pause(16);
    if (!LogIn(script, {"TARNWICK_TEST_CLOCK=1"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());
    ASSERT_NO_FATAL_FAILURE(IntoSquare());

    // The play zone opens the machine with the record's seven tickets.
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kPlayZoneX, kPlayZoneY); }, [&] { return Reels(); },
                           "squarescript_reels.png", 20s, 3))
        << Logs();
    EXPECT_TRUE(Shows([&] { return Tickets(); }, "squarescript_tickets_7.png")) << Logs();
    EXPECT_TRUE(Exits(true)) << Logs();

    // A spin: the lever pressed and let go, the exits shut while the reels
    // turn, and the server told to answer.
    const auto spin = [&](const std::string& tickets) {
        PressLever();
        ASSERT_TRUE(Shows([&] { return Tickets(); }, tickets)) << Logs();
        ReleaseLever();
        ASSERT_TRUE(Exits(false)) << Logs();
        ASSERT_TRUE(Cue()) << Logs();
    };

    // Each prize class: the celebration ends in the prize's box, and the
    // exits come back once it is closed.
    for (const auto& [tickets, box] : {std::pair{"squarescript_tickets_6.png", "squarescript_box_prize.png"},
                                       std::pair{"squarescript_tickets_5.png", "squarescript_box_prize.png"}}) {
        ASSERT_NO_FATAL_FAILURE(spin(tickets));
        ASSERT_TRUE(Within(30s, [&] { return BoxButtonShown(); })) << box << Logs();
        EXPECT_TRUE(Exits(false)) << Logs();
        ASSERT_NO_FATAL_FAILURE(Told(box));
        ASSERT_TRUE(Exits(true)) << Logs();
    }

    // No prize: the reels stop, no box, and the exits come back.
    ASSERT_NO_FATAL_FAILURE(spin("squarescript_tickets_4.png"));
    ASSERT_TRUE(Exits(true, 30s)) << Logs();
    EXPECT_FALSE(Within(2s, [&] { return BoxButtonShown(); }));

    // Refused: the ticket comes back, and the player is told why.
    ASSERT_NO_FATAL_FAILURE(spin("squarescript_tickets_3.png"));
    ASSERT_NO_FATAL_FAILURE(Told("squarescript_box_no_ticket.png"));
    EXPECT_TRUE(Shows([&] { return Tickets(); }, "squarescript_tickets_4.png")) << Logs();
    ASSERT_TRUE(Exits(true, 30s)) << Logs();

    // No answer at all: 20 s on the client's clock later the reels stop
    // without a prize, the player is told, and the exits come back. The
    // record asked then shows the ticket the server kept.
    ASSERT_NO_FATAL_FAILURE(spin("squarescript_tickets_3.png"));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(Exits(false)) << Logs();
    ASSERT_NO_FATAL_FAILURE(Advance(20000));
    ASSERT_NO_FATAL_FAILURE(Told("squarescript_box_timeout.png"));
    ASSERT_TRUE(Exits(true, 30s)) << Logs();
    EXPECT_TRUE(Shows([&] { return Tickets(); }, "squarescript_tickets_4.png", 10s)) << Logs();

    // Mail hands over to the mailbox, whose closing brings the machine back.
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(kMailX, kMailY); }, [&] { return CloseButton(); },
                          "squarescript_close_open.png", 10s, 3))
        << Logs();
    EXPECT_TRUE(Shows([&] { return P().Shot(80, 60, 640, 480); }, "squarescript_mailbox.png", 30s)) << Logs();
    P().Key(XK_Escape);
    ASSERT_TRUE(Shows([&] { return Tickets(); }, "squarescript_tickets_4.png", 30s)) << Logs();
    EXPECT_TRUE(Exits(true)) << Logs();
    // Close leaves the machine for the square.
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kLotteryCloseX, kLotteryCloseY); }, [&] { return Square(); },
                           "squarescript_square.png", 10s, 3))
        << Logs();

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

} // namespace
