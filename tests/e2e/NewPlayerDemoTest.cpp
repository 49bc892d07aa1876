// A new account's road as a new player takes it, against the development
// server's demo world: the woman newbie logs in, makes her character in
// the dialog that opens, is offered the first tutorial, reads its keys,
// dances it beside her tutor on those keys, passes it, which the server is
// told, and is back at the server selection, which offers her the second;
// logging in again she makes no character, and asking for the tutorials she
// is offered the second again. The man rookie keeps his first choices and
// is drawn dressed in them. And the woman's character made on a server
// whose answer comes long past the client's wait.
#include "tests/e2e/DemoWorld.h"
#include "tests/e2e/LateRelay.h"

namespace {

using namespace e2e;

using NewPlayerDemoTest = DemoWorldTest;

// The tutorial's keys by lane, left, down, up and right: A, S, W and D.
constexpr KeySym kLaneKeys[] = {XK_a, XK_s, XK_w, XK_d};

} // namespace

TEST_F(NewPlayerDemoTest, MakesHerCharacterDancesTheFirstTutorialAndPassesIt)
{
    if (!StartServer("1011,1012,1013,1014,1015,1016") || !AddClient("newbie"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& newbie = *m_clients.back();
    ASSERT_TRUE(newbie.LogIn()) << Logs();

    // The woman's choices; her character as the dialog opens, sent once.
    const auto choices = [&] { return newbie.P().Shot(kChoicesX, kChoicesY, kChoicesW, kChoicesH); };
    ASSERT_TRUE(Shows(choices, "newplayer_choices_woman.png", 30s)) << Logs();
    // A dialog takes no clicks until it has opened, which a loaded machine
    // may draw a frame or two before it is done.
    std::this_thread::sleep_for(1000ms);
    newbie.P().Click(kCharacterOkX, kCharacterOkY);
    EXPECT_TRUE(TracedWithin(10s, "from session 1 (newbie): 1015 005aa8bb0d00a9bb0d00aabb0d00acbb0d00"))
        << ServerLog();
    EXPECT_TRUE(TracedWithin(10s, "to session 1 (newbie): 1016 00")) << ServerLog();

    // The first tutorial, then its keys, then the tutorial screen.
    newbie.P().MoveTo(kOffDialogX, kOffDialogY);
    const auto offer = [&] {
        return newbie.P().Shot(kTutorialDlgX, kTutorialDlgY, kTutorialDlgW, kTutorialDlgH);
    };
    ASSERT_TRUE(Shows(offer, "lobbysel_tutorial_offer_first.png", 30s)) << Logs();
    std::this_thread::sleep_for(1000ms);
    newbie.P().Click(TutorialButtonX(0), kTutorialButtonY);
    newbie.P().MoveTo(kOffDialogX, kOffDialogY);
    ASSERT_TRUE(Shows(offer, "newplayer_tutorial_keys.png", 30s)) << Logs();
    std::this_thread::sleep_for(500ms);
    newbie.P().Click(kKeyPageNextX, kKeyPageNextY);

    // The chart starts some twenty seconds in: every note hit on its beat.
    const NoteLog noteLog = ChartClock(newbie, 60s);
    ASSERT_TRUE(ClockRuns(noteLog)) << Logs();
    KeepWindow(newbie, "newplayer", "tutorial_dance");
    float bpm = 0;
    const auto notes = ReadNotes(newbie.Dir() / "game" / "music" / "vykm0.gn", bpm);
    ASSERT_FALSE(notes.empty());
    const double ticksPerMs = TicksPerMs(bpm);
    std::vector<Step> steps(notes.size(), Step{0, 4});
    PlaySteps(notes, steps, TickZero(noteLog, ticksPerMs), ticksPerMs,
              [&](int lane) { newbie.P().Press(kLaneKeys[lane], true); },
              [&](int lane) { newbie.P().Press(kLaneKeys[lane], false); });

    // Passed for the first time: the server hears of it and answers.
    EXPECT_TRUE(TracedWithin(60s, "from session 1 (newbie): 1013 01")) << ServerLog();
    EXPECT_TRUE(TracedWithin(10s, "to session 1 (newbie): 1014")) << ServerLog();
    // Back at the server selection, which offers the next tutorial.
    newbie.P().MoveTo(kOffDialogX, kOffDialogY);
    EXPECT_TRUE(Shows(offer, "newplayer_tutorial_offer_second.png", 60s)) << Logs();

    // A new visit: no character to make; the tutorials asked for, the
    // server's count offers the second.
    newbie.Stop();
    ASSERT_TRUE(AddClient("newbie", false, "newbie-again")) << Logs();
    Client& again = *m_clients.back();
    ASSERT_TRUE(again.LogIn()) << Logs();
    ASSERT_TRUE(Shows([&] { return again.P().Shot(kServerPaneX, kPaneY, kServerPaneW, kPaneH); },
                      "lobbysel_servers.png", 30s))
        << Logs();
    std::this_thread::sleep_for(1000ms);
    again.P().Click(kEnterX, kTutorialY);
    again.P().MoveTo(kOffDialogX, kOffDialogY);
    EXPECT_TRUE(Shows([&] { return again.P().Shot(kTutorialDlgX, kTutorialDlgY, kTutorialDlgW, kTutorialDlgH); },
                      "newplayer_tutorial_offer_second.png", 30s))
        << Logs();
}

// The man rookie keeps his first choices: the turning figure shows the
// white sports shirt on its upper half and the camouflage trousers on its
// lower half, where a bare figure shows skin, and OK sends those items.
TEST_F(NewPlayerDemoTest, ANewManWhoKeepsTheFirstChoicesIsDrawnInHisShirtAndTrousers)
{
    if (!StartServer("1015,1016") || !AddClient("rookie"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& rookie = *m_clients.back();
    ASSERT_TRUE(rookie.LogIn()) << Logs();
    rookie.P().MoveTo(kOffDialogX, kOffDialogY);

    // The preview's upper and lower halves, in window coordinates.
    constexpr int kPreviewX = 134, kPreviewY = 136, kPreviewW = 200, kHalfH = 160;
    const auto channel = [](std::uint32_t p, int shift) { return int((p >> shift) & 0xFF); };
    // White cloth is grey-white; skin is always redder than blue by far.
    const auto shirt = [&](std::uint32_t p) {
        const int r = channel(p, 16), g = channel(p, 8), b = channel(p, 0);
        return std::min({r, g, b}) >= 170 && std::max({r, g, b}) - std::min({r, g, b}) <= 35;
    };
    // The olive and dark green of the camouflage: as green as red or more,
    // which no skin is, and greener than blue, which the well's light is not.
    const auto olive = [&](std::uint32_t p) {
        const int r = channel(p, 16), g = channel(p, 8), b = channel(p, 0);
        return g + 5 >= r && g > b + 15 && g < 190;
    };
    const auto count = [](const platform::Image& image, const auto& is) {
        return std::count_if(image.pixels.begin(), image.pixels.end(), is);
    };
    long shirtPixels = 0, olivePixels = 0;
    const bool dressed = Within(30s, [&] {
        shirtPixels = count(rookie.P().Shot(kPreviewX, kPreviewY, kPreviewW, kHalfH), shirt);
        olivePixels = count(rookie.P().Shot(kPreviewX, kPreviewY + kHalfH, kPreviewW, kHalfH), olive);
        return shirtPixels >= 1200 && olivePixels >= 1200;
    });
    KeepWindow(rookie, "newplayer", "first_choices");
    EXPECT_TRUE(dressed) << shirtPixels << " pixels of the shirt above, " << olivePixels
                         << " of the trousers below" << Logs();

    // Skin 0, body shape 110, hair 900002, top 900003, trousers 900004,
    // shoes 900006. The dialog takes no clicks until it has opened.
    std::this_thread::sleep_for(1000ms);
    rookie.P().Click(kCharacterOkX, kCharacterOkY);
    EXPECT_TRUE(TracedWithin(10s, "from session 1 (rookie): 1015 006ea2bb0d00a3bb0d00a4bb0d00a6bb0d00"))
        << ServerLog();
}

// The server makes newbie's character at once, but its answer reaches her
// only after 40 seconds, through a relay: the dialog says it waits, then
// that the result is not known; OK sends no second character meanwhile,
// and the late answer closes the dialog on the tutorials' offer.
TEST_F(NewPlayerDemoTest, ACharacterAnsweredLateIsMadeOnceAndTheLateAnswerGoesOn)
{
    if (!StartServer("1015,1016"))
        GTEST_SKIP() << "needs the development server: " << Logs();
    LateRelay relay(m_port);
    ASSERT_FALSE(relay.Port().empty());
    m_port = relay.Port();
    if (!AddClient("newbie"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& newbie = *m_clients.back();
    ASSERT_TRUE(newbie.LogIn()) << Logs();
    const auto count = [&](const std::string& frame) { return Traced(ServerLog(), frame); };
    const std::string request = "from session 1 (newbie): 1015 005aa8bb0d00a9bb0d00aabb0d00acbb0d00";

    ASSERT_TRUE(Shows([&] { return newbie.P().Shot(kChoicesX, kChoicesY, kChoicesW, kChoicesH); },
                      "newplayer_choices_woman.png", 30s))
        << Logs();
    std::this_thread::sleep_for(1000ms);
    relay.Hold(40s);
    newbie.P().Click(kCharacterOkX, kCharacterOkY);
    ASSERT_TRUE(TracedWithin(10s, request)) << ServerLog();
    newbie.P().MoveTo(kOffDialogX, kOffDialogY);
    ASSERT_TRUE(Shows([&] { return newbie.Box(); }, "newplayerlate_box_wait.png", 10s)) << Logs();
    KeepWindow(newbie, "newplayerlate", "waiting");
    ASSERT_TRUE(Within(30s, [&] { return !LooksLike(newbie.Box(), "newplayerlate_box_wait.png", false); }))
        << Logs();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Shows([&] { return newbie.Box(); }, "newplayerlate_box_unknown.png", 5s)) << Logs();
    KeepWindow(newbie, "newplayerlate", "unknown");
    ASSERT_NO_FATAL_FAILURE(CloseBox(newbie, "newplayerlate_box_unknown.png"));
    // OK again: no second character.
    newbie.P().Click(kCharacterOkX, kCharacterOkY);
    newbie.P().MoveTo(kOffDialogX, kOffDialogY);
    std::this_thread::sleep_for(2s);
    KeepWindow(newbie, "newplayerlate", "pressed_again");
    ASSERT_TRUE(relay.Holding()) << "the answer came before the second press was seen";
    EXPECT_EQ(count(request.substr(0, request.find(": 1015") + 6)), 1) << ServerLog();

    // The late answer: the character made once, the first tutorial offered.
    EXPECT_TRUE(Shows([&] { return newbie.P().Shot(kTutorialDlgX, kTutorialDlgY, kTutorialDlgW, kTutorialDlgH); },
                      "lobbysel_tutorial_offer_first.png", 40s))
        << Logs();
    KeepWindow(newbie, "newplayerlate", "answered");
    EXPECT_EQ(count("to session 1 (newbie): 1016 00"), 1) << ServerLog();
}
