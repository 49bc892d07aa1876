#include "platform/Audio.h"

#include "System/LogMgr.h"
#include "sound/SysMusic.h"
#include "tests/sound/AudioFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using audio_fixtures::LoudSpan;
using audio_fixtures::MakeWav;
using audio_fixtures::Peak;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Output goes to a file through SDL's disk driver, in real time.
class AudioDeviceTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (Dir() / "out.raw").c_str(), 1);
    }

    ScopedEnv m_driver{"SDL_AUDIODRIVER"};
    ScopedEnv m_file{"SDL_DISKAUDIOFILE"};
};

TEST_F(AudioDeviceTest, PlayedSoundsReachTheOutputAtTheirVolumeAndStopInTime)
{
    WriteFileBytes("tone.wav", MakeWav(44100, 1, 8820, 441.0, 0.5)); // 200 ms
    {
        platform::AudioSystem system;
        ASSERT_TRUE(system.Init(32)) << system.LastError();
        platform::AudioSound* once = system.CreateSample("tone.wav", false);
        platform::AudioSound* looped = system.CreateSample("tone.wav", true);
        ASSERT_NE(once, nullptr);
        ASSERT_NE(looped, nullptr);
        Wait(100);
        system.GetMixer()->Play(once, false);
        Wait(400);
        const platform::AudioChannel channel = system.GetMixer()->Play(looped, false);
        system.GetMixer()->SetVolume(channel, 0.5f);
        Wait(400);
        system.GetMixer()->Stop(channel);
        Wait(400);
    }
    const std::vector<float> out = audio_fixtures::ReadFloatFrames((Dir() / "out.raw").string());
    ASSERT_GT(out.size() / 2, 22050u);

    // The sound at full volume, exactly as long as it is.
    const auto loud = LoudSpan(out, 0.3f);
    ASSERT_LT(loud.begin, loud.end);
    EXPECT_NEAR(static_cast<double>(loud.end - loud.begin), 8820.0, 30.0);
    EXPECT_NEAR(Peak(out, loud.begin, loud.end), 0.5f, 0.01f);

    // The looping one at half volume, then silence after the stop (the
    // spans are loose: a busy machine may starve the audio thread).
    const std::vector<float> rest(out.begin() + static_cast<std::ptrdiff_t>(2 * loud.end), out.end());
    const auto quiet = LoudSpan(rest, 0.1f);
    ASSERT_LT(quiet.begin, quiet.end);
    EXPECT_GT(quiet.end - quiet.begin, 44100u / 10);
    EXPECT_NEAR(Peak(rest, quiet.begin, quiet.end), 0.25f, 0.01f);
    EXPECT_GT(rest.size() / 2 - quiet.end, 44100u / 20);
    EXPECT_EQ(Peak(rest, quiet.end, rest.size() / 2), 0.0f);
}

TEST_F(AudioDeviceTest, WithoutADeviceTheGameRunsSilentAndSaysSoOnce)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    platform::AudioSystem system;
    EXPECT_FALSE(system.Init(32));
    EXPECT_FALSE(system.LastError().empty());
    WriteFileBytes("tone.wav", MakeWav(44100, 1, 441, 441.0, 0.5));
    EXPECT_EQ(system.CreateSample("tone.wav", false), nullptr);
    EXPECT_EQ(system.GetMixer(), nullptr);

    {
        CLogMgr log;
        CSysMusic music;
        EXPECT_TRUE(music.Init());
        CSysChannel* slot = music.NewChannel();
        for (int i = 0; i < 3; ++i)
            music.PlaySample("tone.wav", slot, 0, false);
        EXPECT_FALSE(slot->HasSound());
        EXPECT_FALSE(slot->IsPlaying());
        slot->Pause();
        slot->Stop();
        music.DeleteChannel(slot);
    }
    const std::string log = ReadFileBytes(kDefaultLogFile);
    const std::string text = "No audio device";
    const auto first = log.find(text);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(text, first + 1), std::string::npos);
}

} // namespace
