// Cameras: path files, playback against the frame timer, the manager's view,
// projection and frustum, and the camera lists of a stage.
#include "System/ArcFile.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/FreeCamera.h"
#include "System/InputMgrDInput.h"
#include "System/QelException.h"
#include "System/Timer.h"
#include "platform/ByteIO.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using testing_support::WriteFileBytes;

namespace {

// Takes two digits at a time and skips spaces between them: "88 13" gives 0x88 and 0x13. The
// digits of a byte must stand together and none may be left over, since the pointer moves on by
// two.
std::vector<std::uint8_t> Hex(const char* text)
{
    std::vector<std::uint8_t> bytes;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return bytes;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The terminating NUL is left out, because the tag of a path file is 12 plain characters with the
// duration right behind them.
std::vector<std::uint8_t> Text(const char* s) { return {s, s + std::strlen(s)}; }

// A moving path of any version: key i has eye (10 i, 0, -100), up (0, 1, 0),
// target (0, i, 0).
std::vector<std::uint8_t> MovingPath(int version, std::uint32_t duration, std::uint32_t keys)
{
    // With 3 keys in version 3 this gives 12 + 4 + 2 + 4 = 22 bytes of header and 3 * (16 + 12 +
    // 16) = 132 of keys, 154 in all.
    ByteWriter w;
    // "CV", nine zeros and the version make the 12 characters, so the version has to be a single
    // digit.
    const std::string tag = "CV000000000" + std::to_string(version);
    for (char c : tag)
        w.WriteU8(static_cast<std::uint8_t>(c));
    w.WriteU32(duration);
    // Version 2 has one flag, for a fixed target; the others have the eye's flag in front of it.
    // Both are 0 here, so eye and target each get a full set of keys.
    if (version != 2)
        w.WriteU8(0);
    w.WriteU8(0);
    w.WriteU32(keys);
    // The keys are not stored one after the other: all eyes come first, then all ups, then all
    // targets. Eyes and targets take four floats, ups three.
    for (std::uint32_t i = 0; i < keys; ++i)
        for (float f : {10.0f * i, 0.0f, -100.0f, 0.0f})
            w.WriteF32(f);
    for (std::uint32_t i = 0; i < keys; ++i)
        for (float f : {0.0f, 1.0f, 0.0f})
            w.WriteF32(f);
    for (std::uint32_t i = 0; i < keys; ++i)
        for (float f : {0.0f, float(i), 0.0f, 0.0f})
            w.WriteF32(f);
    return w.Take();
}

// Version 3, duration 5000 ms, both fixed, one key: eye (1, 2, 3), up
// (0, 1, 0), target (0, 0, 0).
const std::vector<std::uint8_t> kStillV3 = Hex(
    "43 56 30 30 30 30 30 30 30 30 30 33"   // "CV0000000003"
    "88 13 00 00"                           // 5000
    "01 01"                                 // eye fixed, target fixed
    "01 00 00 00"                           // 1 key
    "00 00 80 3F 00 00 00 40 00 00 40 40 00 00 00 00"
    "00 00 00 00 00 00 80 3F 00 00 00 00"
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

// Compares each component by itself, so the distance between the points may be a little more than
// eps.
bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps = 1e-4f)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// The manager's view is the look-at from eye to target with up (0, 1, 0).
void ExpectViewFrom(const CCameraMgr& mgr, const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const char* what)
{
    D3DXMATRIX view;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(mgr.GetViewMatrix()(r, c), view(r, c), 1e-4f) << what << " (" << r << ", " << c << ")";
}

// Gives each test its own temporary folder and a clock that moves only by SetTime. The clock is
// declared before the timer, so it is there first and goes last.
class CameraTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Time starts at 1000, not 0. A camera restarted right away counts from there, so an end
        // after 5000 ms is reached at 6000.
        SetTime(1000);
    }
    void TearDown() override
    {
        // Loading a camera set leaves the archive folder pointing at the camera files, which would
        // otherwise carry over into the next test.
        ClearArcFolder();
        TempDirTest::TearDown();
    }
    // The cameras follow the frame timer, not the clock, so setting the clock has no effect on
    // them until the timer is updated.
    void SetTime(std::uint32_t now)
    {
        clock.Set(now);
        timer.Update();
    }
    // Files of "Datas\Camera.bin", read from the disk.
    static void WriteCameraFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        std::filesystem::create_directories("Datas/Camera");
        WriteFileBytes("Datas/Camera/" + name, std::string(bytes.begin(), bytes.end()));
    }
    // A 32-bit count, then the entries, each closed by a NUL. The count is always right here;
    // tests that need a wrong one write the bytes by hand.
    static std::vector<std::uint8_t> List(const std::vector<std::string>& entries)
    {
        ByteWriter w;
        w.WriteU32(static_cast<std::uint32_t>(entries.size()));
        for (const auto& e : entries) {
            for (char c : e)
                w.WriteU8(static_cast<std::uint8_t>(c));
            w.WriteU8(0);
        }
        return w.Take();
    }

    testing_support::FakeClock clock;
    CFrameTimer timer;
};

// Receives the end callback of a path. The delegate points at this object, so it has to live as
// long as the camera may still call it.
struct EndCounter {
    int calls = 0;
    CCamera* last = nullptr;
    void OnEnd(CCamera* camera)
    {
        ++calls;
        last = camera;
    }
};

} // namespace

TEST_F(CameraTest, ReadsEachPathVersion)
{
    CCamera still;
    // With eye and target both fixed the camera is still. It has one key of each kind and nothing
    // to advance through, but it keeps its duration.
    ASSERT_TRUE(still.ReadPath(kStillV3));
    EXPECT_TRUE(still.IsStill());
    EXPECT_EQ(still.GetDuration(), 5000u);
    EXPECT_EQ(still.GetKeyCount(), 1u);
    EXPECT_TRUE(Near(still.GetEye(), {1, 2, 3}));
    EXPECT_TRUE(Near(still.GetUp(), {0, 1, 0}));
    EXPECT_TRUE(Near(still.GetTarget(), {0, 0, 0}));

    // Version 2, target fixed, 2 keys over 4000 ms: 2 eye keys, 2 up keys,
    // 1 target key; the duration is not kept.
    const auto v2 = Hex("43 56 30 30 30 30 30 30 30 30 30 32"
                        "A0 0F 00 00 01 02 00 00 00"
                        "00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00"
                        "00 00 00 40 00 00 00 00 00 00 00 00 00 00 00 00"
                        "00 00 00 00 00 00 80 3F 00 00 00 00"
                        "00 00 00 00 00 00 00 00 00 00 80 3F"
                        "00 00 00 00 00 00 40 40 00 00 00 00 00 00 00 00");
    CCamera path2;
    ASSERT_TRUE(path2.ReadPath(v2));
    EXPECT_FALSE(path2.IsStill());
    EXPECT_TRUE(path2.IsTargetFixed());
    EXPECT_EQ(path2.GetKeyCount(), 2u);
    // The duration reads as 0, yet it was used for the key rate before being dropped: 2 keys in
    // 4000 ms make 0.0005 keys per ms.
    EXPECT_EQ(path2.GetDuration(), 0u);
    EXPECT_FLOAT_EQ(path2.GetKeyRate(), 2.0f / 4000.0f);
    EXPECT_TRUE(Near(path2.GetEye(), {1, 0, 0}));
    EXPECT_TRUE(Near(path2.GetTarget(), {0, 3, 0}));

    // Version 4, eye fixed only: 1 eye key, n up and target keys.
    const auto v4 = Concat({Text("CV0000000004"), Hex("E8 03 00 00 01 00 02 00 00 00"),
                            Hex("00 00 A0 40 00 00 00 00 00 00 00 00 00 00 00 00"),
                            Hex("00 00 00 00 00 00 80 3F 00 00 00 00 00 00 80 3F 00 00 00 00 00 00 00 00"),
                            Hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"),
                            Hex("00 00 00 00 00 00 00 00 00 00 20 41 00 00 00 00")});
    CCamera path4;
    ASSERT_TRUE(path4.ReadPath(v4));
    EXPECT_TRUE(path4.IsEyeFixed());
    EXPECT_FALSE(path4.IsStill());
    EXPECT_EQ(path4.GetDuration(), 1000u);
    path4.Restart();
    SetTime(1500);
    path4.Update(); // 2 keys per 1000 ms: one key after 500 ms
    // The index is 1 for the up and target keys, but the file holds a single eye key. A fixed part
    // has to be read at key 0, or it would run past its end.
    EXPECT_EQ(path4.GetKeyIndex(), 1u);
    EXPECT_TRUE(Near(path4.GetEye(), {5, 0, 0}));
    EXPECT_TRUE(Near(path4.GetUp(), {1, 0, 0}));
    EXPECT_TRUE(Near(path4.GetTarget(), {0, 0, 10}));

    // An unknown version leaves no keys: over at the first update.
    CCamera unknown;
    // An unknown version is no read error: ReadPath returns true. Callers have to ask HasKeys to
    // learn whether there is anything to play.
    ASSERT_TRUE(unknown.ReadPath(Concat({Text("CV0000000005"), Hex("00 00 00 00")})));
    EXPECT_FALSE(unknown.HasKeys());
    EndCounter ends;
    unknown.GetEndCallbacks().Add(MakeDelegate(&ends, &EndCounter::OnEnd));
    unknown.Update();
    EXPECT_EQ(ends.calls, 1);
}

TEST_F(CameraTest, MalformedPathsAreRefusedWithoutKeys)
{
    // Every cut of a valid file.
    const auto full = MovingPath(3, 3000, 3);
    // Takes every length from 0 to one byte short of the whole, so the end of the data falls once
    // at each place in the tag, the header and the three key blocks.
    for (std::size_t n = 0; n < full.size(); ++n) {
        CCamera camera;
        EXPECT_FALSE(camera.ReadPath({full.data(), n})) << n;
        EXPECT_FALSE(camera.HasKeys()) << n;
    }
    // Version 2 has a shorter header, so its size is worked out differently; one byte less must be
    // noticed there too.
    const auto v2 = MovingPath(2, 3000, 3);
    CCamera camera;
    EXPECT_FALSE(camera.ReadPath({v2.data(), v2.size() - 1}));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // A count of FFFFFFFF would wrap if the size of its keys were worked out in 32 bits, so it
    // must not pass as a small one. A count of 0 is refused when eye and target both move, since
    // there would be no first key to show.
    const std::vector<Case> cases = {
        {"count far beyond the data", Concat({Text("CV0000000003"), Hex("B8 0B 00 00 00 00 FF FF FF FF"),
                                              std::vector<std::uint8_t>(64, 0)})},
        {"count one beyond the data", [] {
             auto b = MovingPath(4, 3000, 3);
             // 12 bytes of tag, 4 of duration and 2 flags lead to the low byte of the key count.
             // It now claims 4 keys while the data holds 3.
             b[12 + 4 + 2] = 4;
             return b;
         }()},
        {"moving path without keys", Concat({Text("CV0000000002"), Hex("B8 0B 00 00 00 00 00 00 00")})},
    };
    for (const auto& c : cases) {
        // A new camera for each case, so that keys left from an earlier read can't hide a failure.
        CCamera bad;
        EXPECT_FALSE(bad.ReadPath(c.bytes)) << c.name;
        EXPECT_FALSE(bad.HasKeys()) << c.name;
    }
}

TEST_F(CameraTest, PlaysKeysAtTheKeyRateAndCallsTheEndOnce)
{
    CCamera camera;
    EXPECT_EQ(camera.GetPathLength(), 0u); // no keys
    ASSERT_TRUE(camera.ReadPath(MovingPath(3, 3000, 3)));
    // Three keys at 3 / 3000 keys per ms play for 3000 ms: the last key is held for its full time
    // too, and not passed the moment it is reached.
    EXPECT_EQ(camera.GetPathLength(), 3000u);
    EndCounter ends;
    camera.GetEndCallbacks().Add(MakeDelegate(&ends, &EndCounter::OnEnd));
    camera.Restart();

    struct Step {
        std::uint32_t now;
        std::uint32_t key;
        int ends;
    };
    // One key per 1000 ms; the part of a key not reached at an advance is
    // dropped (3500: 1.5 keys become 1, the clock restarts there).
    const std::vector<Step> steps = {
        {1500, 0, 0}, {1999, 0, 0}, {2000, 1, 0}, {2999, 1, 0}, {3500, 2, 0},
        {4400, 2, 0}, {4500, 2, 1}, {4600, 2, 1}, {5400, 2, 1},
    };
    // From the start at 1000, key 1 comes at 2000. At 3500 key 2 comes 500 ms late, and the delay
    // is passed on: the end is told at 4500, not at 4000. The camera then stays on key 2 and the
    // later updates tell no second end.
    for (const auto& s : steps) {
        SetTime(s.now);
        camera.Update();
        EXPECT_EQ(camera.GetKeyIndex(), s.key) << s.now;
        EXPECT_EQ(ends.calls, s.ends) << s.now;
        EXPECT_TRUE(Near(camera.GetEye(), {10.0f * float(s.key), 0, -100})) << s.now;
    }
    EXPECT_EQ(ends.last, &camera);

    // A long stall jumps to the last key at once.
    camera.Restart();
    // About 994 keys are due by now, so the index has to stop at the last one, and the end is told
    // in the same update. Restart is what allows the end to be told again.
    SetTime(1000000);
    camera.Update();
    EXPECT_EQ(camera.GetKeyIndex(), 2u);
    EXPECT_EQ(ends.calls, 2);
}

TEST_F(CameraTest, StillCameraEndsAfterItsDurationAtEveryUpdate)
{
    CCamera camera;
    ASSERT_TRUE(camera.ReadPath(kStillV3));
    EXPECT_EQ(camera.GetPathLength(), 5000u);
    EndCounter ends;
    camera.GetEndCallbacks().Add(MakeDelegate(&ends, &EndCounter::OnEnd));
    camera.Restart();
    // Restarted at 1000 with 5000 ms to show: 5999 is one short, 6000 is the end.
    SetTime(5999);
    camera.Update();
    EXPECT_EQ(ends.calls, 0);
    SetTime(6000);
    camera.Update();
    EXPECT_EQ(ends.calls, 1);
    // Unlike a moving path, a still camera tells its end again at each further update. Whoever
    // listens must switch cameras or cope with repeated calls.
    camera.Update();
    EXPECT_EQ(ends.calls, 2);

    // No duration: nothing to play, over at once on its first key.
    CCamera instant;
    // Two keys in 0 ms give no usable key rate, so the camera counts as still although neither
    // flag is set. The same counter goes on from 2 to 3.
    ASSERT_TRUE(instant.ReadPath(MovingPath(3, 0, 2)));
    EXPECT_TRUE(instant.IsStill());
    instant.GetEndCallbacks().Add(MakeDelegate(&ends, &EndCounter::OnEnd));
    instant.Restart();
    instant.Update();
    EXPECT_EQ(ends.calls, 3);
    EXPECT_TRUE(Near(instant.GetEye(), {0, 0, -100}));
}

TEST(CameraListEntry, FileNameAndMode)
{
    struct Case {
        const char* entry;
        const char* file;
        int mode;
    };
    // The file name ends at the first colon, while the mode is read after the last one:
    // "a.cdt:x:0" gives 0 and "a.cdt:0:1" gives 1. A 0 there gives mode 0; other numbers, an empty
    // mode and a missing one give 1.
    const std::vector<Case> cases = {
        {"a.cdt:0", "a.cdt", 0}, {"a.cdt:1", "a.cdt", 1},   {"a.cdt:7", "a.cdt", 1},
        {"a.cdt", "a.cdt", 1},   {"a.cdt:", "a.cdt", 1},    {"a.cdt:x:0", "a.cdt", 0},
        {"a.cdt:0:1", "a.cdt", 1}, {"", "", 1},
    };
    for (const auto& c : cases) {
        std::string file;
        // 9 is not expected in any case, so a mode that was never written shows up.
        std::uint8_t mode = 9;
        CCamera::ParseListEntry(c.entry, file, mode);
        EXPECT_EQ(file, c.file) << c.entry;
        EXPECT_EQ(mode, c.mode) << c.entry;
    }
}

TEST(CameraList, ReadsCountAndEntries)
{
    std::uint32_t count = 0;
    std::vector<std::string> entries;
    // The bytes are the count 2, "a.cdt:0" and "b.cdt", each with its NUL. The entries come back
    // whole; splitting off the mode is left to ParseListEntry.
    const auto good = Hex("02 00 00 00 61 2E 63 64 74 3A 30 00 62 2E 63 64 74 00");
    ASSERT_TRUE(CCameraMgr::ReadCameraList(good, count, entries));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(entries, (std::vector<std::string>{"a.cdt:0", "b.cdt"}));

    // The count and the entries have to agree: a count larger than the names that follow is
    // refused, and so is a last name that runs into the end of the data.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> bad = {
        {"no count", Hex("02 00 00")},
        {"name without NUL", Hex("01 00 00 00 61 2E 63 64 74")},
        {"count beyond the data", Hex("03 00 00 00 61 00 62 00")},
        {"huge count", Hex("FF FF FF FF 61 00")},
    };
    for (const auto& [name, bytes] : bad)
        EXPECT_FALSE(CCameraMgr::ReadCameraList(bytes, count, entries)) << name;

    // Sets are numbered 0 to 37. The numbers on both sides of that range give null, not a
    // neighbouring name.
    EXPECT_STREQ(CCameraMgr::GetCameraSetFile(0), "6.cdt");
    EXPECT_STREQ(CCameraMgr::GetCameraSetFile(9), "showtime.cdt");
    EXPECT_STREQ(CCameraMgr::GetCameraSetFile(37), "houseboat.cdt");
    EXPECT_EQ(CCameraMgr::GetCameraSetFile(38), nullptr);
    EXPECT_EQ(CCameraMgr::GetCameraSetFile(-1), nullptr);
}

TEST_F(CameraTest, OffsetMovesTheEyeAndFirstKeysAreRewrittenAlone)
{
    CCamera camera;
    ASSERT_TRUE(camera.ReadPath(MovingPath(3, 3000, 3)));
    camera.Restart();
    SetTime(2000);
    camera.Update();
    ASSERT_EQ(camera.GetKeyIndex(), 1u);

    // The offset moves the eye of whatever key is current, not the target.
    EXPECT_TRUE(Near(camera.GetOffset(), {0, 0, 0}));
    // Key 1 has its eye at (10, 0, -100), so the offset gives (11, 2, -97). The view turns a
    // little as a result, because the target stays where it is.
    camera.SetOffset({1, 2, 3});
    EXPECT_TRUE(Near(camera.GetOffset(), {1, 2, 3}));
    EXPECT_TRUE(Near(camera.GetEye(), {11, 2, -97}));
    EXPECT_TRUE(Near(camera.GetTarget(), {0, 1, 0}));
    CCameraMgr mgr;
    mgr.ChangeCamera(&camera);
    mgr.Update();
    // The manager has to build its view from the moved eye, not from the stored key.
    ExpectViewFrom(mgr, {11, 2, -97}, {0, 1, 0}, "offset camera");

    // Only key 0 changes: the current key, the index and the timing stay.
    camera.SetFirstKeys({5, 6, 7}, {8, 9, 10});
    // Key 1 is showing, so the new key 0 can't be seen yet. At 3000 key 2 follows on time, which
    // shows that the rewrite didn't restart the clock.
    EXPECT_EQ(camera.GetKeyIndex(), 1u);
    EXPECT_EQ(camera.GetKeyCount(), 3u);
    EXPECT_TRUE(Near(camera.GetEye(), {11, 2, -97}));
    SetTime(3000);
    camera.Update();
    EXPECT_TRUE(Near(camera.GetEye(), {21, 2, -97}));
    EXPECT_TRUE(Near(camera.GetTarget(), {0, 2, 0}));
    // Back on key 0 the offset still applies, on top of the new eye: (5, 6, 7) + (1, 2, 3) = (6,
    // 8, 10). The up vector isn't passed to SetFirstKeys and keeps its old value.
    camera.Restart();
    EXPECT_TRUE(Near(camera.GetEye(), {6, 8, 10}));
    EXPECT_TRUE(Near(camera.GetTarget(), {8, 9, 10}));
    EXPECT_TRUE(Near(camera.GetUp(), {0, 1, 0}));

    // A fixed camera moves to the new keys; one without keys stays without.
    CCamera fixed;
    fixed.InitFixed({0, 0, -10}, {0, 0, 0});
    // A fixed camera has key 0 alone, so the change is seen at once, without a restart.
    fixed.SetFirstKeys({1, 1, -20}, {2, 2, 2});
    EXPECT_TRUE(Near(fixed.GetEye(), {1, 1, -20}));
    EXPECT_TRUE(Near(fixed.GetTarget(), {2, 2, 2}));
    EXPECT_EQ(fixed.GetKeyCount(), 1u);
    CCamera empty;
    // There is no key 0 to rewrite, and none may be made up: the camera would otherwise seem to
    // have a path.
    empty.SetFirstKeys({1, 1, 1}, {2, 2, 2});
    EXPECT_FALSE(empty.HasKeys());
}

TEST_F(CameraTest, MainCamerasLookAtTheirTargetMovedByTheTargetPoint)
{
    // Key 0 of each path: eye (0, 0, -100), target (0, 0, 0).
    WriteCameraFile("m0.cdt", MovingPath(3, 1000, 2));
    WriteCameraFile("s0.cdt", MovingPath(3, 1000, 2));
    WriteCameraFile("6.cdt", List({"m0.cdt"}));
    WriteCameraFile("showtime.cdt", List({"s0.cdt"}));
    CCameraMgr mgr;
    mgr.Startup();
    // Set 0 reads "6.cdt" into the main list and set 9 reads "showtime.cdt" into the show list, so
    // loading one leaves the other alone.
    mgr.LoadCameraSet(0);
    mgr.LoadCameraSet(9);
    EXPECT_TRUE(Near(mgr.GetTargetPoint(), {0, 0, 0}));
    const D3DXVECTOR3 dancer(40, 60, 30);
    mgr.SetTargetPoint(dancer);
    EXPECT_TRUE(Near(mgr.GetTargetPoint(), dancer));

    mgr.StartMainCameras();
    mgr.Update();
    // The target of key 0 is the origin, so the camera looks exactly at the target point. The eye
    // does not move with it.
    ExpectViewFrom(mgr, {0, 0, -100}, dancer, "main camera");
    D3DXVECTOR3 dir = dancer - D3DXVECTOR3(0, 0, -100);
    D3DXVec3Normalize(&dir, &dir);
    EXPECT_TRUE(Near(mgr.GetViewDir(), dir));
    // Added to the key of the moment, not put in its place.
    SetTime(1500);
    // Two keys in 1000 ms: key 1 comes after 500 ms, with its target at (0, 1, 0). Adding (40, 60,
    // 30) gives (40, 61, 30).
    mgr.Update();
    ExpectViewFrom(mgr, {10, 0, -100}, {40, 61, 30}, "main camera at key 1");

    // The show cameras, cameras made elsewhere and the default camera keep
    // their own targets.
    mgr.StartShowCameras();
    mgr.Update();
    ExpectViewFrom(mgr, {0, 0, -100}, {0, 0, 0}, "show camera");
    CCamera own;
    own.InitFixed({0, 0, -50}, {0, 10, 0});
    mgr.ChangeCamera(&own);
    mgr.Update();
    ExpectViewFrom(mgr, {0, 0, -50}, {0, 10, 0}, "own camera");
    mgr.Reset();
    mgr.Update();
    ExpectViewFrom(mgr, {-2, 38, 21}, {-3, 46, -181}, "default camera");
}

TEST_F(CameraTest, DefaultCameraViewProjectionAndOrtho)
{
    CCameraMgr mgr;
    // No camera was ever set, so this update uses the built-in eye and target.
    mgr.Update();
    D3DXMATRIX view;
    const D3DXVECTOR3 eye(-2, 38, 21), target(-3, 46, -181), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 4.0f / 3.0f, 5, 75000);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(mgr.GetViewMatrix()(r, c), view(r, c));
            EXPECT_FLOAT_EQ(mgr.GetProjectionMatrix()(r, c), proj(r, c));
        }
    D3DXVECTOR3 dir = target - eye;
    D3DXVec3Normalize(&dir, &dir);
    EXPECT_TRUE(Near(mgr.GetViewDir(), dir));
    // The camera's orientation alone: the transpose of the view's rotation.
    const D3DXMATRIX& world = mgr.GetCameraWorld();
    // The inverse of a pure rotation is its transpose, hence the exchanged indices. Row 3 stays
    // free of the eye's position, so the matrix can turn things towards the camera without moving
    // them.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(world(r, c), view(c, r), 1e-5f);
    EXPECT_EQ(world(3, 0), 0.0f);
    EXPECT_EQ(world(3, 1), 0.0f);
    EXPECT_EQ(world(3, 2), 0.0f);
    EXPECT_FLOAT_EQ(world(3, 3), 1.0f);

    const D3DXMATRIX& ortho = mgr.GetOrthoMatrix();
    EXPECT_FLOAT_EQ(ortho(0, 0), 2.0f / 800);
    EXPECT_FLOAT_EQ(ortho(1, 1), 2.0f / 600);
    // 1 / 995 and -5 / 995 are a depth range from 5 to 1000: z = 5 maps to 0 and z = 1000 to 1.
    EXPECT_FLOAT_EQ(ortho(2, 2), 1.0f / 995);
    EXPECT_FLOAT_EQ(ortho(3, 2), -5.0f / 995);
    // Setting the size only stores it. The matrix is built anew after MarkProjectionsDirty, so a
    // caller who leaves that out goes on with the old size.
    mgr.SetOrthoSize(128, 64);
    EXPECT_FLOAT_EQ(mgr.GetOrthoMatrix()(1, 1), 2.0f / 600); // not dirty yet
    mgr.MarkProjectionsDirty();
    EXPECT_FLOAT_EQ(mgr.GetOrthoMatrix()(1, 1), 2.0f / 64);

    // Null is not a way to get the default camera back; Reset is.
    EXPECT_THROW(mgr.ChangeCamera(nullptr), CQelException);
}

TEST_F(CameraTest, BoxesInsideOutsideAndAcrossEachFrustumPlane)
{
    // Looking down +z from the origin: at z = 100 the view reaches about
    // 55.2 to each side and 41.4 up and down; the far plane is at 75000 and
    // the near side is cut at 2.5.
    CCamera camera;
    camera.InitFixed({0, 0, 0}, {0, 0, 1});
    CCameraMgr mgr;
    mgr.ChangeCamera(&camera);
    mgr.Update();

    // A box is two opposite corners, x, y, z each, and they may come in either order.
    struct Case {
        const char* name;
        float box[6];
        bool visible;
    };
    // The boxes go through the planes in pairs, one wholly outside and one crossing. The box
    // around the whole view has no corner inside the frustum, so a check that only looks for such
    // corners would lose it.
    const std::vector<Case> cases = {
        {"inside", {-1, -1, 99, 1, 1, 101}, true},
        {"corners given the other way round", {1, 1, 101, -1, -1, 99}, true},
        {"beyond the right side", {60, -1, 99, 70, 1, 101}, false},
        {"across the right side", {50, -1, 99, 60, 1, 101}, true},
        {"beyond the left side", {-70, -1, 99, -60, 1, 101}, false},
        {"across the left side", {-60, -1, 99, -50, 1, 101}, true},
        {"above", {-1, 45, 99, 1, 50, 101}, false},
        {"across the top", {-1, 40, 99, 1, 50, 101}, true},
        {"below", {-1, -50, 99, 1, -45, 101}, false},
        {"across the bottom", {-1, -50, 99, 1, -40, 101}, true},
        {"behind the far plane", {-1, -1, 75100, 1, 1, 75200}, false},
        {"across the far plane", {-1, -1, 74900, 1, 1, 75100}, true},
        {"behind the camera", {-1, -1, -20, 1, 1, -10}, false},
        {"across the near side", {-1, -1, 1, 1, 1, 10}, true},
        {"enclosing the whole view", {-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mgr.IsBoxVisible(c.box), c.visible) << c.name;
}

namespace {

// What the manager's event list told: the camera whose path reached its
// event, and the camera current at that moment.
struct SPathEvents {
    // Notes the current camera during the call itself, since that is the only moment when the
    // order of event and switch can be seen.
    void OnEvent(CCamera* ended)
    {
        ends.push_back(ended);
        current.push_back(mgr ? mgr->GetCurrentCamera() : nullptr);
    }
    CCameraMgr* mgr = nullptr;
    std::vector<CCamera*> ends, current;
};

} // namespace

TEST_F(CameraTest, MainAndShowListsCycleThroughTheirCameras)
{
    for (int i = 0; i < 4; ++i)
        WriteCameraFile("m" + std::to_string(i) + ".cdt", MovingPath(3, 1000, 1));
    WriteCameraFile("s0.cdt", kStillV3);
    WriteCameraFile("s1.cdt", kStillV3);
    // The four entries cover the ways to write a mode: 0, 1, none at all, and a colon with nothing
    // behind it. The last two give mode 1.
    WriteCameraFile("6.cdt", List({"m0.cdt:0", "m1.cdt:1", "m2.cdt", "m3.cdt:"}));
    WriteCameraFile("showtime.cdt", List({"s0.cdt:0", "s1.cdt:0"}));

    CCameraMgr mgr;
    mgr.Startup();
    SPathEvents events;
    events.mgr = &mgr;
    // Added before any camera starts, so that the list of events is complete from the first path
    // on.
    mgr.GetEventCallbacks().Add(MakeDelegate(&events, &SPathEvents::OnEvent));
    mgr.LoadCameraSet(0);
    mgr.LoadCameraSet(9);
    EXPECT_EQ(GetArcFolder(), "Datas\\Camera.bin");
    ASSERT_EQ(mgr.GetMainListSize(), 4u);
    ASSERT_EQ(mgr.GetShowListSize(), 2u);
    EXPECT_EQ(mgr.GetMainCamera(0)->GetListMode(), 0);
    EXPECT_EQ(mgr.GetMainCamera(1)->GetListMode(), 1);
    EXPECT_EQ(mgr.GetMainCamera(3)->GetListMode(), 1);

    mgr.StartMainCameras();
    EXPECT_TRUE(mgr.IsMainRunning());
    EXPECT_FALSE(mgr.IsShowTime());
    EXPECT_EQ(mgr.GetCurrentCamera(), mgr.GetMainCamera(0));

    // A one-key path of 1000 ms ends after 1000 ms; its delegate moves on.
    SetTime(1999);
    mgr.Update();
    EXPECT_EQ(mgr.GetMainIndex(), 0u);
    SetTime(2000);
    mgr.Update();
    EXPECT_EQ(mgr.GetMainIndex(), 1u);
    EXPECT_EQ(mgr.GetCurrentCamera(), mgr.GetMainCamera(1));
    // A camera is restarted when it takes over, so each step of 1000 ms ends exactly one path:
    // 3000 leads to camera 2, 4000 to camera 3 and 5000 back to camera 0.
    for (std::uint32_t t = 3000; t <= 5000; t += 1000) {
        SetTime(t);
        mgr.Update();
    }
    EXPECT_EQ(mgr.GetMainIndex(), 0u); // wrapped after camera 3
    // Each path's end is an event, told before the next camera takes over.
    const std::vector<CCamera*> ended = {mgr.GetMainCamera(0), mgr.GetMainCamera(1), mgr.GetMainCamera(2),
                                         mgr.GetMainCamera(3)};
    EXPECT_EQ(events.ends, ended);
    // For each event the current camera is still the one that ended. A listener can rely on this,
    // but must not expect to find the next camera there.
    EXPECT_EQ(events.current, ended);

    // Leaving show time restarts the current main camera, or at index 0
    // moves on to camera 1.
    mgr.SetShowTime(false);
    // The index was 0 after the wrap, so this is the case that moves on to camera 1.
    EXPECT_EQ(mgr.GetMainIndex(), 1u);
    // The function takes a camera because it also serves as the end callback. Called by hand it
    // works with null: two calls go from 1 to 3.
    mgr.NextMainCamera(nullptr);
    mgr.NextMainCamera(nullptr);
    EXPECT_EQ(mgr.GetMainIndex(), 3u);
    mgr.SetShowTime(false);
    EXPECT_EQ(mgr.GetMainIndex(), 3u);
    EXPECT_EQ(mgr.GetCurrentCamera(), mgr.GetMainCamera(3));

    mgr.StartShowCameras();
    EXPECT_TRUE(mgr.IsShowTime());
    EXPECT_EQ(mgr.GetCurrentCamera(), mgr.GetShowCamera(0));
    // The show began at 5000 and its first camera stands still for 5000 ms, so its end falls at
    // 10000.
    SetTime(5000 + 5000);
    mgr.Update();
    EXPECT_EQ(mgr.GetCurrentCamera(), mgr.GetShowCamera(1));
    // Moves the manager makes itself are none; a show path's end is one.
    EXPECT_EQ(events.ends.size(), 5u);
    // Four main paths and one show path have ended. The switches made through SetShowTime,
    // NextMainCamera and StartShowCameras added nothing.
    EXPECT_EQ(events.ends.back(), mgr.GetShowCamera(0));
    // Stopping sets the show index back to 0, so the next show begins with its first camera, and
    // the main list goes on with the camera it had.
    mgr.StopShowCameras();
    EXPECT_EQ(mgr.GetShowIndex(), 0u);
    EXPECT_FALSE(mgr.IsShowTime());
    EXPECT_EQ(mgr.GetCurrentCamera(), mgr.GetMainCamera(3));

    mgr.Reset();
    // Null as current camera means the default one. After a reset the show-time flag is on
    // although no show camera runs, so the flag alone doesn't tell what is being shown.
    EXPECT_EQ(mgr.GetCurrentCamera(), nullptr);
    EXPECT_TRUE(mgr.IsShowTime());
    EXPECT_FALSE(mgr.IsMainRunning());
}

TEST_F(CameraTest, ListsNeverReachPastTheCamerasTheyHold)
{
    for (int i = 0; i < 2; ++i)
        WriteCameraFile("m" + std::to_string(i) + ".cdt", MovingPath(3, 1000, 1));
    WriteCameraFile("3.cdt", List({"m0.cdt", "m1.cdt"}));

    CCameraMgr mgr;
    mgr.LoadCameraSet(1);
    mgr.StartMainCameras();
    // The current camera goes with the list: the default camera takes over.
    mgr.ClearCameras();
    EXPECT_EQ(mgr.GetCurrentCamera(), nullptr);
    // The count comes from the list file and outlives the cameras. It must not be taken as the
    // size of the list, which is now 0.
    EXPECT_EQ(mgr.GetMainCount(), 2u);
    mgr.Update();
    try {
        // By the count of 2 the next index would be valid, but the list is empty. The switch has
        // to end in the exception and not read past the list.
        mgr.NextMainCamera(nullptr);
        FAIL() << "an empty list must not be switched to";
    } catch (const CQelException& e) {
        EXPECT_STREQ(e.GetText(), "ChangeCamera error!");
    }
    // With the same empty list StartMainCameras stays quiet where NextMainCamera raises, and the
    // default camera remains.
    mgr.StartMainCameras(); // index outside the list: nothing to start
    EXPECT_EQ(mgr.GetCurrentCamera(), nullptr);

    // Loaded twice without clearing: the file's count decides the cycle.
    mgr.LoadCameraSet(1);
    mgr.LoadCameraSet(1);
    // Loading appends to the list, so it now holds four cameras, while the count is the 2 of the
    // last file.
    ASSERT_EQ(mgr.GetMainListSize(), 4u);
    std::set<CCamera*> visited;
    // Six steps are enough to reach all four cameras if the cycle followed the size of the list.
    // It wraps at the count, so the second pair is never shown.
    for (int i = 0; i < 6; ++i) {
        mgr.NextMainCamera(nullptr);
        visited.insert(mgr.GetCurrentCamera());
    }
    EXPECT_EQ(visited, (std::set<CCamera*>{mgr.GetMainCamera(0), mgr.GetMainCamera(1)}));
}

TEST_F(CameraTest, BadCameraSetsRaiseOrLoadNothing)
{
    CCameraMgr mgr;
    // A set without a list file and a number outside the table both load nothing and raise
    // nothing. Errors start with a list that exists but can't be used.
    mgr.LoadCameraSet(0); // no list file
    mgr.LoadCameraSet(38);
    mgr.LoadCameraSet(-1);
    EXPECT_EQ(mgr.GetMainListSize(), 0u);

    // The list itself is good, but names a camera file that isn't there. The message gives the
    // bare file name, without the ":0".
    WriteCameraFile("6.cdt", List({"gone.cdt:0"}));
    try {
        mgr.LoadCameraSet(0);
        FAIL();
    } catch (const CQelException& e) {
        EXPECT_STREQ(e.GetText(), "Camera create fail! Can't open file gone.cdt");
    }
    // Five entries are announced and one follows.
    WriteCameraFile("6.cdt", Hex("05 00 00 00 61 00"));
    EXPECT_THROW(mgr.LoadCameraSet(0), CQelException);
    WriteCameraFile("6.cdt", List({"cut.cdt"}));
    const auto path = MovingPath(3, 1000, 2);
    // Three bytes are missing at the end of the last target key, so the list reads well and the
    // path does not.
    WriteCameraFile("cut.cdt", {path.begin(), path.end() - 3});
    EXPECT_THROW(mgr.LoadCameraSet(0), CQelException);
    // None of the failed loads may leave a camera behind in the list.
    EXPECT_EQ(mgr.GetMainListSize(), 0u);
}

namespace {

// Answers from a set of key codes instead of a device. Constructing one is enough for the free
// camera to find it, as the test never hands it over.
class HeldKeys : public CInputMgrDInput {
public:
    bool IsKeyDown(std::uint32_t code) const override { return held.count(code) != 0; }
    std::set<std::uint32_t> held;
};

} // namespace

TEST_F(CameraTest, FreeCameraTurnsAndMovesWithTheKeys)
{
    CFreeCamera camera;
    // Only the direction matters here: it is normalized, so one step along it is one unit long.
    D3DXVECTOR3 forward(-50, -50, 50);
    D3DXVec3Normalize(&forward, &forward);
    EXPECT_TRUE(Near(camera.GetForward(), forward));
    const D3DXVECTOR3 eye0 = camera.GetEye();
    // HeldKeys is not constructed until after this call, so the camera has to cope with there
    // being no input manager at all.
    camera.Update(); // no input manager: nothing moves
    EXPECT_TRUE(Near(camera.GetEye(), eye0));

    HeldKeys keys;
    keys.held = {0x11}; // W
    camera.Update();
    // One update with the key held moves the eye one unit along the view direction. The target
    // stays at the origin and does not travel with it.
    EXPECT_TRUE(Near(camera.GetEye(), eye0 + forward));
    EXPECT_TRUE(Near(camera.GetTarget(), {0, 0, 0}));

    // 270 updates of L turn by 90 degrees about the y axis.
    keys.held = {0x26};
    // 90 degrees in 270 updates is a third of a degree each. The clock never moves in this test,
    // so turning and moving go by the number of updates, not by time.
    for (int i = 0; i < 270; ++i)
        camera.Update();
    // A quarter turn about y takes (x, y, z) to (z, y, -x). Rounding adds up over the 270 small
    // turns, hence the wider tolerance.
    const D3DXVECTOR3 turned(forward.z, forward.y, -forward.x);
    EXPECT_TRUE(Near(camera.GetForward(), turned, 1e-3f));
    // The side vector has to turn along with the view and stay one unit long and square to it, or
    // sideways steps would change in length or drift forwards.
    EXPECT_NEAR(D3DXVec3Length(&camera.GetSide()), 1.0f, 1e-5f);
    EXPECT_NEAR(D3DXVec3Dot(&camera.GetSide(), &camera.GetForward()), 0.0f, 1e-5f);

    // The expected step uses the side vector as it is after the turn, so a direction kept from
    // before it would fail here.
    keys.held = {0x20}; // D
    const D3DXVECTOR3 before = camera.GetEye();
    camera.Update();
    EXPECT_TRUE(Near(camera.GetEye(), before + camera.GetSide()));
}
