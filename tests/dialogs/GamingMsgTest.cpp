// The lottery's messages against bytes written out by hand: the lever's
// request as the server reads it, the answer of each status and class, cut
// short, and its prize text cut to its field.
#include "dialogs/GamingMsg.h"

#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace gaming_msg;

CMsg Answer(const Bytes& payload)
{
    Payload p;
    p.bytes = payload;
    return p.Msg(kMsgGamingContinueAck);
}

} // namespace

TEST(GamingMsg, TheLeverSendsAnEmptyRequest)
{
    CMsg play;
    WriteGamingContinueReq(play);
    EXPECT_EQ(RecordingNet::Frame(play), (Bytes{0x04, 0x00, 0xAC, 0x0D}));
}

TEST(GamingMsg, APlayedAnswerBringsItsPrize)
{
    // Played, item 1421 (0x058D), "Ring", class 2.
    const Bytes won = {0x00, 0x00, 0x00, 0x00, 0x8D, 0x05, 0x00, 0x00, 'R', 'i', 'n', 'g', 0x00, 0x02};
    SGamingResult result;
    CMsg m = Answer(won);
    ASSERT_TRUE(ReadGamingContinueAck(m, result));
    EXPECT_EQ(result.status, kPlayed);
    EXPECT_EQ(result.prizeItem, 1421);
    EXPECT_EQ(result.prizeText, "Ring");
    EXPECT_EQ(result.prizeClass, 2);
    EXPECT_TRUE(IsPrizeClass(result.prizeClass));

    // No prize: item -1, an empty text, class 255.
    CMsg lost = Answer({0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF});
    ASSERT_TRUE(ReadGamingContinueAck(lost, result));
    EXPECT_EQ(result.prizeItem, -1);
    EXPECT_EQ(result.prizeText, "");
    EXPECT_EQ(result.prizeClass, kNoPrize);
    EXPECT_FALSE(IsPrizeClass(kNoPrize));
    EXPECT_TRUE(IsKnownClass(kNoPrize));

    // A class the machine does not know is read as it came, to be ignored.
    CMsg odd = Answer({0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03});
    ASSERT_TRUE(ReadGamingContinueAck(odd, result));
    EXPECT_EQ(result.prizeClass, 3);
    EXPECT_FALSE(IsKnownClass(3));
    EXPECT_FALSE(IsKnownClass(254));
    EXPECT_TRUE(IsKnownClass(0));
}

TEST(GamingMsg, ARefusalCarriesOnlyItsStatus)
{
    SGamingResult result;
    result.prizeItem = 77;
    CMsg noTicket = Answer({0x01, 0x00, 0x00, 0x00});
    ASSERT_TRUE(ReadGamingContinueAck(noTicket, result));
    EXPECT_EQ(result.status, kNoTicket);
    EXPECT_EQ(result.prizeItem, -1);
    EXPECT_EQ(result.prizeClass, kNoPrize);
    CMsg other = Answer({0xFE, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(ReadGamingContinueAck(other, result));
    EXPECT_EQ(result.status, -2);
}

TEST(GamingMsg, AnAnswerCutShortLeavesTheResultAsItWas)
{
    const Bytes won = {0x00, 0x00, 0x00, 0x00, 0x8D, 0x05, 0x00, 0x00, 'R', 'i', 'n', 'g', 0x00, 0x02};
    // Cut inside the status, the item, the text (no NUL) and before the class.
    for (std::size_t size : {0u, 3u, 7u, 11u, 13u}) {
        SGamingResult result;
        result.prizeText = "kept";
        CMsg m = Answer(Bytes(won.begin(), won.begin() + size));
        EXPECT_FALSE(ReadGamingContinueAck(m, result)) << size;
        EXPECT_EQ(result.prizeText, "kept") << size;
    }
}

TEST(GamingMsg, ThePrizeTextIsCutToFiftyThreeBytes)
{
    Payload p;
    p.i32(0).i32(5).str(std::string(60, 'x')).u8(0);
    CMsg m = p.Msg(kMsgGamingContinueAck);
    SGamingResult result;
    ASSERT_TRUE(ReadGamingContinueAck(m, result));
    EXPECT_EQ(result.prizeText, std::string(53, 'x'));
    // The class behind the long text is still read.
    EXPECT_EQ(result.prizeClass, 0);

    // "券" is C8 AF in GBK: a cut never splits it.
    Payload g;
    g.i32(0).i32(5).str(std::string(52, 'x') + "\xC8\xAF").u8(1);
    CMsg gm = g.Msg(kMsgGamingContinueAck);
    ASSERT_TRUE(ReadGamingContinueAck(gm, result));
    EXPECT_EQ(result.prizeText, std::string(52, 'x'));
    EXPECT_EQ(result.prizeClass, 1);
}
