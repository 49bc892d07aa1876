// The mail headers: one entry per mail id that keeps its first fields, the
// 6001 entries from hand-written bytes, and removal.
#include "game/MailList.h"

#include "tests/game/Payload.h"

#include <gtest/gtest.h>

TEST(MailList, CheckAnswerEntriesAndTheFirstOneKept)
{
    // count 2, a byte; {id 7, "Ann", "Hi", "d1", read 1, item 0x7FFFFFFF},
    //                  {id 7, "Bob", "Yo", "d2", read 0, item 5}
    const std::vector<std::uint8_t> bytes = {
        0x02, 0x00, 0x00, 0x00, 0x09, //
        0x07, 0x00, 0x00, 0x00, 'A', 'n', 'n', 0x00, 'H', 'i', 0x00, 'd', '1', 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x7F,
        0x07, 0x00, 0x00, 0x00, 'B', 'o', 'b', 0x00, 'Y', 'o', 0x00, 'd', '2', 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
    };
    Payload p;
    p.bytes = bytes;
    CMsg m = p.Msg(6001);
    CMailList mails;
    EXPECT_TRUE(mails.OnMailCheck(m)) << "the second entry is unread";
    ASSERT_EQ(mails.Mails().size(), 1u);
    const SMailHeader& mail = mails.Mails().front();
    EXPECT_EQ(mail.sender, "Ann");
    EXPECT_EQ(mail.title, "Hi");
    EXPECT_EQ(mail.dateText, "d1");
    EXPECT_EQ(mail.readFlag, 1);
    EXPECT_EQ(mail.itemCode, 0x7FFFFFFF);

    // Long texts are cut and the entry after them read where it is; a count
    // past the entries keeps the whole ones.
    CMailList other;
    CMsg longer = Payload().i32(3).u8(0)
                      .i32(1).str(std::string(30, 's')).str(std::string(50, 't')).str(std::string(30, 'd')).u8(1).i32(2)
                      .i32(2).str("x").str("y").str("z").u8(1).i32(3)
                      .i32(3).str("cut").Msg(6001);
    EXPECT_FALSE(other.OnMailCheck(longer));
    ASSERT_EQ(other.Mails().size(), 2u);
    EXPECT_EQ(other.Mails().front().sender, std::string(16, 's'));
    EXPECT_EQ(other.Mails().front().title, std::string(40, 't'));
    EXPECT_EQ(other.Mails().front().dateText, std::string(20, 'd'));
    EXPECT_EQ(other.Mails().back().itemCode, 3);
}

TEST(MailList, AddFindRemoveClear)
{
    CMailList mails;
    EXPECT_TRUE(mails.Mails().empty());
    SMailHeader a;
    a.mailId = 1;
    a.title = "first";
    SMailHeader& listed = mails.AddOrGet(a);
    listed.body = "opened";
    a.title = "again";
    EXPECT_EQ(&mails.AddOrGet(a), &listed);
    EXPECT_EQ(listed.title, "first");
    EXPECT_EQ(listed.body, "opened");
    SMailHeader b;
    b.mailId = 2;
    mails.AddOrGet(b);
    mails.Remove(9);
    EXPECT_EQ(mails.Mails().size(), 2u);
    mails.Remove(1);
    EXPECT_EQ(mails.Find(1), nullptr);
    ASSERT_NE(mails.Find(2), nullptr);
    mails.Clear();
    EXPECT_TRUE(mails.Mails().empty());
}
