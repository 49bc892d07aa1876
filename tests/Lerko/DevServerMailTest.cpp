// The development server's mailbox through its handler table: reading,
// sending in the mailbox's and the cards' forms, family mail, deleting,
// saving a gift, bills, and the answers to proposals, divorces and ring
// changes, and the family leader's position in his record. Each answer is
// checked byte for byte against payloads written out by hand; what the
// world then holds is checked beside it.
#include "tests/Lerko/HandlerHarness.h"

#include <gtest/gtest.h>

using handler_test::Harness;
using handler_test::Sent;

namespace {

// Ann leads a family of three; Bob and Cat are married; Dan is single.
constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman level=7 m=20
account name=bob password=pw nickname=Bob level=9 m=5
account name=cat password=pw nickname=Cat sex=woman level=2
account name=dan password=pw nickname=Dan level=3
group id=0
channel group=0 index=0 name=A0 capacity=100
couple partners=bob,cat ring=101
family id=1 name=Fam leader=ann members=ann,bob,dan
item owner=ann code=100725 slot=5 amount=1 name=Card
item owner=dan code=2001 slot=3 name=Coat
mail id=1 to=ann from=Dan title=Hi text=Hello date=d item=2001
mail id=2 to=ann from=Bob title=Bill text=Pay kind=200 price=15 item=2001
mail id=3 to=bob from=Ann title=Bill2 text=Pay kind=200 price=15 item=2001
mail id=4 to=ann from=Dan title=P kind=101
mail id=5 to=cat from=Bob title=D kind=99
mail id=6 to=cat from=Bob title=R kind=124
mail id=7 to=dan from=Ann title=P2 kind=102
mail id=8 to=cat from=Bob title=R2 kind=140
)";

const std::string kNone = "ffffff7f";

struct Mailbox {
    Harness h{kWorld};
    devserver::Session* ann = &h.LogIn("ann", "pw");
    devserver::Session* bob = &h.LogIn("bob", "pw");
    devserver::Session* cat = &h.LogIn("cat", "pw");
    devserver::Session* dan = &h.LogIn("dan", "pw");

    Mailbox() { h.Take(); }
    // What `s` was answered with `id`, alone.
    std::vector<std::string> Answer(devserver::Session* s, std::uint16_t request, const std::string& hex,
                                    std::uint16_t id)
    {
        h.Run(*s, request, hex);
        const auto out = h.To(*s, id);
        h.Take();
        return out;
    }
    void Add(std::int32_t id, const std::string& to, const std::string& from, std::uint8_t kind = 0)
    {
        devserver::Mail m;
        m.id = id;
        m.to = to;
        m.from = from;
        m.kind = kind;
        h.World().mail.push_back(std::move(m));
    }
    const devserver::Mail* MailOf(std::int32_t id)
    {
        for (const devserver::Mail& m : h.World().mail)
            if (m.id == id)
                return &m;
        return nullptr;
    }
    std::size_t Count(const std::string& to)
    {
        std::size_t n = 0;
        for (const devserver::Mail& m : h.World().mail)
            n += m.to == to ? 1 : 0;
        return n;
    }
};

} // namespace

TEST(DevServerMail, ReadingGivesTheDetailsOfOwnMailOnlyAndMarksItRead)
{
    Mailbox box;
    // Id, status 0, body, item, one of it, no expiry, no tip kind, its
    // name, no level limit, kind 0.
    EXPECT_EQ(box.Answer(box.ann, 6002, "01000000", 6003),
              (std::vector<std::string>{"01000000" "00000000" "48656c6c6f00" "d1070000" "01000000" "00" "00"
                                        "436f617400" "00000000" "00"}));
    EXPECT_TRUE(box.MailOf(1)->read);
    // A bill carries its kind; another player's mail is not found.
    EXPECT_EQ(box.Answer(box.ann, 6002, "02000000", 6003),
              (std::vector<std::string>{"02000000" "00000000" "50617900" "d1070000" "01000000" "00" "00"
                                        "436f617400" "00000000" "c8"}));
    EXPECT_EQ(box.Answer(box.ann, 6002, "03000000", 6003), (std::vector<std::string>{"03000000" "01000000"}));
    EXPECT_FALSE(box.MailOf(3)->read);
}

TEST(DevServerMail, SendingTakesTheMailboxsAndTheCardsKindsOnlyAndSaysWhyNot)
{
    struct Case {
        const char* name;
        std::string payload;  // receiver, title, body, kind
        const char* result;
        bool delivered;
    };
    const std::string toBob = "426f6200" "546900" "426f647900";  // Bob, Ti, Body
    const std::string longTitle = "426f6200" + std::string(82, '4') + "00" "7800" "00000000";
    const Case cases[] = {
        {"plain", toBob + "00000000", "00000000", true},
        {"letter paper 8", toBob + "08000000", "00000000", true},
        {"letter paper 15", toBob + "0f000000", "00000000", true},
        {"a bill is not the player's to send", toBob + "c8000000", "03000000", false},
        {"nor a proposal", toBob + "64000000", "03000000", false},
        {"a card kind in 32 bits", toBob + "02000000", "03000000", false},
        {"unknown receiver", "4e6f6f6e6500" "546900" "426f647900" "00000000", "01000000", false},
        {"title of 41 bytes", longTitle, "02000000", false},
        {"birthday card, spent", toBob + "02", "00000000", true},
        {"the card is gone", toBob + "02", "03000000", false},
        {"no wedding invitation held", toBob + "01", "03000000", false},
        {"plain mail in one byte", toBob + "00", "03000000", false},
    };
    Mailbox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = box.Count("bob");
        EXPECT_EQ(box.Answer(box.ann, 6004, c.payload, 6005), (std::vector<std::string>{c.result}));
        EXPECT_EQ(box.Count("bob"), before + (c.delivered ? 1 : 0));
    }
    const devserver::Mail& last = box.h.World().mail.back();
    EXPECT_EQ(last.from, "Ann");
    EXPECT_EQ(last.title, "Ti");
    EXPECT_EQ(last.kind, 2);
}

TEST(DevServerMail, AFullMailboxRefusesAndOnlyTheLeaderWritesToTheFamily)
{
    Mailbox box;
    for (int i = 0; i < 50; ++i)
        box.Add(100 + i, "cat", "X");
    EXPECT_EQ(box.Answer(box.ann, 6004, "43617400" "546900" "4200" "00000000", 6005),
              (std::vector<std::string>{"04000000"}));
    // A member may not; the leader reaches every other member.
    EXPECT_EQ(box.Answer(box.bob, 7520, "546900" "4200", 7521), (std::vector<std::string>{"ffffffff"}));
    EXPECT_EQ(box.Answer(box.cat, 7520, "546900" "4200", 7521), (std::vector<std::string>{"ffffffff"}));
    const std::size_t bob = box.Count("bob"), dan = box.Count("dan"), ann = box.Count("ann");
    EXPECT_EQ(box.Answer(box.ann, 7520, "546900" "4200", 7521), (std::vector<std::string>{"00000000"}));
    EXPECT_EQ(box.Count("bob"), bob + 1);
    EXPECT_EQ(box.Count("dan"), dan + 1);
    EXPECT_EQ(box.Count("ann"), ann);
}

TEST(DevServerMail, DeletingAndSavingAGiftTouchOwnMailOnly)
{
    Mailbox box;
    EXPECT_EQ(box.Answer(box.ann, 6006, "03000000", 6007), (std::vector<std::string>{"03000000" "01000000"}));
    EXPECT_NE(box.MailOf(3), nullptr);
    // The gift goes into the bag's first slot, as Ann's card stands outside
    // it, and only once; a bill keeps its item.
    EXPECT_EQ(box.Answer(box.ann, 6012, "01000000", 6013), (std::vector<std::string>{"01000000" "00000000"}));
    EXPECT_EQ(box.MailOf(1)->item, devserver::kNoItem);
    const devserver::Item& saved = box.h.World().items.back();
    EXPECT_EQ(saved.owner, "ann");
    EXPECT_EQ(saved.code, 2001);
    EXPECT_EQ(saved.slot, 400);
    EXPECT_EQ(saved.name, "Coat");
    EXPECT_EQ(box.Answer(box.ann, 6012, "01000000", 6013), (std::vector<std::string>{"01000000" "01000000"}));
    EXPECT_EQ(box.Answer(box.ann, 6012, "02000000", 6013), (std::vector<std::string>{"02000000" "01000000"}));
    EXPECT_EQ(box.Answer(box.ann, 6006, "01000000", 6007), (std::vector<std::string>{"01000000" "00000000"}));
    EXPECT_EQ(box.MailOf(1), nullptr);
    EXPECT_EQ(box.Answer(box.ann, 6008, "00", 6009), (std::vector<std::string>{"00000000"}));
    EXPECT_EQ(box.Count("ann"), 0u);
    EXPECT_EQ(box.Count("bob"), 1u);
}

TEST(DevServerMail, ABillIsPaidWithTheMCoinsItAsksOrRefusedAndTheBillerIsToldByMail)
{
    Mailbox box;
    // Bob holds 5 M coins of the 15 his bill asks.
    EXPECT_EQ(box.Answer(box.bob, 5018, "03000000" "01", 5019), (std::vector<std::string>{"04000000"}));
    EXPECT_EQ(box.MailOf(3)->kind, 200);
    EXPECT_EQ(box.Answer(box.bob, 5018, "03000000" "00", 5019), (std::vector<std::string>{"00000000"}));
    EXPECT_EQ(box.MailOf(3)->kind, 201);
    EXPECT_EQ(box.h.World().mail.back().to, "ann");
    EXPECT_EQ(box.h.World().mail.back().item, devserver::kNoItem);
    // Ann pays hers: her 20 M coins fall to 5, Bob gets the item by mail.
    EXPECT_EQ(box.Answer(box.ann, 5018, "02000000" "01", 5019), (std::vector<std::string>{"00000000"}));
    EXPECT_EQ(box.MailOf(2)->kind, 202);
    EXPECT_EQ(box.h.World().FindAccount("ann")->mCoins, 5);
    EXPECT_EQ(box.h.World().mail.back().to, "bob");
    EXPECT_EQ(box.h.World().mail.back().item, 2001);
    // A bill answered already, another's bill, a mail that is no bill.
    for (const char* payload : {"02000000" "01", "03000000" "00", "01000000" "01"})
        EXPECT_EQ(box.Answer(box.ann, 5018, payload, 5019), (std::vector<std::string>{"05000000"})) << payload;
}

TEST(DevServerMail, TheAnswersToProposalsDivorcesAndRingChangesFollowTheMailNotTheRequest)
{
    Mailbox box;
    // Ann accepts Dan's proposal of ring 101 although her request calls it
    // a divorce and names someone else: they marry, the mail goes.
    EXPECT_EQ(box.Answer(box.ann, 6502, "00" "01" "5a6f6500" "04000000" "63", 6503),
              (std::vector<std::string>{"01" "01" "00000000"}));
    EXPECT_EQ(box.h.World().FindAccount("ann")->spouse, "dan");
    EXPECT_EQ(box.h.World().FindAccount("dan")->ring, 101);
    EXPECT_EQ(box.MailOf(4), nullptr);
    // Dan, married now, cannot accept Ann's older proposal.
    EXPECT_EQ(box.Answer(box.dan, 6502, "01" "01" "416e6e00" "07000000" "66", 6503),
              (std::vector<std::string>{"01" "01" "f4ffffff"}));
    EXPECT_NE(box.MailOf(7), nullptr);
    // A mail that is gone or not his was withdrawn.
    EXPECT_EQ(box.Answer(box.dan, 6502, "01" "00" "416e6e00" "04000000" "65", 6503),
              (std::vector<std::string>{"01" "00" "f1ffffff"}));
    // Cat changes the ring to 104, refuses the ring change of 120 (no such
    // ring is asked of a refusal), then accepts Bob's divorce.
    EXPECT_EQ(box.Answer(box.cat, 6510, "00" "68000000" "06000000", 6511), (std::vector<std::string>{"00" "00000000"}));
    EXPECT_EQ(box.h.World().FindAccount("bob")->ring, 104);
    EXPECT_EQ(box.Answer(box.cat, 6510, "00" "78000000" "08000000", 6511), (std::vector<std::string>{"00" "02000000"}));
    EXPECT_EQ(box.Answer(box.cat, 6510, "01" "78000000" "08000000", 6511), (std::vector<std::string>{"01" "00000000"}));
    EXPECT_EQ(box.MailOf(8), nullptr);
    EXPECT_EQ(box.Answer(box.cat, 6502, "00" "01" "426f6200" "05000000" "63", 6503),
              (std::vector<std::string>{"00" "01" "00000000"}));
    EXPECT_TRUE(box.h.World().FindAccount("cat")->spouse.empty());
    EXPECT_TRUE(box.h.World().FindAccount("bob")->spouse.empty());
    // A ring change for a couple that is no more.
    box.Add(9, "cat", "Bob", 121);
    EXPECT_EQ(box.Answer(box.cat, 6510, "00" "65000000" "09000000", 6511), (std::vector<std::string>{"00" "01000000"}));
    // A divorce nobody asked for.
    box.Add(10, "cat", "Dan", 99);
    EXPECT_EQ(box.Answer(box.cat, 6502, "00" "01" "44616e00" "0a000000" "63", 6503),
              (std::vector<std::string>{"00" "01" "f6ffffff"}));
}

TEST(DevServerMail, TheLeadersRecordCarriesTheLeadersPosition)
{
    // The family block of 2001: name "Fam", number 1, the position (0xFF
    // the leader, 1 a member), no contribution, a member, no text.
    Mailbox box;
    for (const auto& [who, position] : {std::pair{box.ann, "ff"}, std::pair{box.bob, "01"}}) {
        const auto record = box.Answer(who, 2000, "", 2001);
        ASSERT_EQ(record.size(), 1u);
        EXPECT_NE(record[0].find(std::string("46616d00" "0100") + position + "00000000" "01" "00"), std::string::npos)
            << record[0];
    }
}
