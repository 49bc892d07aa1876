// The development server's marriage office through its handler table: a
// proposal, a divorce request and a ring change each become a mail to the
// other player, which is the sender's pending application until it is
// answered or withdrawn; the player record's marriage state and the
// office's list follow it. Each answer is checked byte for byte against
// payloads written out by hand, the mails beside them.
#include "tests/Lerko/HandlerHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using handler_test::HexOf;
using handler_test::Harness;

namespace {

// Bob, single, has the grass ring (kind 100, item 1421) and a silver one
// (kind 101) by its second item, 1428. Cal and Dee are married with the
// grass ring; Cal has the gold one (102, item 1422). Ann and Eve are
// single women, Fay a woman whose mailbox is full.
constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman
account name=bob password=pw nickname=Bob sex=man
account name=cal password=pw nickname=Cal sex=man
account name=dee password=pw nickname=Dee sex=woman
account name=eve password=pw nickname=Eve sex=woman
account name=fay password=pw nickname=Fay sex=woman
item owner=bob code=1421 slot=10 name=Grass
item owner=bob code=1428 slot=11 name=Silver
item owner=cal code=1422 slot=10 name=Gold
couple partners=cal,dee ring=100
)";

const std::string kAnn = "416e6e00", kBob = "426f6200", kCal = "43616c00", kDee = "44656500";
const std::string kProposalTitle = "b5c4c7f3bbe9b5c4d0fbd1d4";  // 的求婚的宣言
const std::string kDivorceTitle = "b5c4c0ebbbe9c7ebc7f3";        // 的离婚请求

struct Office {
    Harness h{Full()};
    devserver::Session* ann = &h.LogIn("ann", "pw");
    devserver::Session* bob = &h.LogIn("bob", "pw");
    devserver::Session* cal = &h.LogIn("cal", "pw");
    devserver::Session* dee = &h.LogIn("dee", "pw");

    static std::string Full()
    {
        std::string world = kWorld;
        for (int i = 0; i < 50; ++i)
            world += "mail id=" + std::to_string(100 + i) + " to=fay from=X\n";
        return world;
    }
    std::string Answer(devserver::Session& s, std::uint16_t request, const std::string& hex, std::uint16_t id)
    {
        h.Run(s, request, hex);
        const auto out = h.To(s, id);
        h.Take();
        return out.size() == 1 ? out[0] : "answers: " + std::to_string(out.size());
    }
    // The record's sex and marriage state, the couple's nickname and ring.
    std::string Marriage(devserver::Session& s)
    {
        const std::string record = Answer(s, 2000, "", 2001);
        const std::string nickname = HexOf(h.World().FindAccount(s.account)->nickname) + "00";
        const std::size_t at = 8 + nickname.size() + 2;
        std::size_t end = at + 2;
        while (end + 2 <= record.size() && record.compare(end, 2, "00") != 0)
            end += 2;
        return record.substr(at, end + 4 - at);
    }
    const devserver::Mail* MailTo(const std::string& account)
    {
        const devserver::Mail* found = nullptr;
        for (const devserver::Mail& m : h.World().mail)
            if (m.to == account)
                found = &m;
        return found;
    }
    std::string Propose(devserver::Session& from, const std::string& to, const std::string& ring)
    {
        return Answer(from, 6500, "01" + to + "566f7700" + ring, 6501);  // vow "Vow"
    }
};

std::string DateHex(const devserver::Mail& m) { return HexOf(m.date) + "00"; }

std::string U32(std::uint32_t v)
{
    devserver::PayloadWriter w;
    w.U32(v);
    return devserver::ToHex(w.View());
}

} // namespace

TEST(DevServerMarriage, AProposalIsAMailToTheOtherWhichTheListAndTheRecordShowUntilItIsAnswered)
{
    Office o;
    EXPECT_EQ(o.Marriage(*o.bob), "00" "00" "00");  // single, no couple, no ring
    EXPECT_EQ(o.Answer(*o.bob, 6512, "", 6513), "00");

    EXPECT_EQ(o.Propose(*o.bob, kAnn, "64"), "01" "00000000");
    const devserver::Mail* mail = o.MailTo("ann");
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->from, "Bob");
    EXPECT_EQ(HexOf(mail->title), "426f62" + kProposalTitle);
    EXPECT_EQ(mail->text, "Vow");
    EXPECT_EQ(mail->kind, 100);
    const std::int32_t id = mail->id;
    // His record says a proposal waits; the list names Ann, the ring kind
    // and when he sent it.
    EXPECT_EQ(o.Marriage(*o.bob), "01" "00" "00");
    EXPECT_EQ(o.Answer(*o.bob, 6512, "", 6513), "01" + kAnn + "64" + DateHex(*mail));
    EXPECT_EQ(o.Marriage(*o.ann), "00" "00" "00");  // hers does not
    // A second proposal while it waits is refused.
    EXPECT_EQ(o.Propose(*o.bob, "45766500", "64"), "01" "fbffffff");

    // Ann accepts from her mailbox: they are married with the grass ring.
    EXPECT_EQ(o.Answer(*o.ann, 6502, "01" "01" + kBob + U32(static_cast<std::uint32_t>(id)) + "64", 6503),
              "01" "01" "00000000");
    EXPECT_EQ(o.Marriage(*o.bob), "03" + kAnn + "64");
    EXPECT_EQ(o.Marriage(*o.ann), "03" + kBob + "64");
    EXPECT_EQ(o.MailTo("ann"), nullptr);
    EXPECT_EQ(o.Answer(*o.bob, 6512, "", 6513), "00");
}

TEST(DevServerMarriage, AProposalIsRefusedForEachCheckInTurn)
{
    struct Case {
        const char* what;
        bool byCal;
        std::string payload;
        const char* result;
    };
    const Case cases[] = {
        {"a receiver of 17 bytes", false, "01" + HexOf("Abcdefghijklmnopq") + "00" "00" "64", "ffffffff"},
        {"married already", true, "01" + kAnn + "00" "64", "f4ffffff"},
        {"a ring he does not have", false, "01" + kAnn + "00" "66", "fdffffff"},
        {"no ring kind", false, "01" + kAnn + "00" "00", "fdffffff"},
        {"nobody of that name", false, "01" + HexOf("Nobody") + "00" "00" "64", "faffffff"},
        {"no name", false, "01" "00" "00" "64", "faffffff"},
        {"another man", false, "01" + kCal + "00" "64", "f9ffffff"},
        {"a married woman", false, "01" + kDee + "00" "64", "f2ffffff"},
        {"a full mailbox", false, "01" + HexOf("Fay") + "00" "00" "64", "9cffffff"},
    };
    for (const Case& c : cases) {
        Office o;
        const std::size_t mails = o.h.World().mail.size();
        EXPECT_EQ(o.Answer(c.byCal ? *o.cal : *o.bob, 6500, c.payload, 6501), std::string("01") + c.result) << c.what;
        EXPECT_EQ(o.h.World().mail.size(), mails) << c.what;
    }
    // The silver ring counts by its second item.
    Office o;
    EXPECT_EQ(o.Propose(*o.bob, kAnn, "65"), "01" "00000000");
    EXPECT_EQ(o.MailTo("ann")->kind, 101);
}

TEST(DevServerMarriage, AWithdrawnProposalLeavesNothingToAnswer)
{
    Office o;
    ASSERT_EQ(o.Propose(*o.bob, kAnn, "64"), "01" "00000000");
    const std::int32_t id = o.MailTo("ann")->id;
    EXPECT_EQ(o.Answer(*o.bob, 6504, "01000000", 6505), "01" "00000000");
    EXPECT_EQ(o.MailTo("ann"), nullptr);
    EXPECT_EQ(o.Marriage(*o.bob), "00" "00" "00");
    // Again: there is none; nor a divorce request to withdraw.
    EXPECT_EQ(o.Answer(*o.bob, 6504, "01000000", 6505), "01" "01000000");
    EXPECT_EQ(o.Answer(*o.bob, 6504, "00000000", 6505), "00" "01000000");
    // Ann's answer to it finds it withdrawn.
    EXPECT_EQ(o.Answer(*o.ann, 6502, "01" "01" + kBob + U32(static_cast<std::uint32_t>(id)) + "64", 6503),
              "01" "01" "f1ffffff");
    EXPECT_TRUE(o.h.World().FindAccount("ann")->spouse.empty());
}

TEST(DevServerMarriage, ADivorceRequestGoesToTheSpouseAndMayBeWithdrawn)
{
    Office o;
    // Not to another than the spouse, not by a single player.
    EXPECT_EQ(o.Answer(*o.cal, 6500, "00" + kAnn + "427965" "00", 6501), "00" "f6ffffff");
    EXPECT_EQ(o.Answer(*o.bob, 6500, "00" + kAnn + "427965" "00", 6501), "00" "f6ffffff");
    EXPECT_EQ(o.h.World().mail.size(), 50u);

    EXPECT_EQ(o.Answer(*o.cal, 6500, "00" + kDee + "427965" "00", 6501), "00" "00000000");
    const devserver::Mail* mail = o.MailTo("dee");
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(HexOf(mail->title), "43616c" + kDivorceTitle);
    EXPECT_EQ(mail->text, "Bye");
    EXPECT_EQ(mail->kind, 99);
    EXPECT_EQ(mail->from, "Cal");
    // His record says his request waits, hers that she is married; his
    // list names Dee with no ring kind.
    EXPECT_EQ(o.Marriage(*o.cal), "02" + kDee + "64");
    EXPECT_EQ(o.Marriage(*o.dee), "03" + kCal + "64");
    EXPECT_EQ(o.Answer(*o.cal, 6512, "", 6513), "02" + kDee + "00" + DateHex(*mail));
    EXPECT_EQ(o.Answer(*o.dee, 6512, "", 6513), "00");
    EXPECT_EQ(o.Answer(*o.cal, 6500, "00" + kDee + "00", 6501), "00" "fbffffff");

    // Withdrawn: the mail goes and he is married as before.
    EXPECT_EQ(o.Answer(*o.cal, 6504, "00000000", 6505), "00" "00000000");
    EXPECT_EQ(o.MailTo("dee"), nullptr);
    EXPECT_EQ(o.Marriage(*o.cal), "03" + kDee + "64");

    // Asked again and accepted: they are single.
    ASSERT_EQ(o.Answer(*o.cal, 6500, "00" + kDee + "00", 6501), "00" "00000000");
    const std::int32_t id = o.MailTo("dee")->id;
    EXPECT_EQ(o.Answer(*o.dee, 6502, "00" "01" + kCal + U32(static_cast<std::uint32_t>(id)) + "63", 6503),
              "00" "01" "00000000");
    EXPECT_EQ(o.Marriage(*o.cal), "00" "00" "00");
    EXPECT_EQ(o.Marriage(*o.dee), "00" "00" "00");
}

TEST(DevServerMarriage, ARingChangeAsksTheSpouseForARingOfTheAskersOwn)
{
    struct Case {
        const char* what;
        bool byBob;
        const char* ring;
        const char* result;
    };
    const Case cases[] = {
        {"single", true, "64", "01000000"},
        {"no ring kind", false, "63", "04000000"},
        {"past the last ring kind", false, "6a", "04000000"},
        {"the ring worn", false, "64", "02000000"},
        {"a ring he does not have", false, "65", "03000000"},
    };
    for (const Case& c : cases) {
        Office o;
        EXPECT_EQ(o.Answer(c.byBob ? *o.bob : *o.cal, 6506, std::string(c.ring) + "4e657700", 6507), c.result)
            << c.what;
        EXPECT_EQ(o.MailTo("dee"), nullptr) << c.what;
    }

    Office o;
    EXPECT_EQ(o.Answer(*o.cal, 6506, "66" "4e657700", 6507), "00000000");
    const devserver::Mail* mail = o.MailTo("dee");
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(HexOf(mail->title), "43616c" "b5c4bbbbbde4d6b8c7ebc7f3");  // 的换戒指请求
    EXPECT_EQ(mail->text, "New");
    EXPECT_EQ(mail->kind, 122);
    // One change waits at a time; the marriage state does not show it.
    EXPECT_EQ(o.Answer(*o.cal, 6506, "66" "00", 6507), "05000000");
    EXPECT_EQ(o.Marriage(*o.cal), "03" + kDee + "64");
    // Dee accepts: both wear the gold ring.
    const std::int32_t id = mail->id;
    EXPECT_EQ(o.Answer(*o.dee, 6510, "00" "66000000" + U32(static_cast<std::uint32_t>(id)), 6511), "00" "00000000");
    EXPECT_EQ(o.Marriage(*o.cal), "03" + kDee + "66");
    EXPECT_EQ(o.Marriage(*o.dee), "03" + kCal + "66");
}

TEST(DevServerMarriage, TheDemoWorldsDancerMayProposeToSally)
{
    std::ifstream in(testing_support::SourceDir() + "/data/world.txt", std::ios::binary);
    ASSERT_TRUE(in);
    Harness h(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    auto& dancer = h.LogIn("dancer", "dancer");
    auto& sally = h.LogIn("sally", "sally");
    const std::string sallyName = "c9afc0f2" "00";  // 莎莉
    h.Run(dancer, 6500, "01" + sallyName + "00" "65");  // the silver ring
    EXPECT_EQ(h.To(dancer, 6501), std::vector<std::string>{"01" "00000000"});
    h.Take();
    const devserver::Mail& mail = h.World().mail.back();
    EXPECT_EQ(mail.to, "sally");
    EXPECT_EQ(mail.kind, 101);
    h.Run(sally, 6502, "01" "01" "cee8d5dfd0a1c1d6" "00" + U32(static_cast<std::uint32_t>(mail.id)) + "65");
    EXPECT_EQ(h.To(sally, 6503), std::vector<std::string>{"01" "01" "00000000"});
    EXPECT_EQ(h.World().FindAccount("dancer")->spouse, "sally");
    EXPECT_EQ(h.World().FindAccount("sally")->ring, 101);
}
