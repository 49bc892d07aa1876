// The effect system without a window: spawning rules, curves, children,
// instance ids and the pool, and the handle's start, move, spin, stop and
// destruction. Templates are made in memory; the lists are empty files.
#include "System/ArcFile.h"
#include "System/LogMgr.h"
#include "System/Timer.h"
#include "tests/support/TestSupport.h"
#include "world/Effect.h"
#include "world/EffectSys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

namespace {

// One living quad: curves, additive, alpha 255 over its life.
SEftElement Quad(std::int32_t life)
{
    SEftElement e;
    e.flags = kEftByCurves;
    e.copies = 1;
    e.life = life;
    e.size = {1, 1, 1};
    SEftChannel& alpha = e.channels[1];
    alpha.keyCount = 2;
    alpha.keys[0] = {0, 0};
    alpha.keys[1] = {480, 0};
    alpha.maximum = 255;
    return e;
}

SEftFile OneRoot(const SEftElement& e, std::int32_t delay = 0)
{
    SEftFile f;
    f.version = 3;
    f.elements[0] = e;
    f.links.rootCount = 1;
    f.links.rootDelays[0] = delay;
    return f;
}

class EffectSysTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("TARNWICK_NO_DIALOGS", "1", 1);
        for (const char* list : {"Datas/3DEft/xmesh/list.txt", "Datas/3DEft/generic/list.txt"}) {
            std::filesystem::create_directories(std::filesystem::path(list).parent_path());
            std::ofstream(list) << "";
        }
        clock = std::make_unique<testing_support::FakeClock>(1000);
        timer = std::make_unique<CFrameTimer>();
        effects = std::make_unique<CEffectSys>();
        effects->Init(); // no template file: each is refused and stays empty
        ClearArcFolder();
        ASSERT_TRUE(effects->IsPoolLinked());
    }
    void TearDown() override
    {
        effects.reset();
        timer.reset();
        clock.reset();
        TempDirTest::TearDown();
    }
    void Load(int id, const SEftFile& file) { ASSERT_TRUE(effects->LoadTemplateFromMemory(WriteEftFile(file), id)); }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            effects->UpdateElements();
    }
    std::vector<const EffectElement*> Running() const
    {
        std::vector<const EffectElement*> all;
        effects->ForEachRunning([&](const EffectElement& e) { all.push_back(&e); });
        return all;
    }

    ScopedEnv noDialogs{"TARNWICK_NO_DIALOGS"};
    std::unique_ptr<testing_support::FakeClock> clock;
    std::unique_ptr<CFrameTimer> timer;
    std::unique_ptr<CEffectSys> effects;
};

} // namespace

TEST_F(EffectSysTest, SpawnedLivesFollowTheirRules)
{
    // A stored life of -100 loops with 101 steps; it is never freed.
    Load(0, OneRoot(Quad(-100)));
    CEffect looping;
    ASSERT_TRUE(looping.Start(0, CEffect::kAlways));
    ASSERT_EQ(Running().size(), 1u);
    EXPECT_EQ(Running()[0]->totalLife, 101);
    EXPECT_TRUE(Running()[0]->p.flags & kEftLoop);
    Steps(500);
    ASSERT_EQ(Running().size(), 1u);
    EXPECT_GT(Running()[0]->p.life, 0);
    looping.Stop();

    // A life of 0 with a variance neither divides by zero nor lives forever.
    SEftElement none = Quad(0);
    none.lifeVariance = 5;
    Load(1, OneRoot(none));
    CEffect brief;
    ASSERT_TRUE(brief.Start(1, CEffect::kAlways));
    Steps(1);
    EXPECT_TRUE(Running().empty());
    EXPECT_TRUE(brief.IsFinished());
    EXPECT_EQ(effects->GetFreeIdCount(), 256u);

    // A variance as long as the life is cut to life - 1: the life stays 2..8.
    SEftElement varied = Quad(5);
    varied.lifeVariance = 40;
    varied.copies = 200;
    Load(2, OneRoot(varied));
    CEffect many;
    ASSERT_TRUE(many.Start(2, CEffect::kAlways));
    for (const EffectElement* e : Running()) {
        EXPECT_GE(e->totalLife, 2);
        EXPECT_LE(e->totalLife, 8);
    }
    many.Stop();

    // A ring of 2 segments is built with 3; size variance y of -1 takes x's factor.
    SEftElement ring = Quad(10);
    ring.flags |= kEftRing;
    ring.ringSegments = 2;
    ring.size = {2, 6, 1};
    ring.sizeVariance = {0.5f, -1, 0};
    Load(3, OneRoot(ring));
    CEffect ringHandle;
    ASSERT_TRUE(ringHandle.Start(3, CEffect::kAlways));
    ASSERT_EQ(Running().size(), 1u);
    EXPECT_EQ(Running()[0]->vertices.size(), 12u);
    EXPECT_FLOAT_EQ(Running()[0]->p.size.y / Running()[0]->p.size.x, 3.0f);
    EXPECT_EQ(Running()[0]->p.size.z, 1.0f);
}

TEST_F(EffectSysTest, ChannelsByCurvesAndByLines)
{
    // Red: 0 at the start, 1 at 100/480 of the life, 0 at its end. Alpha:
    // full for the first half, then down to 0.
    SEftElement e = Quad(8);
    SEftChannel& red = e.channels[2];
    red.keyCount = 3;
    red.keys[0] = {0, 462};
    red.keys[1] = {100, 0};
    red.keys[2] = {480, 462};
    red.maximum = 200;
    e.channels[1].keyCount = 3;
    e.channels[1].keys[1] = {240, 0};
    e.channels[1].keys[2] = {480, 462};
    e.channels[3].keyCount = 1; // one key: 0 by its curve
    e.channels[3].maximum = 255;
    SEftElement lines = e;
    lines.flags = kEftByLines;
    SEftElement threshold = e;
    threshold.alphaThreshold = 200;
    SEftFile f;
    f.elements[0] = e;
    f.elements[1] = lines;
    f.elements[2] = threshold;
    f.links.rootCount = 3;
    f.links.roots = {0, 1, 2};
    Load(0, f);
    CEffect h;
    ASSERT_TRUE(h.Start(0, CEffect::kAlways));

    struct Want {
        int step;
        int curveRed, lineRed, alpha, thresholdAlpha;
    };
    const Want want[] = {
        {2, 189, 50, 255, 255}, // x = 0.25
        {6, 63, 150, 127, 0},   // x = 0.75: below the threshold alpha is 0
    };
    int done = 0;
    for (const Want& w : want) {
        Steps(w.step - done);
        done = w.step;
        const auto all = Running();
        ASSERT_EQ(all.size(), 3u);
        const auto channel = [](std::uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
        EXPECT_NEAR(channel(all[0]->diffuse, 16), w.curveRed, 1) << w.step;
        EXPECT_NEAR(channel(all[1]->diffuse, 16), w.lineRed, 1) << w.step;
        EXPECT_EQ(channel(all[0]->diffuse, 8), 0) << w.step;
        // Channel 1 follows its whole curve in line mode too.
        EXPECT_EQ(channel(all[0]->diffuse, 24), w.alpha) << w.step;
        EXPECT_EQ(channel(all[1]->diffuse, 24), w.alpha) << w.step;
        EXPECT_EQ(channel(all[2]->diffuse, 24), w.thresholdAlpha) << w.step;
        // Specular alpha ignores the threshold.
        EXPECT_EQ(channel(all[2]->specular, 24), w.alpha) << w.step;
    }
}

TEST(EffectCurves, FactorMapping)
{
    SEftChannel c;
    c.minimum = 0;
    c.maximum = 4; // h = 2
    EXPECT_FLOAT_EQ(EffectFactor(c, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(EffectFactor(c, 1.0f), 2.0f);
    EXPECT_FLOAT_EQ(EffectFactor(c, 0.0f), 0.5f);
    c.maximum = -4; // (0.5 - 0) x -2 + 1 = 0: the value itself
    EXPECT_FLOAT_EQ(EffectFactor(c, 0.0f), 0.0f);
}

TEST_F(EffectSysTest, ChildrenByTriggerAndDeathOfTheParent)
{
    SEftFile f;
    f.elements[0] = Quad(3);
    f.elements[1] = Quad(50); // trigger 1, free: appears when the root dies
    f.elements[1].childTrigger = 1;
    f.elements[2] = Quad(100); // trigger 0, attached: dies with the root
    f.elements[2].childTrigger = 0;
    f.elements[2].attachMode = 1;
    f.elements[3] = Quad(100); // trigger 1 but attached: never appears
    f.elements[3].childTrigger = 1;
    f.elements[3].attachMode = 2;
    f.elements[4] = Quad(2); // trigger 3, period 2: first step, then at even lives
    f.elements[4].childTrigger = 3;
    f.elements[4].triggerStep = 2;
    f.links.rootCount = 1;
    f.links.linkCount = 4;
    f.links.parents = {0, 0, 0, 0};
    f.links.children = {1, 2, 3, 4};
    Load(0, f);
    CEffect h;
    ASSERT_TRUE(h.Start(0, CEffect::kAlways));

    const auto indices = [&] {
        std::vector<int> out;
        for (const EffectElement* e : Running())
            out.push_back(e->index);
        return out;
    };
    Steps(1); // root life 2: trigger 0 and 3 children
    EXPECT_EQ(indices(), (std::vector<int>{0, 2, 4}));
    Steps(1); // root life 1: none new; the period-2 child's life ran out
    EXPECT_EQ(indices(), (std::vector<int>{0, 2}));
    Steps(1); // root life 0: the free child appears, the attached one dies
    EXPECT_EQ(indices(), (std::vector<int>{1}));
    EXPECT_FALSE(h.IsFinished());
}

TEST_F(EffectSysTest, HandleStartsOnceAndFinishes)
{
    Load(0, OneRoot(Quad(3)));
    CEffect h;
    EXPECT_TRUE(h.IsFinished()); // never started
    EXPECT_TRUE(h.Start(0, CEffect::kAlways));
    EXPECT_FALSE(h.Start(0, CEffect::kAlways)); // the same id: nothing
    EXPECT_EQ(effects->GetActiveIdCount(), 1u);
    EXPECT_EQ(Running().size(), 1u);
    EXPECT_FALSE(h.IsFinished());
    Steps(3);
    EXPECT_TRUE(h.IsFinished());
    EXPECT_FALSE(h.Start(0, CEffect::kAlways)); // still held although ended
    h.Stop();
    EXPECT_FALSE(h.IsFinished()); // right after a stop
    EXPECT_TRUE(h.Start(0, CEffect::kAlways));
    EXPECT_EQ(Running().size(), 1u);

    // Empty rows start an instance that goes back at the next step.
    CEffect empty;
    EXPECT_TRUE(empty.Start(9, CEffect::kAlways));
    EXPECT_EQ(empty.GetId(), 9);
    EXPECT_FALSE(empty.Start(75, CEffect::kAlways) || empty.Start(-1, CEffect::kAlways));
    EXPECT_EQ(effects->GetActiveIdCount(), 2u);
    Steps(1);
    EXPECT_EQ(effects->GetActiveIdCount(), 1u);

    // StopAll: nothing runs, every id free, 0 given next, handles untouched.
    effects->StopAll();
    EXPECT_TRUE(Running().empty());
    EXPECT_EQ(effects->GetFreeIdCount(), 256u);
    EXPECT_EQ(effects->GetNextFreeId(), 0);
    EXPECT_EQ(h.GetId(), 0);
}

TEST_F(EffectSysTest, NoFreeIdLeavesTheHandleIdle)
{
    Load(0, OneRoot(Quad(-10)));
    std::vector<std::unique_ptr<CEffect>> handles;
    for (int i = 0; i < 256; ++i) {
        handles.push_back(std::make_unique<CEffect>());
        ASSERT_TRUE(handles.back()->Start(0, CEffect::kAlways)) << i;
    }
    CEffect late;
    EXPECT_FALSE(late.Start(0, CEffect::kAlways));
    EXPECT_EQ(late.GetId(), CEffect::kNone);
    EXPECT_EQ(late.GetInstanceId(), CEffect::kNone);
    EXPECT_TRUE(late.IsFinished());
    // Its moves reach no other handle's instance.
    late.SetTransform({50, 60, 70}, {0, 0, 0}, {1, 1, 1});
    for (int id = 0; id < 256; ++id)
        EXPECT_EQ(effects->GetInstanceRecord(id).position, D3DXVECTOR3(0, 0, 0)) << id;

    handles[7]->Stop();
    Steps(1);
    EXPECT_TRUE(late.Start(0, CEffect::kAlways)); // the same id is tried again
    EXPECT_EQ(late.GetInstanceId(), 7);
}

TEST_F(EffectSysTest, FullPoolRefusesAnEffectAndALaterOneStarts)
{
    SEftElement e = Quad(-20);
    e.copies = 1500;
    Load(0, OneRoot(e));
    CEffect first, second, third;
    ASSERT_TRUE(first.Start(0, CEffect::kAlways));
    ASSERT_TRUE(second.Start(0, CEffect::kAlways)); // only 548 of it fit
    EXPECT_EQ(effects->GetRunningCount(), 2048);
    EXPECT_EQ(int(Running().size()), 2048);
    EXPECT_FALSE(third.Start(0, CEffect::kAlways));
    EXPECT_EQ(third.GetId(), CEffect::kNone);
    EXPECT_EQ(effects->GetActiveIdCount(), 2u);
    // An empty template still starts: it has nothing to show.
    CEffect empty;
    EXPECT_TRUE(empty.Start(13, CEffect::kAlways));

    first.Stop();
    EXPECT_EQ(effects->GetRunningCount(), 548);
    EXPECT_TRUE(third.Start(0, CEffect::kAlways));
    EXPECT_EQ(effects->GetRunningCount(), 2048);
}

TEST_F(EffectSysTest, ASecondInitFreesTheWholePoolAgain)
{
    SEftElement e = Quad(-20);
    e.copies = 1500;
    Load(0, OneRoot(e));
    for (int round = 0; round < 2; ++round) {
        CEffect first, second;
        ASSERT_TRUE(first.Start(0, CEffect::kAlways)) << round;
        ASSERT_TRUE(second.Start(0, CEffect::kAlways)) << round;
        const std::vector<const EffectElement*> running = Running();
        EXPECT_EQ(std::set<const EffectElement*>(running.begin(), running.end()).size(), 2048u) << round;
        effects->Init();
        ClearArcFolder();
    }
}

TEST_F(EffectSysTest, MovedSpunAndStoppedThroughTheHandle)
{
    Load(0, OneRoot(Quad(-10)));
    CEffect h;
    ASSERT_TRUE(h.Start(0, CEffect::kAlways));
    const int id = h.GetInstanceId();
    h.SetTransform({1, 2, 3}, {0, 90, 0}, {2, 2, 2});
    const EffectInstance& record = effects->GetInstanceRecord(id);
    EXPECT_EQ(record.position, D3DXVECTOR3(1, 2, 3));
    // Scale, then a quarter turn about y, then the move: x goes to -z.
    EXPECT_NEAR(record.world(0, 2), -2.0f, 1e-5f);
    EXPECT_NEAR(record.world(3, 1), 2.0f, 1e-5f);
    Steps(1);
    const D3DXVECTOR3 at(Running()[0]->matrix(3, 0), Running()[0]->matrix(3, 1), Running()[0]->matrix(3, 2));
    EXPECT_EQ(at, D3DXVECTOR3(1, 2, 3));

    // Spinning: the rotation given is ignored and each call adds the spin,
    // an axis past 360 starting again at 0.
    h.SetSpin({0, 200, 0});
    h.SetTransform({0, 0, 0}, {45, 45, 45}, {1, 1, 1});
    EXPECT_EQ(record.rotation, D3DXVECTOR3(0, 290, 0));
    h.SetTransform({0, 0, 0}, {45, 45, 45}, {1, 1, 1});
    EXPECT_EQ(record.rotation, D3DXVECTOR3(0, 0, 0));

    h.Stop();
    EXPECT_TRUE(Running().empty());
    EXPECT_EQ(h.GetId(), CEffect::kNone);
    EXPECT_EQ(h.GetPosition(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(h.GetInstanceId(), id);
    Steps(1);
    EXPECT_EQ(effects->GetActiveIdCount(), 0u);
}

TEST_F(EffectSysTest, DestroyedHandleStopsItsLoopingEffect)
{
    Load(0, OneRoot(Quad(-10)));
    CEffect keeper;
    ASSERT_TRUE(keeper.Start(0, CEffect::kAlways));
    {
        auto gone = std::make_unique<CEffect>();
        ASSERT_TRUE(gone->Start(0, CEffect::kAlways));
        Steps(30);
        EXPECT_EQ(Running().size(), 2u);
    }
    EXPECT_EQ(Running().size(), 1u);
    Steps(1);
    EXPECT_EQ(effects->GetActiveIdCount(), 1u);
    EXPECT_FALSE(keeper.IsFinished());
    // A handle made afterwards owns nothing of the old ones.
    auto fresh = std::make_unique<CEffect>();
    EXPECT_TRUE(fresh->IsFinished());
    fresh->Stop();
    EXPECT_EQ(Running().size(), 1u);
}

TEST_F(EffectSysTest, SecondInitDropsEverythingConsistently)
{
    Load(0, OneRoot(Quad(-10)));
    CEffect a, b;
    ASSERT_TRUE(a.Start(0, CEffect::kAlways));
    ASSERT_TRUE(b.Start(0, CEffect::kAlways));
    effects->Init();
    ClearArcFolder();
    EXPECT_EQ(effects->GetRunningCount(), 0);
    EXPECT_TRUE(Running().empty());
    EXPECT_EQ(effects->GetActiveIdCount(), 0u);
    EXPECT_EQ(effects->GetFreeIdCount(), 256u);
    EXPECT_EQ(effects->GetNextFreeId(), 0);
    // The template survives (its file is missing, so it keeps what it had).
    a.Stop();
    EXPECT_TRUE(a.Start(0, CEffect::kAlways));
    EXPECT_EQ(effects->GetRunningCount(), 1);
}

TEST_F(EffectSysTest, InitLoadsTheNamedFilesInRowOrder)
{
    const auto put = [](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(std::string("Datas/3DEft/") + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    SEftFile first = OneRoot(Quad(10));
    first.viewerPosition = {1, 2, 3};
    put("yuanpan.eft", WriteEftFile(first)); // row 0
    put("snow.eft", WriteEftFile(OneRoot(Quad(15))));
    // Rows 73 and 74 read the same file; the last row gives the viewer transform.
    SEftFile last = OneRoot(Quad(73));
    last.viewerPosition = {7, 8, 9};
    put("hanabira_1.eft", WriteEftFile(last));
    std::vector<std::uint8_t> cut = WriteEftFile(OneRoot(Quad(72)));
    cut.resize(cut.size() / 2);
    put("boom.eft", cut); // row 72

    const CLogMgr log;
    const std::int32_t events = log.GetPrimaryTarget()->GetEventCount();
    effects->Init();
    ClearArcFolder();
    struct Row {
        int id;
        bool loaded;
        std::int32_t life;
    };
    for (const Row r : {Row{0, true, 10}, Row{1, false, 0}, Row{15, true, 15}, Row{72, false, 0},
                        Row{73, true, 73}, Row{74, true, 73}}) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(effects->GetTemplate(r.id).loaded, r.loaded);
        EXPECT_EQ(effects->GetTemplate(r.id).file.elements[0].life, r.life);
    }
    EXPECT_EQ(effects->GetViewerPosition(), D3DXVECTOR3(7, 8, 9));
    // The refused file is logged once; the missing ones are not logged.
    EXPECT_EQ(log.GetPrimaryTarget()->GetEventCount() - events, 1);
    CEffect h;
    ASSERT_TRUE(h.Start(15, CEffect::kAlways));
    EXPECT_EQ(effects->GetRunningCount(), 1);
}

TEST_F(EffectSysTest, OneStepPerUpdateHowEverLongTheFrame)
{
    Load(0, OneRoot(Quad(100)));
    CEffect h;
    ASSERT_TRUE(h.Start(0, CEffect::kAlways));
    const auto life = [&] { return Running().at(0)->p.life; };
    clock->Set(1005);
    timer->Update();
    effects->Update(); // 5 ms: no step
    EXPECT_EQ(life(), 100);
    clock->Set(1045);
    timer->Update();
    effects->Update(); // 40 ms: one step
    EXPECT_EQ(life(), 99);
    effects->Update(); // the same frame again: none
    EXPECT_EQ(life(), 99);
    clock->Set(1056);
    timer->Update();
    effects->Update();
    EXPECT_EQ(life(), 98);
}

TEST_F(EffectSysTest, RootDelaysHoldElementsBack)
{
    SEftFile f = OneRoot(Quad(5), 3);
    Load(0, f);
    CEffect h;
    ASSERT_TRUE(h.Start(0, CEffect::kAlways));
    Steps(3);
    ASSERT_EQ(Running().size(), 1u);
    EXPECT_FALSE(Running()[0]->stepped);
    EXPECT_EQ(Running()[0]->p.life, 5);
    Steps(1);
    EXPECT_TRUE(Running()[0]->stepped);
    EXPECT_EQ(Running()[0]->p.life, 4);
}

TEST_F(EffectSysTest, ClampsAreLoggedOnceAndARefusedFileKeepsTheTemplate)
{
    const CLogMgr log;
    Load(5, OneRoot(Quad(10)));

    // Two used values out of range: loaded with both clamped, one log line.
    SEftFile wild = OneRoot(Quad(20));
    wild.elements[0].frameCount = 40;
    wild.elements[0].channels[2].keyCount = 12;
    std::int32_t events = log.GetPrimaryTarget()->GetEventCount();
    ASSERT_TRUE(effects->LoadTemplateFromMemory(WriteEftFile(wild), 6));
    EXPECT_EQ(log.GetPrimaryTarget()->GetEventCount() - events, 1);
    EXPECT_EQ(effects->GetTemplate(6).file.elements[0].frameCount, 16);
    EXPECT_EQ(effects->GetTemplate(6).file.elements[0].channels[2].keyCount, 8);

    // Cut inside its viewer transform: refused with one log line, and the
    // template loaded before stays.
    std::vector<std::uint8_t> cut = WriteEftFile(OneRoot(Quad(30)));
    cut.resize(cut.size() - 4);
    events = log.GetPrimaryTarget()->GetEventCount();
    EXPECT_FALSE(effects->LoadTemplateFromMemory(cut, 5));
    EXPECT_EQ(log.GetPrimaryTarget()->GetEventCount() - events, 1);
    EXPECT_EQ(effects->GetTemplate(5).file.elements[0].life, 10);
}
