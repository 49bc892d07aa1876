// The development server's families through its handler table: the counts
// and the three lists of the first page, pages of all families, a search
// answered in parts, applying, withdrawing and leaving, the leader's
// dismissals and decisions on applicants, which nobody else may make, and
// founding a family. Each answer is checked byte for byte against payloads
// written out by hand, and the world beside it; the demo world has a
// family for each of these.
#include "tests/Lerko/HandlerHarness.h"
#include "tests/support/TestSupport.h"
#include "tools/devserver/Payload.h"
#include "tools/devserver/handlers/Records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

using handler_test::Harness;
using handler_test::HexOf;

namespace {

// Ann leads Fam: Bob (with a dissolution card) and Kit are its members, one
// more plays elsewhere, and Cat and Gus wait for Ann's answer. Hal leads
// Big, Ivy Old. Dan and Eve hold founding cards, Eve below the level; Fay
// is of no family and has no card.
constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann level=20
account name=bob password=pw nickname=Bob level=9
account name=kit password=pw nickname=Kit level=5
account name=cat password=pw nickname=Cat level=12
account name=gus password=pw nickname=Gus level=11
account name=dan password=pw nickname=Dan level=15
account name=eve password=pw nickname=Eve level=3
account name=fay password=pw nickname=Fay level=30
account name=hal password=pw nickname=Hal level=40
account name=ivy password=pw nickname=Ivy level=8
family id=1 name=Fam leader=ann members=bob,kit slogan=Go intro=We honour=50 emblem=3 rank=2 list=Top crowd=1
member family=1 account=bob title=Vice contribution=70
applicant family=1 account=cat time="12-19 20:30"
applicant family=1 account=gus time="12-20 09:00"
family id=2 name=Big leader=hal honour=900 list=Full crowd=20
family id=5 name=Old leader=ivy honour=60 emblem=7
item owner=bob code=100801 slot=400 name=Dis
item owner=dan code=100800 slot=400 name=Found
item owner=eve code=100800 slot=400 name=Found
)";

// Twelve families of a rule, Kara to Kure: Kara is the first (id 1) and
// has the least honour, Kure the last (id 12) and the most.
constexpr char kRuledWorld[] = R"(
account name=ann password=pw nickname=Ann
family-rule first-id=1 names=Ka,Ko,Ku endings=ra,ri,ru,re leaders=Lee lists=L
)";

// The families as the page and the search list them: name, leader,
// members, list text, honour.
const std::string kFamListed = "46616d00" "416e6e00" "0400" "546f7000" "32000000";
const std::string kBigListed = "42696700" "48616c00" "1500" "46756c6c00" "84030000";
const std::string kOldListed = "4f6c6400" "49767900" "0100" "00" "3c000000";
// And as the first page's lists: emblem, name, members, honour, list text.
const std::string kFamRanked = "0300" "46616d00" "0400" "32000000" "546f7000";
const std::string kBigRanked = "ffff" "42696700" "1500" "84030000" "46756c6c00";
const std::string kOldRanked = "0700" "4f6c6400" "0100" "3c000000" "00";

const std::string kOk = "00000000";

struct Families {
    explicit Families(const std::string& world = kWorld) : h(world) {}

    // What `s` was answered with `id`, every part of it.
    std::vector<std::string> Answers(devserver::Session& s, std::uint16_t request, const std::string& hex,
                                     std::uint16_t id)
    {
        h.Run(s, request, hex);
        const auto out = h.To(s, id);
        h.Take();
        return out;
    }
    // The single answer; "none" or "several" otherwise.
    std::string Answer(devserver::Session& s, std::uint16_t request, const std::string& hex, std::uint16_t id)
    {
        const auto out = Answers(s, request, hex, id);
        return out.size() == 1 ? out[0] : out.empty() ? "none" : "several";
    }
    // The account's session, logged in at the first call.
    devserver::Session& Player(const std::string& account, const std::string& password = "pw")
    {
        devserver::Session*& s = sessions[account];
        if (s == nullptr)
            s = &h.LogIn(account, password);
        return *s;
    }
    const devserver::Family& Fam() { return h.World().families[0]; }

    Harness h;
    std::map<std::string, devserver::Session*> sessions;
};

std::string Text(const std::string& ascii) { return HexOf(ascii) + "00"; }

// The family block of a player record whose nickname has three letters:
// after the 151 bytes before it, the family's name, number, the player's
// post, contribution, formal flag and application time.
std::string FamilyBlock(const std::string& record, std::size_t length)
{
    return record.substr(2 * 151, length);
}

// "P10,P11,..." with n names.
std::string Numbered(const std::string& prefix, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + prefix + std::to_string(10 + i);
    return out;
}

// The names of the families in a 7519 or 7528 answer, read back.
std::vector<std::string> RankedNames(const std::string& hex)
{
    const auto bytes = devserver::ParseHex(hex);
    devserver::PayloadReader in(*bytes);
    in.U8();
    const std::int32_t count = in.I32();
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < count && in.Ok(); ++i) {
        in.U16();
        names.push_back(in.Text(12));
        in.U16();
        in.I32();
        in.Text(10);
    }
    EXPECT_TRUE(in.Ok() && in.AtEnd()) << hex;
    return names;
}

} // namespace

TEST(DevServerFamily, TheFirstPageHasTheCountsTheNewestTheHottestAndTheHonourRanking)
{
    Families f;
    auto& fay = f.Player("fay");
    // Three families of 4, 21 and 1 members.
    EXPECT_EQ(f.Answer(fay, 7523, "", 7524), "03000000" "1a000000");
    const struct {
        const char* kind;
        std::string answer;
    } lists[] = {
        {"02", "02" "03000000" + kOldRanked + kBigRanked + kFamRanked},  // the last founded first
        {"01", "01" "03000000" + kBigRanked + kFamRanked + kOldRanked},  // the most members first
        {"00", "00" "03000000" + kBigRanked + kOldRanked + kFamRanked},  // the most honour first
        {"03", "03" "00000000"},                                         // no such list
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.kind);
        EXPECT_EQ(f.Answer(fay, 7518, l.kind, 7519), l.answer);
    }
}

TEST(DevServerFamily, TheNewestAndTheHottestAreTenAndTheHonourRankingIsEveryFamily)
{
    Families f(kRuledWorld);
    auto& ann = f.Player("ann");
    EXPECT_EQ(f.Answer(ann, 7523, "", 7524), "0c000000" "11010000");  // 12 families of 273 players
    EXPECT_EQ(RankedNames(f.Answer(ann, 7518, "02", 7519)),
              (std::vector<std::string>{"Kure", "Kuru", "Kuri", "Kura", "Kore", "Koru", "Kori", "Kora", "Kare", "Karu"}));
    EXPECT_EQ(RankedNames(f.Answer(ann, 7518, "01", 7519)),
              (std::vector<std::string>{"Koru", "Kori", "Kure", "Kora", "Kuru", "Kare", "Kuri", "Karu", "Kura", "Kari"}));
    EXPECT_EQ(RankedNames(f.Answer(ann, 7518, "00", 7519)),
              (std::vector<std::string>{"Kure", "Kuru", "Kuri", "Kura", "Kore", "Koru", "Kori", "Kora", "Kare", "Karu",
                                        "Kari", "Kara"}));
    // The newest, Kure: emblem 11, 35 members, honour 4289, its list text.
    // It has the first place, the rule's first family Kara the last.
    EXPECT_EQ(f.Answer(ann, 7518, "02", 7519).substr(0, 10 + 30), "02" "0a000000" "0b00" "4b75726500" "2300" "c1100000" "4c00");
    EXPECT_EQ(f.h.World().families[0].rank, 12);
    EXPECT_EQ(f.h.World().families[11].rank, 1);
}

TEST(DevServerFamily, TheHonourRankingStopsBeforeTheFrameIsFull)
{
    // 1600 families of 17 bytes each in the ranking: more than one frame.
    const std::string world = "account name=ann password=pw nickname=Ann\n"
                              "family-rule first-id=1 names=" + Numbered("N", 40) + " endings=" + Numbered("E", 40) +
                              " leaders=Lee lists=L\n";
    Families f(world);
    auto& ann = f.Player("ann");
    const std::string answer = f.Answer(ann, 7518, "00", 7519);
    const std::size_t listed = RankedNames(answer).size();
    EXPECT_GT(listed, 0u);
    EXPECT_LT(listed, 1600u);
    // Full: one entry more would not have fitted.
    EXPECT_LE(answer.size() / 2, 8000u);
    EXPECT_GT(answer.size() / 2 + 17, 8000u);
}

TEST(DevServerFamily, APageIsTenFamiliesFromItsIndexAndAShortOneEndsWithAnEmptyName)
{
    Families f;
    auto& fay = f.Player("fay");
    EXPECT_EQ(f.Answer(fay, 7516, "00000000", 7517), "00000000" + kFamListed + kBigListed + kOldListed + "00");
    EXPECT_EQ(f.Answer(fay, 7516, "02000000", 7517), "02000000" + kOldListed + "00");
    EXPECT_EQ(f.Answer(fay, 7516, "0a000000", 7517), "0a000000" "00");
    EXPECT_EQ(f.Answer(fay, 7516, "ffffffff", 7517), "ffffffff" "00");

    // Ten families fill a page, which then has no empty name at its end.
    Families ruled(kRuledWorld);
    auto& ann = ruled.Player("ann");
    const std::string kara = "4b61726100" "4c65653100" "0300" "4c00" "0a000000";
    const std::string page = ruled.Answer(ann, 7516, "00000000", 7517);
    EXPECT_EQ(page.substr(0, 8 + kara.size()), "00000000" + kara);
    const auto bytes = devserver::ParseHex(page);
    devserver::PayloadReader in(*bytes);
    in.U32();
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(in.Text(12).empty());
        in.Text(16);
        in.U16();
        in.Text(10);
        in.I32();
    }
    EXPECT_TRUE(in.Ok() && in.AtEnd());
    // Kuru (leader Lee11, 28 members, honour 3900) and Kure, then the end.
    EXPECT_EQ(ruled.Answer(ann, 7516, "0a000000", 7517),
              "0a000000" "4b75727500" "4c6565313100" "1c00" "4c00" "3c0f0000"
              "4b75726500" "4c6565313200" "2300" "4c00" "c1100000" "00");
}

TEST(DevServerFamily, ASearchAnswersInPartsOfFourFlaggedFirstBetweenAndLast)
{
    Families ruled(kRuledWorld);
    auto& ann = ruled.Player("ann");
    // Count and flag of each part, and the names it lists.
    const struct {
        const char* word;
        std::vector<std::string> heads;
        std::vector<std::vector<std::string>> names;
    } cases[] = {
        {"K", {"04000000" "01", "04000000" "00", "04000000" "02"},
         {{"Kara", "Kari", "Karu", "Kare"}, {"Kora", "Kori", "Koru", "Kore"}, {"Kura", "Kuri", "Kuru", "Kure"}}},
        {"a", {"04000000" "01", "02000000" "02"}, {{"Kara", "Kari", "Karu", "Kare"}, {"Kora", "Kura"}}},
        {"Kar", {"04000000" "01"}, {{"Kara", "Kari", "Karu", "Kare"}}},
        {"ri", {"03000000" "01"}, {{"Kari", "Kori", "Kuri"}}},
        {"Zed", {"00000000" "01"}, {{}}},  // nothing found: one empty first part
        {"", {"00000000" "01"}, {{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const auto parts = ruled.Answers(ann, 7527, Text(c.word), 7528);
        ASSERT_EQ(parts.size(), c.heads.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].substr(0, 10), c.heads[i]);
            const auto bytes = devserver::ParseHex(parts[i]);
            devserver::PayloadReader in(*bytes);
            const std::int32_t count = in.I32();
            in.U8();
            std::vector<std::string> names;
            for (std::int32_t n = 0; n < count; ++n) {
                names.push_back(in.Text(12));
                in.Text(16);
                in.U16();
                in.Text(10);
                in.I32();
            }
            EXPECT_TRUE(in.Ok() && in.AtEnd());
            EXPECT_EQ(names, c.names[i]);
        }
    }
    EXPECT_EQ(ruled.Answers(ann, 7527, Text("ri"), 7528),
              (std::vector<std::string>{"03000000" "01"
                                        "4b61726900" "4c65653200" "0a00" "4c00" "8f010000"
                                        "4b6f726900" "4c65653600" "2600" "4c00" "a3070000"
                                        "4b75726900" "4c6565313000" "1500" "4c00" "b70d0000"}));

    // A word matches whole characters only: the trail byte of 星 and the
    // lead byte of 光 are no match.
    Families f("account name=ann password=pw nickname=Ann\nfamily id=1 name=\"星光舞团\" leader=ann\n");
    auto& a = f.Player("ann");
    EXPECT_EQ(f.Answers(a, 7527, "c7b900", 7528), (std::vector<std::string>{"00000000" "01"}));
    EXPECT_EQ(f.Answers(a, 7527, "b9e200", 7528),
              (std::vector<std::string>{"01000000" "01" "d0c7b9e2cee8cdc500" "416e6e00" "0100" "00" "00000000"}));
}

TEST(DevServerFamily, TheOwnFamilysInformationAndListsAndTheRecordsFamilyBlock)
{
    Families f;
    auto& ann = f.Player("ann");
    // Found; leader Ann, slogan, introduction, honour 50, emblem 3, 0, four
    // members with the one elsewhere, place 2.
    EXPECT_EQ(f.Answer(ann, 7504, Text("Fam"), 7505),
              "00000000" "46616d00" "416e6e00" "476f00" "576500" "32000000" "0300" "0000" "0400" "02000000");
    // Members afresh: the leader, Bob with his title and contribution, Kit;
    // applicants afresh with their level and the time they applied.
    EXPECT_EQ(f.Answers(ann, 7508, "", 7509),
              (std::vector<std::string>{"01" "03000000" "01"
                                        "416e6e00" "14000000" "00" "00000000"
                                        "426f6200" "09000000" "5669636500" "46000000"
                                        "4b697400" "05000000" "00" "00000000",
                                        "00" "02000000" "01"
                                        "43617400" "0c000000" "31322d31392032303a333000"
                                        "47757300" "0b000000" "31322d32302030393a303000"}));
    // An applicant belongs to no family yet: both lists empty.
    auto& cat = f.Player("cat");
    EXPECT_EQ(f.Answers(cat, 7508, "", 7509), (std::vector<std::string>{"01" "00000000" "01", "00" "00000000" "01"}));

    // The record: name, number, post (0xFF the leader, 1 a member, 0 an
    // applicant), contribution, formal flag, application time.
    const struct {
        const char* account;
        std::string block;
    } records[] = {
        {"ann", "46616d00" "0100" "ff" "00000000" "01" "00"},
        {"bob", "46616d00" "0100" "01" "46000000" "01" "00"},
        {"cat", "46616d00" "ffff" "00" "00000000" "00" "31322d31392032303a333000"},
        {"fay", "00" "ffff" "ff" "00000000" "00" "00"},
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.account);
        const std::string record = f.Answer(f.Player(r.account), 2000, "", 2001);
        EXPECT_EQ(FamilyBlock(record, r.block.size()), r.block);
    }
    // Others see the family of a member in his profile, and none of an
    // applicant's.
    const std::string member = f.Answer(f.Player("fay"), 2037, Text("Bob"), 2038);
    EXPECT_NE(member.find("46616d00" "0100" "01" "46000000" "01" "00"), std::string::npos) << member;
    const std::string applicant = f.Answer(f.Player("fay"), 2037, Text("Cat"), 2038);
    EXPECT_EQ(applicant.find("46616d00"), std::string::npos) << applicant;
    EXPECT_NE(applicant.find("00" "ffff" "ff" "00000000" "00" "00"), std::string::npos) << applicant;
}

TEST(DevServerFamily, AnApplicationWaitsAndIsWithdrawnOrAnsweredOnce)
{
    Families f;
    auto& fay = f.Player("fay");
    auto& bob = f.Player("bob");
    auto& cat = f.Player("cat");
    auto& dan = f.Player("dan");
    const struct {
        devserver::Session* who;
        const char* family;
        const char* result;
    } joins[] = {
        {&dan, "Nope", "02000000"},  // no such family
        {&dan, "fam", "02000000"},   // names compare exactly
        {&bob, "Old", "01000000"},   // a member has a family
        {&cat, "Old", "01000000"},   // an applicant waits for one
        {&fay, "Old", "00000000"},
        {&fay, "Big", "01000000"},   // one application at a time
    };
    for (const auto& j : joins) {
        SCOPED_TRACE(j.family);
        EXPECT_EQ(f.Answer(*j.who, 7510, Text(j.family), 7511), j.result);
    }
    ASSERT_EQ(f.h.World().families[2].applicants.size(), 1u);
    EXPECT_EQ(f.h.World().families[2].applicants[0].account, "fay");
    // Her record names the family she waits for, with the time of it.
    const std::string record = f.Answer(fay, 2000, "", 2001);
    const std::string time = f.h.World().families[2].applicants[0].time;
    EXPECT_EQ(time.size(), 11u);
    const std::string waiting = "4f6c6400" "ffff" "00" "00000000" "00" + HexOf(time) + "00";
    EXPECT_EQ(FamilyBlock(record, waiting.size()), waiting);

    // Withdrawn; a member cannot withdraw; nothing left to withdraw.
    EXPECT_EQ(f.Answer(fay, 7531, "", 7532), kOk);
    EXPECT_TRUE(f.h.World().families[2].applicants.empty());
    EXPECT_EQ(f.Answer(bob, 7531, "", 7532), "01000000");
    EXPECT_EQ(f.Answer(dan, 7531, "", 7532), kOk);
    // The leader took Cat meanwhile: she is told she is a member.
    auto& ann = f.Player("ann");
    EXPECT_EQ(f.Answer(ann, 7514, "0100" "01" + Text("Cat"), 7515), "01000000" "01");
    EXPECT_EQ(f.Answer(cat, 7531, "", 7532), "01000000");
    // He refused Gus: Gus is told once.
    auto& gus = f.Player("gus");
    EXPECT_EQ(f.Answer(ann, 7514, "0100" "00" + Text("Gus"), 7515), "01000000" "00");
    EXPECT_EQ(f.Answer(gus, 7531, "", 7532), "02000000");
    EXPECT_EQ(f.Answer(gus, 7531, "", 7532), kOk);
    EXPECT_EQ(f.Answer(ann, 7514, "0100" "00" + Text("Gus"), 7515), "00000000" "00");
    // Refused by Big's leader, he applies elsewhere before he hears of it:
    // the refusal is past.
    auto& hal = f.Player("hal");
    EXPECT_EQ(f.Answer(gus, 7510, Text("Big"), 7511), kOk);
    EXPECT_EQ(f.Answer(hal, 7514, "0100" "00" + Text("Gus"), 7515), "01000000" "00");
    EXPECT_EQ(f.Answer(gus, 7510, Text("Old"), 7511), kOk);
    EXPECT_EQ(f.Answer(gus, 7531, "", 7532), kOk);
    EXPECT_TRUE(f.h.World().families[2].applicants.empty());
}

TEST(DevServerFamily, AMemberLeavesWithADissolutionCardAndTheLeaderStays)
{
    Families f;
    auto& bob = f.Player("bob");
    auto& kit = f.Player("kit");
    auto& ann = f.Player("ann");
    auto& fay = f.Player("fay");
    auto& cat = f.Player("cat");
    EXPECT_EQ(f.Answer(kit, 7506, "", 7507), "feffffff");  // no card
    EXPECT_EQ(f.Answer(ann, 7506, "", 7507), "ffffffff");  // the leader
    EXPECT_EQ(f.Answer(fay, 7506, "", 7507), "ffffffff");  // no family
    EXPECT_EQ(f.Answer(cat, 7506, "", 7507), "ffffffff");  // only waiting
    EXPECT_EQ(f.Answer(bob, 7506, "", 7507), kOk);
    EXPECT_EQ(f.h.World().FamilyOf("bob"), nullptr);
    EXPECT_EQ(f.Fam().notes.count("bob"), 0u);
    EXPECT_FALSE(devserver::Holds(f.h.World(), "bob", 100801));
    EXPECT_EQ(f.Answer(bob, 7506, "", 7507), "ffffffff");
    // Three members are left.
    EXPECT_EQ(f.Answer(ann, 7504, Text("Fam"), 7505),
              "00000000" "46616d00" "416e6e00" "476f00" "576500" "32000000" "0300" "0000" "0300" "02000000");
    EXPECT_EQ(f.h.World().FamilyOf("kit"), &f.Fam());
}

TEST(DevServerFamily, OnlyTheLeaderDismissesAMemberAndNeverHimself)
{
    Families f;
    auto& ann = f.Player("ann");
    auto& bob = f.Player("bob");
    auto& cat = f.Player("cat");
    auto& hal = f.Player("hal");
    const std::string tail = "00000000";  // the four bytes after the name
    const struct {
        devserver::Session* who;
        const char* name;
        const char* result;
    } cases[] = {
        {&bob, "Kit", "ffffffff"},  // a member is no leader
        {&cat, "Kit", "ffffffff"},  // nor is an applicant
        {&hal, "Kit", "feffffff"},  // another family's leader: no member of his
        {&ann, "Ann", "fdffffff"},  // the leader himself
        {&ann, "Zed", "feffffff"},
        {&ann, "Cat", "feffffff"},  // an applicant is no member
        {&ann, "kit", "feffffff"},  // names compare exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.Answer(*c.who, 7512, Text(c.name) + tail, 7513), c.result);
    }
    EXPECT_EQ(f.Fam().members.size(), 2u);
    EXPECT_EQ(f.Answer(ann, 7512, Text("Bob") + "01020304", 7513), "00000000" "426f6200");
    EXPECT_EQ(f.Fam().members, std::vector<std::string>{"kit"});
    EXPECT_EQ(f.Fam().notes.count("bob"), 0u);
    EXPECT_EQ(f.h.World().FamilyOf("bob"), nullptr);
}

TEST(DevServerFamily, OnlyTheLeaderTakesOrRefusesApplicantsWithinTheFamilysRoom)
{
    Families f;
    auto& ann = f.Player("ann");
    auto& bob = f.Player("bob");
    auto& hal = f.Player("hal");
    // Not the leader: nothing changes.
    EXPECT_EQ(f.Answer(bob, 7514, "0100" "01" + Text("Cat"), 7515), "ffffffff" "01");
    EXPECT_EQ(f.Answer(hal, 7514, "0100" "00" + Text("Cat"), 7515), "00000000" "00");  // not his applicant
    EXPECT_EQ(f.Fam().applicants.size(), 2u);
    // Names that are no applicants' are passed over; no names, none taken;
    // a decision that is neither takes none.
    EXPECT_EQ(f.Answer(ann, 7514, "0000" "01", 7515), "00000000" "01");
    EXPECT_EQ(f.Answer(ann, 7514, "0100" "02" + Text("Cat"), 7515), "00000000" "02");
    // With 47 elsewhere Fam has its fifty members: room for none.
    f.h.World().families[0].crowd = 47;
    EXPECT_EQ(f.Answer(ann, 7514, "0100" "01" + Text("Cat"), 7515), "fdffffff" "01");
    EXPECT_EQ(f.Fam().applicants.size(), 2u);
    // Room for one: taking two is too many, and only Cat is taken of three
    // names.
    f.h.World().families[0].crowd = 46;
    EXPECT_EQ(f.Answer(ann, 7514, "0200" "01" + Text("Cat") + Text("Gus"), 7515), "fdffffff" "01");
    EXPECT_EQ(f.Answer(ann, 7514, "0300" "01" + Text("Zed") + Text("Cat") + Text("Bob"), 7515), "01000000" "01");
    EXPECT_EQ(f.h.World().FamilyOf("cat"), &f.Fam());
    EXPECT_EQ(f.h.World().ApplicationOf("cat"), nullptr);
    EXPECT_EQ(f.Answer(ann, 7514, "0200" "00" + Text("Gus") + Text("Cat"), 7515), "01000000" "00");
    EXPECT_TRUE(f.Fam().applicants.empty());
    EXPECT_TRUE(f.h.World().FindAccount("gus")->applicationRefused);
    EXPECT_EQ(f.h.World().FamilyOf("gus"), nullptr);
}

TEST(DevServerFamily, WhoMayFoundAFamilyAndWhichNamesAreFree)
{
    Families f;
    const struct {
        const char* account;
        const char* result;
    } checks[] = {
        {"ann", "fdffffff"},  // a leader is in a family
        {"bob", "fdffffff"},  // so is a member
        {"cat", "fbffffff"},  // an applicant waits for one
        {"eve", "ffffffff"},  // below level 10
        {"fay", "fcffffff"},  // no founding card
        {"dan", "00000000"},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.account);
        EXPECT_EQ(f.Answer(f.Player(c.account), 7500, "", 7501), c.result);
    }
    auto& fay = f.Player("fay");
    const struct {
        std::string name;
        const char* result;
    } names[] = {
        {"New", "00000000"},          {"Twelve bytes", "00000000"}, {"Fam", "ffffffff"}, {"fam", "00000000"},
        {"", "ffffffff"},             {"Thirteen byte", "ffffffff"}, {"a%b", "ffffffff"}, {"%", "ffffffff"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(f.Answer(fay, 7525, Text(n.name), 7526), n.result);
    }
}

TEST(DevServerFamily, FoundingChecksTheFounderThenTheFieldsThenTheName)
{
    Families f;
    const auto request = [](const std::string& name, const std::string& slogan, const std::string& intro,
                            const char* emblem) { return Text(name) + Text(slogan) + Text(intro) + emblem; };
    const std::string good = request("New", "S", "I", "3100");  // emblem 49
    const struct {
        const char* account;
        std::string payload;
        const char* result;
    } cases[] = {
        {"ann", good, "fdffffff"},
        {"cat", good, "fdffffff"},  // waiting for a family
        {"eve", good, "ffffffff"},  // below the level
        {"fay", good, "fcffffff"},  // no card
        {"dan", request("Thirteen byte", "S", "I", "0000"), "ffffffff"},
        {"dan", request("", "S", "I", "0000"), "ffffffff"},
        {"dan", request("N%", "S", "I", "0000"), "ffffffff"},
        {"dan", request("New", std::string(31, 's'), "I", "0000"), "ffffffff"},
        {"dan", request("New", "S", std::string(101, 'i'), "0000"), "ffffffff"},
        {"dan", request("New", "S", "I", "3200"), "ffffffff"},  // emblem 50
        {"dan", request("Fam", "S", "I", "0000"), "feffffff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account + (" " + c.payload));
        EXPECT_EQ(f.Answer(f.Player(c.account), 7502, c.payload, 7503), c.result);
    }
    EXPECT_EQ(f.h.World().families.size(), 3u);
    EXPECT_TRUE(devserver::Holds(f.h.World(), "dan", 100800));

    auto& dan = f.Player("dan");
    const std::string longest = request("Twelve bytes", std::string(30, 's'), std::string(100, 'i'), "3100");
    EXPECT_EQ(f.Answer(dan, 7502, longest, 7503), kOk);
    EXPECT_FALSE(devserver::Holds(f.h.World(), "dan", 100800));
    const devserver::Family& made = f.h.World().families.back();
    EXPECT_EQ(made.id, 6);
    EXPECT_EQ(made.leader, "dan");
    // He leads it, formally, and may found no second one.
    const std::string leading = Text("Twelve bytes") + "0600" "ff" "00000000" "01" "00";
    EXPECT_EQ(FamilyBlock(f.Answer(dan, 2000, "", 2001), leading.size()), leading);
    EXPECT_EQ(f.Answer(dan, 7500, "", 7501), "fdffffff");
    EXPECT_EQ(f.Answer(dan, 7525, Text("Twelve bytes"), 7526), "ffffffff");
    // The newest family, unranked, of one member.
    EXPECT_EQ(f.Answer(dan, 7504, Text("Twelve bytes"), 7505),
              "00000000" + Text("Twelve bytes") + "44616e00" + Text(std::string(30, 's')) + Text(std::string(100, 'i')) +
                  "00000000" "3100" "0000" "0100" "ffffffff");
    EXPECT_EQ(f.Answer(dan, 7518, "02", 7519).substr(0, 10 + 4), "02" "04000000" "3100");
}

TEST(DevServerFamily, ARequestThatDoesNotReadIsNotAnswered)
{
    const struct {
        std::uint16_t id;
        const char* payload;
    } cases[] = {
        {7523, "00"},
        {7518, ""},
        {7518, "0200"},
        {7516, "0000"},
        {7527, "4b"},
        {7510, "46616d"},
        {7531, "00"},
        {7506, "00"},
        {7512, "4b697400"},          // no four bytes after the name
        {7512, "4b697400" "000000"},
        {7514, "0200" "01" "43617400"},  // two names announced, one sent
        {7514, "0100"},
        {7500, "00"},
        {7525, ""},
        {7502, "4e657700" "5300" "4900" "01"},  // half an emblem
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.payload);
        Families f;
        auto& ann = f.Player("ann");
        f.h.Run(ann, c.id, c.payload);
        EXPECT_TRUE(f.h.Closed(ann));
        EXPECT_TRUE(f.h.Take().empty());
        EXPECT_EQ(f.Fam().members.size(), 2u);
        EXPECT_EQ(f.Fam().applicants.size(), 2u);
    }
}

TEST(DevServerFamily, TheWorldFileRefusesFamiliesThatCannotBe)
{
    const std::string accounts = "account name=a password=p\naccount name=b password=p\naccount name=c password=p\n";
    const struct {
        std::string lines;
        const char* error;
    } cases[] = {
        {"family id=1 name=F leader=a\nfamily id=2 name=F leader=b\n", "the family name F is given twice"},
        {"family id=1 name=F leader=a\nfamily id=1 name=G leader=b\n", "family 1 is listed twice"},
        {"family id=1 name=F leader=a members=b\nfamily id=2 name=G leader=b\n", "b belongs to two families"},
        {"family id=1 name=F leader=a\napplicant family=1 account=a time=t\n", "a is of family F and applies to it"},
        {"family id=1 name=F leader=a\nfamily id=2 name=G leader=b\napplicant family=1 account=c time=t\n"
         "applicant family=2 account=c time=t\n",
         "c belongs to two families or applies twice"},
        {"member family=3 account=a\n", "family 3 is not listed above"},
        {"family id=1 name=F leader=a\nmember family=1 account=zed\n", "a member is zed, which is no account"},
        {"family id=1 name=F leader=a\napplicant family=1 account=b\n", "applicant needs time="},
        {"family id=1 name=F leader=a\nmember family=1 account=b title=TwelveLetter\n", "title is longer than 11 bytes"},
        {"family id=1 name=F leader=a list=ElevenBytes\n", "list is longer than 10 bytes"},
        {"family id=1 name=F leader=a emblem=50\n", "emblem=50 is outside 0 to 49"},
        {"family id=1 name=F leader=a crowd=50\n", "crowd=50 is outside 0 to 49"},
        {"family id=1 name=F leader=a members=b,c crowd=48\n", "family F has more than 50 members"},
        {"family-rule first-id=1 names=Sixsix endings=Sevense leaders=L lists=T\n", "SixsixSevense is longer than 12"},
        {"family-rule first-id=1 names=A endings=B leaders=L\n", "a family rule needs"},
        {"family-rule first-id=1 names=" + Numbered("N", 101) + " endings=" + Numbered("E", 100) + " leaders=L lists=T\n",
         "a family rule makes more than 10000 families"},
        {"family-rule first-id=1 names=A,A endings=B leaders=L lists=T\n", "the family name AB is given twice"},
        {"family id=2 name=F leader=a\nfamily-rule first-id=1 names=A,B endings=C leaders=L lists=T\n",
         "family 2 is listed twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string error;
        EXPECT_FALSE(devserver::ParseWorld(accounts + c.lines, "w", error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// What the README's demo world gives the family window: sally leads
// 星光舞团 with eleven members and four applicants, newbie among them;
// dancer may leave it with his card; founder may found a family; and the
// search for 舞团 answers in three full parts.
TEST(DevServerFamily, TheDemoWorldsFamilies)
{
    std::ifstream in(testing_support::SourceDir() + "/data/world.txt", std::ios::binary);
    ASSERT_TRUE(in);
    Families f(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    // The operator's list names the founder and only counts the players
    // of the families nobody logs in as.
    const std::string accounts = devserver::DescribeAccounts(f.h.World());
    EXPECT_NE(accounts.find("  founder / founder: level 20, 4 tutorials passed\n"), std::string::npos) << accounts;
    EXPECT_NE(accounts.find("  and 12 more players, who play elsewhere\n"), std::string::npos) << accounts;
    EXPECT_EQ(accounts.find("luna"), std::string::npos) << accounts;

    auto& sally = f.Player("sally", "sally");
    const std::string starlight = "d0c7b9e2cee8cdc5";
    // 90 families of 2187 players, the ten newest from 蓝调部落 (id 90).
    EXPECT_EQ(f.Answer(sally, 7523, "", 7524), "5a000000" "8b080000");
    const std::string newest = f.Answer(sally, 7518, "02", 7519);
    EXPECT_EQ(newest.substr(0, 10 + 4 + 18), "02" "0a000000" "2500" "c0b6b5f7b2bfc2e400");
    EXPECT_EQ(RankedNames(f.Answer(sally, 7518, "01", 7519)).size(), 10u);
    const auto honour = RankedNames(f.Answer(sally, 7518, "00", 7519));
    ASSERT_EQ(honour.size(), 90u);
    EXPECT_EQ(honour[0], "\xd0\xc7\xb9\xe2\xce\xe8\xcd\xc5");
    // Her record: she leads family 1 and has given nothing yet.
    EXPECT_NE(f.Answer(sally, 2000, "", 2001).find(starlight + "00" "0100" "ff" "00000000" "01" "00"), std::string::npos);
    // Her family: place 1 of honour 5200, eleven members; 7509 afresh.
    EXPECT_EQ(f.Answer(sally, 7504, starlight + "00", 7505).substr(8, 18), starlight + "00");
    const auto lists = f.Answers(sally, 7508, "", 7509);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].substr(0, 12), "01" "0b000000" "01");
    EXPECT_EQ(lists[1].substr(0, 12), "00" "04000000" "01");
    EXPECT_NE(lists[1].find("d0c2c0b4b5c400" "01000000" "31322d31392032303a333000"), std::string::npos);  // 新来的

    const auto heads = [&](const std::string& word) {
        std::vector<std::string> out;
        for (const std::string& part : f.Answers(sally, 7527, word + "00", 7528))
            out.push_back(part.substr(0, 10));
        return out;
    };
    EXPECT_EQ(heads("cee8cdc5"), (std::vector<std::string>{"04000000" "01", "04000000" "00", "04000000" "02"}));  // 舞团
    EXPECT_EQ(heads("d0c7"), (std::vector<std::string>{"04000000" "01", "04000000" "00", "01000000" "02"}));      // 星

    // newbie, once she has made her character, waits for sally's answer.
    f.h.World().FindAccount("newbie")->hasCharacter = true;
    auto& newbie = f.Player("newbie", "newbie");
    const std::string record = f.Answer(newbie, 2000, "", 2001);
    EXPECT_NE(record.find(starlight + "00" "ffff" "00" "00000000" "00" "31322d31392032303a333000"), std::string::npos);
    EXPECT_EQ(f.Answer(newbie, 7500, "", 7501), "fbffffff");

    auto& dancer = f.Player("dancer", "dancer");
    EXPECT_EQ(f.Answer(dancer, 7512, "c9afc0f200" "00000000", 7513), "ffffffff");
    EXPECT_EQ(f.Answer(sally, 7512, "c9afc0f200" "00000000", 7513), "fdffffff");
    EXPECT_EQ(f.Answer(dancer, 7500, "", 7501), "fdffffff");
    EXPECT_EQ(f.Answer(dancer, 7506, "", 7507), kOk);
    auto& founder = f.Player("founder", "founder");
    EXPECT_EQ(f.Answer(founder, 7500, "", 7501), kOk);
    auto& tom = f.Player("tom", "tom");
    EXPECT_EQ(f.Answer(tom, 7500, "", 7501), "fcffffff");
}
