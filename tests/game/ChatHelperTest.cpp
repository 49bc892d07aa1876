// The chat helpers: the emote table as the picker and the text controls see
// it, emotes found in ASCII and Chinese texts, the split of typed lines into
// target and text (GBK characters whose trail byte is ']' included), and
// both flood checks at their time boundaries on a fake clock.
#include "game/ChatHelper.h"

#include "System/Timer.h"
#include "game/PlayerMgr.h"
#include "platform/Gbk.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

struct Found {
    std::int32_t first, last;
    std::string animation;
    bool operator==(const Found&) const = default;
};

std::vector<Found> Find(const std::string& text)
{
    std::vector<SEmoteMark*> marks;
    CChatHelper::FindEmotes(text.c_str(), &marks);
    std::vector<Found> out;
    for (SEmoteMark* m : marks) {
        EXPECT_NE(m->icon, nullptr);
        EXPECT_EQ(m->frameInterval, 200);
        out.push_back({m->firstByte, m->lastByte, m->animationName});
        delete m;
    }
    return out;
}

} // namespace

TEST(EmoteTableTest, EveryCommandIsFoundAloneAsItsOwnEntry)
{
    ASSERT_EQ(CChatHelper::GetEmoteCount(), 48u);
    // A few entries as the picker shows them: the table order is not the
    // order of the picture numbers.
    const struct {
        std::uint32_t index;
        const char* command;
        const char* animation;
    } known[] = {{0, "/开始", "S_Expression2.an"},  {1, "/GO", "S_Expression3.an"},
                 {5, "/?", "S_Expression15.an"},   {16, "/打哈欠", "S_Expression1.an"},
                 {19, "/破碎的心", "S_Expression24.an"}, {47, "/我吐", "S_Expression48.an"}};
    for (const auto& k : known) {
        std::string command;
        CChatHelper::GetEmoteCommand(k.index, command);
        EXPECT_EQ(command, G(k.command)) << k.index;
        EXPECT_EQ(Find(command), (std::vector<Found>{{0, std::int32_t(command.size()) - 1, k.animation}})) << k.index;
    }
    // Each command, typed alone, yields one mark and no other command's.
    for (std::uint32_t i = 0; i < 48; ++i) {
        std::string command;
        CChatHelper::GetEmoteCommand(i, command);
        ASSERT_EQ(command[0], '/') << i;
        EXPECT_EQ(Find(command).size(), 1u) << i;
    }
    std::string past = "x";
    CChatHelper::GetEmoteCommand(48, past);
    EXPECT_TRUE(past.empty());
}

TEST(ChatHelperTest, FindEmotesInAsciiAndChineseTexts)
{
    const struct {
        std::string text;
        std::vector<Found> marks;
    } cases[] = {
        // The same command in both cases, back to back.
        {"/GO/go", {{0, 2, "S_Expression3.an"}, {3, 5, "S_Expression3.an"}}},
        // Text order wins over table order.
        {"abcdef " + G("/心 /开始"), {{7, 9, "S_Expression26.an"}, {11, 15, "S_Expression2.an"}}},
        // Commands at both edges of a Chinese text.
        {G("/!中文/?"), {{0, 1, "S_Expression21.an"}, {6, 7, "S_Expression15.an"}}},
        {G("你好/流泪"), {{4, 8, "S_Expression12.an"}}},
        {G("/破碎的心/心"), {{0, 8, "S_Expression24.an"}, {9, 11, "S_Expression26.an"}}},
        // Half a command, a command cut by its last character, no command.
        {"/G /", {}},
        {G("/破碎的"), {}},
        {G("你好 hello"), {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.text), c.marks) << gbk::ToUtf8(c.text);
}

TEST(ChatHelperTest, ParseChatTargetSplitsWhispersAndFamilyChat)
{
    CPlayerMgr players;
    const struct {
        std::string line;
        bool inFamily;
        std::uint8_t result;
        std::string target, text;
    } cases[] = {
        {G("/家族 ab"), false, CChatHelper::kFamily, "", "ab"},
        {G("/家族 ab"), true, CChatHelper::kFamily, G("星光"), "ab"},
        {G("/家族 "), true, CChatHelper::kFamily, G("星光"), ""},
        {G("/家族"), true, CChatHelper::kPlain, "", G("/家族")},
        {"[abc] hi", false, CChatHelper::kWhisper, "abc", "hi"},
        {"[] hi", false, CChatHelper::kPlain, "", "[] hi"},
        {"[a] ", false, CChatHelper::kWhisper, "a", ""},
        {"[a]", false, CChatHelper::kPlain, "", "[a]"},
        // The last "] " ends the name, as long as its blank is byte 18 or earlier.
        {"[ab] c] d", false, CChatHelper::kWhisper, "ab] c", "d"},
        {"[" + std::string(16, 'n') + "] x", false, CChatHelper::kWhisper, std::string(16, 'n'), "x"},
        {"[" + std::string(17, 'n') + "] x", false, CChatHelper::kPlain, "", "[" + std::string(17, 'n') + "] x"},
        {G("[名字] 你好"), false, CChatHelper::kWhisper, G("名字"), G("你好")},
        // 乚 is 0x81 0x5D in GBK: its trail byte is no closing bracket.
        {G("[乚 hi"), false, CChatHelper::kPlain, "", G("[乚 hi")},
        {G("[ab] 乚 hi"), false, CChatHelper::kWhisper, "ab", G("乚 hi")},
        {G("[名乚] hi"), false, CChatHelper::kWhisper, G("名乚"), "hi"},
        {"hello [a] b", false, CChatHelper::kPlain, "", "hello [a] b"},
        {"", false, CChatHelper::kPlain, "", ""},
    };
    for (const auto& c : cases) {
        players.Clear();
        SUserInfo self;
        self.nickname = "me";
        self.familyName = G("星光");
        self.inFamily = c.inFamily ? 1 : 0;
        players.AddPlayer(self, true, true);
        std::string line = c.line, target = "old";
        EXPECT_EQ(CChatHelper::ParseChatTarget(line, target), c.result) << gbk::ToUtf8(c.line);
        EXPECT_EQ(target, c.target) << gbk::ToUtf8(c.line);
        EXPECT_EQ(line, c.text) << gbk::ToUtf8(c.line);
    }
}

TEST(ChatHelperTest, FloodChecksAtTheirTimeBoundaries)
{
    testing_support::FakeClock clock;
    CFrameTimer frame;
    const auto at = [&](std::uint32_t ms) {
        clock.Set(ms);
        frame.Update();
    };
    constexpr std::uint32_t kStart = 100000;
    const struct {
        bool speaker;
        bool sameText;
        std::uint32_t after;
        std::uint8_t result;
    } cases[] = {
        {false, true, 2999, CChatHelper::kWarn},   {false, true, 3000, CChatHelper::kSend},
        {false, false, 999, CChatHelper::kDrop},   {false, false, 1000, CChatHelper::kSend},
        {true, true, 4999, CChatHelper::kWarn},    {true, true, 5000, CChatHelper::kSend},
        {true, false, 2999, CChatHelper::kDrop},   {true, false, 3000, CChatHelper::kSend},
    };
    for (const auto& c : cases) {
        CChatHelper chat;
        const auto check = [&](const std::string& text) {
            return c.speaker ? chat.CheckSpeakerFlood(text) : chat.CheckChatFlood(text);
        };
        at(kStart);
        ASSERT_EQ(check("hello"), CChatHelper::kSend);
        at(kStart + c.after);
        EXPECT_EQ(check(c.sameText ? "hello" : "other"), c.result)
            << (c.speaker ? "speaker " : "chat ") << (c.sameText ? "same " : "other ") << c.after;
    }

    // A line held back restarts no wait; a repeat let through restamps it.
    CChatHelper chat;
    at(kStart);
    EXPECT_EQ(chat.CheckChatFlood("a"), CChatHelper::kSend);
    at(kStart + 999);
    EXPECT_EQ(chat.CheckChatFlood("b"), CChatHelper::kDrop);
    at(kStart + 1000);
    EXPECT_EQ(chat.CheckChatFlood("b"), CChatHelper::kSend);
    at(kStart + 3999);
    EXPECT_EQ(chat.CheckChatFlood("b"), CChatHelper::kWarn);
    at(kStart + 4000);
    EXPECT_EQ(chat.CheckChatFlood("b"), CChatHelper::kSend);
    at(kStart + 4999);
    EXPECT_EQ(chat.CheckChatFlood("a"), CChatHelper::kDrop);
    // Chat and loudspeaker keep their own texts and times.
    EXPECT_EQ(chat.CheckSpeakerFlood("b"), CChatHelper::kSend);
}
