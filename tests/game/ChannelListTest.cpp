// The channel list from 1003: placeholders for gaps, new groups, names cut
// to their field, indices and groups beyond the caps ignored with the
// stream kept aligned, and ChannelExists.
#include "game/ChannelList.h"

#include "tests/game/Payload.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    std::uint16_t index;
    std::string name;
    std::uint8_t exists;
};

std::vector<Row> Rows(const CChannelList& list, std::uint16_t group)
{
    std::vector<Row> rows;
    if (const SChannelGroup* g = list.FindGroup(group))
        for (const SChannelEntry& e : g->channels)
            rows.push_back({e.index, e.name, e.exists});
    return rows;
}

bool operator==(const Row& a, const Row& b)
{
    return a.index == b.index && a.name == b.name && a.exists == b.exists;
}

void PrintTo(const Row& r, std::ostream* os) { *os << r.index << ":" << r.name << ":" << int(r.exists); }

} // namespace

TEST(ChannelList, ReadsEntriesFromHandWrittenBytes)
{
    // count 2, status 0; {group 0, index 0, "A", capacity 10, players 100},
    // {group 0, index 2, "C", capacity -1, players 7}
    const std::vector<std::uint8_t> bytes = {
        0x02, 0x00, 0x00, 0x00, 0x00,                                              //
        0x00, 0x00, 0x00, 0x00, 'A', 0x00, 0x0A, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, //
        0x00, 0x00, 0x02, 0x00, 'C', 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00,
    };
    Payload p;
    p.bytes = bytes;
    CMsg m = p.Msg(1003);
    CChannelList list;
    EXPECT_EQ(list.GetGroupCount(), 6u);
    list.OnChannelList(m);
    EXPECT_EQ(Rows(list, 0), (std::vector<Row>{{0, "A", 1}, {1, "C", 0}, {2, "C", 1}}));
    const SChannelEntry& c = list.FindGroup(0)->channels[2];
    EXPECT_EQ(c.capacity, -1);
    EXPECT_EQ(c.users, 7);
    EXPECT_EQ(list.FindGroup(0)->channels[1].capacity, -1) << "a placeholder takes the entry's values";
    EXPECT_TRUE(list.ChannelExists(0, 0));
    EXPECT_FALSE(list.ChannelExists(0, 1));
    EXPECT_TRUE(list.ChannelExists(0, 2));
    EXPECT_FALSE(list.ChannelExists(0, 3));
    EXPECT_FALSE(list.ChannelExists(9, 0));
    EXPECT_EQ(list.GetChannelIndex(0, 2), 2);

    char name[4];
    list.GetChannelName(0, 0, name, sizeof name);
    EXPECT_STREQ(name, "A");
}

TEST(ChannelList, GroupsGapsCapsAndShortAnswers)
{
    const std::string longName(25, 'n');
    CChannelList list;
    Payload p;
    p.i32(4).u8(1);
    p.u16(7).u16(2).str(longName).i32(1).i32(2);   // a new group with two placeholders
    p.u16(1).u16(300).str("far").i32(1).i32(2);    // beyond the channel cap: ignored
    p.u16(1).u16(0).str("near").i32(1).i32(2);     // read where it is
    p.u16(1).u16(0).str("twice").i32(1).i32(2);    // listed twice, held twice
    for (std::uint16_t g = 100; g < 100 + 30; ++g) // more groups than the cap
        p.u16(g).u16(0).str("g").i32(0).i32(0);
    CMsg m = p.Msg(1003);
    list.OnChannelList(m);
    EXPECT_EQ(list.GetGroupCount(), 7u) << "the count limits what is read";
    EXPECT_EQ(Rows(list, 7), (std::vector<Row>{{0, longName.substr(0, 19), 0}, {1, longName.substr(0, 19), 0},
                                               {2, longName.substr(0, 19), 1}}));
    EXPECT_EQ(Rows(list, 1), (std::vector<Row>{{0, "near", 1}, {0, "twice", 1}}));
    EXPECT_EQ(list.GetGroupId(6), 7);

    Payload many;
    many.i32(40).u8(0);
    for (std::uint16_t g = 100; g < 140; ++g)
        many.u16(g).u16(0).str("g").i32(0).i32(0);
    CMsg all = many.Msg(1003);
    list.OnChannelList(all);
    EXPECT_EQ(list.GetGroupCount(), CChannelList::kMaxGroups);

    // A count past the entries keeps the whole ones; no count, nothing.
    CChannelList shortList;
    CMsg cut = Payload().i32(3).u8(0).u16(2).u16(0).str("x").i32(0).i32(0).u16(2).u16(1).str("y").Msg(1003);
    shortList.OnChannelList(cut);
    EXPECT_EQ(Rows(shortList, 2), (std::vector<Row>{{0, "x", 1}}));
    CMsg empty = Payload().Msg(1003);
    shortList.OnChannelList(empty);
    EXPECT_EQ(shortList.GetChannelCount(2), 1u);

    // Emptying keeps the six groups and their numbers.
    list.ClearChannels();
    EXPECT_EQ(list.GetChannelCount(1), 0u);
    EXPECT_EQ(list.GetChannelCount(6), 3u) << "only the first six groups are emptied";
    EXPECT_EQ(list.GetGroupId(5), 5);
}
