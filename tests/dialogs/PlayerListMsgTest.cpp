// The friend list as the dialogs that list friends read it, against bytes
// written out by hand: the names cut to a nickname's 16 bytes on character
// boundaries, and answers whose counts or names run past their frames
// refused whole.
#include "dialogs/PlayerListMsg.h"

#include "platform/Gbk.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace player_list_msg;

std::string G(const char* utf8)
{
    return gbk::FromUtf8(utf8);
}

} // namespace

TEST(PlayerListMsg, TheFriendListBoundedByItsFrame)
{
    std::vector<std::string> names = {"kept"};
    std::int32_t status = 9;

    CMsg refused = Payload().i32(3).Msg(2032);
    ASSERT_TRUE(ReadFriendListAck(refused, status, names));
    EXPECT_EQ(status, 3);
    EXPECT_EQ(names, std::vector<std::string>{"kept"});

    const std::string long17 = G("一二三四五六七八") + "x";
    CMsg list = Payload().i32(0).i32(3).str("Ann").str(G("小雪")).str(long17).Msg(2032);
    ASSERT_TRUE(ReadFriendListAck(list, status, names));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", G("小雪"), G("一二三四五六七八")}));

    const struct {
        const char* name;
        Payload payload;
    } broken[] = {
        {"no status", Payload().u8(0)},
        {"no count", Payload().i32(0)},
        {"negative count", Payload().i32(0).i32(-1).str("A")},
        {"a count the frame cannot hold", Payload().i32(0).i32(1000).str("A").str("B")},
        {"a name without its NUL", Payload().i32(0).i32(2).str("A").raw({'B'})},
    };
    for (const auto& c : broken) {
        CMsg m = c.payload.Msg(2032);
        std::vector<std::string> untouched = {"kept"};
        std::int32_t s = 9;
        EXPECT_FALSE(ReadFriendListAck(m, s, untouched)) << c.name;
        EXPECT_EQ(untouched, std::vector<std::string>{"kept"}) << c.name;
    }
}
