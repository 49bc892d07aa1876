/*
 * Checks the game's sound manager: the rotation of effect slots, the choice of background music by
 * screen type, the paused start of a song, the waits of the ambient effect and the volumes.
 * CSoundMgr is not handed the CSysMusic, yet its sounds turn up in that object's mixer, so the
 * fixture creates the music first and destroys it last. Ticks come from a variable the tests set,
 * and the manager sees a new time after timer.Update; sounds advance in real time on SDL's disk
 * driver.
 */
#include "sound/SoundMgr.h"

#include "System/Timer.h"
#include "platform/Clock.h"
#include "platform/PathResolver.h"
#include "sound/SysMusic.h"
#include "tests/sound/AudioFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

using audio_fixtures::MakeOgg;
using audio_fixtures::MakeWav;
using testing_support::WriteFileBytes;

namespace {

class SoundMgrTest : public TempDirTest {
protected:
    // Static because the lambda given to the clock captures nothing. It therefore keeps its value
    // between tests, and SetUp has to set it again.
    static inline std::uint32_t s_now = 0;

    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (Dir() / "out.raw").c_str(), 1);
        platform::ClockSource clock;
        clock.milliseconds = [] { return s_now; };
        platform::SetClockSourceForTesting(clock);
        s_now = 1000;
        // Takes in tick 1000 before InitChannels, so the first ambient wait is counted from there.
        timer.Update();
        platform::ClearPathCache();
        std::filesystem::create_directories("SE");
        std::filesystem::create_directories("BGM");
        std::filesystem::create_directories("music");
        // Effect 0, exactly one second long. The rotation tests need it to outlast a burst of
        // calls, and the ambient test counts on its length.
        WriteFileBytes("SE/SE_0001.wav", MakeWav(44100, 1, 44100, 441.0, 0.1));
        music = std::make_unique<CSysMusic>();
        ASSERT_TRUE(music->Init());
        sound = std::make_unique<CSoundMgr>();
        sound->InitChannels();
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp. The clock is handed back only after both objects are
        // gone, so their destructors still run under the test's clock.
        sound.reset();
        music.reset();
        platform::SetClockSourceForTesting({});
        TempDirTest::TearDown();
    }

    ScopedEnv m_driver{"SDL_AUDIODRIVER"};
    ScopedEnv m_file{"SDL_DISKAUDIOFILE"};
    CFrameTimer timer;
    std::unique_ptr<CSysMusic> music;
    std::unique_ptr<CSoundMgr> sound;
};

TEST_F(SoundMgrTest, TheEffectTableIsBuiltFromItsNumbers)
{
    struct Case {
        int index;
        const char* name;
    };
    // The cases sit where the numbering changes. Up to 14 the file number is the index plus 1, but
    // from 16 to 36 it is the index itself, because 15 is a voice. From 37 to 64 the voice number
    // is the index minus 35, so 64 gives 29. The table ends at 90.
    const Case cases[] = {
        {0, "SE\\SE_0001.wav"},     {14, "SE\\SE_0015.wav"},   {15, "SE\\VOICE_0001.wav"},
        {16, "SE\\SE_0016.wav"},    {36, "SE\\SE_0036.wav"},   {37, "SE\\VOICE_0002.wav"},
        {64, "SE\\VOICE_0029.wav"}, {65, "SE\\bingo.wav"},     {76, "SE\\readygo_showtime.wav"},
        {84, "SE\\countroll.wav"},  {90, "SE\\woman_lingdang3.wav"}, {91, ""}, {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSoundMgr::EffectName(c.index), c.name) << c.index;
}

TEST_F(SoundMgrTest, EffectsRotateOverTenSlots)
{
    // -1 means that no effect has been played yet.
    EXPECT_EQ(sound->GetCurrentEffect(), -1);
    for (int i = 0; i < 10; ++i)
        sound->PlayEffect(0, false, 1);
    EXPECT_EQ(sound->GetCurrentEffect(), 9);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(sound->GetEffectSlot(i)->IsPlaying()) << i;

    // The eleventh cuts all ten and plays on slot 0.
    sound->PlayEffect(0, false, 1);
    EXPECT_EQ(sound->GetCurrentEffect(), 0);
    EXPECT_TRUE(sound->GetEffectSlot(0)->IsPlaying());
    for (int i = 1; i < 10; ++i)
        EXPECT_FALSE(sound->GetEffectSlot(i)->HasSound()) << i;
    // The twelfth plays on slot 1 while the eleventh still sounds.
    sound->PlayEffect(0, false, 1);
    EXPECT_EQ(sound->GetCurrentEffect(), 1);
    EXPECT_TRUE(sound->GetEffectSlot(0)->IsPlaying());
    EXPECT_TRUE(sound->GetEffectSlot(1)->IsPlaying());
    EXPECT_EQ(music->GetMixer()->PlayingCount(), 2);

    // Restarting releases every slot even with fewer than ten used.
    sound->PlayEffect(0, false, 1);
    // The flag sends the rotation back to slot 0 at once; only slots 0 to 2 were in use at this
    // point.
    sound->PlayEffect(0, true, 1);
    EXPECT_EQ(sound->GetCurrentEffect(), 0);
    for (int i = 1; i < 10; ++i)
        EXPECT_FALSE(sound->GetEffectSlot(i)->HasSound()) << i;
    EXPECT_EQ(music->GetMixer()->PlayingCount(), 1);

    // Numbers outside the table play nothing and leave the rotation alone.
    sound->PlayEffect(91, false, 0);
    // Asks for a restart with an index outside the table. The index must be refused before any
    // slot is released, or the effect on slot 0 would be lost.
    sound->PlayEffect(-3, true, 0);
    EXPECT_EQ(sound->GetCurrentEffect(), 0);
    EXPECT_TRUE(sound->GetEffectSlot(0)->IsPlaying());
}

TEST_F(SoundMgrTest, StopEffectsStopsTheCurrentOrAllUpToIt)
{
    EXPECT_TRUE(sound->StopEffects(0)); // nothing played yet
    for (int i = 0; i < 3; ++i)
        sound->PlayEffect(0, false, 1);
    // 0 stops only the current slot, here 2, and leaves the older ones sounding.
    EXPECT_TRUE(sound->StopEffects(0));
    EXPECT_FALSE(sound->GetEffectSlot(2)->IsPlaying());
    EXPECT_TRUE(sound->GetEffectSlot(1)->IsPlaying());
    // Any mode but 0 and 1 would belong here; 5 stops nothing and still returns true.
    EXPECT_TRUE(sound->StopEffects(5));
    EXPECT_TRUE(sound->GetEffectSlot(1)->IsPlaying());
    // 1 stops the slots from 0 up to the current one.
    EXPECT_TRUE(sound->StopEffects(1));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(sound->GetEffectSlot(i)->IsPlaying()) << i;
}

TEST_F(SoundMgrTest, BackgroundMusicFollowsTheScreenType)
{
    struct Case {
        int type;
        std::set<int> indices;
    };
    // Types 100, 105 and 119 give the index 100 lower: 0, 5 and 19. From 120 on there is no entry
    // and the result is -1. Where a set holds several indices, the choice varies from call to
    // call.
    const Case cases[] = {
        {-1, {12}}, {-100, {12}}, {1, {13}}, {5, {17, 18}}, {10, {19}}, {0, {14, 15, 16}}, {3, {14, 15, 16}},
        {99, {14, 15, 16}}, {100, {0}}, {105, {5}}, {119, {19}}, {120, {-1}}, {5000, {-1}},
    };
    for (const auto& c : cases) {
        std::set<int> seen;
        // If three indices are drawn evenly, 40 draws miss one of them less than once in a million
        // runs. Comparing whole sets also catches an index that should not appear.
        for (int i = 0; i < 40; ++i)
            seen.insert(CSoundMgr::BgmIndexFor(c.type));
        EXPECT_EQ(seen, c.indices) << c.type;
    }
    EXPECT_EQ(CSoundMgr::BgmName(5), "BGM\\BGM_TEACHING110.ogg");
    // The number in the file name does not follow the index: 12 gives 000, 17 gives 004 and 19
    // gives 003.
    EXPECT_EQ(CSoundMgr::BgmName(12), "BGM\\BMG_000.ogg");
    EXPECT_EQ(CSoundMgr::BgmName(17), "BGM\\BMG_004.ogg");
    EXPECT_EQ(CSoundMgr::BgmName(19), "BGM\\BMG_003.ogg");

    // Only these two files exist.
    WriteFileBytes("BGM/BGM_TEACHING110.ogg", MakeOgg(44100, 1, 0.5, 300.0, 0.2));
    WriteFileBytes("BGM/BMG_000.ogg", MakeOgg(44100, 1, 0.5, 300.0, 0.2));
    // Volumes run from 0 to 255, so 51 becomes 51 / 255 = 0.2 in the mixer.
    sound->SetBgmVolume(51, 1);
    sound->PlayBgm(105, 1);
    ASSERT_TRUE(sound->GetBgmSlot()->IsPlaying());
    EXPECT_FLOAT_EQ(music->GetMixer()->GetVolume(sound->GetBgmSlot()->GetChannel()), 0.2f);
    sound->PlayBgm(-1, 1);
    EXPECT_TRUE(sound->GetBgmSlot()->IsPlaying());
    // A type without an entry is ignored: the music goes on.
    for (const int type : {120, 5000}) {
        sound->PlayBgm(type, 1);
        EXPECT_TRUE(sound->GetBgmSlot()->IsPlaying()) << type;
        // A count of 1 shows that the music started by type -1 replaced the one before it and did
        // not join it.
        EXPECT_EQ(music->GetMixer()->PlayingCount(), 1) << type;
    }
    // A missing file ends it.
    sound->PlayBgm(104, 1);
    EXPECT_FALSE(sound->GetBgmSlot()->HasSound());
    EXPECT_EQ(music->GetMixer()->PlayingCount(), 0);

    sound->PlayBgm(-1, 1);
    sound->PauseBgm(true);
    EXPECT_TRUE(sound->GetBgmSlot()->IsPaused());
    sound->PauseBgm(false);
    EXPECT_FALSE(sound->GetBgmSlot()->IsPaused());
    sound->StopBgm();
    EXPECT_FALSE(sound->GetBgmSlot()->IsPlaying());
}

TEST_F(SoundMgrTest, TheSongStaysSilentUntilResumed)
{
    WriteFileBytes("music/song.ogg", MakeOgg(44100, 2, 2.9, 300.0, 0.2));
    sound->SetSongVolume(51);
    sound->PlaySong("music\\song.ogg");
    CSysChannel* song = sound->GetSongSlot();
    ASSERT_TRUE(song->IsPlaying());
    // 2.9 s counts as 2: whole seconds, cut off and not rounded.
    EXPECT_EQ(sound->GetSongSecondsLeft(), 2);
    EXPECT_FLOAT_EQ(music->GetMixer()->GetVolume(song->GetChannel()), 0.2f);
    // Real time, in which a song that was not paused would have moved off 0. IsPlaying is true all
    // the same, since a paused voice counts as playing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::uint32_t ms = 1;
    ASSERT_TRUE(music->GetMixer()->GetPositionMs(song->GetChannel(), ms));
    EXPECT_EQ(ms, 0u);

    sound->ResumeSong();
    // Polls for up to 100 * 50 ms = 5 s and leaves at the first sign of movement, so a slow audio
    // thread does not fail the test.
    for (int i = 0; i < 100 && ms == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(music->GetMixer()->GetPositionMs(song->GetChannel(), ms));
    }
    EXPECT_GT(ms, 0u);
    sound->StopSong();
    EXPECT_FALSE(song->IsPlaying());
}

TEST_F(SoundMgrTest, TheAmbientEffectWaitsItsTurn)
{
    const int firstWait = sound->GetAmbientWait();
    EXPECT_GE(firstWait, 0);
    EXPECT_LT(firstWait, 20);
    // Not yet: the wait has to be exceeded in whole seconds.
    s_now = 1000 + static_cast<std::uint32_t>(firstWait) * 1000 + 999;
    // With a first wait of 5 the tick is now 6999, so 5.999 s have passed. That counts as 5 whole
    // seconds, which does not exceed 5.
    timer.Update();
    sound->PlayAmbient(0);
    EXPECT_FALSE(sound->GetAmbientSlot()->HasSound());

    // In the same example the tick becomes 8000: 7 whole seconds, more than the 5 to wait.
    s_now += 1001;
    timer.Update();
    sound->PlayAmbient(0);
    ASSERT_TRUE(sound->GetAmbientSlot()->IsPlaying());
    // The next wait: the effect's length (1 s) plus up to 29 s.
    EXPECT_GE(sound->GetAmbientWait(), 1);
    EXPECT_LE(sound->GetAmbientWait(), 30);
    const platform::AudioChannel first = sound->GetAmbientSlot()->GetChannel();
    sound->PlayAmbient(0);
    // The same generation means the same Play: a second call with no time passed neither restarts
    // the effect nor starts another.
    EXPECT_EQ(sound->GetAmbientSlot()->GetChannel().generation, first.generation);
    sound->StopAmbient();
    EXPECT_FALSE(sound->GetAmbientSlot()->IsPlaying());
}

TEST_F(SoundMgrTest, VolumesAfterInitChannels)
{
    EXPECT_EQ(sound->GetBgmVolume(), 255);
    EXPECT_EQ(sound->GetSeVolume(), 255);
    EXPECT_EQ(sound->GetSongVolume(), 255);
    EXPECT_EQ(sound->GetVolumeA(), 255);
    EXPECT_EQ(sound->GetVolumeB(), 0);
    // For these two calls only the returned true is checked.
    EXPECT_TRUE(sound->CreateDevice(0x60000000, nullptr));
    EXPECT_TRUE(sound->PlayKeySound(1, 2, 3, 4));

    // The effect volume takes effect with the next effect.
    sound->SetSeVolume(102, 1);
    sound->PlayEffect(0, false, 1);
    EXPECT_FLOAT_EQ(music->GetMixer()->GetVolume(sound->GetEffectSlot(0)->GetChannel()), 0.4f);
}

} // namespace
