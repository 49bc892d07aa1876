// The lottery built from the sample installation's layout, worked with the
// mouse as a player pulls a lever, with the server's answers given as
// frames written here and the clock moved by the test: the lever's request
// and the exits shut from its press to the reels' stop; the answers of each
// prize class, a refused ticket and one that never comes; the winning
// cards and the celebration; the panel pages, the rules window, Escape and
// the way to the mailbox; the background music's volume; the machine as
// the player sees it; and its sounds in the sample installation.
#include "dialogs/GamingDlg.h"

#include "2DControl/CtlNumLabel.h"
#include "2DControl/MessageBoxDlg.h"
#include "System/GameConfig.h"
#include "dialogs/GamingTables.h"
#include "platform/AudioDecoder.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/SampleInstallSupport.h"
#include "world/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using EPhase = CGamingDlg::EPhase;
using EFace = CGamingDlg::EFace;

std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

// The requests, header and all, as written by hand.
const Bytes kPlayRequest = {0x04, 0x00, 0xAC, 0x0D};
const Bytes kMailCheck = {0x08, 0x00, 0x70, 0x17, 0x00, 0x00, 0x00, 0x00};

// GamingContinueAck (3501) played: status 0, the prize item 1421, "Ring"
// and the class.
CMsg Played(std::uint8_t prizeClass)
{
    return Payload()
        .raw({0x00, 0x00, 0x00, 0x00, 0x8D, 0x05, 0x00, 0x00, 'R', 'i', 'n', 'g', 0x00, prizeClass})
        .Msg(3501);
}

// GamingContinueAck refused: status 1, nothing after it.
CMsg Refused() { return Payload().raw({0x01, 0x00, 0x00, 0x00}).Msg(3501); }

class GamingDlgTest : public LobbyDialogTest {
protected:
    // The lever's ball at rest, and the area the pull ends in.
    static constexpr int kLeverX = 648, kLeverY = 117, kPullEndX = 650, kPullEndY = 393;
    static constexpr std::uint32_t kFrameMs = 20;

    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The machine's sounds where the sound table looks for them.
        std::filesystem::create_directories("SE");
        for (int effect = CGamingDlg::kBingoSound; effect <= CGamingDlg::kFlashSound; ++effect) {
            std::string name = CSoundMgr::EffectName(effect);
            std::replace(name.begin(), name.end(), '\\', '/');
            std::filesystem::copy_file(testing_support::BuiltProgram("install") / name, name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        // The folder came after the installation's names were first read.
        platform::ClearPathCache();
        music = std::make_unique<CSysMusic>();
        ASSERT_TRUE(music->Init());
        sound = std::make_unique<CSoundMgr>();
        sound->InitChannels();
        // The configured volume goes to the sound manager as it is set.
        config = std::make_unique<CGameConfig>();
        config->SetBgmVolume(201);
        players.GetLocalPlayer()->lotteryTickets = 12;
    }
    void TearDown() override
    {
        dialog.reset();
        config.reset();
        sound.reset();
        music.reset();
        LobbyDialogTest::TearDown();
    }
    void OpenDialog()
    {
        dialog = std::make_unique<CGamingDlg>();
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
    }
    void Run(std::uint32_t ms)
    {
        for (std::uint32_t t = 0; t < ms; t += kFrameMs)
            Frame(kFrameMs, dialog.get());
    }
    // Frames until `done` holds, at most `limit` ms; the time it took.
    template <class Done>
    std::uint32_t RunUntil(Done done, std::uint32_t limit = 30000)
    {
        for (std::uint32_t t = kFrameMs; t <= limit; t += kFrameMs) {
            Frame(kFrameMs, dialog.get());
            if (done())
                return t;
        }
        return 0;
    }
    void PressLever()
    {
        Send(kMove, kLeverX, kLeverY);
        Send(kLeftPress, kLeverX, kLeverY);
        Frame(kFrameMs, dialog.get());
    }
    // Drawn down to the end of the pull and let go there.
    void ReleaseLever()
    {
        Send(kMove, kPullEndX, kPullEndY);
        Send(kLeftRelease, kPullEndX, kPullEndY);
        Frame(kFrameMs, dialog.get());
    }
    void Give(CMsg message)
    {
        dialog->OnMessage(message);
        Frame(kFrameMs, dialog.get());
    }
    void Forget()
    {
        net.sent.clear();
        net.replies.clear();
    }
    bool Stopped() const { return dialog->GetPhase() != EPhase::kSpinning; }
    // The symbols of rows 0 to 2 of each reel as they stand.
    gaming::Targets RowZero() const
    {
        gaming::Targets targets{};
        for (int j = 0; j < gaming::kReels; ++j)
            targets[std::size_t(j)] = *dialog->GetReels().PositionInRow(j, 0);
        return targets;
    }
    // The global generator seeded so that the dialog's draw for `serverClass`
    // gives a row of `winMode`.
    void SeedFor(std::uint8_t serverClass, std::uint8_t winMode)
    {
        for (std::uint32_t seed = 1; seed < 100000; ++seed) {
            GlobalRandom().seed(seed);
            auto copy = GlobalRandom();
            const auto outcome = gaming::PickOutcome(serverClass, [&] { return std::uint32_t(copy()); });
            if (outcome && outcome->winMode == winMode) {
                GlobalRandom().seed(seed);
                return;
            }
        }
        FAIL() << "no seed gives mode " << int(winMode);
    }
    int TicketsShown() { return dynamic_cast<CCtlNumLabel*>(ui->FindControl("bonus"))->GetShown(); }
    CMessageBoxDlg* Box() { return ui->GetMessageBox(); }
    void ExpectExits(bool usable)
    {
        for (const char* name : {"Close", "Mail"})
            EXPECT_EQ(Usable(name), usable) << name;
    }

    // Whether an effect slot is sounding.
    bool Sounding() const
    {
        for (int slot = 0; slot < kEffectSlotCount; ++slot)
            if (sound->GetEffectSlot(slot)->IsPlaying())
                return true;
        return false;
    }

    std::unique_ptr<CSysMusic> music;
    std::unique_ptr<CSoundMgr> sound;
    std::unique_ptr<CGameConfig> config;
    std::unique_ptr<CGamingDlg> dialog;
};

} // namespace

TEST_F(GamingDlgTest, TheMachineAtRest)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Run(100);
    EXPECT_EQ(TicketsShown(), 12);
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "dlg_gaming_rest.png", 8));
    render_test::KeepActualPictures();
    // Only the area that ends the pull waits for a press.
    for (const char* name : {"Page2", "Rule", "RuleWinMain", "StaffDown", "StaffUp", "StaffHove", "FlashLight1",
                             "Light3", "BG", "BinGo-Left", "BinGoWin", "FireWorks1"})
        EXPECT_FALSE(Shown(name)) << name;
    EXPECT_FALSE(Usable("PullUp"));
    ExpectExits(true);

    // The lever's ball lights under the pointer and goes back when it leaves.
    Send(kMove, kLeverX, kLeverY);
    Frame(kFrameMs, dialog.get());
    EXPECT_TRUE(Shown("StaffHove"));
    EXPECT_FALSE(Shown("Staff0"));
    Send(kMove, 400, 580);
    Frame(kFrameMs, dialog.get());
    EXPECT_FALSE(Shown("StaffHove"));
    EXPECT_TRUE(Shown("Staff0"));

    // A count beyond the five digits shows as the most they hold.
    dialog.reset();
    players.GetLocalPlayer()->lotteryTickets = 123456;
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_EQ(TicketsShown(), 99999);
}

TEST_F(GamingDlgTest, TheMusicPlaysAtHalfVolumeWhileTheMachineIsOpenWhicheverWayItIsLeft)
{
    EXPECT_EQ(sound->GetBgmVolume(), 201);
    for (const char* way : {"Close", "Mail"}) {
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        EXPECT_EQ(sound->GetBgmVolume(), 100) << way;
        ClickControl(way, dialog.get());
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
        EXPECT_EQ(dialog->GoesToMail(), std::string(way) == "Mail");
        dialog.reset();
        EXPECT_EQ(sound->GetBgmVolume(), 201) << way;
    }
}

TEST_F(GamingDlgTest, PullingTheLeverSpendsATicketAndItsReleaseShutsEveryWayOutUntilTheReelsStop)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_FALSE(Usable("PullUp"));
    PressLever();
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{kPlayRequest});
    EXPECT_EQ(net.replies, std::vector<bool>{true});
    EXPECT_EQ(dialog->GetPhase(), EPhase::kPulled);
    EXPECT_EQ(players.GetLocalPlayer()->lotteryTickets, 11u);
    EXPECT_EQ(TicketsShown(), 11);
    EXPECT_TRUE(Shown("StaffDown"));
    EXPECT_FALSE(Shown("Staff0"));
    EXPECT_TRUE(Usable("PullUp"));
    // Between the press and the release the ways out stay open but for
    // the rules, and a second press spends nothing more.
    ExpectExits(true);
    EXPECT_FALSE(Usable("Rule"));
    PressLever();
    EXPECT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(players.GetLocalPlayer()->lotteryTickets, 11u);

    ReleaseLever();
    EXPECT_EQ(dialog->GetPhase(), EPhase::kSpinning);
    EXPECT_TRUE(dialog->GetReels().IsRunning());
    EXPECT_TRUE(Shown("StaffUp"));
    EXPECT_TRUE(Shown("FlashLight1"));
    for (const char* name : {"PullDown", "PullUp", "Close", "Mail", "PageUp", "PageDown"})
        EXPECT_FALSE(Usable(name)) << name;
    Escape();
    Run(1000);
    EXPECT_FALSE(dialog->IsClosed());

    GlobalRandom().seed(5);
    Give(Played(255));
    EXPECT_NE(RunUntil([&] { return Stopped(); }), 0u);
    EXPECT_EQ(dialog->GetPhase(), EPhase::kIdle);
    ExpectExits(true);
    EXPECT_TRUE(Usable("PullDown"));
    EXPECT_FALSE(Usable("PullUp"));
    EXPECT_TRUE(Shown("Staff0"));
    EXPECT_TRUE(Shown("Light3"));
    EXPECT_FALSE(Shown("FlashLight1"));
    // No prize: no mail to look for.
    EXPECT_EQ(net.sent.size(), 1u);
}

// A lever held down is no play yet: Escape, Close and Mail each leave the
// machine with the ticket spent, and the answer is not waited for.
TEST_F(GamingDlgTest, ALeverHeldDownMayStillBeLeftWithItsTicketSpent)
{
    for (const char* way : {"Escape", "Close", "Mail"}) {
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        PressLever();
        ASSERT_EQ(dialog->GetPhase(), EPhase::kPulled) << way;
        if (std::string(way) == "Escape")
            Escape();
        else
            ClickControl(way, dialog.get());
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
        EXPECT_EQ(dialog->GoesToMail(), std::string(way) == "Mail") << way;
        EXPECT_EQ(players.GetLocalPlayer()->lotteryTickets, 11u) << way;
        EXPECT_EQ(SentFrames(), std::vector<Bytes>{kPlayRequest}) << way;
        dialog.reset();
        players.GetLocalPlayer()->lotteryTickets = 12;
        net.sent.clear();
        net.replies.clear();
    }
}

TEST_F(GamingDlgTest, TheReelsStopOnAnArrangementOfTheToldClassAndLightItsWinningCards)
{
    // The server's class, a win mode of its table, and the cards that flash
    // for it by (reel, card) where a pattern names them.
    const struct Case {
        std::uint8_t serverClass, winMode;
        std::vector<std::pair<int, int>> flashing;
    } cases[] = {
        {0, 0, {{0, 1}, {1, 1}, {2, 1}}},
        {0, 1, {{0, 0}, {1, 0}, {2, 0}}},
        {0, 3, {{0, 0}, {1, 2}, {2, 0}}},
        {1, 5, {{0, 0}, {1, 1}, {2, 2}}},
        {1, 6, {{0, 2}, {1, 1}, {2, 0}}},
        {2, 7, {}},
        {2, 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("class " + std::to_string(c.serverClass) + " mode " + std::to_string(c.winMode));
        players.GetLocalPlayer()->lotteryTickets = 3;
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        PressLever();
        ReleaseLever();
        Forget();
        ASSERT_NO_FATAL_FAILURE(SeedFor(c.serverClass, c.winMode));
        Give(Played(c.serverClass));
        EXPECT_EQ(SentFrames(), std::vector<Bytes>{kMailCheck});
        EXPECT_EQ(net.replies, std::vector<bool>{true});
        EXPECT_EQ(dialog->GetPrizeItem(), 1421);
        EXPECT_EQ(dialog->GetPrizeText(), "Ring");
        ASSERT_NE(RunUntil([&] { return Stopped(); }), 0u);
        ASSERT_EQ(dialog->GetPhase(), EPhase::kShowingWin);
        EXPECT_EQ(dialog->GetPrizeClass(), c.serverClass + 1);
        EXPECT_EQ(dialog->GetWinMode(), c.winMode);
        const gaming::Targets shown = RowZero();
        EXPECT_TRUE(gaming::ShowsWinMode(c.serverClass, c.winMode, shown));
        const auto& table = gaming::OutcomeTable(c.serverClass);
        EXPECT_NE(std::find(table.begin(), table.end(), gaming::SOutcome{shown, c.winMode}), table.end());
        for (int j = 0; j < gaming::kReels; ++j)
            for (int k = 0; k < gaming::kCardsPerReel; ++k) {
                bool flashes = std::find(c.flashing.begin(), c.flashing.end(), std::pair{j, k}) != c.flashing.end();
                if (c.winMode == 7 || c.winMode == 8)
                    flashes = dialog->GetCardSymbol(j, k) == (c.winMode == 7 ? 6 : 7);
                EXPECT_EQ(dialog->GetCardFace(j, k), flashes ? EFace::kFlash : EFace::kShady) << j << "-" << k;
            }
        EXPECT_FALSE(dialog->IsBlinking());
        dialog.reset();
        Forget();
    }
}

TEST_F(GamingDlgTest, AFourSymbolWinBlinksThroughFourSymbolsAndAThreeSymbolWinThroughThree)
{
    for (const auto& [serverClass, winMode, symbols] :
         {std::tuple{std::uint8_t(0), std::uint8_t(4), 4}, std::tuple{std::uint8_t(2), std::uint8_t(9), 3}}) {
        SCOPED_TRACE("mode " + std::to_string(winMode));
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        PressLever();
        ReleaseLever();
        ASSERT_NO_FATAL_FAILURE(SeedFor(serverClass, winMode));
        Give(Played(serverClass));
        ASSERT_NE(RunUntil([&] { return Stopped(); }), 0u);
        ASSERT_TRUE(dialog->IsBlinking());
        const auto& list = dialog->GetBlinkSymbols();
        const int collected = int(std::count_if(list.begin(), list.end(), [](std::uint8_t s) { return s != 255; }));
        EXPECT_EQ(collected, symbols);
        EXPECT_EQ(std::count(list.begin(), list.end(), 8), 0);
        // Every 500 ms the visible cards of the current symbol flash and the
        // others are dimmed, the index going round the symbols.
        std::vector<std::uint8_t> seen;
        for (int blink = 0; blink < 2 * symbols; ++blink) {
            const std::uint8_t index = CGamingDlg::GetBlinkIndex();
            EXPECT_NE(RunUntil([&] { return CGamingDlg::GetBlinkIndex() != index; }, 600), 0u);
            const std::uint8_t current = list[index];
            seen.push_back(current);
            for (int j = 0; j < gaming::kReels; ++j)
                for (int row = 0; row < gaming::kRows; ++row)
                    EXPECT_EQ(dialog->GetCardFace(j, row),
                              dialog->GetCardSymbol(j, row) == current ? EFace::kFlash : EFace::kShady);
            EXPECT_LT(CGamingDlg::GetBlinkIndex(), symbols);
        }
        for (int n = 0; n < symbols; ++n)
            EXPECT_EQ(seen[std::size_t(n)], seen[std::size_t(n + symbols)]);
        dialog.reset();
    }
}

TEST_F(GamingDlgTest, TheCelebrationOfEachClassEndsInThePrizeBoxAndAMachineReadyAgain)
{
    for (std::uint8_t serverClass : {0, 1, 2}) {
        SCOPED_TRACE("class " + std::to_string(serverClass));
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        PressLever();
        ReleaseLever();
        Give(Played(serverClass));
        ASSERT_NE(RunUntil([&] { return Stopped(); }), 0u);
        ExpectExits(false);
        // The banner comes more than 2.8 s after the last reel stopped.
        EXPECT_FALSE(Shown("BG"));
        const std::uint32_t banner = RunUntil([&] { return Shown("BG"); });
        EXPECT_GE(banner, 2800u);
        EXPECT_LE(banner, 2800u + 2 * kFrameMs);
        EXPECT_TRUE(Shown("BinGo-Left"));
        EXPECT_TRUE(Shown("BinGo-Right"));
        Run(400);
        EXPECT_FLOAT_EQ(ui->FindControl("BinGoScaleWin")->m_scaleX, 0.9f);
        if (serverClass == 0) {
            EXPECT_FALSE(Shown("BinGoWin"));
        } else {
            EXPECT_TRUE(Shown("BinGoWin"));
            EXPECT_FALSE(Shown("BinGo-Left"));
        }
        if (serverClass == 2) {
            EXPECT_FALSE(Shown("FireWorks1"));
            EXPECT_NE(RunUntil([&] { return Shown("FireWorks5"); }, 4000), 0u);
            for (const char* name : {"FireWorks1", "FireWorks2", "FireWorks3", "FireWorks4"})
                EXPECT_TRUE(Shown(name)) << name;
        }
        const std::uint32_t prize = RunUntil([&] { return dialog->GetPhase() == EPhase::kIdle; }, 6000);
        EXPECT_NE(prize, 0u);
        ASSERT_NE(Box(), nullptr);
        EXPECT_EQ(Box()->GetType(), 5);
        EXPECT_EQ(Box()->GetItemId(), 1421);
        EXPECT_EQ(Box()->GetItemText(), "Ring");
        for (const char* name : {"BG", "BinGo-Left", "BinGo-Right", "BinGoWin", "FireWorks1", "FireWorks5"})
            EXPECT_FALSE(Shown(name)) << name;
        for (int j = 0; j < gaming::kReels; ++j)
            for (int k = 0; k < gaming::kCardsPerReel; ++k)
                EXPECT_EQ(dialog->GetCardFace(j, k), EFace::kBright);
        EXPECT_EQ(dialog->GetPhase(), EPhase::kIdle);
        ui->CloseTopDialog();
        Run(100);
        ExpectExits(true);
        dialog.reset();
        Forget();
    }
}

TEST_F(GamingDlgTest, ARefusedTicketIsHandedBackAndTheReelsStopWithoutAPrize)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    PressLever();
    ReleaseLever();
    Forget();
    EXPECT_EQ(players.GetLocalPlayer()->lotteryTickets, 11u);
    Give(Refused());
    EXPECT_EQ(players.GetLocalPlayer()->lotteryTickets, 12u);
    EXPECT_EQ(TicketsShown(), 12);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->GetType(), 1);
    EXPECT_EQ(Box()->GetText(), G("欢乐券不足,无法继续游戏!\n可以到Stepvane商城购买欢乐券"));
    ASSERT_NE(RunUntil([&] { return Stopped(); }), 0u);
    // Strip position 3 (255 mod 21) in row 0 of every reel.
    EXPECT_EQ(RowZero(), (gaming::Targets{3, 3, 3}));
    EXPECT_EQ(dialog->GetPhase(), EPhase::kIdle);
    EXPECT_TRUE(net.sent.empty());
    // A second answer to the same play changes nothing.
    Give(Refused());
    EXPECT_EQ(players.GetLocalPlayer()->lotteryTickets, 12u);
}

TEST_F(GamingDlgTest, WithoutATicketTheLeverSendsNothing)
{
    players.GetLocalPlayer()->lotteryTickets = 0;
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    PressLever();
    Send(kLeftRelease, kLeverX, kLeverY);
    Frame(kFrameMs, dialog.get());
    EXPECT_TRUE(net.sent.empty());
    EXPECT_EQ(dialog->GetPhase(), EPhase::kIdle);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->GetText(), G("欢乐券不足,无法继续游戏!\n可以到Stepvane商城购买欢乐券"));
    EXPECT_FALSE(CCtlInput::IsCaptured());
    // A request the network refuses spends nothing either.
    ui->CloseTopDialog();
    players.GetLocalPlayer()->lotteryTickets = 4;
    net.refused = {3500};
    PressLever();
    EXPECT_EQ(players.GetLocalPlayer()->lotteryTickets, 4u);
    EXPECT_EQ(dialog->GetPhase(), EPhase::kIdle);
    ExpectExits(true);
}

TEST_F(GamingDlgTest, AnAnswerThatNeverComesStopsTheReelsWithoutAPrizeAndTheExitsComeBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    PressLever();
    ReleaseLever();
    Forget();
    // Full speed for as long as the answer may still come.
    Run(19900);
    EXPECT_EQ(dialog->GetPhase(), EPhase::kSpinning);
    EXPECT_EQ(dialog->GetReels().State(2), gaming::CGamingReels::kFullSpeed);
    ExpectExits(false);
    EXPECT_NE(RunUntil([&] { return !dialog->IsWaitingForAnswer(); }, 200), 0u);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Box()->GetText(), CAnswerWait::TimeOutText());
    // Whether the ticket went, the record tells.
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].GetID(), 2000);
    net.sent.clear();
    ASSERT_NE(RunUntil([&] { return Stopped(); }), 0u);
    EXPECT_EQ(RowZero(), (gaming::Targets{3, 3, 3}));
    EXPECT_EQ(dialog->GetPhase(), EPhase::kIdle);
    ui->CloseTopDialog();
    Run(100);
    ExpectExits(true);
    // The late answer is not this machine's any more.
    Give(Played(2));
    EXPECT_EQ(dialog->GetPhase(), EPhase::kIdle);
    EXPECT_TRUE(net.sent.empty());
    // The record says the server never took the ticket: its count is shown.
    EXPECT_EQ(TicketsShown(), 11);
    players.GetLocalPlayer()->lotteryTickets = 12;
    Give(Payload().Msg(2001));
    EXPECT_EQ(TicketsShown(), 12);

    // A lever pressed and never let go comes back up in the same time.
    PressLever();
    Forget();
    Send(kLeftRelease, kLeverX, kLeverY);
    Run(19900);
    EXPECT_EQ(dialog->GetPhase(), EPhase::kPulled);
    EXPECT_NE(RunUntil([&] { return dialog->GetPhase() == EPhase::kIdle; }, 200), 0u);
    ui->CloseTopDialog();
    Run(100);
    EXPECT_TRUE(Shown("Staff0"));
    EXPECT_FALSE(Shown("StaffDown"));
    EXPECT_FALSE(Usable("PullUp"));
    ExpectExits(true);
}

// The server answers the first play after the machine gave it up, while
// the player already plays again: that answer is not the second play's.
TEST_F(GamingDlgTest, ALateAnswerIsNotTakenForTheNextPlay)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    PressLever();
    ReleaseLever();
    ASSERT_NE(RunUntil([&] { return !dialog->IsWaitingForAnswer(); }), 0u);
    ASSERT_NE(RunUntil([&] { return dialog->GetPhase() == EPhase::kIdle; }), 0u);
    ui->CloseTopDialog();
    Run(100);

    PressLever();
    ReleaseLever();
    ASSERT_TRUE(dialog->IsWaitingForAnswer());
    Give(Played(2));
    EXPECT_TRUE(dialog->IsWaitingForAnswer()) << "the first play's answer";
    EXPECT_EQ(dialog->GetPhase(), EPhase::kSpinning);
    Give(Played(255));
    EXPECT_FALSE(dialog->IsWaitingForAnswer());
    EXPECT_NE(RunUntil([&] { return Stopped(); }), 0u);
    EXPECT_EQ(dialog->GetPhase(), EPhase::kIdle);
}

TEST_F(GamingDlgTest, AMachineTakenAwayMidPlayLeavesNoLoopSounding)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    PressLever();
    ReleaseLever();
    // The reels' turning loops from full speed on; at 20 ms frames a 50 ms
    // step comes every third frame.
    EXPECT_NE(RunUntil([&] { return dialog->GetReels().State(0) == gaming::CGamingReels::kFullSpeed; }), 0u);
    Run(1000);
    EXPECT_TRUE(Sounding());
    dialog.reset();
    EXPECT_FALSE(Sounding());
}

TEST_F(GamingDlgTest, AnAnswerBeforeTheReleaseStillLetsTheReelsReachFullSpeedFirst)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    PressLever();
    Give(Played(255));
    Run(1000);
    EXPECT_EQ(dialog->GetPhase(), EPhase::kPulled);
    ReleaseLever();
    const auto& reels = dialog->GetReels();
    const std::uint32_t full = RunUntil([&] { return reels.State(2) == gaming::CGamingReels::kFullSpeed; });
    EXPECT_NE(full, 0u);
    EXPECT_EQ(reels.State(0), gaming::CGamingReels::kFullSpeed);
    const std::uint32_t slowing = RunUntil([&] { return reels.State(0) == gaming::CGamingReels::kSlowingDown; });
    EXPECT_GT(slowing, 500u);
    EXPECT_LE(slowing, 600u);
    EXPECT_NE(RunUntil([&] { return Stopped(); }), 0u);
}

TEST_F(GamingDlgTest, ThePanelPagesFlipByThemselvesExceptUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_TRUE(Shown("Page1"));
    EXPECT_FALSE(Shown("Page2"));
    EXPECT_FALSE(Shown("Rule"));
    const std::uint32_t first = RunUntil([&] { return Shown("Page2"); }, 5000);
    EXPECT_GE(first, 3500u);
    EXPECT_TRUE(Shown("Rule"));
    EXPECT_FALSE(Shown("Page1"));
    const std::uint32_t second = RunUntil([&] { return Shown("Page1"); }, 5000);
    EXPECT_GE(second, 3700u);
    EXPECT_LE(second, 3700u + 2 * kFrameMs);
    // The pointer on the panel holds the page; leaving lets it flip again.
    Send(kMove, 100, 250);
    Run(8000);
    EXPECT_TRUE(Shown("Page1"));
    Send(kMove, 400, 580);
    EXPECT_NE(RunUntil([&] { return Shown("Page2"); }, 4000), 0u);
    // The buttons turn the page at once.
    ClickControl("PageUp", dialog.get());
    EXPECT_TRUE(Shown("Page1"));
    EXPECT_FALSE(Shown("Rule"));
    ClickControl("PageDown", dialog.get());
    EXPECT_TRUE(Shown("Page2"));
    EXPECT_TRUE(Shown("Rule"));
}

TEST_F(GamingDlgTest, TheRulesWindowShutsTheMachineUntilItClosesAndEscapeClosesItFirst)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ClickControl("PageDown", dialog.get());
    ClickControl("Rule", dialog.get());
    EXPECT_TRUE(Shown("RuleWinMain"));
    EXPECT_TRUE(Shown("RuleWin1"));
    EXPECT_TRUE(Shown("LabelRule1"));
    EXPECT_FALSE(Shown("RuleWin2"));
    for (const char* name : {"PullDown", "Close", "Mail", "PageUp", "PageDown", "Rule"})
        EXPECT_FALSE(Usable(name)) << name;
    Frame(50, dialog.get());
    EXPECT_TRUE(
        render_test::MatchesReference(render_test::Crop(DrawScreen(), 180, 114, 440, 372), "dlg_gaming_rules.png", 8));
    render_test::KeepActualPictures();
    ClickControl("ButtonRule3", dialog.get());
    EXPECT_TRUE(Shown("RuleWin3"));
    EXPECT_TRUE(Shown("LabelRule3"));
    EXPECT_FALSE(Shown("RuleWin1"));
    EXPECT_FALSE(Shown("LabelRule1"));
    Escape();
    Frame(kFrameMs, dialog.get());
    EXPECT_FALSE(Shown("RuleWinMain"));
    EXPECT_FALSE(dialog->IsClosed());
    for (const char* name : {"PullDown", "Close", "Mail", "PageUp", "PageDown", "Rule"})
        EXPECT_TRUE(Usable(name)) << name;
    ClickControl("Rule", dialog.get());
    ClickControl("CloseRule", dialog.get());
    EXPECT_FALSE(Shown("RuleWinMain"));
    // With the lever free, Escape closes the machine.
    Escape();
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
    EXPECT_FALSE(dialog->GoesToMail());
}

TEST_F(GamingDlgTest, ASpinAndTheWinsAsThePlayerSeesThem)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    PressLever();
    ReleaseLever();
    Run(600);
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "dlg_gaming_spin.png", 8));
    ASSERT_NO_FATAL_FAILURE(SeedFor(0, 0));
    Give(Played(0));
    ASSERT_NE(RunUntil([&] { return Stopped(); }), 0u);
    Run(100);
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "dlg_gaming_win.png", 8));
    RunUntil([&] { return Shown("BG"); });
    Run(400);
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "dlg_gaming_bingo.png", 8));
    RunUntil([&] { return dialog->GetPhase() == EPhase::kIdle; });
    ui->CloseTopDialog();
    Run(100);

    // The top class: the win banner with its rays, and the fireworks.
    PressLever();
    ReleaseLever();
    ASSERT_NO_FATAL_FAILURE(SeedFor(2, 8));
    Give(Played(2));
    ASSERT_NE(RunUntil([&] { return Stopped(); }), 0u);
    RunUntil([&] { return Shown("FireWorks3"); });
    Run(100);
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "dlg_gaming_jackpot.png", 8));
    render_test::KeepActualPictures();
}

TEST(GamingDlgSoundsTest, TheMachinesSoundsAreWhereTheSoundTableLooks)
{
    // The lever, the reels, the win and the miss: each heard and not
    // clipped, the reels' turning and the cards' flashing long enough to
    // loop without a stutter.
    for (int effect = CGamingDlg::kBingoSound; effect <= CGamingDlg::kFlashSound; ++effect) {
        std::string name = CSoundMgr::EffectName(effect);
        std::replace(name.begin(), name.end(), '\\', '/');
        const auto pcm = platform::DecodeWholeFile((testing_support::BuiltProgram("install") / name).string());
        ASSERT_NE(pcm, nullptr) << name;
        const double seconds = double(pcm->FrameCount()) / pcm->rate;
        EXPECT_GE(seconds, effect == CGamingDlg::kRollSound || effect == CGamingDlg::kFlashSound ? 0.5 : 0.1) << name;
        EXPECT_LE(seconds, 3.0) << name;
        float peak = 0;
        for (const float sample : pcm->frames)
            peak = std::max(peak, std::abs(sample));
        EXPECT_GT(peak, 0.05f) << name;
        EXPECT_LT(peak, 1.0f) << name;
    }
}
