// The word filter on a small list of its own: words inside longer words,
// overlapping words, mixed scripts, the cycling symbols, bytes that are not
// GBK; the line-break remover; the list file's rules and the shipped list;
// the room name of 3001 filtered by the room state's own filter.
#include "game/WordFilter.h"

#include "game/RoomState.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

class WordFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = CWordFilter::GetWordList();
        CWordFilter::SetWordList({u"他妈的", u"妈的你", u"fuck", u"FUCK", u"客服", u"SB ", u"abc", u"bcd", u"笨",
                                  u"over", u"不在列"});
    }
    void TearDown() override { CWordFilter::SetWordList(m_saved); }

private:
    std::vector<std::u16string> m_saved;
};

} // namespace

TEST_F(WordFilterTest, FilterHidesListedWordsBehindCyclingSymbols)
{
    const struct {
        std::string text, filtered;
    } cases[] = {
        {G("你是他妈的"), G("你是#@%")},
        // Overlapping words: the earlier in the list wins, the later keeps
        // what the symbols leave uncovered.
        {G("他妈的你"), G("#@%你")},
        {"abcd", "#@%d"},
        // The first listed word is hidden first even when it stands later in
        // the text; the search then starts again from the top.
        {G("妈的你他妈的"), G("@%*#@%")},
        // A word inside a longer word; a case the list does not carry.
        {"motherfucker", "mother#@%*er"},
        {"Fuck you", "Fuck you"},
        {"FUCK", "#@%*"},
        // Mixed scripts; the same word twice, in runs one symbol apart.
        {G("GM客服fuck"), G("GM@%#@%*")},
        {G("客服和客服"), G("#@和@%")},
        // A listed blank belongs to the word.
        {G("SB 好"), G("#@%好")},
        {"SB", "SB"},
        // Each run starts one symbol further, wrapping after the eighth.
        {G("笨笨笨笨笨笨笨笨笨"), "#@%*|~^$#"},
        // Entries after the end marker are not in force.
        {G("不在列"), G("不在列")},
        {G("hello 世界"), G("hello 世界")},
        {"", ""},
        // Bytes that are not GBK come back as '?'; the words around them
        // are still found.
        {"\xFF" + G("客服"), "?#@"},
        {G("客服") + "\x81", "#@?"},
        {"a\x81 b", "a? b"},
    };
    for (const auto& c : cases) {
        CWordFilter filter;
        EXPECT_EQ(filter.Filter(c.text.c_str()), c.filtered) << gbk::ToUtf8(c.text);
    }
    // A two-character word of four bytes becomes two one-byte symbols.
    CWordFilter filter;
    EXPECT_EQ(filter.Filter(G("客服").c_str()).size(), 2u);
    // The position carries over to the filter's next text.
    EXPECT_EQ(filter.Filter(G("笨").c_str()), "@");
    EXPECT_EQ(filter.Filter(nullptr), "");
}

TEST_F(WordFilterTest, RemoveLineBreaksKeepsEverythingElse)
{
    const struct {
        std::string text, kept;
    } cases[] = {
        {"\r\n", ""},
        {"a\r\nb\n", "ab"},
        {G("中\n文\r"), G("中文")},
        {G("没有换行"), G("没有换行")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CWordFilter::RemoveLineBreaks(c.text.c_str()), c.kept) << gbk::ToUtf8(c.text);
    EXPECT_EQ(CWordFilter::RemoveLineBreaks(nullptr), "");
}

TEST_F(WordFilterTest, WordListFileRules)
{
    // Notes, empty lines and entries of nothing but symbols are skipped;
    // a trailing blank stays; reading stops at the first end marker.
    CWordFilter::LoadWordListFromText("# a note\n坏\r\n\nSB \n$#\nend\n不\nover\n");
    EXPECT_EQ(CWordFilter::GetWordList(), (std::vector<std::u16string>{u"坏", u"SB "}));
    CWordFilter filter;
    EXPECT_EQ(filter.Filter(G("坏 SB # $#").c_str()), G("# @%*# $#"));

    // The installation's list: 131 words of one to seven characters, the
    // ASCII ones in both cases, customer service among them.
    const std::string shipped =
        testing_support::ReadFileBytes(testing_support::SourceDir() + "/data/filterwords.txt");
    ASSERT_FALSE(shipped.empty());
    CWordFilter::LoadWordListFromText(shipped);
    EXPECT_EQ(CWordFilter::CountWords(), 131u);
    for (const std::u16string& word : CWordFilter::GetWordList())
        EXPECT_TRUE(word.size() >= 1 && word.size() <= 7) << gbk::ToUtf8(gbk::FromUtf16(word));
    CWordFilter shippedFilter;
    EXPECT_EQ(shippedFilter.Filter(G("找客服 fuck FUCK Fuck").c_str()), G("找#@ @%*| %*|~ Fuck"));
}

TEST_F(WordFilterTest, RoomNameOfTheRenameAnswerIsFiltered)
{
    CRoomState room;
    CMsg first = Payload().str(G("客服的房间")).Msg(3001);
    room.OnMessage(first);
    EXPECT_EQ(room.renamedTitle, G("#@的房间"));
    // The room's filter goes on cycling from where it stopped.
    CMsg second = Payload().str(G("笨")).Msg(3001);
    room.OnMessage(second);
    EXPECT_EQ(room.renamedTitle, "@");
}
