// The family record from 7505 and its lists from 7509, the request 7508
// that follows, and the friend-notice queue from 2047.
#include "game/FamilyInfo.h"

#include "game/PlayerMgr.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

namespace {

// Each test feeds hand-built payloads to a family record through Route and then reads back the
// record and whatever the recording network kept. The local player is set up first because an
// answer is accepted only when it names his own family, here "Stars".
class FamilyInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SUserInfo me;
        me.nickname = "Me";
        me.familyName = "Stars";
        players.AddPlayer(me, true, true);
    }
    void Route(std::uint16_t id, const Payload& p)
    {
        CMsg m = p.Msg(id);
        family.OnMessage(m);
    }

    RecordingNet net;
    CPlayerMgr players;
    CFamilyInfo family;
};

// status 0, "Stars", leader "Bo", slogan "Up", intro "Hi", honour -2,
// emblem 0x0102, second 3, memberCount 4, rank 9
const std::vector<std::uint8_t> kStars = {
    0x00, 0x00, 0x00, 0x00, 'S',  't',  'a',  'r',  's',  0x00, 'B',  'o',  0x00, 'U',  'p',  0x00,
    'H',  'i',  0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x03, 0x00, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00,
};

} // namespace

TEST_F(FamilyInfoTest, OwnFamilyAnswerFillsTheRecordAndAsksForTheList)
{
    EXPECT_EQ(family.Info().emblem, 0xFFFF);
    EXPECT_EQ(family.Info().familyRank, -1);
    Payload p;
    p.bytes = kStars;
    Route(7505, p);
    const SFamilyInfo& f = family.Info();
    EXPECT_EQ(f.name, "Stars");
    EXPECT_EQ(f.leader, "Bo");
    EXPECT_EQ(f.slogan, "Up");
    EXPECT_EQ(f.introduction, "Hi");
    EXPECT_EQ(f.honour, -2);
    EXPECT_EQ(f.emblem, 0x0102);
    EXPECT_EQ(f.secondValue, 3);
    EXPECT_EQ(f.memberCount, 4);
    EXPECT_EQ(f.familyRank, 9);
    ASSERT_EQ(net.sent.size(), 1u);
    // The two leading bytes are the frame's size, 4, so the request has no payload. The next two
    // are its number, low byte first: 0x1D54 is 7508.
    EXPECT_EQ(RecordingNet::Frame(net.sent[0]), (std::vector<std::uint8_t>{0x04, 0x00, 0x54, 0x1D}));
    EXPECT_TRUE(net.replies[0]);

    family.Clear();
    EXPECT_EQ(family.Info().name, "");
    EXPECT_EQ(family.Info().familyRank, -1);
}

TEST_F(FamilyInfoTest, AnswersThatChangeNothing)
{
    Payload stars;
    stars.bytes = kStars;
    const std::vector<Payload> ignored = {
        Payload().i32(0).str("STARS").str("Bo"),          // another family by letter case
        Payload().i32(0).str("Moon"),                     // another family
        Payload().i32(1).str("Stars"),                    // a failed status
        stars.Cut(kStars.size() - 1),                     // cut short
        Payload().i32(0).str(std::string(20, 'S')),       // a name longer than the field is cut, then differs
    };
    for (const Payload& p : ignored) {
        Route(7505, p);
        EXPECT_EQ(family.Info().name, "");
    }
    // The same bytes that 7505 accepts do nothing under 7507, so the number alone decides. None of
    // the answers so far may have asked for the list.
    CMsg notice = stars.Msg(7507);
    family.OnMessage(notice);
    EXPECT_EQ(family.Info().name, "");
    EXPECT_TRUE(net.sent.empty());

    players.Clear();
    Route(7505, stars);
    EXPECT_EQ(family.Info().name, "") << "no local player, no family of his";
}

TEST_F(FamilyInfoTest, MemberAndApplicantLists)
{
    const std::string longName(30, 'm');
    // The first byte picks the list, 1 for members and 0 for applicants, and 2 fills neither.
    // After the count comes a byte that starts the list anew when 1 and adds to it when 0. Ann and
    // the long name therefore stay when Cid arrives.
    Route(7509, Payload().u8(1).i32(2).u8(1).str("Ann").i32(5).str("boss").i32(7).str(longName).i32(6).str("x").i32(8));
    Route(7509, Payload().u8(1).i32(1).u8(0).str("Cid").i32(1).str("").i32(2));
    Route(7509, Payload().u8(0).i32(2).u8(0).str("Dan").i32(3).str("hi").str("Eve"));
    Route(7509, Payload().u8(2).i32(1).u8(1).str("Zed").i32(1).str("").i32(2));
    const SFamilyInfo& f = family.Info();
    ASSERT_EQ(f.members.size(), 3u);
    EXPECT_EQ(f.members[0].name, "Ann");
    EXPECT_EQ(f.members[0].valueA, 5);
    EXPECT_EQ(f.members[0].text, "boss");
    EXPECT_EQ(f.members[0].valueB, 7);
    EXPECT_EQ(f.members[1].name, longName.substr(0, 19));
    EXPECT_EQ(f.members[1].valueB, 8) << "read after the cut name";
    EXPECT_EQ(f.members[2].name, "Cid");
    ASSERT_EQ(f.applicants.size(), 1u) << "the cut second applicant is dropped";
    EXPECT_EQ(f.applicants[0].name, "Dan");
    // An applicant's entry ends after its text, with no second number on the wire, so valueB keeps
    // 0.
    EXPECT_EQ(f.applicants[0].valueB, 0);

    // With the start byte at 1 the three members gathered above are replaced, not added to.
    Route(7509, Payload().u8(1).i32(1).u8(1).str("New").i32(0).str("").i32(0));
    ASSERT_EQ(family.Info().members.size(), 1u);
    EXPECT_EQ(family.Info().members[0].name, "New");
}

TEST(FriendNoticeQueue, KeepsNamesInArrivalOrder)
{
    CFriendNoticeQueue queue;
    EXPECT_EQ(queue.GetFront(), "");
    // Popping an empty queue must leave the count at 0, not wrap it below.
    queue.PopFront();
    EXPECT_EQ(queue.GetCount(), 0u);
    for (const std::string& name : {std::string("Ann"), std::string(25, 'b')}) {
        CMsg m = Payload().str(name).Msg(2047);
        queue.OnMessage(m);
    }
    // Without its closing NUL the name is dropped, and 2048 is not the queue's message, so only
    // two of the four messages are kept.
    CMsg unterminated = Payload().raw({'x', 'y'}).Msg(2047);
    queue.OnMessage(unterminated);
    CMsg other = Payload().str("Cid").Msg(2048);
    queue.OnMessage(other);
    ASSERT_EQ(queue.GetCount(), 2u);
    EXPECT_EQ(queue.GetFront(), "Ann");
    queue.PopFront();
    // A name of 25 letters is cut to 19, the same limit as for family members.
    EXPECT_EQ(queue.GetFront(), std::string(19, 'b'));
    queue.Clear();
    EXPECT_EQ(queue.GetCount(), 0u);
}
