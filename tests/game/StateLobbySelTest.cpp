// The server and channel selection inside the state manager, with the
// sample installation's layout and a network handler that keeps what is
// sent: what it asks for on entry, and its wait box, which must go whenever
// the channel list can be used, also when the list arrives in pieces.
#include "State/StateLobbySel.h"

#include "game/ChannelList.h"
#include "game/PlayerMgr.h"
#include "tests/game/ScreenFixture.h"
#include "tests/game/TestScreen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint16_t kChannelListReq = 1002, kChannelListAck = 1003, kOptionLoadReq = 2041,
                        kWebPageReq = 2066;

class StateLobbySelTest : public ScreenFixture {
protected:
    // Screen 2 come to from the login, loaded and running.
    void Open()
    {
        Run(2, 1);
        ASSERT_NE(dynamic_cast<CStateLobbySel*>(states->GetCurrentState()), nullptr);
        Frames();
    }
    std::vector<std::uint16_t> SentIds()
    {
        std::vector<std::uint16_t> ids;
        for (CMsg& m : net.sent)
            ids.push_back(m.GetID());
        return ids;
    }
    // A channel list answer with its status and no channels.
    void ReceiveList(std::uint8_t status)
    {
        Receive(kChannelListAck, Payload().i32(0).u8(status));
        Frames();
    }

    CPlayerMgr players;
    CChannelList channels;
    test_screen::Registration screens{{1, 3, 13}};
};

} // namespace

TEST_F(StateLobbySelTest, TheWaitBoxGoesWheneverTheListCanBeUsed)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // On entry: the list and the options are asked for behind a wait box.
    EXPECT_EQ(SentIds(), (std::vector<std::uint16_t>{kChannelListReq, kOptionLoadReq}));
    ASSERT_NE(ui.GetMessageBox(), nullptr);
    EXPECT_EQ(ui.GetMessageBoxType(), 0);

    // A failed list keeps the box: nothing can be chosen yet.
    ReceiveList(1);
    EXPECT_NE(ui.GetMessageBox(), nullptr);
    // The first piece of a list that goes on: usable, so the box goes, and
    // the operator's page waits for the whole list.
    ReceiveList(2);
    EXPECT_EQ(ui.GetMessageBox(), nullptr);
    EXPECT_EQ(SentIds().back(), kOptionLoadReq);
    ReceiveList(0);
    EXPECT_EQ(ui.GetMessageBox(), nullptr);
    EXPECT_EQ(SentIds().back(), kWebPageReq);
}
