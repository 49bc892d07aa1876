// The bulletin board and the banner: when they show, scroll and end, what
// the banner messages compose, the routing of the two messages, and the
// banner's passes while a song is played; and each kind of banner as the
// sample installation draws it.
#include "game/Banner.h"

#include "Lerko/Msg.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/Timer.h"
#include "game/GameNetHandler.h"
#include "game/StateMgr.h"
#include "platform/Gbk.h"
#include "tests/2DControl/DialogScreenFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// "玩家", "对玩家", "告白说：", "和玩家", "喜结连理：", "召唤玩家", "：", "说：" in GBK.
const std::string kPlayer = "\xCD\xE6\xBC\xD2", kToPlayer = "\xB6\xD4\xCD\xE6\xBC\xD2";
const std::string kConfess = "\xB8\xE6\xB0\xD7\xCB\xB5\xA3\xBA", kAndPlayer = "\xBA\xCD\xCD\xE6\xBC\xD2";
const std::string kWed = "\xCF\xB2\xBD\xE1\xC1\xAC\xC0\xED\xA3\xBA", kSummon = "\xD5\xD9\xBB\xBD\xCD\xE6\xBC\xD2";
const std::string kColon = "\xA3\xBA", kSays = "\xCB\xB5\xA3\xBA";

CMsg BannerMsg(std::int32_t status, std::int32_t kind, const std::string& sender, const std::string& target,
               const std::string& text)
{
    CMsg m;
    m.ID(2055);
    m.WriteU32(status);
    m.WriteU32(kind);
    m << sender << target << text;
    return m;
}

class BannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fonts.SetFactory(new CFontFactoryD3DWin);
        m_fonts.InitDefaultFont();
        ASSERT_NE(m_fonts.GetFontObject(0), nullptr) << "no CJK font installed";
        At(0);
        m_board.Init();
        m_banner.Init();
        ASSERT_NE(m_board.font, 0u);
    }
    void TearDown() override
    {
        // Drawing the banner leaves its picture folder as the archive folder.
        ClearArcFolder();
        m_fonts.Shutdown();
    }
    // Moves the game clock to `ms`.
    void At(std::uint32_t ms)
    {
        m_clock.Set(ms + 1000);
        m_frame.Tick();
        m_game.Update();
    }
    std::int32_t Width(const std::string& text)
    {
        SFontSize size;
        m_fonts.LayoutTextByHandle(m_board.font, text.c_str(), -1, DT_SINGLELINE, size);
        return size.width;
    }
    testing_support::FakeClock m_clock{1000};
    CFrameTimer m_frame;
    CNormalTimer m_game;
    CFontMgr m_fonts;
    CBulletinBoard m_board;
    CBanner m_banner;
};

} // namespace

TEST_F(BannerTest, BulletinScrollsOnceAcrossAndHides)
{
    m_board.Show("");
    EXPECT_EQ(m_board.shown, 0);

    const std::string notice(25, 'W');
    const std::int32_t width = Width(notice);
    ASSERT_GT(width, 0);
    At(500);
    m_board.Show(notice);
    ASSERT_EQ(m_board.shown, 1);
    EXPECT_EQ(m_board.textWidth, width);

    // An empty text leaves the running notice alone.
    At(1500);
    m_board.Show("");
    m_board.Draw();
    EXPECT_EQ(m_board.shown, 1);
    EXPECT_EQ(m_board.scrollOffset, 50u); // one pixel every 20 ms

    // Hidden once it has scrolled more than its width and the screen.
    At(500 + (width + 800) * 20);
    m_board.Draw();
    EXPECT_EQ(m_board.shown, 1);
    At(500 + (width + 801) * 20);
    m_board.Draw();
    EXPECT_EQ(m_board.shown, 0);
}

// A notice too wide to leave the screen within 65.5 s still ends: the
// scroll time is not cut to 16 bits.
TEST_F(BannerTest, AVeryLongNoticeStillEnds)
{
    const std::string notice(600, 'W');
    const std::int32_t width = Width(notice);
    ASSERT_GT((width + 800) * 20, 65536);
    m_board.Show(notice);
    At((width + 801) * 20);
    m_board.Draw();
    EXPECT_EQ(m_board.shown, 0);
}

TEST_F(BannerTest, RouterShowsNoticesCutTo1023Bytes)
{
    CStateMgr states;
    CMsg m;
    m.ID(2016);
    m << std::string(1500, 'a');
    states.OnMessage(m);
    EXPECT_EQ(m_board.shown, 1);
    EXPECT_EQ(m_board.text, std::string(1023, 'a'));

    CMsg banner = BannerMsg(0, 1, "A", "B", "hi");
    states.OnMessage(banner);
    EXPECT_EQ(m_banner.shown, 1);
}

TEST_F(BannerTest, BannerMessagesComposeTheirText)
{
    const struct {
        std::int32_t kind;
        std::string text;
    } cases[] = {
        {1, kPlayer + "Ann" + kToPlayer + "Bob" + kConfess + "hello"},
        {2, kPlayer + "Ann" + kAndPlayer + "Bob" + kWed + "hello"},
        {3, kPlayer + "Ann" + kToPlayer + "Bob" + kSays + "hello"},
        {4, kPlayer + "Ann" + kToPlayer + "Bob" + kSays + "hello"},
        {5, kPlayer + "Ann" + kSummon + "Bob" + kColon + "hello"},
    };
    for (const auto& c : cases) {
        CMsg m = BannerMsg(0, c.kind, "Ann", "Bob", "hello");
        m_banner.OnMessage(m);
        EXPECT_EQ(m_banner.text, c.text) << c.kind;
        EXPECT_EQ(m_banner.shown, 1) << c.kind;
        EXPECT_EQ(m_banner.backKind, c.kind - 1);
        EXPECT_EQ(m_banner.scrollKind, c.kind - 1);
    }

    // A failed status changes nothing; an unknown kind shows nothing but
    // takes its sets; names are cut to 19 bytes.
    CBanner fresh;
    fresh.Init();
    CMsg failed = BannerMsg(-1, 2, "Ann", "Bob", "x");
    fresh.OnMessage(failed);
    EXPECT_EQ(fresh.shown, 0);
    EXPECT_EQ(fresh.backKind, 0);
    CMsg unknown = BannerMsg(0, 6, "Ann", "Bob", "x");
    fresh.OnMessage(unknown);
    EXPECT_EQ(fresh.shown, 0);
    EXPECT_EQ(fresh.backKind, 5);
    fresh.Draw(); // a set outside the five draws nothing and does not fail
    CMsg longNames = BannerMsg(0, 5, std::string(30, 's'), std::string(30, 't'), "x");
    fresh.OnMessage(longNames);
    EXPECT_EQ(fresh.shown, 1);
    EXPECT_EQ(fresh.text, kPlayer + std::string(19, 's') + kSummon + std::string(19, 't') + kColon + "x");
    // Other ids are not the banner's.
    CMsg other;
    other.ID(2054);
    other.WriteU32(0);
    CBanner untouched;
    untouched.OnMessage(other);
    EXPECT_EQ(untouched.shown, 0);
}

TEST_F(BannerTest, DrawingLeavesTheCallersArchiveFolder)
{
    SetArcFolder("Datas\\Login.bin");
    const std::string folder = GetArcFolder();
    CMsg m = BannerMsg(0, 1, "A", "B", "hi");
    m_banner.OnMessage(m);
    ASSERT_EQ(m_banner.shown, 1);
    At(40);
    m_banner.Draw();
    EXPECT_EQ(GetArcFolder(), folder);
    ClearArcFolder();
}

TEST_F(BannerTest, ThreePassesEvenWhileASongIsPlayed)
{
    // A song-play screen: the banner is not drawn but goes on counting.
    CGameNetHandler net;
    net.SetConnected(true);
    CStateMgr states;
    states.ChangeState(8);
    states.Update();
    ASSERT_EQ(states.GetCurrentStateId(), 8);
    net.SetConnected(false);

    m_banner.ownBannerPending = 1;
    CMsg m = BannerMsg(0, 3, "A", "B", "text");
    m_banner.OnMessage(m);
    ASSERT_EQ(m_banner.shown, 1);
    const std::uint32_t pass = (std::uint32_t(m_banner.textWidth) + 337) * 20;
    std::uint32_t now = 0;
    for (std::uint32_t expected = 1; expected <= 2; ++expected) {
        now += pass;
        At(now);
        m_banner.Draw();
        EXPECT_EQ(m_banner.passCount, expected);
        EXPECT_EQ(m_banner.scrollOffset, 0u);
        EXPECT_EQ(m_banner.shown, 1);
    }
    now += pass - 20;
    At(now);
    m_banner.Draw();
    EXPECT_EQ(m_banner.shown, 1);
    now += 20;
    At(now);
    m_banner.Draw();
    EXPECT_EQ(m_banner.shown, 0);
    EXPECT_EQ(m_banner.passCount, 0u);
    // Not connected to a server here: the finish report has nowhere to go,
    // but the pending flag is spent.
    EXPECT_EQ(m_banner.ownBannerPending, 0);
}

namespace {

class BannerPicturesTest : public DialogScreenFixture {};

} // namespace

// The five kinds, each four seconds into its first pass: the text on the
// kind's ribbon with the kind's emblem at its end, over an empty screen.
TEST_F(BannerPicturesTest, EachKindScrollsOverItsRibbonWithItsEmblem)
{
    // One of the folders the client loads at its start.
    pictures->LoadPics("Item2D_Pack\\");
    CNormalTimer game;
    CBanner banner;
    banner.Init();
    constexpr std::uint32_t kW = 380, kH = 72;
    platform::Image sheet;
    sheet.width = kW;
    for (std::int32_t kind = 1; kind <= 5; ++kind) {
        CMsg m = BannerMsg(0, kind, gbk::FromUtf8("莎莉"), gbk::FromUtf8("小林"), gbk::FromUtf8("今晚一起跳舞吧!"));
        banner.OnMessage(m);
        platform::Image drawn;
        for (int step = 0; step <= 20; ++step) {
            Frame(step ? 200 : 0);
            game.Update();
            drawn = DrawScreen();
        }
        EXPECT_EQ(banner.backAnimations[kind - 1].size(), 3u) << kind;
        EXPECT_EQ(banner.scrollAnimations[kind - 1].size(), 2u) << kind;
        const platform::Image strip = render_test::Crop(drawn, 0, 0, kW, kH);
        sheet.pixels.insert(sheet.pixels.end(), strip.pixels.begin(), strip.pixels.end());
        sheet.height += kH;
    }
    EXPECT_TRUE(render_test::MatchesReference(sheet, "banner_kinds.png", 8));
}
