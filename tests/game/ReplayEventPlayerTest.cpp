// The one reading of a recorded event that the song's instant replay and
// the replay screen share: each type reaches its screen's part with what it
// carries, a subject without a dancer or outside the seats and pairs is
// passed over, and what an event does to its dancer is done before the
// screen's part.
#include "State/ReplayEventPlayer.h"

#include "Note/Replay.h"
#include "world/Dancer.h"
#include "world/Effect.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace replay_event;

// A screen that notes what it was asked to do, with a dancer on seats 0
// and 2, and seats 0 and 2 the first and second of a couple pair.
class NotingPlayer : public CReplayEventPlayer {
public:
    // Leaves the other seats null, so seats such as 1, 3 and 4 stand for a seat without a dancer
    // in the tests below.
    NotingPlayer()
    {
        dancers[0] = std::make_unique<CDancer>(1, nullptr);
        dancers[2] = std::make_unique<CDancer>(0, nullptr);
    }
    // Null for an empty seat. The player keeps ownership, so the pointer is good only while the
    // player lives, and the index is not checked.
    CDancer* Dancer(int seat) const { return dancers[std::size_t(seat)].get(); }

    // Notes in call order. The tests compare the whole list, so a missing, extra or reordered call
    // fails them.
    std::vector<std::string> asked;
    CReplay recorder;
    CEffect flash;

private:
    void Note(const std::string& what) { asked.push_back(what); }
    // The casts drop fractions toward zero, so 3.5 would read as 3. The moves tested here use
    // whole coordinates.
    static std::string At(const D3DXVECTOR3& p)
    {
        return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + "," + std::to_string(int(p.z));
    }

    // The subscript is unchecked, so the caller must rule out subjects that are no seat, such as
    // 242 or 255, before asking for a dancer.
    CDancer* ReplayDancer(std::uint8_t seat) const override { return dancers[seat].get(); }
    CReplay& ReplayRecorder() override { return recorder; }
    void ReplayLeave(std::uint8_t seat) override { Note("leave " + std::to_string(seat)); }
    void ReplayMoveSeat(std::uint8_t seat, const D3DXVECTOR3& target, bool unfollowed) override
    {
        Note("move " + std::to_string(seat) + " to " + At(target) + (unfollowed ? " unfollowed" : ""));
    }
    // Receives the pair's number, not the event's subject code: subject 242 arrives here as pair
    // 2.
    void ReplayMoveHeart(std::uint8_t pair, const D3DXVECTOR3& target) override
    {
        Note("heart meter " + std::to_string(pair) + " to " + At(target));
    }
    void ReplayRoundStart() override { Note("round start"); }
    void ReplayRoundEnd() override { Note("round end"); }
    void ReplaySongOver() override { Note("song over"); }
    // Takes the subject as recorded, a seat (3) or a pair's code (225), without turning the code
    // into a pair number.
    void ReplayHeart(std::uint8_t subject) override { Note("heart " + std::to_string(subject)); }
    // Decides which nudge a couple motion gives: for motion 14/1, seat 0 as the first side stays
    // put while seat 2 as the second moves by -40.
    int ReplayPairSide(std::uint8_t seat) const override
    {
        return seat == 0 ? kFirstSide : seat == 2 ? kSecondSide : kNoSide;
    }
    // The note is made when the effect is fetched, which lets the motion test see that the flash
    // is asked for ahead of the motion.
    CEffect& ReplayPhotoFlash() override
    {
        Note("flash");
        return flash;
    }
    void ReplayMotion(std::uint8_t seat, CDancer&, int group, int index) override
    {
        Note("motion " + std::to_string(seat) + " " + std::to_string(group) + "/" + std::to_string(index));
    }
    void ReplayCamerasReset() override { Note("cameras reset"); }
    void ReplayPhoto(std::uint8_t pair) override { Note("photo " + std::to_string(pair)); }
    // With no camera to hand out, a photo camera event must pass without a note, and the player
    // has to cope with the null.
    CCamera* ReplayPhotoCamera() const override { return nullptr; }
    void ReplayPhotoFrame(std::int32_t style) override { Note("frame " + std::to_string(style)); }
    void ReplayCameraSet() override { Note("camera set"); }
    void ReplayPunishBanner(int banner) override { Note("banner " + std::to_string(banner)); }
    void ReplayOutfit(std::uint8_t seat, std::int32_t outfit) override
    {
        Note("outfit " + std::to_string(seat) + " " + std::to_string(outfit));
    }
    // std::to_string writes a float with six decimals, hence "5.000000" in the expected text for
    // five seconds.
    void ReplayDanceSection(std::uint8_t seat, CDancer&, CDanceScript&, std::int32_t section, float value) override
    {
        Note("dance " + std::to_string(seat) + " " + std::to_string(section) + " " + std::to_string(value));
    }
    void ReplayShowTime(std::uint8_t seat, bool started) override
    {
        Note(std::string("show time ") + (started ? "starts " : "ends ") + std::to_string(seat));
    }

    // Declared last, so the dancers are destroyed first, while the recorder and the flash effect
    // still exist.
    std::array<std::unique_ptr<CDancer>, kReplaySeats> dancers;
};

// Builds an event from the fields most cases need: x goes to a and z to c. The height is left at
// its default, which is why expected positions have 0 in the middle. Tests that need e, f or g set
// them afterwards.
SReplayEvent Event(std::int32_t type, std::uint8_t subject, std::int32_t d = -1, float x = 0, float z = 0)
{
    SReplayEvent e;
    e.type = type;
    e.subject = subject;
    e.d = d;
    e.a = x;
    e.c = z;
    return e;
}

constexpr std::uint8_t kNone = SReplayEvent::kNoSubject;

} // namespace

// Runs a table of single events and compares the complete notes. An empty list means that nothing
// may reach the screen, either because the subject is unfit or because the event concerns the
// dancer alone.
TEST(ReplayEventPlayerTest, EachTypeReachesItsScreensPartWithWhatItCarries)
{
    // The rows differ in what they demand of a subject. A leave is passed on even for empty seat
    // 1, while a move, an outfit or a show time end needs a dancer there. For a move, 242 means
    // pair 2, counted from 240, and 230 falls below that range.
    const struct {
        const char* what;
        SReplayEvent event;
        std::vector<std::string> asked;
    } cases[] = {
        {"a dancer leaves", Event(kLeaveEvent, 2), {"leave 2"}},
        {"a seat without a dancer leaves too", Event(kLeaveEvent, 1), {"leave 1"}},
        {"a leave names no pair", Event(kLeaveEvent, 240), {}},
        {"a move", Event(kMoveEvent, 0, -1, 10, 40), {"move 0 to 10,0,40"}},
        {"a move away", Event(kMoveAwayEvent, 2, -1, -5, 0), {"move 2 to -5,0,0 unfollowed"}},
        {"no move without a dancer", Event(kMoveEvent, 1, -1, 10, 40), {}},
        {"a pair's heart meter moves", Event(kMoveEvent, 242, -1, 90, 105), {"heart meter 2 to 90,0,105"}},
        {"a heart meter only moves", Event(kMoveAwayEvent, 242, -1, 90, 105), {}},
        {"a code below the pairs' moves nothing", Event(kMoveEvent, 230, -1, 90, 105), {}},
        {"round start", Event(kRoundStartEvent, kNone), {"round start"}},
        {"round end", Event(kRoundEndEvent, kNone), {"round end"}},
        {"song over", Event(kSongOverEvent, kNone), {"song over"}},
        {"a seat's heart", Event(kHeartEvent, 3), {"heart 3"}},
        {"a pair's flag", Event(kHeartEvent, 225), {"heart 225"}},
        {"cameras reset", Event(kCamerasResetEvent, kNone), {"cameras reset"}},
        {"photo of pair 1", Event(kPhotoEvent, 1), {"photo 1"}},
        {"photo of none", Event(kPhotoEvent, kNone), {"photo 255"}},
        {"photo camera, none here", Event(kPhotoCameraEvent, kNone), {}},
        {"photo frame", Event(kPhotoFrameEvent, kNone, 3), {"frame 3"}},
        {"camera set", Event(kCameraSetEvent, kNone), {"camera set"}},
        {"first banner", Event(kPunishInEvent, kNone), {"banner 1"}},
        {"second banner", Event(kPunishOutEvent, kNone), {"banner 2"}},
        {"outfit", Event(kOutfitEvent, 0, 2), {"outfit 0 2"}},
        {"no outfit without a dancer", Event(kOutfitEvent, 1, 2), {}},
        {"show time ends", Event(kShowTimeEndEvent, 2), {"show time ends 2"}},
        {"no show time without a dancer", Event(kShowTimeEndEvent, 4), {}},
        {"type 11", Event(11, 0), {}},
        {"a type no game records", Event(99, 0), {}},
        {"a reaction is the dancer's alone", Event(kReactionEvent, 0), {}},
        {"a combo effect is the dancer's alone", Event(kComboEvent, 0, 2), {}},
    };
    for (const auto& c : cases) {
        // A fresh player for each row keeps the notes and dancer changes of one event out of the
        // next.
        NotingPlayer player;
        player.ApplyReplayEvent(c.event);
        EXPECT_EQ(player.asked, c.asked) << c.what;
    }
}

TEST(ReplayEventPlayerTest, ALeavingDancersRingGoesBeforeTheScreensPart)
{
    NotingPlayer player;
    // Shown beforehand, so that there is a ring for the leave event to stop.
    player.Dancer(2)->ShowTeamRing();
    player.ApplyReplayEvent(Event(kLeaveEvent, 2));
    EXPECT_TRUE(player.Dancer(2)->GetTeamRing().IsStopped());
    EXPECT_EQ(player.asked, std::vector<std::string>{"leave 2"});
}

// Follows one dancer through a walk and its stop. Both events act on the dancer alone, so the
// screen's notes stay empty to the end.
TEST(ReplayEventPlayerTest, AWalkPlacesTheDancerAndItsStopTurnsIt)
{
    NotingPlayer player;
    CDancer& dancer = *player.Dancer(0);
    SReplayEvent walk = Event(kWalkEvent, 0, -1, 30, 20);
    // For a walk, e carries the direction; for the stop below, it carries the way to face.
    walk.e = CDancer::kRight;
    player.ApplyReplayEvent(walk);
    EXPECT_EQ(dancer.walkPosition, D3DXVECTOR3(30, 0, 20));
    EXPECT_TRUE(dancer.IsWalking());
    EXPECT_EQ(dancer.GetWalkDirection(), CDancer::kRight);

    // Its target behind it: it stops where it stands, facing forward.
    SReplayEvent stop = Event(kWalkStopEvent, 0, -1, 25, 20);
    stop.e = CDancer::kForward;
    player.ApplyReplayEvent(stop);
    EXPECT_FALSE(dancer.IsWalking());
    // kForward corresponds to a facing of 180 degrees.
    EXPECT_EQ(dancer.facing, 180.0f);
    EXPECT_TRUE(player.asked.empty());
}

// Checks the sideways nudge by motion group, index and side of the pair. Group 13 is the contrast:
// it plays without a nudge.
TEST(ReplayEventPlayerTest, ACouplesPhotoMotionsNudgeItsMembersTogetherBeforeTheyPlay)
{
    const struct {
        int group, index;
        std::uint8_t seat;
        float dx;
        // Expected for group 16 on the first side, seat 0, so that a couple's shared photo flashes
        // once and not again for seat 2.
        bool flash;
    } cases[] = {
        {14, 0, 0, -15, false}, {14, 0, 2, -15, false}, {14, 1, 0, 0, false},   {14, 1, 2, -40, false},
        {15, 0, 0, 3.5f, false}, {15, 0, 2, -3.5f, false}, {15, 1, 2, -40, false}, {16, 0, 0, 5, true},
        {16, 1, 0, 5, true},    {16, 0, 2, 0, false},   {16, 1, 2, -35, false}, {13, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        NotingPlayer player;
        CDancer& dancer = *player.Dancer(c.seat);
        // Starting away from 0 shows that the nudge is added to the position, not put in its
        // place: 14/0 takes x from 10 to -5.
        dancer.walkPosition = {10, 0, 0};
        SReplayEvent motion = Event(kMotionEvent, c.seat);
        // A motion event carries its group in f and its index in g.
        motion.f = std::uint8_t(c.group);
        motion.g = std::uint8_t(c.index);
        player.ApplyReplayEvent(motion);
        const std::string what = std::to_string(c.group) + "/" + std::to_string(c.index) + " seat " +
                                 std::to_string(c.seat);
        // Exact comparison works because these values, 3.5 included, have exact float forms.
        EXPECT_EQ(dancer.walkPosition.x, 10 + c.dx) << what;
        std::vector<std::string> asked;
        if (c.flash)
            asked.push_back("flash");
        asked.push_back("motion " + std::to_string(c.seat) + " " + std::to_string(c.group) + "/" +
                        std::to_string(c.index));
        EXPECT_EQ(player.asked, asked) << what;
    }
    // A seat without a dancer plays nothing.
    NotingPlayer player;
    SReplayEvent motion = Event(kMotionEvent, 1);
    motion.f = 14;
    player.ApplyReplayEvent(motion);
    EXPECT_TRUE(player.asked.empty());
}

// The duration in milliseconds is cut to whole seconds: 5999 gives 5 and 999 gives 0. Plain
// division would turn -3000 into -3, so the expected 0 also pins the lower limit.
TEST(ReplayEventPlayerTest, ShowTimeDancesItsBurstForItsWholeSecondsUnderItsStar)
{
    // A duration below 0, which only a damaged file has, dances for none.
    const struct {
        std::int32_t ms;
        const char* dance;
    } cases[] = {{5000, "dance 2 0 5.000000"}, {5999, "dance 2 0 5.000000"}, {999, "dance 2 0 0.000000"},
                 {-3000, "dance 2 0 0.000000"}};
    for (const auto& c : cases) {
        NotingPlayer player;
        CDancer& dancer = *player.Dancer(2);
        SReplayEvent start = Event(kShowTimeStartEvent, 2, c.ms);
        // Picks the burst, the same number that GetBurstScript is asked for below.
        start.e = 1;
        player.ApplyReplayEvent(start);
        EXPECT_NE(dancer.GetBurstScript(1), nullptr) << c.ms;
        // Only a star that shows is stopped.
        player.ApplyReplayEvent(Event(kShowTimeEndEvent, 2));
        EXPECT_TRUE(dancer.GetStar().IsStopped()) << c.ms;
        // The dance must be asked for before the screen hears that show time starts; the last note
        // comes from the separate end event.
        EXPECT_EQ(player.asked, (std::vector<std::string>{c.dance, "show time starts 2", "show time ends 2"}))
            << c.ms;
    }
}
