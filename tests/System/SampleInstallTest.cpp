// The sample installation as the client reads it: the archive opens with the
// installation's constants, and what later screens load from it is there and
// makes sense (cameras that look at the figure, every song camera set with
// the dancers in view as it plays, the duel's and the couple game's sets
// with their places in view, a figure that animates, the
// items the dress table names, both figures dressed in every skin colour and
// outfit, every motion of the motion library, the songs of the song list,
// enough of them for a duel's rounds, the desktop companion's skins).
#include "System/ArcFile.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/Hierarchy.h"
#include "System/Motion.h"
#include "System/PackFile.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "platform/Image.h"
#include "platform/InstallConfig.h"
#include "game/RoomState.h"
#include "game/SongMgr.h"
#include "System/GameConfig.h"
#include "System/TextureMgrD3D.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/DressTable.h"
#include "world/MotionMgr.h"
#include "tests/System/FigureBoneNames.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ReadFileBytes;

namespace {

class SampleInstallTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const char* file : {"Datas.sai", "Datas.sac", "install.cfg"})
            std::filesystem::copy_file(BuiltProgram("install") / file, Dir() / file);
        std::string error;
        auto config = platform::InstallConfig::Parse(ReadFileBytes("install.cfg"), "install.cfg", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(*config);
        CArcFile::StartArc("Datas");
        ASSERT_TRUE(CArcFile::IsOpen());
        SetTime(1000);
    }
    void TearDown() override
    {
        ClearArcFolder();
        CArcFile::EndArc();
        platform::SetInstallConfig({});
        TempDirTest::TearDown();
    }
    void SetTime(std::uint32_t now)
    {
        clock.Set(now);
        timer.Update();
    }
    testing_support::FakeClock clock;
    CFrameTimer timer;
};

// The dancers stand round (0, 36, 15), their middles about 36 units up.
void ExpectLooksAtFigure(const CCamera& camera, const char* what)
{
    const D3DXVECTOR3 eye = camera.GetEye();
    D3DXVECTOR3 view = camera.GetTarget() - eye;
    D3DXVECTOR3 toFigure = D3DXVECTOR3(0, 36, 15) - eye;
    D3DXVec3Normalize(&view, &view);
    D3DXVec3Normalize(&toFigure, &toFigure);
    // Within about 25 degrees of the dancers' middle.
    EXPECT_GT(D3DXVec3Dot(&view, &toFigure), 0.9f) << what;
}

// Where the dancers of a song stand: the free formations of one to six
// dancers in their three sets, the team formations, and the front place a
// leader walks to.
struct Spot {
    float x, z;
};
const std::vector<Spot>& SongPlaces(bool fewDancers)
{
    static const std::vector<Spot> few = {{0, 0},    {-25, 0},  {-50, 50}, {50, 50}, {-15, -25},
                                          {-55, 15}, {35, 15},  {-5, 15},  {-75, 50}, {25, 50}};
    static const std::vector<Spot> all = [] {
        std::vector<Spot> spots = few;
        for (const Spot& spot : std::vector<Spot>{{0, 50},   {-100, 50}, {100, 50}, {5, 50},   {-90, 50},  {85, 50},
                                                  {95, 50},  {-35, -25}, {45, -25}, {-75, 50}, {25, 0},    {75, 50},
                                                  {-60, 0},  {-30, 50},  {60, 0},   {30, 50},  {90, 50},   {-45, 0},
                                                  {15, 0},   {-15, 50},  {75, 0},   {45, 50}})
            spots.push_back(spot);
        return spots;
    }();
    return fewDancers ? few : all;
}

// A dancer standing at each place: feet, head and both sides.
std::vector<D3DXVECTOR3> FigurePoints(const std::vector<Spot>& places)
{
    std::vector<D3DXVECTOR3> points;
    for (const Spot& spot : places)
        for (const D3DXVECTOR3& point : {D3DXVECTOR3(spot.x, 0, spot.z), D3DXVECTOR3(spot.x, 70, spot.z),
                                         D3DXVECTOR3(spot.x - 12, 36, spot.z), D3DXVECTOR3(spot.x + 12, 36, spot.z)})
            points.push_back(point);
    return points;
}

// Every point inside the view of the camera manager's projection, the
// camera looking at its target moved by the manager's target point. False
// at the first point outside.
bool ExpectFramesPoints(const CCamera& camera, const std::vector<D3DXVECTOR3>& points, const std::string& what,
                        const D3DXVECTOR3& targetPoint = {0, 0, 0})
{
    const D3DXVECTOR3 eye = camera.GetEye(), target = camera.GetTarget() + targetPoint, up = camera.GetUp();
    D3DXMATRIX view, projection, both;
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 3.1415927f / 4, 4.0f / 3.0f, 5, 75000);
    D3DXMatrixMultiply(&both, &view, &projection);
    for (const D3DXVECTOR3& point : points) {
        D3DXVECTOR3 screen;
        D3DXVec3TransformCoord(&screen, &point, &both);
        const bool inside = std::abs(screen.x) <= 0.97f && std::abs(screen.y) <= 0.97f && screen.z > 0 &&
                            screen.z < 1;
        EXPECT_TRUE(inside) << what << ": (" << point.x << ", " << point.y << ", " << point.z << ") at ("
                            << screen.x << ", " << screen.y << ")";
        if (!inside)
            return false;
    }
    return true;
}

// Every dancer of a song wholly on the screen.
bool ExpectFramesTheDancers(const CCamera& camera, bool fewDancers, const std::string& what)
{
    return ExpectFramesPoints(camera, FigurePoints(SongPlaces(fewDancers)), what);
}

} // namespace

TEST_F(SampleInstallTest, DanceAndShowCamerasFrameTheFigure)
{
    CCameraMgr mgr;
    mgr.Startup();
    mgr.LoadCameraSet(6); // "1.cdt"
    mgr.LoadCameraSet(9); // "showtime.cdt"
    ASSERT_GE(mgr.GetMainListSize(), 2u);
    ASSERT_EQ(mgr.GetMainCount(), mgr.GetMainListSize());
    ASSERT_GE(mgr.GetShowListSize(), 1u);

    // The dance list runs on from one camera to the next.
    mgr.StartMainCameras();
    EXPECT_EQ(mgr.GetCurrentCamera(), mgr.GetMainCamera(0));
    SetTime(1000 + mgr.GetMainCamera(0)->GetDuration());
    mgr.Update();
    EXPECT_EQ(mgr.GetMainIndex(), 1u);

    for (std::size_t i = 0; i < mgr.GetMainListSize() + mgr.GetShowListSize(); ++i) {
        const bool show = i >= mgr.GetMainListSize();
        CCamera& camera = *(show ? mgr.GetShowCamera(i - mgr.GetMainListSize()) : mgr.GetMainCamera(i));
        const std::string name = (show ? "show camera " : "dance camera ") + std::to_string(i);
        EXPECT_FALSE(camera.IsStill()) << name;
        EXPECT_GE(camera.GetDuration(), 3000u) << name;
        SetTime(100000);
        camera.Restart();
        for (std::uint32_t t = 0; t <= camera.GetDuration(); t += camera.GetDuration() / 4) {
            SetTime(100000 + t);
            camera.Update();
            ExpectLooksAtFigure(camera, (name + " at " + std::to_string(t) + " ms").c_str());
        }
    }
}

TEST_F(SampleInstallTest, EverySongCameraSetKeepsTheDancersInView)
{
    // The sets of up to three dancers: the room without a stage set of its
    // own, the couple game and each stage's tighter set.
    const auto fewDancers = [](int set) { return set == 1 || set == 4 || set == 5 || set == 6 || (set >= 10 && set % 2 == 0); };
    for (int set = 0; set < CCameraMgr::kCameraSetCount; ++set) {
        // The duel's ends film one team's side (below).
        if (set == 7 || set == 8)
            continue;
        SCOPED_TRACE(CCameraMgr::GetCameraSetFile(set));
        CCameraMgr mgr;
        mgr.Startup();
        mgr.LoadCameraSet(set);
        const bool show = set == 9;
        const std::size_t count = show ? mgr.GetShowListSize() : mgr.GetMainListSize();
        ASSERT_GE(count, 3u);
        EXPECT_EQ(show ? mgr.GetShowCount() : mgr.GetMainCount(), count);
        for (std::size_t i = 0; i < count; ++i) {
            CCamera& camera = *(show ? mgr.GetShowCamera(i) : mgr.GetMainCamera(i));
            const std::string name = "camera " + std::to_string(i);
            ASSERT_TRUE(camera.HasKeys()) << name;
            EXPECT_FALSE(camera.IsStill()) << name;
            EXPECT_GE(camera.GetDuration(), 3000u) << name;
            EXPECT_LE(camera.GetDuration(), 12000u) << name;
            // Played through against the frame timer, key by key: every key
            // frames the dancers, and the eye travels.
            SetTime(100000);
            camera.Restart();
            const D3DXVECTOR3 first = camera.GetEye();
            float travel = 0;
            std::uint32_t lastKey = 0;
            // The end callbacks restart the manager's cameras, maybe this
            // one: the walk stops at the path's end. A key's unplayed part
            // is dropped at each step, so frames of 40 ms may take longer
            // than the duration.
            for (std::uint32_t t = 0; t <= 3 * camera.GetDuration() && lastKey + 1 < camera.GetKeyCount(); t += 40) {
                SetTime(100000 + t);
                camera.Update();
                lastKey = std::max(lastKey, camera.GetKeyIndex());
                if (!ExpectFramesTheDancers(camera, fewDancers(set), name + " at " + std::to_string(t) + " ms"))
                    break;
                const D3DXVECTOR3 eye = camera.GetEye();
                EXPECT_GT(eye.y, 10) << name;
                const D3DXVECTOR3 moved = eye - first;
                travel = std::max(travel, D3DXVec3Length(&moved));
            }
            EXPECT_EQ(lastKey + 1, camera.GetKeyCount()) << name;
            EXPECT_GT(travel, 60) << name;
        }
    }
}

TEST_F(SampleInstallTest, DuelAndCoupleCameraSetsFrameTheirPlaces)
{
    // The duel's six places, two teams facing each other; the couples'
    // places, front and back, with the heart over each couple (a billboard
    // about 77 units across), the cameras' target moved to the local
    // couple's place as the couple game moves it (60 under its heart):
    // everybody in view from the front couple, the local couple from a
    // back one; and the duel's end on either team's side, looking at its
    // front place, where the team's best dancer steps.
    const std::vector<Spot> firstTeam = {{-30, -20}, {-50, 60}, {-90, 20}};
    const std::vector<Spot> secondTeam = {{30, -20}, {50, 60}, {90, 20}};
    std::vector<Spot> duel = firstTeam;
    duel.insert(duel.end(), secondTeam.begin(), secondTeam.end());
    const std::vector<Spot> couples = {{-20, -20}, {20, -20}, {-105, 75}, {-65, 75}, {65, 75}, {105, 75}};
    const auto withHearts = [](std::vector<D3DXVECTOR3> points, std::vector<D3DXVECTOR3> hearts) {
        for (const D3DXVECTOR3& heart : hearts)
            for (const D3DXVECTOR3& edge : {D3DXVECTOR3(-38, 0, 0), D3DXVECTOR3(38, 0, 0), D3DXVECTOR3(0, -38, 0),
                                            D3DXVECTOR3(0, 38, 0)})
                points.push_back(heart + edge);
        return points;
    };
    const D3DXVECTOR3 front(0, 0, 10), backLeft(-90, 0, 105), backRight(90, 0, 105);
    const auto backCouple = [&](int first, const D3DXVECTOR3& place) {
        return withHearts(FigurePoints({couples.begin() + first, couples.begin() + first + 2}),
                          {place + D3DXVECTOR3(0, 60, 0)});
    };
    const struct {
        int set;
        D3DXVECTOR3 targetPoint;
        std::vector<D3DXVECTOR3> framed;
        bool looks;
        D3DXVECTOR3 at;
    } sets[] = {
        {3, {}, FigurePoints(duel), false, {}},
        {4, front, withHearts(FigurePoints(couples), {{0, 60, 10}, {-90, 60, 105}, {90, 60, 105}}), false, {}},
        {4, backLeft, backCouple(2, backLeft), false, {}},
        {4, backRight, backCouple(4, backRight), false, {}},
        {5, front, withHearts(FigurePoints({couples.begin(), couples.begin() + 4}), {{0, 60, 10}, {-90, 60, 105}}),
         false, {}},
        {5, backLeft, backCouple(2, backLeft), false, {}},
        {7, {}, FigurePoints(firstTeam), true, {-30, 36, -20}},
        {8, {}, FigurePoints(secondTeam), true, {30, 36, -20}},
    };
    for (const auto& row : sets) {
        SCOPED_TRACE(std::string(CCameraMgr::GetCameraSetFile(row.set)) + ", target point at x " +
                     std::to_string(int(row.targetPoint.x)));
        CCameraMgr mgr;
        mgr.Startup();
        mgr.LoadCameraSet(row.set);
        ASSERT_GE(mgr.GetMainListSize(), 3u);
        for (std::size_t i = 0; i < mgr.GetMainListSize(); ++i) {
            CCamera& camera = *mgr.GetMainCamera(i);
            const std::string name = "camera " + std::to_string(i);
            ASSERT_TRUE(camera.HasKeys()) << name;
            EXPECT_FALSE(camera.IsStill()) << name;
            EXPECT_GE(camera.GetDuration(), 3000u) << name;
            EXPECT_LE(camera.GetDuration(), 12000u) << name;
            SetTime(100000);
            camera.Restart();
            const D3DXVECTOR3 first = camera.GetEye();
            float travel = 0;
            std::uint32_t lastKey = 0;
            for (std::uint32_t t = 0; t <= 3 * camera.GetDuration() && lastKey + 1 < camera.GetKeyCount(); t += 40) {
                SetTime(100000 + t);
                camera.Update();
                lastKey = std::max(lastKey, camera.GetKeyIndex());
                const std::string when = name + " at " + std::to_string(t) + " ms";
                if (!ExpectFramesPoints(camera, row.framed, when, row.targetPoint))
                    break;
                if (row.looks) {
                    D3DXVECTOR3 view = camera.GetTarget() - camera.GetEye(), toPlace = row.at - camera.GetEye();
                    D3DXVec3Normalize(&view, &view);
                    D3DXVec3Normalize(&toPlace, &toPlace);
                    ASSERT_GT(D3DXVec3Dot(&view, &toPlace), 0.97f) << when;
                }
                EXPECT_GT(camera.GetEye().y, 10) << name;
                const D3DXVECTOR3 moved = camera.GetEye() - first;
                travel = std::max(travel, D3DXVec3Length(&moved));
            }
            EXPECT_EQ(lastKey + 1, camera.GetKeyCount()) << name;
            EXPECT_GT(travel, 60) << name;
        }
    }
}

TEST_F(SampleInstallTest, FigureSkeletonAndDancesLoad)
{
    CResourceMgr resources;
    CHierarchy* skeleton = resources.LoadHierarchy("Datas/Avatar/avatar.hrc");
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetBoneCount(), kFigureBoneNames.size());
    for (const char* name : kFigureBoneNames)
        EXPECT_NE(skeleton->FindBone(name), nullptr) << name;
    for (int i = 1; i <= 3; ++i) {
        CMotion* dance = resources.LoadMotion("Datas/Avatar/dance" + std::to_string(i) + ".mot");
        ASSERT_NE(dance, nullptr) << i;
        EXPECT_GT(dance->GetLength(), 0.0f) << i;
    }
    CPackFile body;
    EXPECT_TRUE(body.Open("Datas/Avatar/body.msh"));
    EXPECT_GT(body.GetSize(), 0u);
}

// The room hangs a figure's name tag and bubble 35 units over its root bone
// and picks it from 35 under the root to 100 over it: on the room's
// skeletons the tag stands just over the head, not across the chest, and
// the pick rectangle reaches from the feet to over the head, while a dance
// still keeps the feet on the floor.
TEST_F(SampleInstallTest, TheRoomsHeadPointStandsJustOverEveryFiguresHead)
{
    CResourceMgr resources;
    for (const char* file : {"male.hrc", "female.hrc", "manbone.hrc", "womanbone.hrc"}) {
        SCOPED_TRACE(file);
        CHierarchy* skeleton = resources.LoadHierarchy(std::string("Datas/Avatar/") + file);
        ASSERT_NE(skeleton, nullptr);
        CMotion* dance = resources.LoadMotion(std::string("Datas/Motion/") + (file[0] == 'm' ? "m" : "w") +
                                              "dance0001.mot");
        ASSERT_NE(dance, nullptr);
        for (const float time : {0.0f, dance->GetLength() / 3, dance->GetLength() / 2}) {
            dance->Sample(time, 0, *skeleton);
            skeleton->UpdateWorld(D3DXMATRIX());
            const auto y = [&](const char* bone) { return skeleton->FindBone(bone)->world(3, 1); };
            const float root = y("Bip01"), skull = y("Bip01_Head");
            EXPECT_GT(root + 35, skull + 10) << "at " << time;
            EXPECT_LT(root + 35, skull + 22) << "at " << time;
            EXPECT_LT(root - 35, std::min(y("Bip01_L_Calf"), y("Bip01_R_Calf")) - 10) << "at " << time;
            EXPECT_GT(root + 100, skull + 20) << "at " << time;
        }
    }
}

TEST_F(SampleInstallTest, DressTableNamesItemsOfEverySlotKindThatExist)
{
    CDressTable table;
    ASSERT_TRUE(table.Load());
    const struct {
        std::int32_t id, kind;
    } items[] = {{900001, 0},  {900002, 1},  {900003, 2},  {900004, 3},  {900005, 4},  {900006, 5},
                 {900007, 100}, {900012, 105}, {1001, 1},  {2001, 2},     {3001, 3},    {4001, 4},
                 {5001, 5},    {7001, 7},    {8001, 50},   {8101, 51},   {11001, 101}, {12001, 102},
                 {13001, 103}, {17001, 107}, {18001, 150}, {18101, 151},
                 // The new character's second choices.
                 {900013, 1}, {900014, 2}, {900015, 3}, {900016, 5}, {900017, 101}, {900018, 102}, {900019, 103},
                 {900020, 105},
                 // The tutors' clothes.
                 {1434, 1}, {1133, 2}, {1311, 3}, {1438, 5}, {1178, 101}, {1285, 102}, {1292, 103}, {828, 104},
                 {358, 105}, {1125, 1}, {1242, 2}, {1258, 3}, {1437, 5}, {1408, 101}, {1277, 102}, {1278, 103},
                 {949, 104}, {1411, 105}};
    for (const auto& item : items) {
        const DressEntry& entry = table.Find(item.id);
        EXPECT_EQ(entry.kind, item.kind) << item.id;
        SetArcFolder("Datas\\Avatar.bin");
        CPackFile mesh;
        EXPECT_TRUE(mesh.Open(entry.modelFile)) << entry.modelFile;
    }
}

TEST_F(SampleInstallTest, BothFiguresDressWithSkinAndBlinkTextures)
{
    CResourceMgr resources;
    CTextureMgrD3D textures(nullptr);
    ASSERT_TRUE(GetDressTable().Load());
    for (int sex : {1, 0}) {
        for (std::uint8_t skin = 0; skin < 5; ++skin) {
            SUserInfo look;
            look.sex = static_cast<std::uint8_t>(sex);
            look.skinColour = skin;
            look.bodyShape = sex ? 110 : 90;
            for (int slot = 0; slot < 6; ++slot)
                look.wornItems[slot] = (sex ? 900001 : 900007) + slot;
            look.wornItems[7] = sex ? 7001 : 17001;
            SetArcFolder("Datas\\Avatar.bin");
            std::unique_ptr<CAvatar> avatar(CreateAvatar(look));
            ASSERT_NE(avatar, nullptr) << sex;
            for (int slot : {0, 1, 2, 3, 4, 5, 7})
                EXPECT_NE(avatar->GetPart(slot), nullptr) << sex << " slot " << slot;
            EXPECT_EQ(avatar->GetSkinTextures().size(), skin ? (sex ? 3u : 5u) : 0u);
            for (TextureHandle h : avatar->GetSkinTextures())
                EXPECT_NE(h, 0u) << sex << " skin " << int(skin);
            ASSERT_EQ(avatar->GetBlinkTextures().size(), 4u);
            for (TextureHandle h : avatar->GetBlinkTextures())
                EXPECT_NE(h, 0u) << sex << " skin " << int(skin);
        }
        for (int outfit = 0; outfit < CAvatar::kOutfitCount; ++outfit) {
            SetArcFolder("Datas\\Avatar.bin");
            std::unique_ptr<CAvatar> dressed(NewOutfitAvatar(outfit, sex));
            ASSERT_NE(dressed, nullptr) << outfit;
            EXPECT_EQ(dressed->GetPart(2) != nullptr, outfit != 5) << sex << " outfit " << outfit;
        }
    }
}

TEST_F(SampleInstallTest, SongListNamesTheSongsOfTheMusicFolder)
{
    std::filesystem::copy(BuiltProgram("install") / "music", Dir() / "music");
    CSongMgr songs;
    ASSERT_TRUE(songs.Load());
    ASSERT_GE(songs.keyboardCount, 5);
    ASSERT_EQ(songs.matCount, songs.keyboardCount);
    for (int list : {0, 1}) {
        for (std::int32_t position = 0; position < songs.keyboardCount; ++position) {
            SongEntry entry;
            songs.GetSong(position, entry, list);
            EXPECT_EQ(entry.songId % 10000 - 1, position) << entry.FileNameText();
            EXPECT_EQ(songs.IsFilePresent(position, list), 1u) << entry.FileNameText();
        }
    }
}

TEST_F(SampleInstallTest, ADuelOfSixDrawsFiveDifferentSongsAtEveryInputAndLevel)
{
    std::filesystem::copy(BuiltProgram("install") / "music", Dir() / "music");
    CSongMgr songs;
    ASSERT_TRUE(songs.Load());
    // The development server's groups list every song of the installation.
    CGameConfig config;
    for (std::int32_t position = 0; position < songs.keyboardCount; ++position)
        config.m_songGroups[0][0].push_back(position);
    CRoomState room;
    room.serverIndex = 0;
    for (std::uint8_t input : {0, 1}) {
        for (std::uint8_t level = 0; level < 3; ++level) {
            room.keyboardMode = input;
            room.difficulty = level;
            std::array<std::uint32_t, CRoomState::kPkSongs> picks{};
            ASSERT_TRUE(room.PickPkSongs(6, picks)) << int(input) << "/" << int(level);
            std::vector<std::uint32_t> sorted(picks.begin(), picks.end());
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
                << int(input) << "/" << int(level);
            EXPECT_LT(sorted.back(), std::uint32_t(songs.keyboardCount));
        }
    }
}

TEST_F(SampleInstallTest, MotionLibraryFindsEveryGroupAndThreeDances)
{
    CResourceMgr resources;
    CMotionMgr motions;
    motions.Load();
    for (int sex : {0, 1})
        for (int group = 0; group < CMotionMgr::kGroupCount; ++group)
            for (std::size_t i = 0; i < motions.GetMotionCount(group, sex); ++i)
                EXPECT_NE(motions.GetMotion(group, i, sex), nullptr) << group << "/" << i << "/" << sex;
    SetArcFolder("Datas\\Motion.bin");
    float lengths[3] = {};
    for (int i = 0; i < 3; ++i) {
        const int index = motions.AddDanceMotion(("?dance000" + std::to_string(i + 1) + ".mot").c_str());
        ASSERT_NE(motions.GetDanceMotion(index, 1), nullptr) << i;
        ASSERT_NE(motions.GetDanceMotion(index, 0), nullptr) << i;
        lengths[i] = motions.GetDanceMotion(index, 1)->GetLength();
    }
    // Three tempos.
    EXPECT_GT(lengths[0], lengths[1]);
    EXPECT_GT(lengths[1], lengths[2]);
    motions.ReleaseDanceMotions();

    // The dancer tests' short scripts find all their motions.
    for (const char* script : {"sample01.dps", "sample02.dps"}) {
        SetArcFolder("Datas\\Dance.bin");
        CDanceScript dance;
        ASSERT_TRUE(dance.Load(script)) << script;
        SetArcFolder("Datas\\Motion.bin");
        dance.ResolveMotions();
        for (std::size_t i = 0; i < dance.GetSectionCount(); ++i)
            for (const DanceMove& move : dance.GetSection(i)->moves)
                for (int sex : {0, 1})
                    EXPECT_NE(motions.GetDanceMotion(move.motionIndex, sex), nullptr) << script << " " << move.name;
    }
    motions.ReleaseAll();
}

// The desktop companion's skins lie in the archive's "Datas" folder under
// "UI_Twirl/", where its skin loader looks through "Datas.bin", each at the
// size its dialog places it by: the login panel with its edits' boxes in
// their own fill, the buttons whose rounded corners are clear (their
// window's region follows them), the notice box, the tray menu's opaque
// background and the two icons. The click sound is among the game's.
TEST_F(SampleInstallTest, TheCompanionsSkinsAreInTheArchiveAtTheirSizes)
{
    struct Skin {
        const char* name;
        std::uint32_t width, height;
    };
    const Skin skins[] = {
        {"UI_Twirl/LoginDlg/Login_Bg.png", 219, 162},       {"UI_Twirl/LoginDlg/Login_Check.png", 9, 9},
        {"UI_Twirl/LoginDlg/Login_OK_0.png", 60, 22},       {"UI_Twirl/LoginDlg/Login_OK_1.png", 60, 22},
        {"UI_Twirl/LoginDlg/Login_OK_2.png", 60, 22},       {"UI_Twirl/LoginDlg/Login_Cancel_0.png", 60, 22},
        {"UI_Twirl/LoginDlg/Login_Cancel_1.png", 60, 22},   {"UI_Twirl/LoginDlg/Login_Cancel_2.png", 60, 22},
        {"UI_Twirl/NoticeDlg/NoticeDlg_Bg.png", 219, 139},  {"UI_Twirl/NoticeDlg/NoticeDlg_Check_0.png", 72, 14},
        {"UI_Twirl/NoticeDlg/NoticeDlg_Check_1.png", 72, 14}, {"UI_Twirl/NoticeDlg/NoticeDlg_OK_0.png", 59, 22},
        {"UI_Twirl/NoticeDlg/NoticeDlg_OK_1.png", 59, 22},  {"UI_Twirl/NoticeDlg/NoticeDlg_OK_2.png", 59, 22},
        {"UI_Twirl/NoticeDlg/NoticeDlg_Cancel_0.png", 59, 22}, {"UI_Twirl/NoticeDlg/NoticeDlg_Cancel_1.png", 59, 22},
        {"UI_Twirl/NoticeDlg/NoticeDlg_Cancel_2.png", 59, 22}, {"UI_Twirl/Resource/Menu147.png", 130, 218},
        {"UI_Twirl/Resource/Icon128.png", 32, 32},          {"UI_Twirl/Resource/Icon130.png", 22, 22},
    };
    std::map<std::string, platform::Image> loaded;
    for (const Skin& skin : skins) {
        SCOPED_TRACE(skin.name);
        SetArcFolder("Datas.bin");
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(CPackFile::ReadWhole(skin.name, bytes));
        platform::Image image;
        ASSERT_TRUE(platform::DecodePng(bytes.data(), bytes.size(), image));
        EXPECT_EQ(image.width, skin.width);
        EXPECT_EQ(image.height, skin.height);
        loaded[skin.name] = std::move(image);
    }
    const auto at = [&](const char* name, std::uint32_t x, std::uint32_t y) {
        const platform::Image& image = loaded.at(name);
        return image.pixels[std::size_t(y) * image.width + x];
    };
    // The edits at (81, 48) and (81, 80), 106 x 15, show the fill the
    // dialog paints them with.
    for (const auto& [x, y] : {std::pair{81u, 48u}, {186u, 62u}, {81u, 80u}, {186u, 94u}})
        EXPECT_EQ(at("UI_Twirl/LoginDlg/Login_Bg.png", x, y), 0xFF9AF4FFu) << x << "," << y;
    for (const char* button : {"UI_Twirl/LoginDlg/Login_OK_0.png", "UI_Twirl/LoginDlg/Login_Cancel_2.png",
                               "UI_Twirl/NoticeDlg/NoticeDlg_OK_1.png", "UI_Twirl/NoticeDlg/NoticeDlg_Cancel_0.png"}) {
        SCOPED_TRACE(button);
        const platform::Image& image = loaded.at(button);
        for (const auto& [x, y] : {std::pair{0u, 0u}, {image.width - 1, 0u}, {0u, image.height - 1},
                                   {image.width - 1, image.height - 1}})
            EXPECT_EQ(at(button, x, y) >> 24, 0u) << x << "," << y;
        EXPECT_EQ(at(button, image.width / 2, image.height / 2) >> 24, 0xFFu);
        EXPECT_EQ(at(button, image.width / 2, 0) >> 24, 0xFFu);
    }
    // The ticked boxes differ from the plain ones.
    EXPECT_NE(loaded.at("UI_Twirl/NoticeDlg/NoticeDlg_Check_0.png").pixels,
              loaded.at("UI_Twirl/NoticeDlg/NoticeDlg_Check_1.png").pixels);
    for (const std::uint32_t pixel : loaded.at("UI_Twirl/Resource/Menu147.png").pixels)
        ASSERT_EQ(pixel >> 24, 0xFFu);
    EXPECT_TRUE(std::filesystem::exists(BuiltProgram("install") / "SE" / "SE_0001.wav"));
}

// The jukebox's box captions: "重复播放" and "随机播放" on the strip the
// play-list tab lays over the panel at (191, 250), "全选" on the panel
// itself, each ending a few columns before its box, and each starting
// further from the box before it than it ends from its own.
TEST_F(SampleInstallTest, TheJukeboxsBoxCaptionsStandClearOfTheBoxesBesideThem)
{
    const auto load = [](const std::string& name) {
        SetArcFolder("Datas.bin");
        std::vector<std::uint8_t> bytes;
        platform::Image image;
        EXPECT_TRUE(CPackFile::ReadWhole("UI_Twirl/SongListDlg/" + name, bytes)) << name;
        EXPECT_TRUE(platform::DecodePng(bytes.data(), bytes.size(), image)) << name;
        return image;
    };
    const platform::Image panel = load("SongList_DlgBg.png"), strip = load("SongList_CheckFg.png"),
                          box = load("SongList_Check_0.png");
    ASSERT_EQ(panel.width, 377u);
    ASSERT_EQ(strip.width, 126u);
    const int boxWidth = int(box.width);
    // The light columns of the caption's ink, in the dialog's columns.
    const auto inked = [](const platform::Image& image, int x0, int y0, int x1, int y1, int left) {
        std::vector<int> columns;
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                if (((image.pixels[std::size_t(y) * image.width + std::size_t(x)] >> 16) & 0xFF) > 0xA0) {
                    columns.push_back(left + x);
                    break;
                }
        return columns;
    };
    const struct {
        const char* caption;
        std::vector<int> ink;
        int boxBefore, box;
    } captions[] = {
        {"重复播放", inked(strip, 0, 0, 242 - 191, 11, 191), -1, 242},
        {"随机播放", inked(strip, 242 - 191, 0, 307 - 191, 11, 191), 242, 307},
        {"全选", inked(panel, 307, 250, 348, 262, 0), 307, 348},
    };
    for (const auto& c : captions) {
        SCOPED_TRACE(c.caption);
        ASSERT_FALSE(c.ink.empty());
        const int before = c.box - c.ink.back() - 1;
        EXPECT_GE(before, 3);
        EXPECT_LE(before, 6);
        if (c.boxBefore >= 0)
            EXPECT_GT(c.ink.front() - (c.boxBefore + boxWidth), before);
    }
}

// The wardrobe's skin lies beside the others, each picture at the size the
// dialog composes by and each button inside the 410 x 277 window where the
// dialog places it. A cell's layers lie under an item's picture and, for a
// worn item, over it, so their middles are clear, and where the back layer
// marks a worn item the front and highlight layers cover that mark. The
// page box takes the black page numbers, so it is light where they go.
TEST_F(SampleInstallTest, TheWardrobesSkinFitsItsCellsButtonsAndPageNumbers)
{
    struct Skin {
        const char* name;
        std::uint32_t width, height;
        int x = 0, y = 0;
    };
    std::vector<Skin> skins = {{"WardRobe_Bg", 410, 277},       {"WardRobe_MainBg", 410, 277},
                               {"WardRobe_AvtBg", 142, 191},    {"WardRobe_WardRobeBg", 207, 167},
                               {"WardRobe_PageBg", 38, 21},     {"WardRobe_Back_Normal", 65, 81},
                               {"WardRobe_Fore_Normal", 65, 81}, {"WardRobe_Back_Select", 65, 81}};
    const Skin buttons[] = {{"WardRobe_Pre", 22, 20, 306, 242},
                            {"WardRobe_Next", 22, 20, 373, 242},
                            {"WardRobe_Close", 18, 16, 373, 15},
                            {"WardRobe_OK", 56, 22, 245, 239}};
    std::vector<std::string> names;
    for (const Skin& skin : skins)
        names.push_back(skin.name);
    for (const Skin& button : buttons)
        for (const char* state : {"_0", "_1", "_2"}) {
            skins.push_back(button);
            names.push_back(std::string(button.name) + state);
        }
    std::map<std::string, platform::Image> loaded;
    for (std::size_t i = 0; i < skins.size(); ++i) {
        const std::string name = "UI_Twirl/WardRobeDlg/" + names[i] + ".png";
        SCOPED_TRACE(name);
        SetArcFolder("Datas.bin");
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(CPackFile::ReadWhole(name, bytes));
        platform::Image image;
        ASSERT_TRUE(platform::DecodePng(bytes.data(), bytes.size(), image));
        EXPECT_EQ(image.width, skins[i].width);
        EXPECT_EQ(image.height, skins[i].height);
        EXPECT_LE(skins[i].x + int(image.width), 410);
        EXPECT_LE(skins[i].y + int(image.height), 277);
        loaded[names[i]] = std::move(image);
    }
    const auto alpha = [&](const char* name, std::uint32_t x, std::uint32_t y) {
        const platform::Image& image = loaded.at(name);
        return image.pixels[std::size_t(y) * image.width + x] >> 24;
    };
    const platform::Image& back = loaded.at("WardRobe_Back_Normal");
    for (const char* layer : {"WardRobe_Back_Normal", "WardRobe_Fore_Normal", "WardRobe_Back_Select"})
        for (const auto& [x, y] : {std::pair{32u, 40u}, {14u, 20u}, {50u, 62u}})
            EXPECT_LT(alpha(layer, x, y), 0x40u) << layer << " " << x << "," << y;
    for (std::uint32_t y = 0; y < back.height; ++y)
        for (std::uint32_t x = 0; x < back.width; ++x)
            if (alpha("WardRobe_Back_Normal", x, y) >= 0x80)
                for (const char* top : {"WardRobe_Fore_Normal", "WardRobe_Back_Select"})
                    ASSERT_GE(alpha(top, x, y), 0x80u) << top << " " << x << "," << y;
    // Where the page (3, 4) and the count (24, 4) are written.
    const platform::Image& page = loaded.at("WardRobe_PageBg");
    for (const auto& [x, y] : {std::pair{4u, 8u}, {12u, 12u}, {26u, 8u}, {33u, 14u}}) {
        const std::uint32_t p = page.pixels[std::size_t(y) * page.width + x];
        for (int shift : {0, 8, 16})
            EXPECT_GE((p >> shift) & 0xFF, 0xC0u) << x << "," << y;
    }
}
