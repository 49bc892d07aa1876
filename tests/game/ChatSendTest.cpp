// A typed room chat line on its way out: split by its target, held back by
// the flood check, filtered, and the frames that reach the server.
#include "game/ChatSend.h"

#include "System/Timer.h"
#include "game/ChatHelper.h"
#include "game/PlayerMgr.h"
#include "game/WordFilter.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

class ChatSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SUserInfo me;
        me.nickname = "Me";
        me.familyName = "Stars";
        me.inFamily = 1;
        players.AddPlayer(me, true, true);
        CWordFilter::SetWordList({u"bad"});
    }
    void TearDown() override { CWordFilter::SetWordList({}); }
    void At(std::uint32_t ms)
    {
        clock.Set(ms);
        timer.Update();
    }

    testing_support::FakeClock clock{10000};
    CFrameTimer timer;
    RecordingNet net;
    CPlayerMgr players;
    CChatHelper chat;
    CWordFilter filter;
};

} // namespace

TEST_F(ChatSendTest, EachKindOfLineGoesOutAsItsMessage)
{
    struct Case {
        std::uint32_t at;
        std::string line;
        EChatSend result;
        Bytes frame; // empty: nothing sent
        std::string edit;
    };
    const Case cases[] = {
        {10000, "hi", EChatSend::kSent, {0x07, 0x00, 0xC3, 0x0B, 'h', 'i', 0x00}, ""},
        {12000, "[Bo] yo", EChatSend::kSent, {0x0A, 0x00, 0xE1, 0x07, 'B', 'o', 0x00, 'y', 'o', 0x00}, "[Bo] "},
        {14000, gbk::FromUtf8("/家族 up"), EChatSend::kSent,
         {0x0D, 0x00, 0x69, 0x1D, 'S', 't', 'a', 'r', 's', 0x00, 'u', 'p', 0x00}, gbk::FromUtf8("/家族 ")},
        {16000, "[Me] self", EChatSend::kNothing, {}, ""},
        {18000, "[Bo] ", EChatSend::kNothing, {}, "keep"},
    };
    for (const Case& c : cases) {
        At(c.at);
        net.sent.clear();
        net.replies.clear();
        std::string edit = "keep";
        EXPECT_EQ(SendTypedChat(c.line, filter, &edit), c.result) << c.line;
        EXPECT_EQ(edit, c.edit) << c.line;
        if (c.frame.empty()) {
            EXPECT_TRUE(net.sent.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(net.sent.size(), 1u) << c.line;
        EXPECT_EQ(RecordingNet::Frame(net.sent[0]), c.frame) << c.line;
        EXPECT_FALSE(net.replies[0]);
    }
}

TEST_F(ChatSendTest, FloodingLinesAreHeldBackAndWordsFiltered)
{
    At(10000);
    EXPECT_EQ(SendTypedChat("so bad", filter), EChatSend::kSent);
    ASSERT_EQ(net.sent.size(), 1u);
    CMsg& sent = net.sent[0];
    std::string text;
    sent.ReadString(text);
    EXPECT_EQ(text.size(), 6u);
    EXPECT_EQ(text.substr(0, 3), "so ");
    EXPECT_EQ(text.find("bad"), std::string::npos);

    At(10500);
    EXPECT_EQ(SendTypedChat("other", filter), EChatSend::kDropped);
    At(12000);
    EXPECT_EQ(SendTypedChat("so bad", filter), EChatSend::kWarned);
    EXPECT_EQ(net.sent.size(), 1u);
    At(13100);
    EXPECT_EQ(SendTypedChat("so bad", filter), EChatSend::kSent);
    EXPECT_EQ(net.sent.size(), 2u);
}
