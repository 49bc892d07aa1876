// The mailbox as a player answers his mail, against a script of the
// development server that checks every request byte for byte. The lobby's
// mail button opens it and it asks for the friends and the mail; a bill is
// read and paid, the first time refused for want of M coins, each answer
// followed by a fresh player record; a proposal is accepted after its
// proposer took it back, which removes it; a plain mail is answered, the
// first send refused for an unknown receiver with the window kept open,
// the second sent, each send followed by a record asked for.
#include "tests/e2e/LobbySelScript.h"

namespace {

using namespace e2e;

// The lobby's mail button; the Yes of a Yes/No box.
constexpr int kMailButtonX = 685, kMailButtonY = 278;
constexpr int kBoxYesX = 344, kBoxYesY = 367;
// The mailbox's rows, its reading pane's Accept (Reply in its place for a
// plain mail) and the send window's title, text and Send.
constexpr int kRowX = 200, kRowY = 160, kRowStep = 40;
constexpr int kAcceptX = 482, kAcceptY = 486;
constexpr int kTitleX = 578, kTitleY = 187, kTextX = 547, kTextY = 332, kSendX = 488, kSendY = 486;

// A text on the wire: GBK, with its NUL.
std::string Str(const char* utf8) { return Hex(gbk::FromUtf8(utf8)) + "00"; }

constexpr std::int32_t kNoItem = 0x7FFFFFFF;

struct Header {
    std::int32_t id;
    const char* sender;
    const char* title;
    std::int32_t item;
};

// MailCheckAck: the count, no more pieces, each mail's header unread.
std::string MailCheckHex(const std::vector<Header>& mails)
{
    std::string out = I32(std::int32_t(mails.size())) + U8(0);
    for (const Header& m : mails)
        out += I32(m.id) + Str(m.sender) + Str(m.title) + Str("12-20 09:00") + U8(0) + I32(m.item);
    return out;
}

// MailReadAck: status 0, the body, the attachment with its name and level
// limit, and last the mail's kind.
std::string MailReadHex(std::int32_t id, const char* body, std::int32_t item, const char* itemName, int kind)
{
    return I32(id) + I32(0) + Str(body) + I32(item) + I32(1) + Str("") + U8(0) + Str(itemName) + I32(3) + U8(kind);
}

class MailScriptTest : public LobbySelClientTest {
protected:
    platform::Image List() { return P().Shot(128, 116, 270, 264); }
    platform::Image Pane() { return P().Shot(404, 114, 286, 396); }
    // A row clicked until the reading pane shows `picture`.
    ::testing::AssertionResult Read(int row, const std::string& picture)
    {
        return ShowsAfter([&] { P().Click(kRowX, kRowY + kRowStep * row); }, [&] { return Pane(); }, picture, 10s, 3);
    }
    // Accept and the confirmation's Yes, until the box shows the answer
    // `picture`, which is closed.
    void AcceptAndConfirm(const std::string& confirm, const std::string& answer)
    {
        P().Click(kAcceptX, kAcceptY);
        ASSERT_TRUE(Shows([&] { return Box(); }, confirm, 30s)) << Logs();
        ASSERT_TRUE(GoneAfter([&] { P().Click(kBoxYesX, kBoxYesY); }, [&] { return Box(); }, confirm, 5s, 3))
            << Logs();
        ASSERT_NO_FATAL_FAILURE(Told(answer));
    }
    // The box showing `picture`, closed.
    void Told(const std::string& picture)
    {
        ASSERT_TRUE(Shows([&] { return Box(); }, picture, 30s)) << Logs();
        ASSERT_TRUE(GoneAfter([&] { P().Click(kBoxButtonX, kBoxButtonY); }, [&] { return Box(); }, picture, 5s, 3))
            << Logs();
    }
};

TEST_F(MailScriptTest, ABillIsPaidOnceTheCoinsAreThereAWithdrawnProposalGoesAndAReplyIsSentOnItsSecondTry)
{
    const std::string card = gbk::FromUtf8("双倍积分卡");
    const std::string script =
        ToLobby({}) +
        // The mailbox asks for the friends and the mail.
        "expect 2031 plain within 60000 ms\n"
        "expect 6000 plain\n"
        "send 2032 plain " + I32(0) + I32(0) + "\n"
        "send 6001 plain " +
        MailCheckHex({{21, "sally", "账单", 100060}, {22, "lily", "lily的求婚的宣言", kNoItem},
                      {23, "sally", "你好", kNoItem}}) + "\n" +
        // The bill, read; paid without the coins, then with them, a record
        // asked for after each answer.
        "expect 6002 plain " + I32(21) + " within 60000 ms\n"
        "send 6003 plain " + MailReadHex(21, "请付款", 100060, "双倍积分卡", 200) + "\n"
        "expect 5018 plain " + I32(21) + "01 within 60000 ms\n"
        "send 5019 plain " + I32(4) + "\n"
        "expect 2000 plain\n"
        "send 2001 plain " + PlayerInfoHex() + "\n"
        "expect 5018 plain " + I32(21) + "01 within 60000 ms\n"
        "send 5019 plain " + I32(0) + "\n"
        "expect 2000 plain\n"
        "send 2001 plain " + PlayerInfoHex() + "\n" +
        // The proposal, accepted: lily, the nickname before the title's
        // words, had taken it back.
        "expect 6002 plain " + I32(22) + " within 60000 ms\n"
        "send 6003 plain " + MailReadHex(22, "嫁给我吧", kNoItem, "", 100) + "\n"
        "expect 6502 plain 0101" + Str("lily") + I32(22) + "64 within 60000 ms\n"
        "send 6503 plain 0101" + I32(-15) + "\n" +
        // The plain mail, now the second row, answered: an unknown
        // receiver first, then sent.
        "expect 6002 plain " + I32(23) + " within 60000 ms\n"
        "send 6003 plain " + MailReadHex(23, "晚上见", kNoItem, "", 0) + "\n"
        "expect 6004 plain " + Str("sally") + Str("re") + Str("ok") + I32(0) + " within 60000 ms\n"
        "expect 2000 plain\n"
        "send 6005 plain " + I32(1) + "\n"
        "send 2001 plain " + PlayerInfoHex() + "\n"
        "expect 6004 plain " + Str("sally") + Str("re") + Str("ok") + I32(0) + " within 60000 ms\n"
        "expect 2000 plain\n"
        "send 6005 plain " + I32(0) + "\n"
        "send 2001 plain " + PlayerInfoHex() + "\n" + Pause(12);
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());

    ASSERT_TRUE(ShowsAfter([&] { P().Click(kMailButtonX, kMailButtonY); }, [&] { return List(); },
                           "mailscript_list.png", 15s, 3))
        << Logs();
    ASSERT_TRUE(Read(0, "mailscript_bill.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(AcceptAndConfirm("mailscript_box_pay.png", "mailscript_box_no_coins.png"));
    ASSERT_NO_FATAL_FAILURE(AcceptAndConfirm("mailscript_box_pay.png", "mailscript_box_paid.png"));
    // Paid, the bill asks nothing more.
    EXPECT_TRUE(Shows([&] { return Pane(); }, "mailscript_bill_paid.png")) << Logs();

    ASSERT_TRUE(Read(1, "mailscript_proposal.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(AcceptAndConfirm("mailscript_box_marry.png", "mailscript_box_withdrawn.png"));
    EXPECT_TRUE(Shows([&] { return List(); }, "mailscript_list_answered.png")) << Logs();

    ASSERT_TRUE(Read(1, "mailscript_plain.png")) << Logs();
    // Reply stands where Accept stood, and addresses the sender.
    ASSERT_TRUE(ShowsAfter([&] { P().Click(kAcceptX, kAcceptY); }, [&] { return Pane(); }, "mailscript_reply.png",
                           10s, 3))
        << Logs();
    P().Click(kTitleX, kTitleY);
    P().Type("re");
    P().Click(kTextX, kTextY);
    P().Type("ok");
    P().Click(kSendX, kSendY);
    ASSERT_NO_FATAL_FAILURE(Told("mailscript_box_unknown.png"));
    // The window is still open with its texts: sent again.
    P().Click(kSendX, kSendY);
    ASSERT_NO_FATAL_FAILURE(Told("mailscript_box_sent.png"));

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

} // namespace
