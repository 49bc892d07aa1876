/*
 * Runs sounds from files through AudioSystem or CSysMusic to an SDL device, and checks the samples
 * that come out as well as the life of the device: missing, resting closed through a silence,
 * opening again or failing to. Two time scales meet here. The audio thread mixes in real time,
 * while the length of a silence is counted on a tick clock that the tests set by hand and that is
 * acted on in Update. Environment variables have to be set before the device opens, and recordings
 * and logs are read after the objects that write them are destroyed.
 */
#include "platform/Audio.h"

#include "System/LogMgr.h"
#include "platform/PathResolver.h"
#include "sound/SysMusic.h"
#include "tests/sound/AudioFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

using audio_fixtures::LoudSpan;
using audio_fixtures::MakeOgg;
using audio_fixtures::MakeWav;
using audio_fixtures::Peak;
using testing_support::FakeClock;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

constexpr std::uint32_t kSilence = platform::AudioSystem::kSilenceBeforeCloseMs;

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls `done` in real time, for the audio thread, up to `ms`.
bool Until(int ms, const std::function<bool()>& done)
{
    // The condition is tested before the limit, so it is tried once even with ms at 0 and once
    // more after the last sleep. The limit adds up nominal sleeps, so the real wait can be longer.
    for (int waited = 0; !done(); waited += 10) {
        if (waited >= ms)
            return false;
        Wait(10);
    }
    return true;
}

// Output goes to a file through SDL's disk driver, in real time.
class AudioDeviceTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (Dir() / "out.raw").c_str(), 1);
    }

    // Members, so that they exist before SetUp changes the two variables and last until after
    // TearDown.
    ScopedEnv m_driver{"SDL_AUDIODRIVER"};
    ScopedEnv m_file{"SDL_DISKAUDIOFILE"};
};

TEST_F(AudioDeviceTest, PlayedSoundsReachTheOutputAtTheirVolumeAndStopInTime)
{
    WriteFileBytes("tone.wav", MakeWav(44100, 1, 8820, 441.0, 0.5)); // 200 ms
    {
        // The block destroys the system before the recording is read below.
        platform::AudioSystem system;
        ASSERT_TRUE(system.Init(32)) << system.LastError();
        platform::AudioSound* once = system.CreateSample("tone.wav", false);
        platform::AudioSound* looped = system.CreateSample("tone.wav", true);
        ASSERT_NE(once, nullptr);
        ASSERT_NE(looped, nullptr);
        Wait(100);
        system.GetMixer()->Play(once, false);
        // Twice the tone's 200 ms, which leaves a gap before the looping sound starts.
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
    // The looping sound peaks at 0.5 * 0.5 = 0.25, under the 0.3 threshold, so it cannot stretch
    // this span.
    ASSERT_LT(loud.begin, loud.end);
    // The sine's period is 100 frames (44100 / 441) and it first passes 0.3 at frame 11, where 0.5
    // * sin(0.22 * pi) is about 0.319. The span is therefore some 11 frames short of 8820 even
    // when every sample arrives.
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
    // The file is real, so the null below comes from the missing device and not from a missing
    // sound.
    WriteFileBytes("tone.wav", MakeWav(44100, 1, 441, 441.0, 0.5));
    EXPECT_EQ(system.CreateSample("tone.wav", false), nullptr);
    EXPECT_EQ(system.GetMixer(), nullptr);

    {
        CLogMgr log;
        CSysMusic music;
        // Init returns true even here, so a caller cannot tell from it whether there is a device.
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
    // The search goes on one past the first match, so npos means the message stands in the log
    // exactly once.
    EXPECT_EQ(log.find(text, first + 1), std::string::npos);
}

// The silence is counted on the tick clock, held by the test; the mixing
// runs in real time on SDL's dummy driver.
TEST_F(AudioDeviceTest, TheDeviceRestsClosedThroughASilenceAndAPausedSongGoesOnWhereItStood)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    FakeClock clock(5000);
    WriteFileBytes("song.ogg", MakeOgg(44100, 2, 5.0, 300.0, 0.5));
    platform::AudioSystem system;
    ASSERT_TRUE(system.Init(32)) << system.LastError();
    // This reference is used after the device has closed and opened again, so the mixer must stay
    // the same object throughout.
    platform::AudioMixer& mixer = *system.GetMixer();
    platform::AudioSound* song = system.CreateStream("song.ogg", false);
    ASSERT_NE(song, nullptr);
    const platform::AudioChannel channel = mixer.Play(song, false);
    std::uint32_t ms = 0;
    // Each call refreshes the shared ms, which later checks read directly. If the query fails, ms
    // keeps its old value.
    const auto position = [&] {
        EXPECT_TRUE(mixer.GetPositionMs(channel, ms));
        return ms;
    };

    // Music keeps the device open however long it plays.
    std::uint32_t now = 5000;
    // The ticks jump by 100 without waiting, so little of the 5 s song is mixed meanwhile. After
    // the loop, now is one step past the last tick set, hence the now - 100 further down.
    for (; now <= 5000 + 2 * kSilence; now += 100) {
        clock.Set(now);
        system.Update();
        ASSERT_TRUE(system.IsDeviceOpen()) << now;
    }
    // Moves the song well away from 0, so that going on can be told from starting over.
    ASSERT_TRUE(Until(5000, [&] { return position() >= 600; }));

    mixer.SetPaused(channel, true);
    const std::uint32_t stood = position();
    const struct {
        std::uint32_t after;
        bool open;
    } steps[] = {{0, true}, {kSilence / 2, true}, {kSilence - 1, true}, {kSilence, false}, {3 * kSilence, false}};
    for (const auto& step : steps) {
        // The offset counts from the last tick at which Update saw the song playing. The steps put
        // the closing at exactly kSilence: one millisecond less keeps the device open.
        clock.Set(now - 100 + step.after);
        system.Update();
        EXPECT_EQ(system.IsDeviceOpen(), step.open) << step.after;
    }
    // Real time passes here, so a song that was still being mixed would move on.
    Wait(100);
    EXPECT_TRUE(mixer.IsPlaying(channel));
    EXPECT_EQ(position(), stood);

    // Resumed, it is mixed at once, from where it stood.
    mixer.SetPaused(channel, false);
    EXPECT_TRUE(system.IsDeviceOpen());
    // The lowest position seen since resuming. A restart from 0 would pull it below stood.
    std::uint32_t least = stood;
    ASSERT_TRUE(Until(5000, [&] {
        least = std::min(least, position());
        return ms >= stood + 200;
    }));
    EXPECT_EQ(least, stood);
    EXPECT_LT(ms, stood + 1000);
}

TEST_F(AudioDeviceTest, ASoundStartedWhileTheDeviceRestsIsHeardFromItsStart)
{
    FakeClock clock(5000);
    WriteFileBytes("tone.wav", MakeWav(44100, 1, 8820, 441.0, 0.5)); // 200 ms
    {
        platform::AudioSystem system;
        ASSERT_TRUE(system.Init(32)) << system.LastError();
        platform::AudioSound* tone = system.CreateSample("tone.wav", false);
        ASSERT_NE(tone, nullptr);
        system.Update();
        // The Update before this saw the silence at tick 5000, so the next one sees exactly
        // kSilence of it, just enough to close.
        clock.Set(5000 + kSilence);
        system.Update();
        ASSERT_FALSE(system.IsDeviceOpen());

        // What the device plays once opened again goes to a file of its own.
        setenv("SDL_DISKAUDIOFILE", (Dir() / "again.raw").c_str(), 1);
        system.GetMixer()->Play(tone, false);
        EXPECT_TRUE(system.IsDeviceOpen());
        ASSERT_TRUE(Until(5000, [&] { return system.GetMixer()->PlayingCount() == 0; }));
        // The count drops to 0 once the sound is mixed; the pause leaves time for the last buffers
        // to reach the file.
        Wait(100);
    }
    const std::vector<float> out = audio_fixtures::ReadFloatFrames((Dir() / "again.raw").string());
    const auto loud = LoudSpan(out, 0.3f);
    ASSERT_LT(loud.begin, loud.end);
    // At once: SDL may write a buffer of silence or two before the new
    // device is unpaused, no more.
    EXPECT_LT(loud.begin, 44100u / 10);
    EXPECT_NEAR(static_cast<double>(loud.end - loud.begin), 8820.0, 30.0);
    EXPECT_NEAR(Peak(out, loud.begin, loud.end), 0.5f, 0.01f);
}

TEST_F(AudioDeviceTest, ADeviceThatDoesNotOpenAgainLeavesTheGameSilentAndSaysSoOnce)
{
    FakeClock clock(5000);
    platform::ClearPathCache();
    // The disk driver makes its file as the device opens; its folder goes.
    std::filesystem::create_directories("device");
    // The folder was made by a relative path and is named here through Dir(), so the test depends
    // on running inside Dir().
    setenv("SDL_DISKAUDIOFILE", (Dir() / "device" / "out.raw").c_str(), 1);
    WriteFileBytes("tone.wav", MakeWav(44100, 1, 4410, 441.0, 0.5));
    {
        CLogMgr log;
        CSysMusic music;
        ASSERT_TRUE(music.Init());
        ASSERT_NE(music.GetMixer(), nullptr);
        CSysChannel* slot = music.NewChannel();
        music.Update();
        clock.Set(5000 + kSilence);
        music.Update();
        // Removed only now, because Init needs the folder to open the device the first time.
        std::filesystem::remove_all("device");

        music.PlaySample("tone.wav", slot, 1, false);
        music.PlaySample("tone.wav", slot, 1, false);
        music.Update();
        // The same object gave a mixer after Init, so a pointer from GetMixer must not be kept
        // across Update.
        EXPECT_EQ(music.GetMixer(), nullptr);
        EXPECT_FALSE(slot->IsPlaying());
        std::uint32_t ms = 0;
        EXPECT_FALSE(slot->GetPositionMs(ms));
        for (int i = 0; i < 3; ++i) {
            music.PlaySample("tone.wav", slot, 0, false);
            music.Update();
        }
        EXPECT_FALSE(slot->HasSound());
        slot->Pause();
        slot->Resume();
        music.DeleteChannel(slot);
    }
    const std::string log = ReadFileBytes(kDefaultLogFile);
    const std::string text = "did not open again";
    const auto first = log.find(text);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(text, first + 1), std::string::npos);
    EXPECT_EQ(log.find("sound not played"), std::string::npos);
}

} // namespace
