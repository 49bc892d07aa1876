// A typed chat line and a loudspeaker line on their way out: split by their
// target, held back by the flood checks, filtered, and the frames that reach
// the server; and the chat messages the server sends, read from frames
// written byte by byte, whole, cut short and with fields past their size.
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

// Fixture for sending and receiving chat. The send functions are handed just the line, the filter
// and the edit text, so the net, the player manager, the chat helper and the timer have to exist
// for as long as a test runs. Google Test builds a new fixture for each test, which gives each one
// fresh flood checks.
class ChatSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests lean on these values: "[Me] self" is a whisper to the local player, and
        // "Stars" is the family name expected at the head of a family chat frame.
        SUserInfo me;
        me.nickname = "Me";
        me.familyName = "Stars";
        me.inFamily = 1;
        local = players.AddPlayer(me, true, true);
        CWordFilter::SetWordList({u"bad"});
    }
    // The word list is set on the class and outlives the fixture, so it is emptied here to keep
    // "bad" from being filtered in later tests.
    void TearDown() override { CWordFilter::SetWordList({}); }
    // Moves to an absolute time, not by a step. The clock is set before the timer updates, so that
    // the timer takes in the new time.
    void At(std::uint32_t ms)
    {
        clock.Set(ms);
        timer.Update();
    }
    // Writes all four values on each call, so a case inherits no item or count from the one before
    // it.
    void Arm(std::int32_t speaker, std::uint32_t small, std::uint32_t big, std::int32_t style)
    {
        local->activeItems[SUserInfo::kLoudspeaker].code = speaker;
        local->activeItems[SUserInfo::kMessageStyle].code = style;
        local->smallSpeakerCount = small;
        local->bigSpeakerCount = big;
    }

    // Declared ahead of the timer because members are built in order: the fake time is in place
    // when the timer is constructed.
    testing_support::FakeClock clock{10000};
    CFrameTimer timer;
    RecordingNet net;
    CPlayerMgr players;
    // Points at the entry AddPlayer returned. Tests change the player through it after SetUp and
    // do not delete it.
    SUserInfo* local = nullptr;
    CChatHelper chat;
    CWordFilter filter;
};

} // namespace

// Each frame starts with its own size, low byte first, then the message id, then zero-ended
// strings. "[Bo] yo" gives 2 + 2 + 3 + 3 = 10, hence 0x0A. The id shows the route taken: C3 0B
// from the room, DC 07 from the lobby, E1 07 for a whisper from either, 69 1D for the family.
TEST_F(ChatSendTest, EachKindOfLineGoesOutAsItsMessage)
{
    struct Case {
        std::uint32_t at;
        EChatForm form;
        std::string line;
        EChatSend result;
        Bytes frame; // empty: nothing sent
        // What the edit text holds afterwards: empty after plain chat, the prefix after a whisper
        // or family line so the next one goes to the same target, and "keep" where it was not
        // touched. A whisper to oneself sends nothing and still empties it.
        std::string edit;
    };
    // The times lie 4000 ms apart, past both the 1000 ms wait for a new text and the 3000 ms wait
    // for a repeat. That lets "[Bo] yo" go out twice running, at 22000 and 26000.
    const Case cases[] = {
        {10000, EChatForm::kRoom, "hi", EChatSend::kSent, {0x07, 0x00, 0xC3, 0x0B, 'h', 'i', 0x00}, ""},
        {14000, EChatForm::kLobby, "ho", EChatSend::kSent, {0x07, 0x00, 0xDC, 0x07, 'h', 'o', 0x00}, ""},
        // Without the blank after the bracket the whole line is lobby chat.
        {18000, EChatForm::kLobby, "[Bo]yo", EChatSend::kSent,
         {0x0B, 0x00, 0xDC, 0x07, '[', 'B', 'o', ']', 'y', 'o', 0x00}, ""},
        {22000, EChatForm::kRoom, "[Bo] yo", EChatSend::kSent,
         {0x0A, 0x00, 0xE1, 0x07, 'B', 'o', 0x00, 'y', 'o', 0x00}, "[Bo] "},
        {26000, EChatForm::kLobby, "[Bo] yo", EChatSend::kSent,
         {0x0A, 0x00, 0xE1, 0x07, 'B', 'o', 0x00, 'y', 'o', 0x00}, "[Bo] "},
        // The blank at byte 18 still ends the name; at byte 19 it does not.
        {30000, EChatForm::kLobby, "[ABCDEFGHIJKLMNOP] x", EChatSend::kSent,
         {0x17, 0x00, 0xE1, 0x07, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 0x00,
          'x', 0x00},
         "[ABCDEFGHIJKLMNOP] "},
        {34000, EChatForm::kLobby, "[ABCDEFGHIJKLMNOPQ] x", EChatSend::kSent,
         {0x1A, 0x00, 0xDC, 0x07, '[', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
          'Q', ']', ' ', 'x', 0x00},
         ""},
        {38000, EChatForm::kLobby, gbk::FromUtf8("/家族 up"), EChatSend::kSent,
         {0x0D, 0x00, 0x69, 0x1D, 'S', 't', 'a', 'r', 's', 0x00, 'u', 'p', 0x00}, gbk::FromUtf8("/家族 ")},
        {42000, EChatForm::kLobby, "[Me] self", EChatSend::kNothing, {}, ""},
        {46000, EChatForm::kLobby, "[Bo] ", EChatSend::kNothing, {}, "keep"},
        {50000, EChatForm::kLobby, "", EChatSend::kNothing, {}, "keep"},
    };
    for (const Case& c : cases) {
        At(c.at);
        // The recorder is shared by all cases. Both lists are emptied so that index 0 is this
        // case's message in each.
        net.sent.clear();
        net.replies.clear();
        std::string edit = "keep";
        EXPECT_EQ(SendTypedChat(c.line, filter, &edit, c.form), c.result) << c.line;
        EXPECT_EQ(edit, c.edit) << c.line;
        if (c.frame.empty()) {
            EXPECT_TRUE(net.sent.empty()) << c.line;
            continue;
        }
        // An assertion that ends the test, because the lines below index the first message.
        ASSERT_EQ(net.sent.size(), 1u) << c.line;
        EXPECT_EQ(RecordingNet::Frame(net.sent[0]), c.frame) << c.line;
        EXPECT_FALSE(net.replies[0]);
    }
}

// The line still counts as family chat when there is no family, so it must neither fall back to
// lobby chat nor be lost from the edit text.
TEST_F(ChatSendTest, FamilyChatWithoutAFamilySendsNothingAndKeepsTheLine)
{
    local->inFamily = 0;
    local->familyName.clear();
    std::string edit = "keep";
    EXPECT_EQ(SendTypedChat(gbk::FromUtf8("/家族 up"), filter, &edit, EChatForm::kLobby), EChatSend::kNothing);
    EXPECT_EQ(edit, "keep");
    EXPECT_TRUE(net.sent.empty());
}

// Waits count from the last line sent, at 10000. "other" comes 500 ms later and is dropped; the
// repeat at 2000 ms is warned about; at 3100 ms it passes. Had the warned line restarted the wait,
// 13100 would be only 1100 ms after it and would be warned about again.
TEST_F(ChatSendTest, FloodingLinesAreHeldBackAndWordsFiltered)
{
    At(10000);
    EXPECT_EQ(SendTypedChat("so bad", filter), EChatSend::kSent);
    ASSERT_EQ(net.sent.size(), 1u);
    CMsg& sent = net.sent[0];
    std::string text;
    sent.ReadString(text);
    // Filtering keeps the length: six bytes go in and six come out, with "so " intact and "bad"
    // gone. What stands in its place is left open.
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

// The payload is the style as four bytes, low byte first, then the text: E5 86 01 00 is 0x186E5,
// or 100069. Small and big loudspeakers differ in their message id, and only the count of the
// active kind matters: five big ones do not help when a small one is active and none is left.
TEST_F(ChatSendTest, ALoudspeakerLineGoesOnTheActiveLoudspeakerInItsStyle)
{
    struct Case {
        std::int32_t speaker;
        std::uint32_t small, big;
        std::int32_t style;
        std::string line;
        EChatSend result;
        Bytes frame; // empty: nothing sent
    };
    const Case cases[] = {
        // No style active: the default one, 100069.
        {kSmallSpeakerItem, 2, 0, kNoItem, "hey", EChatSend::kSent,
         {0x0C, 0x00, 0xFD, 0x07, 0xE5, 0x86, 0x01, 0x00, 'h', 'e', 'y', 0x00}},
        {kBigSpeakerItem, 0, 1, kBlueMessageStyle, "hey", EChatSend::kSent,
         {0x0C, 0x00, 0x04, 0x08, 0xE7, 0x86, 0x01, 0x00, 'h', 'e', 'y', 0x00}},
        // No target parsing: a whisper's brackets go out as they stand.
        {kSmallSpeakerItem, 1, 0, kGreenMessageStyle, "[Bo] x", EChatSend::kSent,
         {0x0F, 0x00, 0xFD, 0x07, 0xE8, 0x86, 0x01, 0x00, '[', 'B', 'o', ']', ' ', 'x', 0x00}},
        {kSmallSpeakerItem, 0, 5, kNoItem, "hey", EChatSend::kNothing, {}},
        {kBigSpeakerItem, 5, 0, kNoItem, "hey", EChatSend::kNothing, {}},
        {kNoItem, 5, 5, kNoItem, "hey", EChatSend::kNothing, {}},
        {kSmallSpeakerItem, 2, 0, kNoItem, "", EChatSend::kNothing, {}},
    };
    // Raised before each use, so the first case runs at 20000. Steps of 10000 ms clear the
    // loudspeaker's 5000 ms wait for a repeated text, which "hey" needs.
    std::uint32_t now = 10000;
    for (const Case& c : cases) {
        At(now += 10000);
        Arm(c.speaker, c.small, c.big, c.style);
        net.sent.clear();
        std::string edit = "keep";
        EXPECT_EQ(SendSpeakerChat(c.line, filter, &edit), c.result) << c.line;
        if (c.frame.empty()) {
            EXPECT_TRUE(net.sent.empty()) << c.line;
            EXPECT_EQ(edit, "keep");
            continue;
        }
        // Unlike typed chat, nothing is kept here, not even the "[Bo] " of the third case.
        EXPECT_EQ(edit, "");
        ASSERT_EQ(net.sent.size(), 1u) << c.line;
        EXPECT_EQ(RecordingNet::Frame(net.sent[0]), c.frame) << c.line;
        // Only the sent list is emptied between these cases, so the flag for this message is the
        // last one, not the first.
        EXPECT_FALSE(net.replies.back());
        // The count goes down only when the server's broadcast comes back.
        EXPECT_EQ(local->smallSpeakerCount, c.small);
        EXPECT_EQ(local->bigSpeakerCount, c.big);
    }
}

// The waits are longer than for chat: "other" is dropped at 2900 ms, short of 3000, and the repeat
// is warned about at 4000 ms, short of 5000, then passes at 5100.
TEST_F(ChatSendTest, LoudspeakerLinesHaveAFloodCheckOfTheirOwn)
{
    // Nine loudspeakers, so that running out can't be the reason a line is held back.
    Arm(kSmallSpeakerItem, 9, 0, kNoItem);
    At(10000);
    EXPECT_EQ(SendSpeakerChat("so bad", filter), EChatSend::kSent);
    // The chat check has not seen that line.
    EXPECT_EQ(SendTypedChat("so bad", filter), EChatSend::kSent);
    At(12900);
    EXPECT_EQ(SendSpeakerChat("other", filter), EChatSend::kDropped);
    At(14000);
    EXPECT_EQ(SendSpeakerChat("so bad", filter), EChatSend::kWarned);
    At(15100);
    EXPECT_EQ(SendSpeakerChat("so bad", filter), EChatSend::kSent);
    // Two loudspeaker lines with one chat line between them, which puts the last loudspeaker line
    // at index 2.
    ASSERT_EQ(net.sent.size(), 3u);
    CMsg& sent = net.sent[2];
    std::uint32_t style = 0;
    std::string text;
    // The style comes first in the payload and has to be read to reach the text.
    sent.ReadU32(&style);
    sent.ReadString(text);
    EXPECT_EQ(text.size(), 6u);
    EXPECT_EQ(text.find("bad"), std::string::npos);
}

namespace {

// Nine double-byte characters: 18 bytes, two past a nickname's field.
const std::string kLongName = "\xB0\xA1\xB0\xA2\xB0\xA3\xB0\xA4\xB0\xA5\xB0\xA6\xB0\xA7\xB0\xA8\xB0\xA9";

// Ends every field with a bar instead of putting bars between them, so an empty last field still
// shows: -1, "Bo" and "" become "-1|Bo||".
std::string Fields(const std::vector<std::string>& fields)
{
    std::string joined;
    for (const std::string& f : fields)
        joined += f + "|";
    return joined;
}

// What a reader made of the message, its fields joined; "dropped" when it
// refused the message.
std::string ReadAs(std::uint16_t id, CMsg message)
{
    using namespace chat_msg;
    // The message came in by value, so reading moves on in a copy. A reader that refuses it yields
    // nothing, and the case then breaks out to "dropped".
    switch (id) {
    case kMsgLobbyChatAck:
    case kMsgWhisperAck:
        if (const auto a = ReadChatLineAck(message))
            return Fields({a->sender, a->text});
        break;
    case kMsgWhisperFailAck:
        if (const auto a = ReadWhisperResultAck(message))
            return Fields({std::to_string(a->status), a->target, a->text});
        break;
    case kMsgFamilyChatAck:
        if (const auto a = ReadFamilyChatAck(message))
            return Fields({a->family, a->sender, a->text});
        break;
    // Both loudspeaker messages come here, and so would any id not listed above.
    default:
        if (const auto a = ReadSpeakerAck(message))
            return Fields({std::to_string(a->status), a->sender, std::to_string(a->style), a->text});
        break;
    }
    return "dropped";
}

} // namespace

// Each payload is read whole and then at every shorter length down to nothing. For "Bo", "hi" the
// cut to five bytes loses just the closing zero, and that alone must get the message dropped.
TEST_F(ChatSendTest, ChatMessagesAreReadFieldByFieldAndDroppedWhenCutShort)
{
    struct Case {
        std::uint16_t id;
        Bytes payload;
        std::string read;
        // The shortest prefix still taken: the whole payload, unless the
        // fields left out are not needed.
        std::size_t shortest;
    };
    const Case cases[] = {
        {kMsgLobbyChatAck, {'B', 'o', 0x00, 'h', 'i', 0x00}, "Bo|hi|", 6},
        {kMsgWhisperAck, {'B', 'o', 0x00, 'y', 'o', 0x00}, "Bo|yo|", 6},
        {kMsgWhisperFailAck, {0x00, 0x00, 0x00, 0x00, 'B', 'o', 0x00, 'y', 'o', 0x00}, "0|Bo|yo|", 10},
        // A whisper that did not arrive needs only its target.
        {kMsgWhisperFailAck, {0x01, 0x00, 0x00, 0x00, 'B', 'o', 0x00, 'y', 'o', 0x00}, "1|Bo|yo|", 7},
        {kMsgWhisperFailAck, {0xFF, 0xFF, 0xFF, 0xFF, 'B', 'o', 0x00}, "-1|Bo||", 7},
        {kMsgFamilyChatAck, {'S', 't', 0x00, 'B', 'o', 0x00, 'u', 'p', 0x00}, "St|Bo|up|", 9},
        {kMsgSmallSpeakerAck, {0x00, 0x00, 0x00, 0x00, 'B', 'o', 0x00, 0xE6, 0x86, 0x01, 0x00, 'h', 'i', 0x00},
         "0|Bo|100070|hi|", 14},
        {kMsgBigSpeakerAck, {0x00, 0x00, 0x00, 0x00, 'B', 'o', 0x00, 0xE8, 0x86, 0x01, 0x00, 'h', 'i', 0x00},
         "0|Bo|100072|hi|", 14},
        // A refused broadcast is only its status.
        {kMsgBigSpeakerAck, {0x02, 0x00, 0x00, 0x00}, "2||0||", 4},
    };
    for (const Case& c : cases) {
        Payload whole;
        whole.bytes = c.payload;
        EXPECT_EQ(ReadAs(c.id, whole.Msg(c.id)), c.read) << c.id << " " << c.read;
        // For the failed whisper, four status bytes and "Bo" with its zero make 7, so cuts to 7, 8
        // and 9 are still taken although the text is incomplete. What text is left then is not
        // checked.
        for (std::size_t n = 0; n < c.payload.size(); ++n) {
            const std::string read = ReadAs(c.id, whole.Cut(n).Msg(c.id));
            if (n < c.shortest)
                EXPECT_EQ(read, "dropped") << c.id << " " << c.read << " cut to " << n;
            else
                EXPECT_NE(read, "dropped") << c.id << " " << c.read << " cut to " << n;
        }
    }
}

// Nicknames keep 16 bytes: "A" to "P" of the twenty letters, or eight of the nine double-byte
// characters. The fields after a cut name must still read correctly, so the reader has to pass
// over the whole name, not just the part it keeps. The 40-byte family name and the 3000-byte text
// stay uncut.
TEST_F(ChatSendTest, NicknamesPastTheirFieldAreCutOnACharacterAndTextsKeptWhole)
{
    const std::string longText(3000, 'x');
    struct Case {
        std::uint16_t id;
        Payload payload;
        std::string read;
    };
    const Case cases[] = {
        {kMsgLobbyChatAck, Payload().str("ABCDEFGHIJKLMNOPQRST").str(longText),
         "ABCDEFGHIJKLMNOP|" + longText + "|"},
        {kMsgWhisperAck, Payload().str(kLongName).str("yo"), kLongName.substr(0, 16) + "|yo|"},
        {kMsgWhisperFailAck, Payload().i32(0).str(kLongName).str("yo"), "0|" + kLongName.substr(0, 16) + "|yo|"},
        {kMsgFamilyChatAck, Payload().str(std::string(40, 'F')).str(kLongName).str("up"),
         std::string(40, 'F') + "|" + kLongName.substr(0, 16) + "|up|"},
        {kMsgSmallSpeakerAck, Payload().i32(0).str("ABCDEFGHIJKLMNOPQRST").u32(100069).str("hi"),
         "0|ABCDEFGHIJKLMNOP|100069|hi|"},
        // Bytes after the last field are left alone.
        {kMsgLobbyChatAck, Payload().str("Bo").str("hi").u32(7), "Bo|hi|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAs(c.id, c.payload.Msg(c.id)), c.read) << c.id;
}
