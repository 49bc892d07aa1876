// The room as players use it together, two real clients against the
// development server's demo world: a second dancer looks on and dances
// again, the host closes, opens and clears seats from their portraits and
// figures, a dancer walks while the other sees him go, an onlooker pans the
// camera to the edges of its box, and a newcomer finds the demo room full.
// The figures are judged by what the server relays and by where their name
// tags stand, the seats by their cards and name bands; the figures
// themselves are in no reference picture.
#include "tests/e2e/DemoWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace e2e;

// The stage between the portrait columns, above the bottom bar and below
// the top bar and its scrolling banner.
constexpr int kStageX = 130, kStageY = 60, kStageW = 540, kStageH = 340;
// Right of the middle, where a dancer who walked right from the middle of
// the stage stands.
constexpr int kRightX = 470, kRightW = 200;

// The name tags' white: the names and levels of dancers without a team and
// the emblems beside every name. Nothing else on the stage is this bright.
struct WhiteSpot {
    int count = 0;
    double x = 0, y = 0;
};

bool TagWhite(std::uint32_t p) { return (p & 0xFF) >= 245 && (p >> 8 & 0xFF) >= 245 && (p >> 16 & 0xFF) >= 245; }

WhiteSpot WhiteIn(const platform::Image& shot, int left)
{
    WhiteSpot spot;
    for (std::uint32_t y = 0; y < shot.height; ++y)
        for (std::uint32_t x = 0; x < shot.width; ++x) {
            if (TagWhite(shot.At(x, y))) {
                ++spot.count;
                spot.x += x;
                spot.y += y;
            }
        }
    if (spot.count) {
        spot.x = spot.x / spot.count + left;
        spot.y = spot.y / spot.count + kStageY;
    }
    return spot;
}

WhiteSpot StageTags(Client& c) { return WhiteIn(c.P().Shot(kStageX, kStageY, kStageW, kStageH), kStageX); }
WhiteSpot RightTags(Client& c) { return WhiteIn(c.P().Shot(kRightX, kStageY, kRightW, kStageH), kRightX); }

double Distance(const WhiteSpot& a, const WhiteSpot& b) { return std::hypot(a.x - b.x, a.y - b.y); }
// How far the tags' middle may move while the camera stands: the tags ride
// on the figures, which sway as they idle, and a tag at the shot's edge
// comes and goes. A second's pan moves them some 110 pixels.
constexpr double kStill = 12;

// The onlooker tags' yellow.
int YellowIn(const platform::Image& shot)
{
    int n = 0;
    for (const std::uint32_t p : shot.pixels) {
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        n += std::abs(r - 0xFF) <= 12 && std::abs(g - 0xEA) <= 12 && std::abs(b - 0x74) <= 12;
    }
    return n;
}


void Keep(Client& c, const std::string& name) { KeepWindow(c, "roomdemo", name); }

using RoomDemoTest = DemoWorldTest;

// A second dancer looks on and dances again; the host closes an empty seat
// by its portrait and opens it again, then clears the second dancer's seat
// by a double click on his figure, which sends him back to the lobby. Both
// see every step on the seats' cards.
TEST_F(RoomDemoTest, SeatsChangeCloseOpenAndClearAsBothPlayersSeeThem)
{
    if (!Meet({"sally", "dancer"}, 0, "3008,3009,3010,3021,3022"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());
    EXPECT_TRUE(Shows([&] { return dancer.LookPlay(); }, "roomdemo_look_button.png"));

    // Looking on leaves the second seat empty for both, and the button asks
    // to dance again.
    dancer.ClickLookPlay();
    EXPECT_TRUE(Shows([&] { return sally.SeatCard(1); }, "roomdemo_seat_empty.png")) << Logs();
    EXPECT_TRUE(Shows([&] { return dancer.SeatCard(1); }, "roomdemo_seat_empty.png")) << Logs();
    EXPECT_TRUE(Shows([&] { return dancer.LookPlay(); }, "roomdemo_play_button.png"));
    // From the second seat to the first onlooker's, the host still on the
    // first.
    EXPECT_EQ(Traced(ServerLog(), "to session 1 (sally): 3022 01060000"), 1) << ServerLog();

    // Dancing again takes the first open dancer seat, his own.
    dancer.ClickLookPlay();
    EXPECT_TRUE(Shows([&] { return sally.SeatBand(1); }, "roomdemo_band_dancer.png")) << Logs();
    EXPECT_TRUE(Shows([&] { return dancer.SeatBand(1); }, "roomdemo_band_dancer_own.png")) << Logs();
    EXPECT_TRUE(Shows([&] { return dancer.LookPlay(); }, "roomdemo_look_button.png"));

    // The host's double click on the third seat's portrait closes it, a
    // second opens it again.
    sally.P().DoubleClick(Client::PortraitX(2), Client::PortraitY(2));
    EXPECT_TRUE(Shows([&] { return sally.SeatCard(2); }, "roomdemo_seat_closed.png")) << Logs();
    EXPECT_TRUE(Shows([&] { return dancer.SeatCard(2); }, "roomdemo_seat_closed.png")) << Logs();
    std::this_thread::sleep_for(600ms);
    sally.P().DoubleClick(Client::PortraitX(2), Client::PortraitY(2));
    EXPECT_TRUE(Shows([&] { return sally.SeatCard(2); }, "roomdemo_seat_empty.png")) << Logs();
    EXPECT_TRUE(Shows([&] { return dancer.SeatCard(2); }, "roomdemo_seat_empty.png")) << Logs();
    // The portrait asks with a byte: closed (2), then open (0).
    const std::string log = ServerLog();
    EXPECT_EQ(Traced(log, "from session 1 (sally): 3008 02\n"), 2) << log;
    EXPECT_EQ(Traced(log, "to session 2 (dancer): 3009 0202\n"), 1) << log;
    EXPECT_EQ(Traced(log, "to session 2 (dancer): 3009 0200\n"), 1) << log;

    // The second dancer walks away from the host, who stands in the middle,
    // from his place beside her, not off her stage; the host's double click
    // on him, under his tag, clears his seat.
    dancer.P().Hold(XK_Right, 600ms);
    // Until his tag stands still on the host's screen: on a loaded machine
    // the relayed walk ends there some time after his. The two shots are
    // more than two drawn frames apart, or they could show one frame twice.
    WhiteSpot his;
    ASSERT_TRUE(Within(15s, [&] {
        const WhiteSpot before = RightTags(sally);
        std::this_thread::sleep_for(900ms);
        his = RightTags(sally);
        return before.count > 20 && his.count > 20 && Distance(before, his) < 1;
    })) << Logs();
    sally.P().DoubleClick(int(his.x), int(his.y) + 15);
    ASSERT_TRUE(TracedWithin(10s, "to session 2 (dancer): 3010")) << ServerLog();
    // The figure asks with the seat as four bytes; the seat's occupant is
    // removed (3).
    EXPECT_EQ(Traced(ServerLog(), "from session 1 (sally): 3008 01000000\n"), 1) << ServerLog();
    EXPECT_EQ(Traced(ServerLog(), "to session 1 (sally): 3009 0103\n"), 1) << ServerLog();
    EXPECT_TRUE(Shows([&] { return sally.SeatCard(1); }, "roomdemo_seat_empty.png")) << Logs();
    EXPECT_EQ(RightTags(sally).count, 0);
    // Back in the lobby, which asks about the mail again.
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
}

// The second dancer walks right: his client asks the server to start and
// stop, the server relays both to the room, and the host sees his tag move on
// from beside her. He looks on, pans the camera to the right and the left edges
// of its box, where it stops, and dances again where he had walked to.
TEST_F(RoomDemoTest, ADancerWalksLooksOnPansToTheEdgesAndDancesAgainWhereHeStood)
{
    if (!Meet({"sally", "dancer"}, 0, "4033,4034,3022"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());
    // The newcomer stands beside the host, right of the middle; a short
    // walk keeps him on the host's stage.
    WhiteSpot beside;
    ASSERT_TRUE(Within(10s, [&] {
        beside = RightTags(sally);
        return beside.count > 20;
    })) << Logs();
    dancer.P().Hold(XK_Right, 600ms);
    EXPECT_TRUE(Within(10s, [&] { return RightTags(sally).x > beside.x + 15; })) << Logs();
    // A stop where he stands, a start to the right (3) and, once the arrow
    // is let go, a stop facing right; each relayed to both with his seat.
    ASSERT_TRUE(TracedWithin(10s, "to session 1 (sally): 4034 010301")) << ServerLog();
    const std::string log = ServerLog();
    EXPECT_EQ(Traced(log, "from session 2 (dancer): 4033 0300"), 1) << log;
    EXPECT_EQ(Traced(log, "from session 2 (dancer): 4033 0301"), 1) << log;
    EXPECT_EQ(Traced(log, "to session 1 (sally): 4034 010300"), 1) << log;
    EXPECT_EQ(Traced(log, "to session 2 (dancer): 4034 010300"), 1) << log;
    EXPECT_EQ(Traced(log, "to session 2 (dancer): 4034 010301"), 1) << log;

    // As an onlooker he stands at his spot at the side, off the host's
    // view.
    dancer.ClickLookPlay();
    EXPECT_TRUE(Within(10s, [&] { return RightTags(sally).count == 0; })) << Logs();
    EXPECT_TRUE(Shows([&] { return dancer.LookPlay(); }, "roomdemo_play_button.png"));
    // The tags of the host in the middle and of his own spot stand still
    // on the stage while the camera does, and move with it.
    std::this_thread::sleep_for(1s);
    const WhiteSpot start = StageTags(dancer);
    ASSERT_GT(start.count, 20) << Logs();
    // From x -50 the box's right edge, 95, is 2.4 s away: a longer hold
    // ends there, and a further one goes no further.
    // Each edge is measured once a loaded client's camera has caught up
    // with the walk, so that only a move past the edge is counted after.
    dancer.P().Hold(XK_Right, 3500ms);
    std::this_thread::sleep_for(1s);
    const WhiteSpot right = StageTags(dancer);
    dancer.P().Hold(XK_Right, 1000ms);
    const WhiteSpot further = StageTags(dancer);
    ASSERT_GT(right.count, 20);
    EXPECT_GT(Distance(start, right), 40);
    EXPECT_LE(Distance(right, further), kStill);
    // The left edge, -115, is 3.5 s away from the right one: the camera
    // still moves after 3 s and stops past 3.5 s.
    // A loaded client may draw no frame in a short stretch of the hold, so
    // that the camera's last moves before the edge are told from where it
    // stops at the edge rather than from a moment 0.4 s later.
    dancer.P().Hold(XK_Left, 2600ms);
    const WhiteSpot early = StageTags(dancer);
    dancer.P().Hold(XK_Left, 2400ms);
    std::this_thread::sleep_for(1s);
    const WhiteSpot left = StageTags(dancer);
    dancer.P().Hold(XK_Left, 1000ms);
    const WhiteSpot beyond = StageTags(dancer);
    ASSERT_GT(left.count, 20);
    EXPECT_GT(Distance(right, early), 40);
    EXPECT_GT(Distance(early, left), 5);
    EXPECT_LE(Distance(left, beyond), kStill);
    // An onlooker walks nowhere.
    EXPECT_EQ(Traced(ServerLog(), "from session 2 (dancer): 4033"), 3) << ServerLog();

    // Dancing again, he stands where he had walked to, right of the host,
    // as the server tells the room.
    dancer.ClickLookPlay();
    EXPECT_TRUE(TracedWithin(10s, "to session 1 (sally): 3022 060100000301")) << ServerLog();
    EXPECT_TRUE(Within(10s, [&] { return RightTags(sally).count > 20; })) << Logs();
}

// The columns of the shot that hold the tags' white, in runs: each run is
// one tag (its emblem, name and level), apart from its neighbours by more
// than ten clear columns.
struct TagRun {
    int left = 0, right = 0, count = 0, top = 0;
};

std::vector<TagRun> TagRuns(const platform::Image& shot, int left)
{
    std::vector<int> count(shot.width, 0), top(shot.width, int(shot.height));
    for (std::uint32_t y = 0; y < shot.height; ++y)
        for (std::uint32_t x = 0; x < shot.width; ++x) {
            if (TagWhite(shot.At(x, y))) {
                ++count[x];
                top[x] = std::min(top[x], int(y));
            }
        }
    std::vector<TagRun> runs;
    for (int x = 0, gap = 99; x < int(shot.width); ++x) {
        if (count[std::size_t(x)] == 0) {
            ++gap;
            continue;
        }
        if (gap > 10 || runs.empty())
            runs.push_back({x + left, x + left, 0, top[std::size_t(x)] + kStageY});
        TagRun& r = runs.back();
        r.right = x + left;
        r.count += count[std::size_t(x)];
        r.top = std::min(r.top, top[std::size_t(x)] + kStageY);
        gap = 0;
    }
    std::erase_if(runs, [](const TagRun& r) { return r.count < 20; });
    return runs;
}

// Where `after` shows a bubble's light blue-white body that `before` did
// not show: the box of the rows and columns where those pixels lie three or
// more, empty (right < left) when none, and how many there are in all. The
// wall, the floor and the figures' skin lean to red; the tags' white is as
// red as it is blue. A figure that sways as it stands can light a pixel or
// two of its own in that colour, far from the bubble, which a box of every
// such pixel took in.
struct Box {
    int left = 99999, top = 99999, right = -1, bottom = -1;
    int count = 0;
};

Box NewBubble(const platform::Image& before, const platform::Image& after)
{
    const auto bubble = [](std::uint32_t p) {
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        return std::min({r, g, b}) >= 215 && b >= r + 4;
    };
    const std::uint32_t width = std::min(after.width, before.width), height = std::min(after.height, before.height);
    std::vector<int> columns(width, 0), rows(height, 0);
    Box box;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            if (bubble(after.At(x, y)) && !bubble(before.At(x, y))) {
                ++box.count;
                ++columns[x];
                ++rows[y];
            }
    constexpr int kThick = 3;
    for (int x = 0; x < int(width); ++x)
        if (columns[std::size_t(x)] >= kThick) {
            box.left = std::min(box.left, x);
            box.right = x;
        }
    for (int y = 0; y < int(height); ++y)
        if (rows[std::size_t(y)] >= kThick) {
            box.top = std::min(box.top, y);
            box.bottom = y;
        }
    return box;
}

// Two dancers in a room stand apart, each under a tag of his own, and a
// line one of them says hangs in his bubble over his tag, inside the 3D
// view above the chat panel. Placed by the server on one spot, the two
// figures were one with their tags run together ("舞莎莉林"); hung on the
// head point without its own offset, the bubble stood at the speaker's feet,
// half under the chat panel.
TEST_F(RoomDemoTest, TwoDancersStandApartAndALineHangsOverItsSpeakersTag)
{
    if (!Meet({"sally", "dancer"}, 0, "3004"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());
    std::vector<TagRun> tags;
    EXPECT_TRUE(Within(15s, [&] {
        tags = TagRuns(sally.P().Shot(kStageX, kStageY, kStageW, kStageH), kStageX);
        return tags.size() == 2;
    })) << tags.size() << " tags: " << Logs();
    Keep(sally, "two_dancers");
    ASSERT_EQ(tags.size(), 2u);
    // The host stands at the middle, the newcomer beside her on the right.
    const TagRun& his = tags[1];
    EXPECT_LT(tags[0].left, 400);
    EXPECT_GT(his.right, 400);

    // The stage above the tags, where the bubble hangs: the wall and the
    // television behind the heads.
    const auto stage = [&] { return sally.P().Shot(kStageX, kStageY, kStageW, his.top - kStageY); };
    // Shot once it stands still a second: a loaded client can draw what
    // stands there (her tag, a light) a frame after the tags were read, and
    // it was counted in the bubble.
    platform::Image before = stage();
    auto shot = std::chrono::steady_clock::now();
    EXPECT_TRUE(Within(20s, [&] {
        if (std::chrono::steady_clock::now() - shot < 1s)
            return false;
        platform::Image next = stage();
        const bool still = NewBubble(before, next).count < 50 && NewBubble(next, before).count < 50;
        before = std::move(next);
        shot = std::chrono::steady_clock::now();
        return still;
    })) << "the stage did not stand still";
    Say(dancer, "hello");
    Box bubble;
    EXPECT_TRUE(Within(15s, [&] {
        bubble = NewBubble(before, stage());
        return bubble.count > 500;
    })) << bubble.count << " bubble pixels: " << Logs();
    Keep(sally, "bubble");
    // Over his head, from a little left of his tag's middle out to the right,
    // as the bubble's own rectangle lies about the head, and inside the 3D
    // view: below the top bar (the shot's top), above the chat panel.
    const int middle = (his.left + his.right) / 2;
    EXPECT_GE(bubble.left + kStageX, middle - 30) << bubble.left + kStageX << ".." << bubble.right + kStageX;
    EXPECT_LE(bubble.right + kStageX, middle + 160) << bubble.left + kStageX << ".." << bubble.right + kStageX;
    EXPECT_LT(bubble.bottom + kStageY, his.top - 40) << bubble.top + kStageY << ".." << bubble.bottom + kStageY;
}

// The pixels of the shot in a team's tag colour (orange for the first
// team, green for the second), the name's and level's fill.
int TeamColourIn(const platform::Image& shot, std::uint32_t colour)
{
    int n = 0;
    for (const std::uint32_t p : shot.pixels) {
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        n += std::abs(r - int(colour >> 16 & 0xFF)) <= 16 && std::abs(g - int(colour >> 8 & 0xFF)) <= 16 &&
             std::abs(b - int(colour & 0xFF)) <= 16;
    }
    return n;
}

// Two players come into a room where two dancers of the world stand: four
// dancers, three across the front and the last behind them. Each player's
// camera follows him, and each sees the other's tag, in his team's colour,
// between the portrait columns, and the bubble of the line the other says.
// On places 40 apart the second player stood at the right end, 80 units
// right of the middle, and the first at -40: each stood behind the other's
// portrait column.
TEST_F(RoomDemoTest, FourDancersAcrossTheStageSeeEachOtherFromEitherEnd)
{
    if (!Meet({"sally", "dancer"}, 0, "3004,4004"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    // 钻石情侣房, the first room of the first channel's list, where star and
    // fish dance.
    for (Client* c : {&sally, &dancer})
        ASSERT_TRUE(ShowsAfter([&] { c->P().DoubleClick(kCellX, CellY(0)); }, [&] { return c->RoomButtons(); },
                               "lobbydemo_room_buttons.png", 10s, 3))
            << Logs();
    // She sees him come in.
    ASSERT_TRUE(Traces("to", "sally", "3004")) << ServerLog();
    const auto stage = [](Client& c) { return c.P().Shot(kStageX, kStageY, kStageW, kStageH); };
    constexpr std::uint32_t kOrange = 0xFFA500, kGreen = 0x4FE400;
    const int sallyBefore = TeamColourIn(stage(dancer), kOrange), dancerBefore = TeamColourIn(stage(sally), kGreen);
    std::this_thread::sleep_for(1s);
    sally.P().Click(kTeamAX, kTeamY);
    dancer.P().Click(kTeamBX, kTeamY);
    ASSERT_TRUE(Traces("from", "sally", "4004")) << ServerLog();
    ASSERT_TRUE(Traces("from", "dancer", "4004")) << ServerLog();
    int sallyShown = 0, dancerShown = 0;
    EXPECT_TRUE(Within(20s, [&] {
        sallyShown = TeamColourIn(stage(dancer), kOrange) - sallyBefore;
        dancerShown = TeamColourIn(stage(sally), kGreen) - dancerBefore;
        return sallyShown > 40 && dancerShown > 40;
    })) << "her tag on his screen " << sallyShown << ", his on hers " << dancerShown << ": " << Logs();
    Keep(sally, "four_dancers");
    Keep(dancer, "four_dancers");

    // Her line hangs in its bubble on his screen, and his on hers.
    for (const bool herLine : {true, false}) {
        Client& speaker = herLine ? sally : dancer;
        Client& other = herLine ? dancer : sally;
        const platform::Image before = stage(other);
        Say(speaker, herLine ? "hi" : "hello");
        Box bubble;
        EXPECT_TRUE(Within(15s, [&] {
            bubble = NewBubble(before, stage(other));
            return bubble.count > 500;
        })) << (herLine ? "her" : "his") << " bubble: " << bubble.count << " pixels: " << Logs();
        Keep(other, herLine ? "four_dancers_her_line" : "four_dancers_his_line");
    }
}

// A pixel of a bubble's light body, as NewBubble takes it.
bool BubbleLight(std::uint32_t p)
{
    const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    return std::min({r, g, b}) >= 215 && b >= r + 4;
}

// A pixel of the bubbles' text, a man's blue or a woman's wine red. Glyphs
// are drawn whole in their colour, a pixel at an edge blended into the
// white body: a text pixel lies most of the way from white to one of the
// colours, the same part of the way in each channel. The body's blue tint,
// the rim, its glow and its edge over the scene do not.
bool BubbleInk(std::uint32_t p)
{
    const auto towards = [&](std::uint32_t colour) {
        float least = 2, most = -1;
        for (int shift : {16, 8, 0}) {
            const float part = float(0xFF - int(p >> shift & 0xFF)) / float(0xFF - int(colour >> shift & 0xFF));
            least = std::min(least, part);
            most = std::max(most, part);
        }
        return least >= 0.6f && most - least <= 0.25f;
    };
    return towards(0x3958A7) || towards(0x7C0037);
}

// The bodies of the bubbles `after` shows and `before` did not: the rows
// with a run of 40 or more new pixels of a body's light, through gaps of
// its text, and the columns of those runs. A figure swaying beside its
// shot, a white shirt or a tag lights fewer in a row; a bubble's tail and
// rim lie outside.
Box BubbleBodies(const platform::Image& before, const platform::Image& after)
{
    constexpr int kRun = 40, kGap = 12;
    Box box;
    const std::uint32_t width = std::min(after.width, before.width), height = std::min(after.height, before.height);
    for (std::uint32_t y = 0; y < height; ++y) {
        int first = -1, last = -99;
        const auto close = [&] {
            if (first >= 0 && last - first + 1 >= kRun) {
                box.left = std::min(box.left, first);
                box.right = std::max(box.right, last);
                box.top = std::min(box.top, int(y));
                box.bottom = int(y);
            }
            first = -1;
        };
        for (std::uint32_t x = 0; x < width; ++x) {
            if (!BubbleLight(after.At(x, y)) || BubbleLight(before.At(x, y)))
                continue;
            ++box.count;
            if (int(x) - last > kGap)
                close();
            if (first < 0)
                first = int(x);
            last = int(x);
        }
        close();
    }
    return box;
}

// The text pixels of `shot` inside `box`, the bodies of its bubbles, off
// their rounded corners, from `from` to `to` rows above its bottom. A body
// is opaque: whatever stands behind it (the television's blue, as dark as
// a man's lines) does not count.
int InkIn(const platform::Image& shot, const Box& box, int from = 0, int to = 99999)
{
    constexpr int kCorner = 4;
    int n = 0;
    for (int y = std::max(box.top + kCorner, box.bottom - to); y <= box.bottom - std::max(from, kCorner); ++y)
        for (int x = box.left + kCorner; x <= box.right - kCorner; ++x)
            n += BubbleInk(shot.At(std::uint32_t(x), std::uint32_t(y)));
    return n;
}

// The shot `stage` takes once it stands still for a second: a loaded
// client can draw what stands there (a tag, a light) a frame later, which
// was then counted as a bubble.
platform::Image Settled(const std::function<platform::Image()>& stage)
{
    platform::Image before = stage();
    auto shot = std::chrono::steady_clock::now();
    Within(20s, [&] {
        if (std::chrono::steady_clock::now() - shot < 1s)
            return false;
        platform::Image next = stage();
        const bool still = NewBubble(before, next).count < 50 && NewBubble(next, before).count < 50;
        before = std::move(next);
        shot = std::chrono::steady_clock::now();
        return still;
    });
    return before;
}

// The host types over her head without clicking the chat line, as the
// room lets her on entering: her typing bubble opens and shows each letter
// as she types it, Enter says the line, which the other dancer then reads
// in her bubble, and the next line she types shows in the typing bubble
// again, under the one she said. The typing picture was drawn over the
// typed text, and she typed into an empty bubble.
TEST_F(RoomDemoTest, TheLineTypedOverTheHeadShowsInItsBubble)
{
    if (!Meet({"sally", "dancer"}, 0, "3011,3012"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());
    const auto stage = [](Client& c) { return [&c] { return c.P().Shot(kStageX, kStageY, kStageW, kStageH); }; };
    const platform::Image empty = Settled(stage(sally));
    const platform::Image heard = Settled(stage(dancer));

    sally.P().Type("hello");
    Box typing;
    int typed = 0;
    EXPECT_TRUE(Within(15s, [&] {
        const platform::Image now = stage(sally)();
        typing = BubbleBodies(empty, now);
        typed = InkIn(now, typing);
        return typed > 40;
    })) << typing.count << " bubble pixels, " << typed << " of its text: " << Logs();
    Keep(sally, "typing");

    sally.P().Key(XK_Return);
    EXPECT_TRUE(TracedWithin(10s, "from session 1 (sally): 3011")) << ServerLog();
    Box said;
    int read = 0;
    EXPECT_TRUE(Within(15s, [&] {
        const platform::Image now = stage(dancer)();
        said = BubbleBodies(heard, now);
        read = InkIn(now, said);
        return read > 30;
    })) << said.count << " bubble pixels, " << read << " of its text: " << Logs();
    Keep(dancer, "said");

    // The said line stands over her head a while; the next one opens under
    // it, where the first was typed, and shows its letters there, in the
    // lowest body of the bubbles: the said one rests higher.
    std::this_thread::sleep_for(1500ms);
    sally.P().Type("again");
    Box next;
    int again = 0;
    EXPECT_TRUE(Within(15s, [&] {
        const platform::Image now = stage(sally)();
        next = BubbleBodies(empty, now);
        again = InkIn(now, next, 0, 24);
        return again > 30;
    })) << next.count << " bubble pixels, " << again << " of the new line's text: " << Logs();
    Keep(sally, "typing_again");
}

// The text pixels of `shot` that `before` did not show in the rows under
// the bodies `box` finds, down to `depth` rows under them, between their
// sides: a line's lines that do not fit in its bubble, on the rim, the tail
// and the scene under it.
int InkUnder(const platform::Image& before, const platform::Image& shot, const Box& box, int depth)
{
    int n = 0;
    for (int y = box.bottom + 1; y <= std::min(box.bottom + depth, int(shot.height) - 1); ++y)
        for (int x = box.left; x <= box.right; ++x)
            n += BubbleInk(shot.At(std::uint32_t(x), std::uint32_t(y))) &&
                 !BubbleInk(before.At(std::uint32_t(x), std::uint32_t(y)));
    return n;
}

// Two long lines the second dancer types into the room's chat line, which
// takes more than his bubble holds, as the host reads them over his head:
// 25 hanzi, then 87 letters of Latin words under it, each inside its
// bubble's body, none of its text on the rim or over the scene. The third
// line of the hanzi stood on the rim, the Latin line's ran down over the
// scene.
TEST_F(RoomDemoTest, ALongLineStaysInsideItsSpeakersBubble)
{
    if (!Meet({"sally", "dancer"}, 0, "3011,3012"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(MeetInARoom());
    const auto stage = [&] { return sally.P().Shot(kStageX, kStageY, kStageW, kStageH); };
    const platform::Image heard = Settled(stage);
    std::string hanzi;
    for (int i = 0; i < 25; ++i)
        hanzi += i % 2 ? "\xE5\xA5\xBD" : "\xE4\xBD\xA0";
    const std::string latin = "Meet me by the speakers after this song, we could try the hard chart of Sunrise at nine";

    int said = 0;
    for (const std::string& line : {hanzi, latin}) {
        SCOPED_TRACE(line);
        Say(dancer, line);
        ++said;
        ASSERT_TRUE(Within(15s, [&] { return Traced(ServerLog(), "to session 1 (sally): 3012") == said; }))
            << ServerLog();
        // Once the bubble has come and drifted to its place.
        std::this_thread::sleep_for(1500ms);
        const platform::Image now = stage();
        const Box bodies = BubbleBodies(heard, now);
        ASSERT_GT(bodies.right, bodies.left) << Logs();
        EXPECT_GT(InkIn(now, bodies, 0, 36), 150) << bodies.left << "," << bodies.top << ".." << bodies.right << ","
                                                  << bodies.bottom;
        EXPECT_LE(InkUnder(heard, now, bodies, 50), 3) << bodies.left << "," << bodies.top << ".." << bodies.right
                                                       << "," << bodies.bottom;
        Keep(sally, said == 1 ? "long_hanzi" : "long_latin");
    }
}

// A player coming into the demo room takes its sixth dancer seat among the
// world's five dancers, three of them ready, and ten onlookers: the six
// name bands, a portrait on every seat, the dancers' white tags and the
// onlookers' yellow ones, and the world's walker's steps relayed to him.
TEST_F(RoomDemoTest, TheSixthDancerFindsTheDemoRoomFull)
{
    if (!Meet({"dancer"}, 1, "4034"))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& dancer = C(0);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    // 一区's first channel lists its two waiting rooms; the demo room is the
    // second.
    dancer.P().DoubleClick(kCellX, CellY(1));
    // The server's bulletin runs over the room's top bar here: the room is
    // known by its look-on button.
    ASSERT_TRUE(Shows([&] { return dancer.LookPlay(); }, "roomdemo_look_button.png", 30s)) << Logs();

    // The six name bands in one picture, the left column's over the right's.
    const auto bands = [&] {
        platform::Image all;
        for (int seat = 0; seat < 6; ++seat) {
            const platform::Image band = dancer.SeatBand(seat);
            all.width = band.width;
            all.height += band.height;
            all.pixels.insert(all.pixels.end(), band.pixels.begin(), band.pixels.end());
        }
        return all;
    };
    EXPECT_TRUE(Shows(bands, "roomdemo_full_bands.png", 30s)) << Logs();
    // Every seat shows a portrait where an empty seat shows its card.
    for (int seat = 0; seat < 6; ++seat)
        EXPECT_FALSE(LooksLike(dancer.SeatCard(seat), "roomdemo_seat_empty.png", false)) << seat;
    // The stage comes up after the seats' cards.
    int white = 0, yellow = 0;
    EXPECT_TRUE(Within(15s, [&] {
        const platform::Image stage = dancer.P().Shot(kStageX, kStageY, kStageW, kStageH);
        white = WhiteIn(stage, kStageX).count;
        yellow = YellowIn(stage);
        return white > 200 && yellow > 50;
    })) << white << " white, " << yellow << " yellow";
    // 阿乐, on the second seat, walks now and then.
    EXPECT_TRUE(TracedWithin(15s, "to session 1 (dancer): 4034 01")) << ServerLog();
}

} // namespace
