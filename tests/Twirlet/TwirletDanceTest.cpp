// The companion's dance: the play messages byte by byte, the chart checked
// against the header of its play, the beat taken from chart and script, the
// sections and moves timed on a clock the test moves, seeks, the speed keys,
// pause and resume against a playing song, and the play list moving on when
// a song ends, against the development server in script mode.
#include "Twirlet/TwirletCore.h"
#include "Twirlet/TwirletHost.h"
#include "Twirlet/TwirletMsg.h"

#include "Note/NoteChart.h"
#include "System/AnimController.h"
#include "System/ArcFile.h"
#include "System/Hierarchy.h"
#include "System/ResourceMgr.h"
#include "game/SongMgr.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/System/SkeletonTestData.h"
#include "tests/game/Payload.h"
#include "tests/support/TestSupport.h"
#include "tools/devserver/DevServer.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/MotionMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

using testing_support::WriteFileBytes;

// The dance's private steps, for the tests that take one step at a time.
struct TwirletDanceProbe {
    static void SetRunning(CTwirletCore& core) { core.m_state = CTwirletCore::kRunning; }
    static void GiveAvatar(CTwirletCore& core, CAvatar* avatar) { core.m_avatar = avatar; }
    static void DropAvatar(CTwirletCore& core) { core.DeleteAvatar(); }
    static void PlayNextMove(CTwirletCore& core) { core.PlayNextMove(); }
    static void SeekDance(CTwirletCore& core, std::uint32_t ms) { core.SeekDance(ms); }
    static void SetMove(CTwirletCore& core, int index, float remaining)
    {
        core.m_moveIndex = index;
        core.m_remaining = remaining;
    }
};

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kKeyBytePosition = 5;
constexpr std::uint32_t kPageUp = 0x21, kPageDown = 0x22;

std::atomic<std::uint32_t> g_now{500000};
std::uint32_t ManualClock() { return g_now.load(); }

struct Move {
    std::uint32_t start, end;
    float duration;
    std::uint8_t fullSegment = 0;
};
struct Section {
    std::uint32_t beats;
    std::vector<Move> moves;
};

void Put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}
void PutF32(Bytes& b, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}
void PutName(Bytes& b, const char* name)
{
    const std::size_t at = b.size();
    b.resize(at + 260, 0);
    std::memcpy(&b[at], name, std::strlen(name));
}

// A version 3 script: "PAS00003", the header value, a 260-byte name, the
// section count; each section its first value, its length in beats and its
// moves of 305 bytes (name, start, end, duration, offsets, yaw, reserved,
// rest offsets, play-to-end flag). Every move names "?dance01.mot".
Bytes ScriptFile(std::uint32_t headerValue, const std::vector<Section>& sections)
{
    Bytes b;
    for (char c : std::string("PAS00003"))
        b.push_back(std::uint8_t(c));
    Put32(b, headerValue);
    PutName(b, "script");
    Put32(b, std::uint32_t(sections.size()));
    for (const Section& s : sections) {
        Put32(b, 0);
        Put32(b, s.beats);
        Put32(b, std::uint32_t(s.moves.size()));
        for (const Move& m : s.moves) {
            PutName(b, "?dance01.mot");
            Put32(b, m.start);
            Put32(b, m.end);
            PutF32(b, m.duration);
            for (int i = 0; i < 5; ++i)
                Put32(b, 0);
            for (int i = 0; i < 3; ++i)
                PutF32(b, 0);
            b.push_back(m.fullSegment);
        }
    }
    return b;
}

// Header value 4; with the chart's values A 20 and B 10 a beat is 500 ms:
// sections of 1000, 1500 and 500 ms. The moves of section 0 take 0.4, 0 and
// 0.6 s, those of section 1 three times 0.5 s, section 2 one of 0.5 s.
const std::vector<Section> kSections = {
    {2, {{0, 300, 0.4f}, {0, 0, 0.0f}, {100, 400, 0.6f}}},
    {3, {{0, 600, 0.5f}, {600, 900, 0.5f, 1}, {900, 1200, 0.5f}}},
    {1, {{0, 150, 0.5f}}},
};

struct Chart {
    Bytes file;
    std::array<std::uint8_t, 84> header{};
};

// A room chart written by the note engine's writer: value A is the first
// length value (byte 272 of the chart's own header), value B the first bar
// count (byte 52).
Chart MakeChart(std::uint32_t valueA, std::uint32_t valueB)
{
    NoteChartInfo info;
    info.lengthValue[0] = valueA;
    info.barCount[0] = valueB;
    Chart chart;
    chart.file = WriteNoteChartBody(info, {});
    chart.header = SealNoteChart(chart.file, 0x13572468u, 0x2468ACE1u).ToBytes();
    return chart;
}

// A 16-bit mono WAV of silence (the song's decoder reads it by its header,
// whatever the file is called).
std::string Wav(std::uint32_t rate, std::uint32_t seconds)
{
    const std::uint32_t bytes = rate * 2 * seconds;
    Payload wav;
    wav.bytes = {'R', 'I', 'F', 'F'};
    wav.u32(36 + bytes);
    for (char c : std::string("WAVEfmt "))
        wav.u8(std::uint8_t(c));
    wav.u32(16).u16(1).u16(1).u32(rate).u32(rate * 2).u16(2).u16(16);
    for (char c : std::string("data"))
        wav.u8(std::uint8_t(c));
    wav.u32(bytes);
    wav.bytes.resize(wav.bytes.size() + bytes);
    return std::string(wav.bytes.begin(), wav.bytes.end());
}

std::string Hex(const Payload& p)
{
    std::string text;
    char b[3];
    for (std::uint8_t v : p.bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        text += b;
    }
    return text;
}

class FakeHost final : public ITwirletHost {
public:
    struct Notice {
        int mode;
        std::string text; // UTF-8
        std::function<void(int)> done;
    };
    void ShowNotice(int mode, const std::string& gbkText, bool, std::function<void(int)> done) override
    {
        notices.push_back({mode, gbk::ToUtf8(gbkText), std::move(done)});
    }
    void ShowJukeboxNotice(int mode, const std::string& gbkText, std::function<void(int)> done) override
    {
        jukeboxNotices.push_back({mode, gbk::ToUtf8(gbkText), std::move(done)});
    }
    // Answers the oldest open jukebox notice.
    void Answer(int result)
    {
        ASSERT_FALSE(jukeboxNotices.empty());
        Notice n = std::move(jukeboxNotices.front());
        jukeboxNotices.erase(jukeboxNotices.begin());
        if (n.done)
            n.done(result);
    }
    void HideJukebox() override { ++jukeboxHides; }
    void ShowPlayListPageOf(int index) override { pages.push_back(index); }
    void MarkPlayingSong(int song) override { marked.push_back(song); }
    void PostQuit(int) override {}
    void ShowAvatarWindow(bool) override {}
    platform::DeskRect GetAvatarRect() const override { return {100, 100, 356, 356}; }
    void PresentAvatar(const platform::Picture&) override {}
    void HideToolDialogs() override {}
    void SetBulletinText(const std::string&) override {}
    void HideBulletin() override {}
    void BroadcastSwitch() override {}

    std::vector<Notice> notices, jukeboxNotices;
    int jukeboxHides = 0;
    std::vector<int> pages, marked;
};

// Songs of the keyboard list: 0 and 1 with music by name, 2 with music, 3
// with a chart name that names none.
const char* const kSongFiles[] = {"tw_lagoonK.gn", "tw_reefT.gn", "tw_duneK.gn", "tw_coveX.gn"};

class DanceFixture : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::string error;
        auto config = platform::InstallConfig::Parse("KeyBytePosition = " + std::to_string(kKeyBytePosition) + "\n",
                                                     "install.cfg", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(std::move(*config));
        platform::ClockSource source;
        source.milliseconds = ManualClock;
        source.ticks = ManualClock;
        platform::SetClockSourceForTesting(source);
        platform::ClearPathCache();
        for (const char* folder : {"Datas/Dance", "Datas/Motion", "Datas/Avatar", "music"})
            std::filesystem::create_directories(folder);
        for (const char* name : {"mdance01.mot", "wdance01.mot"}) {
            const auto mot = skeleton_test::LinearMot(2000);
            WriteFileBytes(std::string("Datas/Motion/") + name, std::string(mot.begin(), mot.end()));
        }
        const auto hrc = skeleton_test::TwoBoneHrc();
        WriteFileBytes("Datas/Avatar/dancer.hrc", std::string(hrc.begin(), hrc.end()));
        for (const char* file : kSongFiles) {
            SongEntry entry;
            std::strncpy(entry.fileName.data(), file, entry.fileName.size() - 1);
            songs.keyboardSongs.push_back(entry);
        }
        TwirletConfigFile quiet;
        quiet.bytes[TwirletConfigFile::kExperienceNotice] = 0;
        ASSERT_TRUE(quiet.Save());
    }
    void TearDown() override
    {
        if (core != nullptr)
            TwirletDanceProbe::DropAvatar(*core);
        core.reset();
        motions.ReleaseAll();
        resources.DeleteAll();
        ClearArcFolder();
        platform::SetClockSourceForTesting(platform::ClockSource{});
        TempDirTest::TearDown();
    }

    // The song's script and chart where the song library says they are.
    void Install(int song, const Bytes& script, const Chart& chart)
    {
        const std::string file = kSongFiles[song];
        WriteFileBytes("Datas/Dance/" + file.substr(0, file.size() - 4) + ".dps",
                       std::string(script.begin(), script.end()));
        WriteFileBytes("music/" + file, std::string(chart.file.begin(), chart.file.end()));
        charts[std::size_t(song)] = chart;
    }
    void InstallStandard(int song) { Install(song, ScriptFile(4, kSections), MakeChart(20, 10)); }

    // 3805 with result 0 for the song, its id sent back with bit 24 set.
    static Payload Accepted(int song, const std::array<std::uint8_t, 84>& header)
    {
        Payload p;
        p.i32(0).u32(std::uint32_t(song) | 0x1000000u);
        p.bytes.insert(p.bytes.end(), header.begin(), header.end());
        return p;
    }

    CResourceMgr resources;
    CMotionMgr motions;
    CSongMgr songs;
    FakeHost host;
    std::array<Chart, 4> charts{};
    std::unique_ptr<CTwirletCore> core;
};

// The core without a server: in the running state, answers fed to it as the
// network would hand them over.
class TwirletDanceTest : public DanceFixture {
protected:
    void SetUp() override
    {
        DanceFixture::SetUp();
        core = std::make_unique<CTwirletCore>();
        core->SetHost(&host);
        core->LoadConfig();
        TwirletDanceProbe::SetRunning(*core);
        core->GetUserInfo()->lotteryTickets = 5;
        core->GetUserInfo()->sex = 1;
    }
    void Play(int song)
    {
        CMsg reply = Accepted(song, charts[std::size_t(song)].header).Msg(twirlet_msg::kPlayAck);
        core->OnMessage(&reply);
    }
    void Step(std::uint32_t ms)
    {
        g_now += ms;
        core->UpdateAvatar();
    }
    // A dancer of two bones whose motion the test ends by hand.
    CAnimController* GiveAvatar()
    {
        SetArcFolder("Datas\\Avatar.bin");
        CHierarchy* skeleton = resources.LoadHierarchy("dancer.hrc");
        EXPECT_NE(skeleton, nullptr);
        if (skeleton == nullptr)
            return nullptr;
        CAvatar* avatar = NewAvatar(skeleton);
        ReleaseResource(skeleton);
        TwirletDanceProbe::GiveAvatar(*core, avatar);
        return avatar->GetSkeleton()->GetAnimController();
    }
    static void EndMotion(CAnimController* c) { c->m_flags &= ~CAnimController::kPlaying; }
};

} // namespace

TEST(TwirletPlayMessages, TheRequestAndTheAnswerByteByByte)
{
    CMsg request;
    twirlet_msg::WritePlayReq(request, 7);
    EXPECT_EQ(request.GetID(), 3804);
    ASSERT_EQ(request.GetSize(), CMsg::kHeaderSize + 4);
    EXPECT_EQ(Bytes(request.Data() + CMsg::kHeaderSize, request.Data() + request.GetSize()),
              (Bytes{0x07, 0x00, 0x00, 0x01}));

    // Result 0: 92 bytes, the id's high byte dropped, the header as it came.
    Payload accepted;
    accepted.raw({0x00, 0x00, 0x00, 0x00, 0x2A, 0x01, 0x00, 0x01});
    for (int i = 0; i < 84; ++i)
        accepted.u8(std::uint32_t(0x80 + i));
    ASSERT_EQ(accepted.bytes.size(), 92u);
    CMsg message = accepted.Msg(twirlet_msg::kPlayAck);
    twirlet_msg::PlayAck ack = twirlet_msg::ReadPlayAck(message);
    ASSERT_TRUE(ack.read);
    EXPECT_EQ(ack.result, 0);
    EXPECT_EQ(ack.song, 0x12Au);
    EXPECT_EQ(ack.chartHeader[0], 0x80);
    EXPECT_EQ(ack.chartHeader[83], 0x80 + 83);

    struct Case {
        Bytes payload;
        bool read;
        std::int32_t result;
    } const cases[] = {
        {{0x01, 0x00, 0x00, 0x00}, true, 1},
        {{0x02, 0x00, 0x00, 0x00}, true, 2},
        {{0xFF, 0xFF, 0xFF, 0xFF}, true, -1},
        {{0x02, 0x00, 0x00}, false, 0},
        {Bytes(accepted.bytes.begin(), accepted.bytes.end() - 1), false, 0},
        {{0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload.size());
        Payload p;
        p.bytes = c.payload;
        CMsg m = p.Msg(twirlet_msg::kPlayAck);
        const twirlet_msg::PlayAck a = twirlet_msg::ReadPlayAck(m);
        EXPECT_EQ(a.read, c.read);
        if (c.read) {
            EXPECT_EQ(a.result, c.result);
        }
    }
}

TEST_F(TwirletDanceTest, TheChartMustBeTheOneItsHeaderVouchesFor)
{
    InstallStandard(0);
    const Chart good = charts[0];
    // A first song that opens, so that a failed check could fall back on its values.
    Install(1, ScriptFile(4, kSections), MakeChart(70, 10));
    Play(1);
    ASSERT_EQ(core->GetDanceCode(), 0);
    ASSERT_EQ(core->GetBeatMs(), 1750u);
    const auto previousInfo = core->GetChartInfo();

    struct Case {
        const char* what;
        std::function<void(Chart&)> spoil;
    } const cases[] = {
        {"file one byte longer", [](Chart& c) { c.file.push_back(0); }},
        {"file one byte shorter", [](Chart& c) { c.file.pop_back(); }},
        {"magic", [](Chart& c) { c.header[0] ^= 1; }},
        {"version", [](Chart& c) { c.header[4] = 2; }},
        {"header CRC", [](Chart& c) { c.header[16] ^= 1; }},
        {"block under the header CRC", [](Chart& c) { c.header[40] ^= 1; }},
        {"body CRC", [](Chart& c) { c.file[100] ^= 1; }},
        {"body shorter than the chart's own header",
         [](Chart& c) {
             // Sealed again, so that only the length is wrong.
             c.file.assign(299, 0x5A);
             c.header = SealNoteChart(c.file, 0x13572468u, 0x2468ACE1u).ToBytes();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart bad = good;
        c.spoil(bad);
        Install(0, ScriptFile(4, kSections), bad);
        host.jukeboxNotices.clear();
        Play(0);
        EXPECT_EQ(core->GetDanceCode(), 1);
        EXPECT_EQ(core->GetCurrentSong(), -1);
        EXPECT_EQ(core->GetChartInfo(), previousInfo);
        ASSERT_EQ(host.jukeboxNotices.size(), 1u);
        EXPECT_EQ(host.jukeboxNotices[0].mode, 0);
        EXPECT_EQ(host.jukeboxNotices[0].text, "歌曲错误，无法播放");
        EXPECT_FALSE(core->LoadChart("music\\tw_lagoonK.gn"));
    }
    // The sound chart opens and its values are the ones read.
    Install(0, ScriptFile(4, kSections), good);
    Play(0);
    EXPECT_EQ(core->GetDanceCode(), 0);
    EXPECT_EQ(core->GetBeatMs(), 500u);
    const auto& info = core->GetChartInfo();
    EXPECT_EQ(info[52], 10);
    EXPECT_EQ(info[272], 20);
}

TEST_F(TwirletDanceTest, TheBeatComesFromTheChartAndTheScript)
{
    struct Case {
        std::uint32_t valueA, valueB, headerValue;
        std::uint32_t beatMs; // 0: the song is refused
    } const cases[] = {
        {20, 10, 4, 500},
        {7, 3, 4, 583}, // 583.33 cut
        {2, 3, 1, 666}, // 666.67 cut, not rounded
        {20, 0, 4, 0},  // no bars
        {20, 10, 0, 0}, // a script without a header value
        {0, 10, 4, 0},  // no length: no beat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.valueA << " " << c.valueB << " " << c.headerValue);
        Install(0, ScriptFile(c.headerValue, kSections), MakeChart(c.valueA, c.valueB));
        host.jukeboxNotices.clear();
        Play(0);
        if (c.beatMs != 0) {
            EXPECT_EQ(core->GetBeatMs(), c.beatMs);
            EXPECT_EQ(core->GetDanceCode(), 0);
            EXPECT_EQ(core->GetSectionDuration(), 2 * c.beatMs);
            EXPECT_TRUE(host.jukeboxNotices.empty());
        } else {
            EXPECT_EQ(core->GetDanceCode(), 1);
            ASSERT_EQ(host.jukeboxNotices.size(), 1u);
            EXPECT_EQ(host.jukeboxNotices[0].text, "歌曲错误，无法播放");
        }
        core->StopDance();
    }
}

TEST_F(TwirletDanceTest, ASongWithoutADanceIsRefusedAndThePlayListKept)
{
    InstallStandard(1);
    const Chart chart = charts[1];
    struct Case {
        const char* what;
        std::function<void()> spoil;
    } const cases[] = {
        {"no script", [] { std::filesystem::remove("Datas/Dance/tw_reef.dps"); }},
        {"a script without sections",
         [] {
             const Bytes empty = ScriptFile(4, {});
             WriteFileBytes("Datas/Dance/tw_reef.dps", std::string(empty.begin(), empty.end()));
         }},
        {"a damaged script",
         [] {
             Bytes cut = ScriptFile(4, kSections);
             cut.resize(cut.size() - 1);
             WriteFileBytes("Datas/Dance/tw_reef.dps", std::string(cut.begin(), cut.end()));
         }},
        {"no chart", [] { std::filesystem::remove("music/tw_reefT.gn"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install(1, ScriptFile(4, kSections), chart);
        core->ClearPlayList();
        for (int song : {0, 1, 2})
            core->AddToPlayList(song);
        c.spoil();
        host.jukeboxNotices.clear();
        Play(1);
        EXPECT_EQ(core->GetDanceCode(), 1);
        EXPECT_EQ(core->GetDanceScript(), nullptr);
        ASSERT_EQ(host.jukeboxNotices.size(), 1u);
        EXPECT_EQ(host.jukeboxNotices[0].text, "歌曲错误，无法播放");
        EXPECT_EQ(core->GetPlayListSize(), 3);
        // Nothing dances, so nothing ends and nothing more is asked for.
        Step(10000);
        EXPECT_EQ(core->GetDanceCode(), 1);
    }
}

TEST_F(TwirletDanceTest, AnAcceptedPlayCostsACouponNeverBelowNone)
{
    InstallStandard(0);
    core->AddToPlayList(2);
    core->AddToPlayList(0);
    Play(0);
    EXPECT_EQ(core->GetCoupons(), 4u);
    EXPECT_EQ(core->GetCurrentSong(), 0);
    EXPECT_EQ(core->GetChartHeader(), charts[0].header);
    EXPECT_EQ(host.pages, std::vector<int>{1});
    EXPECT_EQ(host.marked, std::vector<int>{0});
    core->GetUserInfo()->lotteryTickets = 0;
    Play(0);
    EXPECT_EQ(core->GetCoupons(), 0u);

    // Refusals leave the dance as it was and tell why; answers of other
    // results, short answers and answers outside the running state do nothing.
    host.jukeboxNotices.clear();
    for (std::int32_t result : {1, 2, 3, -1}) {
        CMsg m = Payload().i32(result).Msg(twirlet_msg::kPlayAck);
        core->OnMessage(&m);
    }
    CMsg shortAccept = Accepted(2, charts[0].header).Cut(91).Msg(twirlet_msg::kPlayAck);
    core->OnMessage(&shortAccept);
    ASSERT_EQ(host.jukeboxNotices.size(), 2u);
    EXPECT_EQ(host.jukeboxNotices[0].text, "欢乐券不足，无法播放");
    EXPECT_EQ(host.jukeboxNotices[1].text, "歌曲错误，无法播放");
    EXPECT_EQ(core->GetCurrentSong(), 0);
    EXPECT_EQ(core->GetDanceCode(), 0);
}

TEST_F(TwirletDanceTest, PlayAnswersCountOnlyWhileRunning)
{
    InstallStandard(0);
    core = std::make_unique<CTwirletCore>();
    core->SetHost(&host);
    core->GetUserInfo()->lotteryTickets = 5;
    Play(0);
    CMsg refused = Payload().i32(1).Msg(twirlet_msg::kPlayAck);
    core->OnMessage(&refused);
    EXPECT_EQ(core->GetCurrentSong(), -1);
    EXPECT_EQ(core->GetDanceCode(), 1);
    EXPECT_EQ(core->GetCoupons(), 5u);
    EXPECT_TRUE(host.jukeboxNotices.empty());
}

TEST_F(TwirletDanceTest, SectionsFollowTheClockAndTheSpeedAppliesFromTheNext)
{
    InstallStandard(0);
    Play(0);
    struct Row {
        std::uint32_t advance;
        std::function<void()> before;
        int section;
        std::uint32_t duration;
        int moveIndex;
        float remaining;
        std::uint8_t code;
    };
    const Row rows[] = {
        {0, nullptr, 0, 1000, 1, 0.6f, 0},
        {999, nullptr, 0, 1000, 1, 0.6f, 0},
        {1, nullptr, 1, 1500, 1, 1.0f, 0},
        // Page Up while section 1 plays: it keeps its length, section 2 is halved.
        {1000, [this] { core->OnSpeedKey(false, kPageUp); }, 1, 1500, 1, 1.0f, 0},
        {499, nullptr, 1, 1500, 1, 1.0f, 0},
        {1, nullptr, 2, 250, 1, 0.0f, 0},
        {249, nullptr, 2, 250, 1, 0.0f, 0},
        {1, nullptr, 2, 250, 1, 0.0f, 1},
    };
    int row = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(row++);
        if (r.before)
            r.before();
        Step(r.advance);
        EXPECT_EQ(core->GetDanceCode(), r.code);
        if (r.code != 0)
            continue;
        EXPECT_EQ(core->GetSectionIndex(), r.section);
        EXPECT_EQ(core->GetSectionDuration(), r.duration);
        EXPECT_EQ(core->GetMoveIndex(), r.moveIndex);
        EXPECT_FLOAT_EQ(core->GetRemaining(), r.remaining);
    }
    // The play list is empty: the end asks for nothing and the dance rests.
    EXPECT_EQ(core->GetCurrentSong(), 0);
    Step(10000);
    EXPECT_EQ(core->GetDanceCode(), 1);
}

TEST_F(TwirletDanceTest, MovesPlayInTurnAsTheAvatarsMotionEnds)
{
    InstallStandard(0);
    CAnimController* controller = GiveAvatar();
    ASSERT_NE(controller, nullptr);
    Play(0);
    const CDanceScript* script = core->GetDanceScript();
    ASSERT_NE(script, nullptr);
    const DanceSection& first = *script->GetSection(0);
    // Move 0: 0 to 300 in 0.4 s, motion time 750 a second, once, for the man.
    EXPECT_EQ(controller->m_motion, motions.GetDanceMotion(first.moves[0].motionIndex, 1));
    EXPECT_NE(controller->m_motion, nullptr);
    EXPECT_EQ(controller->m_loop, 0);
    EXPECT_FLOAT_EQ(controller->m_startTime, 0);
    EXPECT_FLOAT_EQ(controller->m_endTime, 300);
    EXPECT_FLOAT_EQ(controller->m_speed, 0.75f);

    // While it plays nothing else starts.
    Step(100);
    EXPECT_EQ(core->GetMoveIndex(), 1);
    // Ended: move 1 takes no time and is passed over, then move 2 plays.
    EndMotion(controller);
    Step(10);
    EXPECT_EQ(core->GetMoveIndex(), 2);
    EXPECT_FALSE(controller->m_flags & CAnimController::kPlaying);
    Step(10);
    EXPECT_EQ(core->GetMoveIndex(), 3);
    EXPECT_FLOAT_EQ(controller->m_startTime, 100);
    EXPECT_FLOAT_EQ(controller->m_endTime, 400);
    EXPECT_FLOAT_EQ(controller->m_speed, 0.5f);
    EXPECT_FLOAT_EQ(core->GetRemaining(), 0);
    // All played and the section not over: the rest pace until it is.
    EndMotion(controller);
    Step(10);
    EXPECT_FLOAT_EQ(controller->m_speed, CAnimController::kSpeed);
    EXPECT_EQ(core->GetSectionIndex(), 0);
    // The next section starts its first move at the new speed.
    core->OnSpeedKey(false, kPageUp);
    Step(1000);
    EXPECT_EQ(core->GetSectionIndex(), 1);
    EXPECT_FLOAT_EQ(controller->m_endTime, 600);
    EXPECT_FLOAT_EQ(controller->m_speed, 2 * 1200 * 0.001f);
}

TEST_F(TwirletDanceTest, EachSongsMotionsReplaceTheLastOnesInsteadOfPilingUp)
{
    InstallStandard(0);
    ASSERT_NE(GiveAvatar(), nullptr);
    auto lastIndex = [&] {
        int last = -1;
        const CDanceScript* script = core->GetDanceScript();
        for (std::size_t s = 0; script != nullptr && s < script->GetSectionCount(); ++s)
            for (const DanceMove& move : script->GetSection(s)->moves)
                last = std::max(last, move.motionIndex);
        return last;
    };
    Play(0);
    const int first = lastIndex();
    ASSERT_GE(first, 0);
    for (int again = 0; again < 3; ++again) {
        Play(0);
        EXPECT_EQ(lastIndex(), first);
        EXPECT_EQ(motions.GetDanceMotion(first + 1, 1), nullptr);
    }
}

TEST_F(TwirletDanceTest, AMoveIsPlayedCutOrSkippedByWhatRemains)
{
    InstallStandard(0);
    CAnimController* controller = GiveAvatar();
    ASSERT_NE(controller, nullptr);
    Play(0);
    Step(1000); // section 1: three moves of 0.5 s
    ASSERT_EQ(core->GetSectionIndex(), 1);
    struct Case {
        float remaining;
        bool played;
        float after;
    } const cases[] = {
        {1.0f, true, 0.5f},
        {0.5f, true, 0.0f},
        {0.2f, true, 0.0f}, // cut: the move still starts
        {0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        controller->m_startTime = controller->m_endTime = -1;
        TwirletDanceProbe::SetMove(*core, 1, c.remaining);
        TwirletDanceProbe::PlayNextMove(*core);
        EXPECT_EQ(core->GetMoveIndex(), 2);
        EXPECT_FLOAT_EQ(core->GetRemaining(), c.after);
        EXPECT_FLOAT_EQ(controller->m_startTime, c.played ? 600 : -1);
        EXPECT_FLOAT_EQ(controller->m_endTime, c.played ? 900 : -1);
    }
    // Past the last move nothing happens.
    TwirletDanceProbe::SetMove(*core, 3, 1.0f);
    TwirletDanceProbe::PlayNextMove(*core);
    EXPECT_EQ(core->GetMoveIndex(), 3);
    EXPECT_FLOAT_EQ(core->GetRemaining(), 1.0f);
}

TEST_F(TwirletDanceTest, ASeekLandsInTheSectionAndMoveOfThePosition)
{
    InstallStandard(0);
    CAnimController* controller = GiveAvatar();
    ASSERT_NE(controller, nullptr);
    Play(0);
    struct Case {
        std::uint32_t position;
        float speed;
        int section;
        std::uint32_t duration;
        int moveIndex;
        float remaining;
        float start, end; // -1: nothing played
    } const cases[] = {
        {0, 1, 0, 1000, 1, 0.6f, 0, 300},
        {250, 1, 0, 750, 1, 0.6f, 187.5f, 300},
        // Into move 2 (move 1 takes no time): 0.3 s in at 500 a second.
        {700, 1, 0, 300, 3, 0.0f, 250, 400},
        {1000, 1, 1, 1500, 1, 1.0f, 0, 600},
        {1250, 1, 1, 1250, 1, 1.0f, 300, 600},
        {1250, 2, 1, 625, 1, 1.0f, 300, 600},
        {1999, 1, 1, 501, 2, 0.5f, 600 + 0.499f * 600, 900},
        {2300, 1, 1, 200, 3, 0.0f, 1080, 1200},
        {2600, 1, 2, 400, 1, 0.0f, 30, 150},
        // At and beyond the end: the last section, with nothing left of it.
        {3000, 1, 2, 0, 1, 0.5f, -1, -1},
        {9000, 1, 2, 0, 1, 0.5f, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.position << " at " << c.speed);
        core->SetSpeed(c.speed);
        controller->m_startTime = controller->m_endTime = -1;
        TwirletDanceProbe::SeekDance(*core, c.position);
        EXPECT_EQ(core->GetSectionIndex(), c.section);
        EXPECT_EQ(core->GetSectionDuration(), c.duration);
        EXPECT_EQ(core->GetMoveIndex(), c.moveIndex);
        EXPECT_NEAR(core->GetRemaining(), c.remaining, 1e-4);
        EXPECT_NEAR(controller->m_startTime, c.start, 0.01);
        EXPECT_NEAR(controller->m_endTime, c.end, 0.01);
    }
    // A seek beyond the end ends the dance at the next step.
    core->SetSpeed(1);
    Step(0);
    EXPECT_EQ(core->GetDanceCode(), 1);
}

TEST_F(TwirletDanceTest, SpeedKeysDoubleAndHalveOnReleaseWithinBounds)
{
    struct Case {
        float from;
        std::vector<std::pair<bool, std::uint32_t>> keys; // pressed, key
        float to;
    } const cases[] = {
        {1, {{false, kPageUp}, {false, kPageUp}, {false, kPageUp}}, 8},
        {1, {{false, kPageUp}, {false, kPageUp}, {false, kPageUp}, {false, kPageUp}}, 8},
        {0.125f, {{false, kPageDown}}, 0.125f},
        {1, {{false, kPageDown}, {false, kPageDown}}, 0.25f},
        {1, {{true, kPageUp}, {true, kPageDown}}, 1},
        {1, {{false, 0x26}}, 1},
        // The options dialog may leave it outside; a key brings it back.
        {20, {{false, kPageDown}}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " " << c.keys.size());
        core->SetSpeed(c.from);
        for (const auto& [pressed, key] : c.keys)
            core->OnSpeedKey(pressed, key);
        EXPECT_FLOAT_EQ(core->GetSpeed(), c.to);
    }
}

TEST_F(TwirletDanceTest, NoSpeedGivesNoEndlessSection)
{
    // The options dialog sets the speed without a bound.
    InstallStandard(0);
    core->SetSpeed(0);
    Play(0);
    EXPECT_EQ(core->GetSectionDuration(), 1000u);
    core->SetSpeed(-2);
    Step(1000);
    EXPECT_EQ(core->GetSectionDuration(), 1500u);
}

TEST_F(TwirletDanceTest, PauseWithoutASongRestsAndResumesFromTheStart)
{
    InstallStandard(3); // a chart name that names no music
    Play(3);
    ASSERT_EQ(core->GetDanceCode(), 0);
    Step(1200);
    ASSERT_EQ(core->GetSectionIndex(), 1);
    core->TogglePause();
    EXPECT_TRUE(core->IsPaused());
    EXPECT_EQ(core->GetDanceCode(), 2);
    // Paused, the clock moves nothing.
    Step(5000);
    EXPECT_EQ(core->GetSectionIndex(), 1);
    EXPECT_EQ(core->GetDanceCode(), 2);
    // The resume seeks to where the music is: without music, its start.
    core->TogglePause();
    EXPECT_FALSE(core->IsPaused());
    EXPECT_EQ(core->GetDanceCode(), 0);
    EXPECT_EQ(core->GetSectionIndex(), 0);
    EXPECT_EQ(core->GetSectionDuration(), 1000u);
    // Stopped, the toggle does nothing.
    core->StopDance();
    core->TogglePause();
    EXPECT_EQ(core->GetDanceCode(), 1);
    EXPECT_FALSE(core->IsPaused());
}

namespace {

// With a sound service on the dummy audio driver: the song really plays.
class TwirletDanceMusicTest : public TwirletDanceTest {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        TwirletDanceTest::SetUp();
        music = std::make_unique<CSysMusic>();
        ASSERT_TRUE(music->Init());
        sound = std::make_unique<CSoundMgr>();
        sound->InitChannels();
    }
    void TearDown() override
    {
        sound.reset();
        music.reset();
        TwirletDanceTest::TearDown();
    }
    float SongFrequency() const { return music->GetMixer()->GetFrequency(sound->GetSongSlot()->GetChannel()); }

    ScopedEnv m_driver{"SDL_AUDIODRIVER"};
    std::unique_ptr<CSysMusic> music;
    std::unique_ptr<CSoundMgr> sound;
};

} // namespace

TEST_F(TwirletDanceMusicTest, TheSongPlaysAtItsOwnRateTimesTheSpeed)
{
    InstallStandard(0);
    WriteFileBytes("music/tw_lagoon.ogg", Wav(22050, 4));
    Play(0);
    ASSERT_TRUE(sound->GetSongSlot()->IsPlaying());
    EXPECT_FALSE(sound->GetSongSlot()->IsPaused());
    EXPECT_FLOAT_EQ(SongFrequency(), 22050);
    core->OnSpeedKey(false, kPageDown);
    Step(1000);
    EXPECT_FLOAT_EQ(SongFrequency(), 11025);
    // "T.gn" names the music as well.
    InstallStandard(1);
    WriteFileBytes("music/tw_reef.ogg", Wav(16000, 2));
    Play(1);
    EXPECT_FLOAT_EQ(SongFrequency(), 8000);
    core->StopDance();
    EXPECT_FALSE(sound->GetSongSlot()->IsPlaying());
}

TEST_F(TwirletDanceMusicTest, AResumeLandsWhereTheMusicIsToTheMillisecond)
{
    InstallStandard(0);
    WriteFileBytes("music/tw_lagoon.ogg", Wav(22050, 6));
    Play(0);
    ASSERT_TRUE(sound->GetSongSlot()->IsPlaying());
    // The music runs on real time, the dance on the test's clock.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sound->GetSongPositionMs() < 1300 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    core->TogglePause();
    ASSERT_TRUE(sound->GetSongSlot()->IsPaused());
    const std::uint32_t position = sound->GetSongPositionMs();
    ASSERT_GE(position, 1300u);
    ASSERT_LT(position, 2500u) << "the music ran past section 1 before the pause";
    Step(5000);
    EXPECT_EQ(core->GetSectionIndex(), 0);
    core->TogglePause();
    EXPECT_FALSE(sound->GetSongSlot()->IsPaused());
    EXPECT_EQ(core->GetDanceCode(), 0);
    EXPECT_EQ(core->GetSectionIndex(), 1);
    // What is left of section 1 from the music's millisecond on.
    EXPECT_EQ(core->GetSectionDuration(), 2500u - position);
    EXPECT_EQ(core->GetMoveIndex(), position < 1500 ? 1 : position < 2000 ? 2 : 3);
}

TEST_F(TwirletDanceTest, LogoutAndTheResetStopTheDance)
{
    InstallStandard(3);
    Play(3);
    ASSERT_EQ(core->GetDanceCode(), 0);
    core->Logout();
    EXPECT_EQ(core->GetDanceCode(), 1);
    TwirletDanceProbe::SetRunning(*core);
    Play(3);
    ASSERT_EQ(core->GetDanceCode(), 0);
    core->ResetSession();
    EXPECT_EQ(core->GetDanceCode(), 1);
}

TEST_F(TwirletDanceTest, AConfirmAnsweredAfterTheSessionEndedBuysNothing)
{
    // The options file of the fixture asks before each play.
    core->RequestPlay(4);
    ASSERT_EQ(host.jukeboxNotices.size(), 1u);
    EXPECT_EQ(host.jukeboxNotices[0].text, "每次播放都将消耗一张欢乐券，剩余欢乐券5张。");
    core->ResetSession();
    host.Answer(0);
    EXPECT_EQ(host.jukeboxHides, 0);
    TwirletConfigFile saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.bytes[TwirletConfigFile::kConfirmPlay], 1);
}

namespace {

// A record of 2001 as the companion reads it: the nickname "dancer" and the
// coupons given.
Payload PlayerRecord(std::uint32_t coupons)
{
    Payload p;
    p.u32(0).str("dancer").u8(0).u8(0).str("").u8(0).u8(1);
    for (int i = 0; i < 14; ++i)
        p.u32(std::uint32_t(i + 1));
    p.u8(0).u8(0).u32(0).u32(100).u8(2);
    for (int i = 0; i < 14; ++i)
        p.u16(0xFFFF);
    p.u32(0).u8(0);
    for (int i = 0; i < 4; ++i)
        p.u32(0x7FFFFFFF);
    for (int slot = 0; slot < 11; ++slot)
        p.u16(0xFFFF);
    p.str("").u16(5).u8(0).u32(0).u8(0).str("").u32(0).u32(0);
    for (int i = 0; i < 4; ++i)
        p.u32(0);
    p.u16(0).u32(coupons);
    return p;
}

// The login of tester / pw up to the running state, no channel list, no items.
std::string RunningScript(std::uint32_t coupons)
{
    const Payload loginOk = Payload().u32(0).u16(5).u16(3).str("ok").u8(0).u8(1).str("dancer").u8(0);
    return "key\nunordered\nexpect 2068 plain\nexpect 1000 plain 74657374657200 707700 0500 0300 01\nend\n"
           "send 1001 enc " + Hex(loginOk) + "\n"
           "expect 1002 plain\nsend 1003 enc " + Hex(Payload().u32(0).u8(0)) + "\n"
           "expect 1017 enc 0900 0000\nsend 1005 enc 00000000\n"
           "expect 7000 enc\nsend 7001 enc 00000000\n"
           "expect 2000 enc\nsend 2001 enc " + Hex(PlayerRecord(coupons)) + "\n"
           "expect 2071 enc ffffffff\nsend 2072 enc 00000000\n";
}

std::string PlayRequest(int song)
{
    return "expect 3804 enc " + Hex(Payload().u32(std::uint32_t(song) | 0x1000000u)) + "\n";
}

class TwirletDanceServerTest : public DanceFixture {
protected:
    void TearDown() override
    {
        if (core != nullptr)
            TwirletDanceProbe::DropAvatar(*core);
        core.reset();
        if (server != nullptr)
            server->Stop();
        if (thread.joinable())
            thread.join();
        if (HasFailure())
            std::printf("script: %s\n", result.message.c_str());
        server.reset();
        DanceFixture::TearDown();
    }

    // Logs in with the confirm option as given and runs until the running state.
    void Start(const std::string& script, bool confirm)
    {
        TwirletConfigFile options;
        options.bytes[TwirletConfigFile::kExperienceNotice] = 0;
        options.bytes[TwirletConfigFile::kConfirmPlay] = confirm ? 1 : 0;
        ASSERT_TRUE(options.Save());
        server = std::make_unique<devserver::DevServer>(devserver::ServerSettings{kKeyBytePosition, {}});
        std::string error;
        ASSERT_TRUE(server->Listen(0, error)) << error;
        thread = std::thread([this, script] { result = server->RunScript(script); });
        core = std::make_unique<CTwirletCore>();
        core->SetHost(&host);
        core->SetArchiveName("");
        core->SetServer("127.0.0.1", static_cast<std::uint16_t>(server->Port()));
        core->StartUp();
        ASSERT_TRUE(Run([&] { return lastResult == CTwirletCore::kAskLogin; }));
        core->SetCredentials("tester", "pw");
        core->BeginConnect();
        ASSERT_TRUE(Run([&] { return core->GetState() == CTwirletCore::kRunning; }));
    }
    devserver::RunResult Finish()
    {
        if (thread.joinable())
            thread.join();
        return result;
    }
    // Steps the core, the clock moving `stepMs` a step, until done() or 5 s of real time.
    bool Run(const std::function<bool()>& done, std::uint32_t stepMs = 10)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            lastResult = core->Tick();
            if (done())
                return true;
            g_now += stepMs;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Until the song has started and its dance has ended.
    bool DanceOf(int song)
    {
        return Run([&] { return core->GetCurrentSong() == song && core->GetDanceCode() == 0; }) &&
               Run([&] { return core->GetDanceCode() == 1; }, 100);
    }
    static std::string Accept(int song, const Chart& chart)
    {
        return "send 3805 enc " + Hex(Accepted(song, chart.header)) + "\n";
    }

    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    devserver::RunResult result;
    int lastResult = 0;
};

} // namespace

TEST_F(TwirletDanceServerTest, APlayIsAskedForAsTheConfirmNoticeIsAnswered)
{
    Start(RunningScript(7) +
              // Cancelled twice, then OK: only song 8 is asked for.
              PlayRequest(8) + "send 3805 enc 01000000\n" +
              // OK with the box ticked: asked, and never confirmed again.
              PlayRequest(7) + "send 3805 enc 02000000\n" +
              PlayRequest(9) + "send 3805 enc 05000000\n" +
              "expect nothing for 300 ms\n",
          true);
    for (int cancel : {3, 2}) {
        core->RequestPlay(5);
        ASSERT_EQ(host.jukeboxNotices.size(), 1u);
        EXPECT_EQ(host.jukeboxNotices[0].mode, 3);
        EXPECT_EQ(host.jukeboxNotices[0].text, "每次播放都将消耗一张欢乐券，剩余欢乐券7张。");
        host.Answer(cancel);
    }
    EXPECT_EQ(host.jukeboxHides, 0);

    core->RequestPlay(8);
    host.Answer(1);
    EXPECT_EQ(host.jukeboxHides, 1);
    ASSERT_TRUE(Run([&] { return !host.jukeboxNotices.empty(); }));
    EXPECT_EQ(host.jukeboxNotices[0].text, "欢乐券不足，无法播放");
    host.jukeboxNotices.clear();
    TwirletConfigFile saved;
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.bytes[TwirletConfigFile::kConfirmPlay], 1);

    core->RequestPlay(7);
    host.Answer(0);
    EXPECT_EQ(host.jukeboxHides, 2);
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.bytes[TwirletConfigFile::kConfirmPlay], 0);
    ASSERT_TRUE(Run([&] { return !host.jukeboxNotices.empty(); }));
    EXPECT_EQ(host.jukeboxNotices[0].text, "歌曲错误，无法播放");
    host.jukeboxNotices.clear();

    core->RequestPlay(9);
    EXPECT_TRUE(host.jukeboxNotices.empty());
    EXPECT_EQ(host.jukeboxHides, 3);
    EXPECT_EQ(core->GetCoupons(), 7u);
    const auto outcome = Finish();
    EXPECT_TRUE(outcome.ok) << outcome.message;
}

TEST_F(TwirletDanceServerTest, ThePlayListMovesOnAndStopsAtItsEndWithoutRepeat)
{
    for (int song : {0, 1, 3})
        InstallStandard(song);
    Start(RunningScript(7) + Accept(0, charts[0]) +
              // The next of the list, asked for without a confirm notice.
              PlayRequest(1) + Accept(1, charts[1]) +
              // Song 2 removed while 1 plays: the one after it follows.
              PlayRequest(3) + Accept(3, charts[3]) +
              // The last without repeat: nothing; with repeat: the first.
              "expect nothing for 500 ms\n" + Accept(3, charts[3]) + PlayRequest(0) +
              "send 3805 enc 01000000\n",
          true);
    for (int song : {0, 1, 2, 3})
        core->AddToPlayList(song);
    ASSERT_TRUE(DanceOf(0));
    ASSERT_TRUE(Run([&] { return core->GetCurrentSong() == 1 && core->GetDanceCode() == 0; }));
    EXPECT_EQ(core->GetNextSong(), 2);
    EXPECT_TRUE(core->RemoveFromPlayList(2));
    EXPECT_EQ(core->GetNextSong(), 3);
    ASSERT_TRUE(Run([&] { return core->GetDanceCode() == 1; }, 100));
    ASSERT_TRUE(DanceOf(3));
    EXPECT_EQ(core->GetCoupons(), 4u);
    core->SetRepeat(true);
    ASSERT_TRUE(DanceOf(3));
    ASSERT_TRUE(Run([&] { return !host.jukeboxNotices.empty(); }));
    EXPECT_EQ(host.jukeboxNotices[0].text, "欢乐券不足，无法播放");
    EXPECT_EQ(host.jukeboxHides, 0);
    const auto outcome = Finish();
    EXPECT_TRUE(outcome.ok) << outcome.message;
}

TEST_F(TwirletDanceServerTest, RandomPlayPlaysEverySongOnceBeforeAnyAgain)
{
    for (int song : {0, 1, 3})
        InstallStandard(song);
    // The generator's draws for this seed decide the picks: from the two
    // songs left after 0, then from the one left, then from all three again.
    constexpr unsigned kSeed = 20261221;
    std::srand(kSeed);
    const int draws[] = {std::rand(), std::rand(), std::rand()};
    const std::vector<int> left = {1, 3};
    const int first = left[std::size_t(draws[0]) % 2];
    const int second = first == 1 ? 3 : 1;
    const std::vector<int> all = {0, 1, 3};
    const int third = all[std::size_t(draws[2]) % 3];
    Start(RunningScript(7) + Accept(0, charts[0]) + PlayRequest(first) + Accept(first, charts[std::size_t(first)]) +
              PlayRequest(second) + Accept(second, charts[std::size_t(second)]) + PlayRequest(third) +
              "send 3805 enc 01000000\n",
          false);
    for (int song : {0, 1, 3})
        core->AddToPlayList(song);
    core->SetRandom(true);
    std::srand(kSeed);
    ASSERT_TRUE(DanceOf(0));
    EXPECT_EQ(core->GetUnplayed(), (std::vector<int>{1, 3}));
    ASSERT_TRUE(DanceOf(first));
    EXPECT_EQ(core->GetUnplayed(), std::vector<int>{second});
    ASSERT_TRUE(DanceOf(second));
    // All three played: the list is whole again.
    EXPECT_EQ(core->GetUnplayed(), (std::vector<int>{0, 1, 3}));
    ASSERT_TRUE(Run([&] { return !host.jukeboxNotices.empty(); }));
    const auto outcome = Finish();
    EXPECT_TRUE(outcome.ok) << outcome.message;
}
