// How full a channel looks on the server and channel selection: the load
// bar's position out of 9 and the busy marker from 80 percent.
#include "State/StateLobbySel.h"

#include <gtest/gtest.h>

namespace {

TEST(LobbySelLoad, BarAndBusyMarkerFollowTheShareInUse)
{
    struct Case {
        std::int32_t players, capacity, bar;
        bool busy;
    };
    const Case cases[] = {
        {0, 100, 0, false},   // empty
        {1, 100, 1, false},   // any player shows a sliver
        {45, 100, 5, false},  // 45 * 10 / 100 + 1
        {79, 100, 8, false},  // just under the busy mark
        {80, 100, 9, true},
        {99, 100, 9, true},
        {100, 100, 9, true},  // full: the whole bar, not an empty one
        {150, 100, 9, true},  // more than the capacity
        {3, 0, 9, true},      // a channel without room is full
        {0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.players << " of " << c.capacity);
        EXPECT_EQ(CStateLobbySel::LoadBarPosition(c.players, c.capacity), c.bar);
        EXPECT_EQ(CStateLobbySel::IsChannelBusy(c.players, c.capacity), c.busy);
    }
}

} // namespace
