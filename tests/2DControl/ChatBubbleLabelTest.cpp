// The rooms' speech bubble on the sample installation's "Bubble2\" pictures
// and a clock the test moves: what a new bubble starts with, a seat's
// bubble as the rooms make it, the line limit held to ten, the lines going
// one by one after ten quiet seconds, the shared pictures outliving every
// bubble, the hit masks following each size's shape, and a man's and a
// woman's bubble drawn on a real device.
#include "2DControl/ChatBubbleLabel.h"

#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "platform/Gbk.h"
#include "tests/2DControl/ControlScreenFixture.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ChatBubbleLabelTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        clock.Set(now);
        frame.Update();
        fonts.SetFactory(new CFontFactoryD3DWin);
        fonts.InitDefaultFont();
        ASSERT_NE(fonts.GetFontObject(0), nullptr) << "no CJK font installed";
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        ui.Initialize();
        // As the room's PreLoad does, once for all its bubbles.
        pictures.LoadPics(CChatBubbleLabel::kPicFolder);
    }
    void TearDown() override
    {
        panel.DeleteChildren();
        ui.Shutdown();
        fonts.Shutdown();
        CloseSampleInstall();
        TempDirTest::TearDown();
    }
    CChatBubbleLabel* SeatBubble(std::uint32_t colour = CChatBubbleLabel::kMaleColour)
    {
        CChatBubbleLabel* bubble = CChatBubbleLabel::CreateSeatBubble(&panel, colour, false);
        EXPECT_NE(bubble, nullptr);
        return bubble;
    }
    void Frame(std::uint32_t ms)
    {
        now += ms;
        clock.Set(now);
        frame.Tick();
        panel.Update();
    }
    static std::vector<std::string> Lines(const CChatBubbleLabel& bubble)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < bubble.GetCount(); ++i)
            lines.push_back(bubble.GetBubble(i)->GetLabel()->GetText());
        return lines;
    }

    std::uint32_t now = 1000;
    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CFontMgr fonts;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CQelUIMgr ui;
    CCtlStatic panel; // one seat's panel, at the dancer's head
};

} // namespace

TEST_F(ChatBubbleLabelTest, ANewBubbleStartsEmptyWithTenLinesOfTenSecondsInWhite)
{
    CChatBubbleLabel bubble;
    EXPECT_EQ(bubble.GetPicFolder(), "");
    EXPECT_EQ(bubble.GetLineLimit(), 10);
    EXPECT_EQ(bubble.GetLifetime(), 10000);
    EXPECT_EQ(bubble.GetBubbleColour(), 0xFFFFFFFFu);
    EXPECT_FALSE(bubble.IsActive());
    EXPECT_EQ(bubble.GetCount(), 0);
    ASSERT_NE(bubble.GetEdit(), nullptr);
    EXPECT_EQ(bubble.GetEdit()->GetParent(), nullptr);
}

TEST_F(ChatBubbleLabelTest, ASeatBubbleAsTheRoomsMakeIt)
{
    for (const std::uint32_t colour : {CChatBubbleLabel::kMaleColour, CChatBubbleLabel::kFemaleColour}) {
        SCOPED_TRACE(colour);
        CChatBubbleLabel* bubble = SeatBubble(colour);
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->GetParent(), &panel);
        EXPECT_EQ(bubble->GetPicFolder(), "Bubble2\\");
        EXPECT_EQ(bubble->GetLineLimit(), 4);
        EXPECT_TRUE(bubble->IsActive());
        // Above and to the right of the head the panel stands at.
        EXPECT_FLOAT_EQ(bubble->m_x, -20);
        EXPECT_FLOAT_EQ(bubble->m_y, -220);
        EXPECT_EQ(bubble->m_rect.right, 171);
        EXPECT_EQ(bubble->m_rect.bottom, 111);
        ASSERT_NE(bubble->GetEdit()->GetEditCore(), nullptr);
        EXPECT_EQ(bubble->GetEdit()->GetEditCore()->GetLimit(), 50);
        EXPECT_EQ(bubble->GetEdit()->GetTextColor(), colour);
        EXPECT_EQ(bubble->GetBubbleColour(), colour);
        ASSERT_TRUE(bubble->ShowText(gbk::FromUtf8("大家好")));
        EXPECT_EQ(bubble->GetBubble(0)->GetLabel()->GetTextColour(), colour);
        EXPECT_EQ(bubble->GetBubble(0)->GetLabel()->GetText(), gbk::FromUtf8("大家好"));
    }
    EXPECT_EQ(panel.GetChildCount(), 2u);
}

TEST_F(ChatBubbleLabelTest, TheLineLimitIsHeldWithinOneToTen)
{
    struct Case {
        std::int32_t limit, kept;
    };
    const Case cases[] = {{-5, 1}, {0, 1}, {1, 1}, {4, 4}, {10, 10}, {11, 10}, {1000, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        CChatBubbleLabel* bubble = SeatBubble();
        ASSERT_NE(bubble, nullptr);
        bubble->SetLineLimit(c.limit);
        EXPECT_EQ(bubble->GetLineLimit(), c.kept);
        for (int i = 1; i <= 12; ++i)
            ASSERT_TRUE(bubble->ShowText("line " + std::to_string(i)));
        ASSERT_EQ(bubble->GetCount(), c.kept);
        EXPECT_EQ(bubble->GetBubble(0)->GetLabel()->GetText(), "line 12");
        EXPECT_EQ(bubble->GetBubble(c.kept - 1)->GetLabel()->GetText(), "line " + std::to_string(13 - c.kept));
        delete bubble;
    }

    // A lower limit on a full stack lets the oldest lines go at once.
    CChatBubbleLabel* bubble = SeatBubble();
    ASSERT_NE(bubble, nullptr);
    bubble->SetLineLimit(10);
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(bubble->ShowText("line " + std::to_string(i)));
    bubble->SetLineLimit(3);
    EXPECT_EQ(Lines(*bubble), (std::vector<std::string>{"line 10", "line 9", "line 8"}));
    ASSERT_TRUE(bubble->ShowText("line 11"));
    EXPECT_EQ(Lines(*bubble), (std::vector<std::string>{"line 11", "line 10", "line 9"}));
}

TEST_F(ChatBubbleLabelTest, LinesGoOneByOneAfterTenQuietSeconds)
{
    CChatBubbleLabel* bubble = SeatBubble();
    ASSERT_NE(bubble, nullptr);
    for (const char* line : {"one", "two", "three"})
        ASSERT_TRUE(bubble->ShowText(line));
    Frame(10000);
    EXPECT_EQ(bubble->GetCount(), 3);
    Frame(1);
    EXPECT_EQ(Lines(*bubble), (std::vector<std::string>{"three", "two"}));
    // A new line starts the wait again.
    Frame(6000);
    ASSERT_TRUE(bubble->ShowText("four"));
    Frame(9000);
    EXPECT_EQ(bubble->GetCount(), 3);
    Frame(1001);
    EXPECT_EQ(Lines(*bubble), (std::vector<std::string>{"four", "three"}));
    Frame(10001);
    Frame(10001);
    EXPECT_EQ(bubble->GetCount(), 0);
    Frame(10001);
    EXPECT_EQ(bubble->GetCount(), 0);
}

TEST_F(ChatBubbleLabelTest, ThePicturesOutliveEveryBubble)
{
    // Twelve bubbles on one folder, loaded once, as a room has them.
    std::vector<CChatBubbleLabel*> bubbles;
    for (int i = 0; i < 12; ++i) {
        bubbles.push_back(SeatBubble(i % 2 ? CChatBubbleLabel::kFemaleColour : CChatBubbleLabel::kMaleColour));
        ASSERT_NE(bubbles.back(), nullptr);
        ASSERT_TRUE(bubbles.back()->ShowText("hello"));
    }
    for (int i = 0; i < 11; ++i)
        delete bubbles[std::size_t(i)];
    EXPECT_NE(pictures.GetPic("Bubble2\\N1.an"), 0u);
    EXPECT_NE(pictures.GetPic("Bubble2\\T11.an"), 0u);
    EXPECT_NE(pictures.GetPic("Bubble2\\addani.an"), 0u);
    // The one left standing and a new one still have their pictures.
    ASSERT_TRUE(bubbles[11]->ShowText("still here"));
    EXPECT_NE(bubbles[11]->GetBubble(0)->GetBackground(), nullptr);
    CChatBubbleLabel* again = SeatBubble();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->ShowText("and again"));
    EXPECT_NE(again->GetBubble(0)->GetBackground(), nullptr);
    // The owner's one unload matches its one load.
    panel.DeleteChildren();
    pictures.UnloadPics(CChatBubbleLabel::kPicFolder);
    EXPECT_EQ(pictures.GetPic("Bubble2\\N1.an"), 0u);
}

TEST_F(ChatBubbleLabelTest, EachSizeTakesTheMouseOnItsShapeOnly)
{
    panel.m_x = 300;
    panel.m_y = 400;
    CChatBubbleLabel* bubble = SeatBubble();
    ASSERT_NE(bubble, nullptr);
    bubble->SetLineLimit(1);
    // The bubble's top left on the screen.
    const float left = 300 - 20, top = 400 - 220;
    for (std::int32_t size = 0; size < CCtlBubble::kSizeCount; ++size) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(bubble->PushBubble(size));
        const CCtlBubbleItem* item = bubble->GetBubble(0);
        ASSERT_EQ(item->m_size, size);
        const RECT& area = CCtlBubble::kSizeRects[size];
        // Inside the bubble's rectangle everywhere, but only the text area
        // and the tail are its shape; the corners are clear.
        EXPECT_TRUE(item->ButtonHit(left + float(area.left + area.right) / 2, top + float(area.top + area.bottom) / 2));
        EXPECT_TRUE(item->ButtonHit(left + float(area.left) + 1, top + float(area.top) + 1));
        EXPECT_TRUE(item->ButtonHit(left + 72, top + float(area.bottom) + 11));
        EXPECT_FALSE(item->ButtonHit(left + 2, top + 2));
        EXPECT_FALSE(item->ButtonHit(left + 168, top + 108));
        EXPECT_FALSE(item->ButtonHit(left + float(area.right) + 14, top + float(area.top + area.bottom) / 2));
    }
}

namespace {

class ChatBubbleLabelScreenTest : public SampleScreenTest {
protected:
    ChatBubbleLabelScreenTest() : SampleScreenTest("Bubble2") {}
};

} // namespace

TEST_F(ChatBubbleLabelScreenTest, AMansAndAWomansLinesStacked)
{
    // Two seats side by side, their panels at the dancers' heads.
    auto* man = new CCtlStatic;
    man->m_x = 40;
    man->m_y = 340;
    root.AddChild(man);
    auto* woman = new CCtlStatic;
    woman->m_x = 250;
    woman->m_y = 340;
    root.AddChild(woman);
    CChatBubbleLabel* his = CChatBubbleLabel::CreateSeatBubble(man, CChatBubbleLabel::kMaleColour, false);
    CChatBubbleLabel* hers = CChatBubbleLabel::CreateSeatBubble(woman, CChatBubbleLabel::kFemaleColour, false);
    ASSERT_NE(his, nullptr);
    ASSERT_NE(hers, nullptr);
    for (const char* line : {"Hi all", "Who is up for a dance?", "\xC4\xE3\xBA\xC3\xA3\xA1"}) {
        ASSERT_TRUE(his->ShowText(line));
        for (int i = 0; i < 10; ++i)
            Frame(51);
    }
    ASSERT_TRUE(hers->ShowText(gbk::FromUtf8("我来了，一起跳吧！这首歌很好听")));
    for (int i = 0; i < 30; ++i)
        Frame(51);
    EXPECT_TRUE(render_test::MatchesReference(Draw(440, 240), "chat_bubble_label.png", 8));
}
