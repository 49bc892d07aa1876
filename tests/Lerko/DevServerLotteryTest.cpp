// The development server's lottery machine through its handler table: a
// pull spends a happy ticket, which the player record counts, and answers
// the class drawn with its prize, which arrives by mail; without a ticket
// the machine refuses and nothing is spent. Answers are checked byte for
// byte against payloads written out by hand.
#include "tests/Lerko/HandlerHarness.h"

#include <gtest/gtest.h>

#include <array>

using handler_test::Harness;

namespace {

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Ann has two tickets; the odds are the test's, the three prizes the same
// in every world.
std::string World(const std::string& lottery)
{
    return "account name=ann password=pw nickname=Ann sex=woman tickets=2\n"
           "account name=bob password=pw nickname=Bob\n" +
           lottery +
           "\nlottery-prize class=0 item=100000 amount=2 text=Horn\n"
           "lottery-prize class=1 item=100060 text=Card\n"
           "lottery-prize class=2 item=100140 amount=3 text=\"Big horn\"\n";
}

std::string Play(Harness& h, devserver::Session& s)
{
    h.Run(s, 3500);
    const auto out = h.To(s, 3501);
    h.Take();
    return out.size() == 1 ? out[0] : "answers: " + std::to_string(out.size());
}

// The record's ticket count and the eight values after it, the online
// time flag and minutes that end it.
std::string RecordTail(Harness& h, devserver::Session& s)
{
    h.Run(s, 2000);
    const auto out = h.To(s, 2001);
    h.Take();
    constexpr std::size_t kTailHex = 2 * (4 + 8 * 4 + 1 + 4);
    return out.size() == 1 && out[0].size() > kTailHex ? out[0].substr(out[0].size() - kTailHex) : "no record";
}

} // namespace

TEST(DevServerLottery, APullSpendsATicketAndMailsThePrizeOfTheClassDrawn)
{
    struct Case {
        const char* odds;
        const char* answer;  // after the status 0
        std::int32_t item;
        std::int32_t amount;
        const char* text;
    };
    const Case cases[] = {
        // Class 0, two small loudspeakers (100000), "Horn".
        {"1000,0,0", "a0860100" "486f726e00" "00", 100000, 2, "Horn"},
        // Class 1, a double-score card (100060), "Card".
        {"0,1000,0", "dc860100" "4361726400" "01", 100060, 1, "Card"},
        // Class 2, three big loudspeakers (100140), "Big horn".
        {"0,0,1000", "2c870100" "42696720686f726e00" "02", 100140, 3, "Big horn"},
    };
    for (const Case& c : cases) {
        Harness h(World(std::string("lottery seed=7 odds=") + c.odds));
        auto& ann = h.LogIn("ann", "pw");
        EXPECT_EQ(RecordTail(h, ann), "02000000" + Repeat("00000000", 8) + "00" "00000000") << c.odds;
        EXPECT_EQ(Play(h, ann), std::string("00000000") + c.answer) << c.odds;
        EXPECT_EQ(RecordTail(h, ann), "01000000" + Repeat("00000000", 8) + "00" "00000000") << c.odds;
        ASSERT_EQ(h.World().mail.size(), 1u) << c.odds;
        const devserver::Mail& prize = h.World().mail[0];
        EXPECT_EQ(prize.to, "ann");
        EXPECT_EQ(prize.from, "\xCF\xB5\xCD\xB3");  // 系统
        EXPECT_EQ(prize.item, c.item);
        EXPECT_EQ(prize.amount, c.amount);
        EXPECT_EQ(prize.kind, 0);
        EXPECT_NE(prize.text.find(c.text), std::string::npos) << prize.text;
        // The mailbox lists it, from the system with its item.
        h.Run(ann, 6000, "00000000");
        const auto list = h.To(ann, 6001);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].substr(0, 10 + 8 + 10), "01000000" "00" "01000000" "cfb5cdb300");
    }
}

TEST(DevServerLottery, APlayWithoutAPrizeAndAPullWithoutATicket)
{
    // No class drawn, and a class drawn that has no prize: both win
    // nothing, with no item, an empty text and class 255, and mail nothing.
    for (const char* lottery : {"lottery odds=0,0,0", "lottery odds=0,1000,0"}) {
        std::string world = World(lottery);
        if (std::string(lottery).find("0,1000") != std::string::npos)
            world.erase(world.find("lottery-prize class=1"), std::string("lottery-prize class=1 item=100060 text=Card\n").size());
        Harness h(world);
        auto& ann = h.LogIn("ann", "pw");
        EXPECT_EQ(Play(h, ann), "00000000" "ffffff7f" "00" "ff") << lottery;
        EXPECT_EQ(h.World().FindAccount("ann")->tickets, 1u) << lottery;
        EXPECT_TRUE(h.World().mail.empty()) << lottery;
    }

    // Two tickets, two plays; the third pull is refused with status 1 and
    // nothing more, and nothing is spent or mailed. Bob has none at all.
    Harness h(World("lottery odds=1000,0,0"));
    auto& ann = h.LogIn("ann", "pw");
    auto& bob = h.LogIn("bob", "pw");
    EXPECT_EQ(Play(h, ann).substr(0, 8), "00000000");
    EXPECT_EQ(Play(h, ann).substr(0, 8), "00000000");
    EXPECT_EQ(Play(h, ann), "01000000");
    EXPECT_EQ(Play(h, bob), "01000000");
    EXPECT_EQ(h.World().FindAccount("ann")->tickets, 0u);
    EXPECT_EQ(RecordTail(h, ann), "00000000" + Repeat("00000000", 8) + "00" "00000000");
    EXPECT_EQ(h.World().mail.size(), 2u);
}

TEST(DevServerLottery, TheSeedDecidesTheDrawsAndTheClassesComeAtTheirOdds)
{
    // A thousand plays at 300, 100 and 30 in 1000: each class comes near
    // its share, and the same seed draws the same classes again.
    const auto draws = [](const std::string& seed) {
        Harness h(World("lottery seed=" + seed + " odds=300,100,30"));
        h.World().FindAccount("ann")->tickets = 1000;
        auto& ann = h.LogIn("ann", "pw");
        std::string classes;
        for (int i = 0; i < 1000; ++i) {
            const std::string answer = Play(h, ann);
            classes += answer.substr(answer.size() - 2);
        }
        return classes;
    };
    const std::string first = draws("20261220");
    EXPECT_EQ(draws("20261220"), first);
    EXPECT_NE(draws("99"), first);
    std::array<int, 4> counts{};
    for (std::size_t i = 0; i < first.size(); i += 2) {
        const std::string c = first.substr(i, 2);
        ++counts[c == "00" ? 0 : c == "01" ? 1 : c == "02" ? 2 : 3];
    }
    EXPECT_GT(counts[0], 240);
    EXPECT_LT(counts[0], 360);
    EXPECT_GT(counts[1], 60);
    EXPECT_LT(counts[1], 140);
    EXPECT_GT(counts[2], 10);
    EXPECT_LT(counts[2], 55);
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], 1000);
}

TEST(DevServerLottery, TheWorldFileRefusesOddsBeyondTheWholeAndASecondPrizeOfAClass)
{
    for (const char* bad : {"lottery odds=600,300,200", "lottery odds=10,20", "lottery seed=0",
                            "lottery odds=0,0,0\nlottery-prize class=0 item=1 text=A\nlottery-prize class=0 item=2 text=B",
                            "lottery-prize class=3 item=1 text=A"}) {
        std::string error;
        EXPECT_FALSE(devserver::ParseWorld(bad, "w", error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}
