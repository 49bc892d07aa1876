/*
 * Drives CSysMusic and its channel slots against a mixer, with SDL's disk driver writing the sound
 * to a file instead of a device. The fixture lays down a tone to stream and a short sample. The
 * tests take slots from NewChannel, start sounds on them and read the outcome back from the slot
 * or from the mixer. Some output arguments hold an odd value before a query, so that a value left
 * alone can be told from one written. Slots go back through DeleteChannel before the fixture drops
 * the player.
 */
#include "sound/SysMusic.h"

#include "platform/PathResolver.h"
#include "tests/sound/AudioFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

using audio_fixtures::MakeOgg;
using audio_fixtures::MakeWav;
using testing_support::WriteFileBytes;

namespace {

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class SysMusicTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (Dir() / "out.raw").c_str(), 1);
        platform::ClearPathCache();
        std::filesystem::create_directories("music");
        std::filesystem::create_directories("SE");
        WriteFileBytes("music/Tone.ogg", MakeOgg(44100, 2, 2.9, 300.0, 0.5));
        WriteFileBytes("SE/beep.wav", MakeWav(44100, 1, 22050, 441.0, 0.5));
        // The driver's variables have to be set before Init. A fatal failure here makes gtest skip
        // the test's body, though TearDown still runs.
        music = std::make_unique<CSysMusic>();
        ASSERT_TRUE(music->Init());
        ASSERT_NE(music->GetMixer(), nullptr);
    }
    void TearDown() override
    {
        // The player goes before the base class undoes its own setup.
        music.reset();
        TempDirTest::TearDown();
    }

    // Built before SetUp and destroyed after TearDown, so both enclose the setenv calls and the
    // whole life of `music`.
    ScopedEnv m_driver{"SDL_AUDIODRIVER"};
    ScopedEnv m_file{"SDL_DISKAUDIOFILE"};
    std::unique_ptr<CSysMusic> music;
};

TEST_F(SysMusicTest, SlotIdentifiersFollowTheLiveSlotCount)
{
    CSysChannel* a = music->NewChannel();
    CSysChannel* b = music->NewChannel();
    EXPECT_EQ(a->GetId(), 0);
    EXPECT_EQ(b->GetId(), 1);
    music->DeleteChannel(a);
    // One slot is left, so the next identifier is 1, the same as b's: identifiers are not unique
    // among live slots and cannot serve as keys.
    CSysChannel* c = music->NewChannel();
    EXPECT_EQ(c->GetId(), 1);
    music->DeleteChannel(b);
    music->DeleteChannel(c);
    music->DeleteChannel(nullptr);
}

TEST_F(SysMusicTest, AStreamThroughItsStates)
{
    CSysChannel* slot = music->NewChannel();
    EXPECT_EQ(slot->GetState(), 0);
    // Resource names: backslashes, any letter case.
    music->PlayStream("MUSIC\\tone.OGG", slot, 0, true);
    ASSERT_TRUE(slot->HasSound());
    EXPECT_TRUE(music->GetLastPaused());
    EXPECT_TRUE(slot->IsPlaying()); // paused counts
    std::uint32_t seconds = 77;
    slot->GetLengthSeconds(seconds);
    EXPECT_EQ(seconds, 2u); // 2.9 s
    slot->GetPositionSeconds(seconds);
    EXPECT_EQ(seconds, 0u);

    // 51 / 255 = 0.2, the value the mixer reports.
    slot->SetVolume(51);
    EXPECT_FLOAT_EQ(music->GetMixer()->GetVolume(slot->GetChannel()), 0.2f);
    slot->Resume();
    EXPECT_FALSE(slot->IsPaused());
    // Whole seconds: the first change of the position is to 1.
    seconds = 0;
    // At most 100 rounds of 50 ms, 5 s in all. A round is far shorter than a second, so the loop
    // should stop on 1 and not jump past it.
    for (int i = 0; i < 100 && seconds == 0; ++i) {
        Wait(50);
        slot->GetPositionSeconds(seconds);
    }
    EXPECT_EQ(seconds, 1u);
    slot->Pause();
    EXPECT_EQ(slot->GetState(), 2);
    EXPECT_TRUE(slot->IsPaused());
    EXPECT_TRUE(slot->IsPlaying());

    slot->Stop();
    EXPECT_EQ(slot->GetState(), 3);
    EXPECT_FALSE(slot->IsPlaying());
    seconds = 55;
    slot->GetPositionSeconds(seconds);
    EXPECT_EQ(seconds, 55u); // no voice: unchanged
    slot->Release();
    EXPECT_FALSE(slot->HasSound());
    // Length, unlike position, is written even without a sound: 55 becomes 0.
    slot->GetLengthSeconds(seconds);
    EXPECT_EQ(seconds, 0u);
    music->DeleteChannel(slot);
}

TEST_F(SysMusicTest, LoopModesOtherThan0And1StartNothingNew)
{
    CSysChannel* slot = music->NewChannel();
    music->PlayStream("music\\tone.ogg", slot, 1, false);
    // Index and generation are both kept, so that a new sound on the same index but with another
    // generation is noticed.
    const platform::AudioChannel first = slot->GetChannel();
    for (const int mode : {2, -1, 7}) {
        music->PlayStream("SE\\beep.wav", slot, mode, false);
        music->PlaySample("SE\\beep.wav", slot, mode, false);
        EXPECT_EQ(slot->GetChannel().index, first.index) << mode;
        EXPECT_EQ(slot->GetChannel().generation, first.generation) << mode;
        EXPECT_TRUE(slot->IsPlaying()) << mode;
    }
    music->DeleteChannel(slot);
}

TEST_F(SysMusicTest, StartingASoundReleasesTheSlotsPreviousOne)
{
    CSysChannel* slot = music->NewChannel();
    music->PlaySample("SE\\beep.wav", slot, 1, false);
    music->PlaySample("SE\\beep.wav", slot, 1, false);
    music->PlayStream("music\\tone.ogg", slot, 1, false);
    // Three starts on one slot leave one voice, whether a sample or a stream took over.
    EXPECT_EQ(music->GetMixer()->PlayingCount(), 1);
    music->DeleteChannel(slot);
    EXPECT_EQ(music->GetMixer()->PlayingCount(), 0);
}

TEST_F(SysMusicTest, ASampleLoadedPausedIsReplayedOnAFreeVoice)
{
    CSysChannel* slot = music->NewChannel();
    music->PlaySample("SE\\beep.wav", slot, 0, true);
    const platform::AudioChannel loaded = slot->GetChannel();
    music->Replay(slot);
    music->Replay(slot);
    EXPECT_NE(slot->GetChannel().index, loaded.index);
    EXPECT_FALSE(music->GetMixer()->GetPaused(slot->GetChannel()));
    // The paused voice counts too: one loaded and two replayed make 3. A replay stops none of the
    // earlier voices.
    EXPECT_EQ(music->GetMixer()->PlayingCount(), 3);
    music->DeleteChannel(slot);
}

TEST_F(SysMusicTest, MissingOrBrokenFilesLeaveTheSlotWithoutASound)
{
    // In the usual WAV layout the format chunk runs to byte 36, so 30 bytes end inside it.
    WriteFileBytes("SE/cut.wav", MakeWav(44100, 1, 22050, 441.0, 0.5).substr(0, 30));
    CSysChannel* slot = music->NewChannel();
    for (const char* name : {"SE\\missing.wav", "SE\\cut.wav", "..\\SE\\beep.wav", "/etc/passwd", ""}) {
        music->PlaySample(name, slot, 0, false);
        EXPECT_FALSE(slot->HasSound()) << name;
        music->PlayStream(name, slot, 0, false);
        EXPECT_FALSE(slot->HasSound()) << name;
    }
    EXPECT_FALSE(slot->IsPlaying());
    std::uint32_t seconds = 9;
    slot->GetPositionSeconds(seconds);
    EXPECT_EQ(seconds, 9u);
    // The controls accept a slot without a sound, and Stop still moves its state to 3.
    slot->SetVolume(100);
    slot->Pause();
    slot->Resume();
    music->Replay(slot);
    slot->Stop();
    EXPECT_EQ(slot->GetState(), 3);
    music->PlaySample("SE\\beep.wav", nullptr, 0, false);
    music->Replay(nullptr);
    music->DeleteChannel(slot);
}

} // namespace
