// The motion library: its built-in groups, picks, the dance motions added
// for a song, and the references it holds on shared motions.
#include "world/MotionMgr.h"

#include "System/ArcFile.h"
#include "System/Motion.h"
#include "System/ResourceMgr.h"
#include "tests/System/SkeletonTestData.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using testing_support::WriteFileBytes;

namespace {

class MotionMgrTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directories("Datas/Motion");
        // Some of the library's files; the others are missing.
        for (const char* name : {"mrest0067.mot", "wrest0056.mot", "mrest0004.mot", "mwalk0001.mot",
                                 "mdance0001.mot", "wdance0001.mot", "m", "w"}) {
            const auto bytes = skeleton_test::LinearMot(10);
            WriteFileBytes(std::string("Datas/Motion/") + name, std::string(bytes.begin(), bytes.end()));
        }
        resources = std::make_unique<CResourceMgr>();
        motions = std::make_unique<CMotionMgr>();
        motions->Load();
    }
    void TearDown() override
    {
        motions.reset();
        resources.reset();
        ClearArcFolder();
        TempDirTest::TearDown();
    }
    std::unique_ptr<CResourceMgr> resources;
    std::unique_ptr<CMotionMgr> motions;
};

} // namespace

TEST_F(MotionMgrTest, GroupsHoldTheBuiltInListsMissingFilesAsEmptyEntries)
{
    EXPECT_EQ(CMotionMgr::GetInstance(), motions.get());
    EXPECT_EQ(GetArcFolder(), "");
    // The size of every group, men and women; they differ in group 3 only.
    const std::size_t men[CMotionMgr::kGroupCount] = {1, 10, 8, 3, 1, 1, 1, 2, 2, 2, 1, 1, 3, 1, 2, 2, 2,
                                                      1, 1,  2, 1, 1, 1, 1, 8, 8, 1, 1, 1, 1, 2, 1, 1, 12};
    for (int group = 0; group < CMotionMgr::kGroupCount; ++group) {
        EXPECT_EQ(motions->GetMotionCount(group, 1), men[group]) << group;
        EXPECT_EQ(motions->GetMotionCount(group, 0), group == 3 ? 5u : men[group]) << group;
        // Any non-zero sex is the men's side.
        EXPECT_EQ(motions->GetMotionCount(group, 7), men[group]) << group;
    }

    EXPECT_NE(motions->GetMotion(0, 0, 1), nullptr);
    EXPECT_NE(motions->GetMotion(0, 0, 0), nullptr);
    EXPECT_NE(motions->GetMotion(0, 0, 1), motions->GetMotion(0, 0, 0));
    EXPECT_NE(motions->GetMotion(6, 0, 1), nullptr);  // mwalk0001
    EXPECT_EQ(motions->GetMotion(6, 0, 0), nullptr);  // wwalk0001 is missing
    EXPECT_EQ(motions->GetMotion(1, 10, 1), nullptr); // past the end
    // One file in two groups is one shared motion.
    EXPECT_EQ(motions->GetMotion(4, 0, 1), motions->GetMotion(9, 1, 1));
    EXPECT_EQ(motions->GetMotion(4, 0, 1)->GetRefCount(), 2);
    // Group numbers outside the table give nothing rather than a stray read.
    EXPECT_EQ(motions->GetMotionCount(34, 1), 0u);
    EXPECT_EQ(motions->GetRandomMotion(-1, 1), nullptr);
}

TEST_F(MotionMgrTest, RandomPicksFollowTheCLibraryRand)
{
    std::srand(7);
    int index = -1;
    EXPECT_EQ(motions->GetRandomMotion(0, 1, &index), motions->GetMotion(0, 0, 1));
    EXPECT_EQ(index, 0);

    // The picks are rand() modulo the group size, one rand() per pick.
    std::srand(1234);
    int expected[40];
    for (int& e : expected)
        e = std::rand() % 12;
    std::srand(1234);
    for (int e : expected) {
        index = -1;
        CMotion* picked = motions->GetRandomMotion(33, 0, &index);
        ASSERT_EQ(index, e);
        EXPECT_EQ(picked, motions->GetMotion(33, std::size_t(index), 0));
    }
    std::srand(99);
    const int second = (std::rand(), std::rand() % 10);
    std::srand(99);
    motions->GetRandomMotion(2, 1);
    motions->GetRandomMotion(1, 0, &index);
    EXPECT_EQ(index, second);
}

TEST_F(MotionMgrTest, DanceMotionsLoadBothSexesAndReleaseTheirReferences)
{
    SetArcFolder("Datas\\Motion.bin");
    EXPECT_EQ(motions->AddDanceMotion("?dance0001.mot"), 0);
    EXPECT_EQ(motions->AddDanceMotion("xdance0001.mot"), 1);
    CMotion* men = motions->GetDanceMotion(0, 1);
    CMotion* women = motions->GetDanceMotion(0, 0);
    ASSERT_NE(men, nullptr);
    ASSERT_NE(women, nullptr);
    EXPECT_NE(men, women);
    EXPECT_EQ(motions->GetDanceMotion(1, 1), men);
    EXPECT_EQ(men->GetRefCount(), 2);
    EXPECT_EQ(motions->AddDanceMotion("?nothing.mot"), 2);
    EXPECT_EQ(motions->GetDanceMotion(2, 1), nullptr);
    EXPECT_EQ(motions->GetDanceMotion(3, 1), nullptr);
    EXPECT_EQ(motions->GetDanceMotion(-1, 1), nullptr);
    // An empty name takes an index but names no file, not even the bare
    // sex letters.
    EXPECT_EQ(motions->AddDanceMotion(""), 3);
    EXPECT_EQ(motions->GetDanceMotion(3, 1), nullptr);
    EXPECT_EQ(motions->GetDanceMotion(3, 0), nullptr);
    EXPECT_EQ(motions->AddDanceMotion("?dance0001.mot"), 4);
    EXPECT_EQ(motions->GetDanceMotion(4, 0), women);

    motions->ReleaseDanceMotions();
    EXPECT_FALSE(resources->IsCached("mdance0001.mot"));
    EXPECT_FALSE(resources->IsCached("wdance0001.mot"));
    EXPECT_EQ(motions->GetDanceMotion(0, 1), nullptr);
    EXPECT_EQ(motions->AddDanceMotion("?dance0001.mot"), 0);

    motions->ReleaseAll();
    for (const char* name : {"mrest0067.mot", "wrest0056.mot", "mrest0004.mot", "mdance0001.mot"})
        EXPECT_FALSE(resources->IsCached(name)) << name;
    EXPECT_EQ(motions->GetMotionCount(0, 1), 0u);
}

TEST_F(MotionMgrTest, TheCompanionsLibraryHoldsOneRestMotionPerSex)
{
    motions.reset();
    resources->DeleteAll();
    CMotionMgr companion(EngineForm::kCompanion);
    companion.Load();
    EXPECT_EQ(GetArcFolder(), "");

    SetArcFolder("Datas\\Motion.bin");
    struct Case {
        int sex;
        const char* file;
    } const cases[] = {{1, "mrest0067.mot"}, {0, "wrest0056.mot"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(companion.GetMotionCount(0, c.sex), 1u);
        CMotion* cached = resources->LoadMotion(c.file);
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(companion.GetRandomMotion(0, c.sex), cached);
        ReleaseResource(cached);
        // The game's second group and the rest are not the companion's.
        EXPECT_EQ(companion.GetMotionCount(1, c.sex), 0u);
        EXPECT_EQ(companion.GetRandomMotion(1, c.sex), nullptr);
        EXPECT_EQ(companion.GetMotionCount(CMotionMgr::kGroupCount - 1, c.sex), 0u);
    }
    // Files the game's later groups name stay unread.
    for (const char* name : {"mrest0004.mot", "mwalk0001.mot"})
        EXPECT_FALSE(resources->IsCached(name)) << name;

    // A song's dance motions are added as in the game.
    EXPECT_EQ(companion.AddDanceMotion("?dance0001.mot"), 0);
    EXPECT_NE(companion.GetDanceMotion(0, 1), nullptr);
    companion.ReleaseAll();
    EXPECT_FALSE(resources->IsCached("mrest0067.mot"));
}
