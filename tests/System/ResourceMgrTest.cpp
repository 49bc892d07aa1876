// The resource cache: shared loads, releases, skeleton copies, failures and
// loads from several threads at once.
#include "System/Hierarchy.h"
#include "System/LogMgr.h"
#include "System/Mesh.h"
#include "System/Motion.h"
#include "System/ResourceMgr.h"
#include "tests/System/SkeletonTestData.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace skeleton_test;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

// Turns the byte image into a string because WriteFileBytes takes one; the iterator pair keeps
// zero bytes that a C string would cut off.
void WriteImage(const std::string& name, const Bytes& image)
{
    WriteFileBytes(name, std::string(image.begin(), image.end()));
}

// Each test starts with a fresh manager and its own two files, so counts and cache entries never
// carry over from one test to another.
class ResourceMgrTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directories("Datas/Avatar");
        WriteImage("Datas/Avatar/body.hrc", TwoBoneHrc());
        WriteImage("Datas/Avatar/dance.mot", LinearMot(50));
        mgr = std::make_unique<CResourceMgr>();
    }
    void TearDown() override
    {
        // Reset here, or the manager would live until the fixture's destructor, after the base
        // class has taken down its directory.
        mgr.reset();
        TempDirTest::TearDown();
    }
    std::unique_ptr<CResourceMgr> mgr;
};

}  // namespace

TEST_F(ResourceMgrTest, SharedMotionsLiveUntilTheLastRelease)
{
    CMotion* const a = mgr->LoadMotion("Datas/Avatar/dance.mot");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CurrentTextureFolder(), "Datas/Avatar/");
    CMotion* const b = mgr->LoadMotion("Datas/Avatar/dance.mot");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2);
    // Names are compared as spelled.
    CMotion* const other = mgr->LoadMotion("datas/avatar/DANCE.mot");
    // The file is still found under the other spelling, so case matters to the cache key but not
    // to the file lookup. This second object has its own count and needs its own release.
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, a);
    ReleaseResource(other);

    ReleaseResource(a);
    EXPECT_TRUE(mgr->IsCached("Datas/Avatar/dance.mot"));
    // a and b are the same pointer: the first release took the count from 2 to 1 and kept the
    // entry, this one takes it to 0 and drops it.
    ReleaseResource(b);
    EXPECT_FALSE(mgr->IsCached("Datas/Avatar/dance.mot"));

    // The next load reads the file again.
    WriteImage("Datas/Avatar/dance.mot", LinearMot(20));
    CMotion* const c = mgr->LoadMotion("Datas/Avatar/dance.mot");
    ASSERT_NE(c, nullptr);
    // 20 instead of the 50 written in SetUp shows that the entry was rebuilt from the file.
    EXPECT_EQ(c->GetLength(), 20);
    EXPECT_EQ(c->GetRefCount(), 1);
    ReleaseResource(c);
}

TEST_F(ResourceMgrTest, ASkeletonHitIsAnUncachedCopy)
{
    CHierarchy* const first = mgr->LoadHierarchy("Datas\\Avatar\\body.hrc");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CurrentTextureFolder(), "Datas\\Avatar\\");
    first->GetBone(0).shapeScale = {2, 2, 2};
    CHierarchy* const copy = mgr->LoadHierarchy("Datas\\Avatar\\body.hrc");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, first);
    // A skeleton hit adds no reference to the cached object; the copy has its own count, so each
    // pointer is released once.
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(copy->GetRefCount(), 1);
    // The scale of 2 set on the cached skeleton does not reach the copy, while the bone names do.
    EXPECT_EQ(copy->GetBone(0).shapeScale.x, 1);
    EXPECT_EQ(copy->GetBone(1).name, "Bip01 Spine");

    ReleaseResource(copy);  // simply deleted
    EXPECT_TRUE(mgr->IsCached("Datas\\Avatar\\body.hrc"));
    ReleaseResource(first);
    EXPECT_FALSE(mgr->IsCached("Datas\\Avatar\\body.hrc"));
}

TEST_F(ResourceMgrTest, FailuresCacheNothingAndParseErrorsAreLogged)
{
    // The log has to exist before the failing load for the parse error to reach DefaultLog.xml.
    const CLogMgr log;
    EXPECT_EQ(mgr->LoadMotion("Datas/Avatar/none.mot"), nullptr);
    EXPECT_FALSE(mgr->IsCached("Datas/Avatar/none.mot"));

    Bytes truncated = LinearMot(5);
    // Cutting the last four bytes leaves a file that opens but ends before its data does.
    truncated.resize(truncated.size() - 4);
    WriteImage("Datas/Avatar/bad.mot", truncated);
    EXPECT_EQ(mgr->LoadMotion("Datas/Avatar/bad.mot"), nullptr);
    EXPECT_FALSE(mgr->IsCached("Datas/Avatar/bad.mot"));
    const std::string text = ReadFileBytes("DefaultLog.xml");
    EXPECT_NE(text.find("IResource::LoadFromFile"), std::string::npos);
    EXPECT_NE(text.find("Datas/Avatar/bad.mot"), std::string::npos);

    // A name cached as a skeleton is not a motion.
    CHierarchy* const h = mgr->LoadHierarchy("Datas/Avatar/body.hrc");
    // The mismatch returns null and takes no reference, so the single release of h below is
    // enough.
    EXPECT_EQ(mgr->LoadMotion("Datas/Avatar/body.hrc"), nullptr);
    EXPECT_EQ(h->GetRefCount(), 1);
    ReleaseResource(h);
}

TEST_F(ResourceMgrTest, DeleteAllFreesWhateverTheCount)
{
    // The returned pointers are dropped on purpose: the counts stand at 2 and 1 when DeleteAll
    // runs.
    mgr->LoadMotion("Datas/Avatar/dance.mot");
    mgr->LoadMotion("Datas/Avatar/dance.mot");
    mgr->LoadHierarchy("Datas/Avatar/body.hrc");
    mgr->DeleteAll();
    EXPECT_FALSE(mgr->IsCached("Datas/Avatar/dance.mot"));
    EXPECT_FALSE(mgr->IsCached("Datas/Avatar/body.hrc"));
}

TEST_F(ResourceMgrTest, LoadingThreadsShareOneMotion)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 50;
    std::vector<std::thread> threads;
    // Sized before the threads start and indexed by thread, so each one grows only its own list
    // and needs no lock.
    std::vector<std::vector<CMotion*>> got(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; the rest may be by
        // reference since the threads are joined in this scope.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                CMotion* const m = mgr->LoadMotion("Datas/Avatar/dance.mot");
                got[t].push_back(m);
                // Odd rounds take and return an extra reference, which leaves the final count
                // unchanged.
                if (i % 2)
                    ReleaseResource(mgr->LoadMotion("Datas/Avatar/dance.mot"));
                // The thread may get the cached skeleton or a copy, so entries come and go while
                // other threads load.
                CHierarchy* const h = mgr->LoadHierarchy("Datas/Avatar/body.hrc");
                ReleaseResource(h);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    CMotion* const shared = got[0][0];
    ASSERT_NE(shared, nullptr);
    for (const auto& list : got)
        for (CMotion* m : list)
            EXPECT_EQ(m, shared);
    // One reference per kept pointer: 6 threads times 50 rounds gives 300.
    EXPECT_EQ(shared->GetRefCount(), kThreads * kRounds);
    for (const auto& list : got)
        for (CMotion* m : list)
            ReleaseResource(m);
    EXPECT_FALSE(mgr->IsCached("Datas/Avatar/dance.mot"));
}

TEST_F(ResourceMgrTest, MeshesAreSharedByName)
{
    Bytes mesh;
    PutText(mesh, "MSHSIGNATURE", 12);
    PutU32(mesh, 0);
    WriteImage("Datas/Avatar/coat.msh", mesh);
    CMesh* const a = mgr->LoadMesh("Datas/Avatar/coat.msh");
    ASSERT_NE(a, nullptr);
    // Unlike a skeleton, a mesh hit returns the same object, hence the two releases of a.
    EXPECT_EQ(mgr->LoadMesh("Datas/Avatar/coat.msh"), a);
    EXPECT_EQ(a->GetRefCount(), 2);
    ReleaseResource(a);
    ReleaseResource(a);
    EXPECT_FALSE(mgr->IsCached("Datas/Avatar/coat.msh"));
}
