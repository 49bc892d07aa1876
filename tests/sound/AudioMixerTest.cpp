/*
 * Exercises the mixer without a device: the tests call Mix themselves, so sound time passes only
 * by the frames they ask for and positions can be checked to the millisecond. Files are written to
 * the test's directory or handed over as bytes, made into samples or streams, started with Play
 * and followed through the channel handle it returns. The cases cover how voices end, pause, loop,
 * get resampled and are taken over, and how damaged input and released sounds behave.
 */
#include "platform/AudioMixer.h"

#include "tests/sound/AudioFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using audio_fixtures::MakeOgg;
using audio_fixtures::MakeWav;
using audio_fixtures::Peak;
using testing_support::WriteFileBytes;

namespace {

constexpr int kRate = 44100;

class AudioMixerTest : public TempDirTest {
protected:
    // `frames` frames of output.
    std::vector<float> Run(int frames)
    {
        // Two floats for each frame. At 44100 frames a second, Run(4410) moves the mixer on by 100
        // ms.
        std::vector<float> out(static_cast<std::size_t>(2 * frames));
        mixer.Mix(out.data(), frames);
        return out;
    }

    // A member, so each test starts with a new mixer whose 32 voices are free.
    platform::AudioMixer mixer{kRate, 32};
};

TEST_F(AudioMixerTest, SamplePlaysAtItsVolumeThenFallsSilent)
{
    WriteFileBytes("tone.wav", MakeWav(kRate, 1, 4410, 441.0, 0.8)); // 100 ms
    platform::AudioSound* sound = mixer.CreateSample("tone.wav", false);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(mixer.GetLengthMs(sound), 100u);
    const platform::AudioChannel channel = mixer.Play(sound, false);
    ASSERT_TRUE(mixer.IsPlaying(channel));
    // Set before the first Mix, so the whole tone is scaled: 0.8 * 0.5 gives the peak of 0.4
    // below.
    mixer.SetVolume(channel, 0.5f);

    // 200 ms for a 100 ms tone, so the voice ends halfway through a single Mix and the rest must
    // be exact silence. Frame 25, compared below, is a crest of the 100-frame period, so the two
    // sides are not just both zero.
    const std::vector<float> out = Run(8820);
    EXPECT_NEAR(Peak(out, 0, 4410), 0.4f, 0.01f);
    EXPECT_EQ(Peak(out, 4410, 8820), 0.0f);
    // Both sides carry the mono sound.
    EXPECT_FLOAT_EQ(out[2 * 25], out[2 * 25 + 1]);
    EXPECT_FALSE(mixer.IsPlaying(channel));
    // The ended channel's handle is stale: calls on it do nothing.
    mixer.SetPaused(channel, true);
    std::uint32_t ms = 7;
    EXPECT_FALSE(mixer.GetPositionMs(channel, ms));
    EXPECT_EQ(mixer.PlayingCount(), 0);
}

TEST_F(AudioMixerTest, PausedVoiceCountsAsPlayingAndKeepsItsPlace)
{
    WriteFileBytes("tone.wav", MakeWav(kRate, 2, kRate, 441.0, 0.5));
    platform::AudioSound* sound = mixer.CreateSample("tone.wav", false);
    ASSERT_NE(sound, nullptr);
    // The second argument starts the voice paused; it holds a channel but has yet to sound.
    const platform::AudioChannel channel = mixer.Play(sound, true);
    EXPECT_EQ(Peak(Run(4410), 0, 4410), 0.0f);
    EXPECT_TRUE(mixer.IsPlaying(channel));
    EXPECT_TRUE(mixer.GetPaused(channel));
    // Starts at a value that is not the expected one, so the 0 below proves that the call wrote
    // it.
    std::uint32_t ms = 99;
    ASSERT_TRUE(mixer.GetPositionMs(channel, ms));
    EXPECT_EQ(ms, 0u);

    mixer.SetPaused(channel, false);
    EXPECT_GT(Peak(Run(4410), 0, 4410), 0.45f);
    ASSERT_TRUE(mixer.GetPositionMs(channel, ms));
    EXPECT_EQ(ms, 100u);
    mixer.SetPaused(channel, true);
    // The output is dropped; the call only lets 100 ms go by, during which a paused voice must not
    // move.
    Run(4410);
    ASSERT_TRUE(mixer.GetPositionMs(channel, ms));
    EXPECT_EQ(ms, 100u);

    mixer.Stop(channel);
    EXPECT_FALSE(mixer.IsPlaying(channel));
    EXPECT_EQ(Peak(Run(441), 0, 441), 0.0f);
}

TEST_F(AudioMixerTest, OggStreamLengthPositionLoopAndRestart)
{
    const std::string ogg = MakeOgg(kRate, 2, 2.9, 300.0, 0.5);
    WriteFileBytes("song.ogg", ogg);
    platform::AudioSound* once = mixer.CreateStream("song.ogg", false);
    platform::AudioSound* looped = mixer.CreateStreamFromMemory(ogg.data(), ogg.size(), true);
    ASSERT_NE(once, nullptr);
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(mixer.GetLengthMs(once), 2900u);
    EXPECT_EQ(mixer.GetLengthMs(looped), 2900u);

    const platform::AudioChannel a = mixer.Play(once, false);
    const platform::AudioChannel b = mixer.Play(looped, false);
    Run(kRate * 2);
    std::uint32_t ms = 0;
    ASSERT_TRUE(mixer.GetPositionMs(a, ms));
    EXPECT_EQ(ms, 2000u);
    // Three seconds in all, past the 2.9 s length: the plain stream has ended, while the looping
    // one has wrapped round to 3000 - 2900 = 100 ms.
    Run(kRate);
    EXPECT_FALSE(mixer.IsPlaying(a));
    ASSERT_TRUE(mixer.GetPositionMs(b, ms));
    EXPECT_EQ(ms, 100u); // 3 s into a 2.9 s loop

    // A stream plays on one voice: playing it again restarts it there.
    const platform::AudioChannel again = mixer.Play(looped, false);
    // The old handle goes stale although the same stream is still sounding, so callers have to
    // keep the handle from the latest Play.
    EXPECT_FALSE(mixer.IsPlaying(b));
    ASSERT_TRUE(mixer.GetPositionMs(again, ms));
    EXPECT_EQ(ms, 0u);
    // Well under the 0.5 that was encoded, as Vorbis does not give samples back exactly.
    EXPECT_GT(Peak(Run(4410), 0, 4410), 0.3f);
}

TEST_F(AudioMixerTest, OtherRatesAndFrequencyChangesGoThroughTheResampler)
{
    WriteFileBytes("low.wav", MakeWav(22050, 1, 2205, 441.0, 0.5)); // 100 ms
    platform::AudioSound* sound = mixer.CreateSample("low.wav", false);
    ASSERT_NE(sound, nullptr);
    const platform::AudioChannel channel = mixer.Play(sound, false);
    // A voice starts at the sound's own rate, not at the mixer's.
    EXPECT_FLOAT_EQ(mixer.GetFrequency(channel), 22050.0f);
    const auto span = audio_fixtures::LoudSpan(Run(kRate / 2), 0.05f);
    // 100 ms at the output rate, give or take the resampler's edges.
    EXPECT_NEAR(static_cast<double>(span.end - span.begin), 4410.0, 200.0);

    const platform::AudioChannel fast = mixer.Play(sound, false);
    // Twice the sound's own rate, so its 2205 frames last 50 ms, which is 2205 frames of output.
    // The first voice ended within the half second mixed before, so only this one is measured.
    mixer.SetFrequency(fast, 44100.0f);
    const auto fastSpan = audio_fixtures::LoudSpan(Run(kRate / 2), 0.05f);
    EXPECT_NEAR(static_cast<double>(fastSpan.end - fastSpan.begin), 2205.0, 200.0);
    mixer.SetFrequency(fast, -5.0f); // refused
}

TEST_F(AudioMixerTest, WhenAll32AreBusyTheOldestSampleVoiceIsTakenOver)
{
    WriteFileBytes("tone.wav", MakeWav(kRate, 1, kRate, 441.0, 0.01));
    const std::string ogg = MakeOgg(kRate, 1, 1.0, 300.0, 0.01);
    platform::AudioSound* sample = mixer.CreateSample("tone.wav", true);
    ASSERT_NE(sample, nullptr);

    // Voice 0 plays a stream, the others samples; the stream is the oldest.
    std::vector<platform::AudioSound*> streams;
    // Kept in the order of starting, so a lower position means an older voice.
    std::vector<platform::AudioChannel> channels;
    streams.push_back(mixer.CreateStreamFromMemory(ogg.data(), ogg.size(), true));
    channels.push_back(mixer.Play(streams[0], false));
    for (int i = 1; i < 32; ++i)
        channels.push_back(mixer.Play(sample, false));
    EXPECT_EQ(mixer.PlayingCount(), 32);

    const platform::AudioChannel extra = mixer.Play(sample, false);
    // The stream in channels[0] is older but is passed over while a sample voice can be had. The
    // new sound gets the index of channels[1], and that handle goes stale although its index is in
    // use again.
    EXPECT_EQ(extra.index, channels[1].index);
    EXPECT_TRUE(mixer.IsPlaying(extra));
    EXPECT_FALSE(mixer.IsPlaying(channels[1]));
    EXPECT_TRUE(mixer.IsPlaying(channels[0]));
    for (int i = 2; i < 32; ++i)
        EXPECT_TRUE(mixer.IsPlaying(channels[static_cast<std::size_t>(i)])) << i;
    EXPECT_EQ(mixer.PlayingCount(), 32);

    // With streams on every voice, the first one started goes.
    platform::AudioMixer streamsOnly(kRate, 32);
    std::vector<platform::AudioChannel> playing;
    // A stream has a single voice, so filling all 32 and asking for one more takes 33 separate
    // streams.
    for (int i = 0; i < 33; ++i) {
        platform::AudioSound* s = streamsOnly.CreateStreamFromMemory(ogg.data(), ogg.size(), false);
        ASSERT_NE(s, nullptr);
        // Streams with an even number start paused. Number 0 is paused and number 1 is not, yet 0
        // is the one that goes: being paused does not keep a voice from being taken.
        playing.push_back(streamsOnly.Play(s, i % 2 == 0));
    }
    EXPECT_EQ(playing[32].index, playing[0].index);
    EXPECT_FALSE(streamsOnly.IsPlaying(playing[0]));
    EXPECT_TRUE(streamsOnly.IsPlaying(playing[1]));
}

TEST_F(AudioMixerTest, BrokenFilesMakeNoSound)
{
    const std::string wav = MakeWav(kRate, 1, 4410, 441.0, 0.5);
    const std::string ogg = MakeOgg(kRate, 1, 1.0, 300.0, 0.5);
    std::string corruptOgg = ogg;
    // Starts at byte 200 so that the file still begins like an Ogg file. XOR with a value other
    // than zero changes each byte it touches.
    for (std::size_t i = 200; i < corruptOgg.size(); i += 3)
        corruptOgg[i] = static_cast<char>(corruptOgg[i] ^ 0x5A);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The WAV header is 44 bytes long, so the cut at 20 falls inside it and the cut at 44 leaves
    // it whole with no samples after it.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"WAV header only", wav.substr(0, 20)},
        {"WAV without data", wav.substr(0, 44)},
        {"Ogg capture pattern only", "OggS"},
        {"Ogg cut in its headers", ogg.substr(0, 100)},
        {"Ogg cut after its headers", ogg.substr(0, ogg.size() / 3)},
        {"Ogg with damaged pages", corruptOgg},
        {"neither", std::string(4096, 'x')},
    };
    for (const auto& c : cases) {
        WriteFileBytes("broken", c.bytes);
        // Either nothing is made or what is made plays to an end; a
        // looping stream of what survives keeps looping.
        for (platform::AudioSound* sound :
             {mixer.CreateSample("broken", false), mixer.CreateStreamFromMemory(c.bytes.data(), c.bytes.size(), false)}) {
            // The sound may be null here. Play, IsPlaying and ReleaseSound have to cope with that,
            // as nothing checks it first.
            const platform::AudioChannel channel = mixer.Play(sound, false);
            // Two seconds outlast both the 100 ms WAV and the 1 s Ogg, so whatever could be
            // decoded has ended by now.
            Run(kRate * 2);
            EXPECT_FALSE(mixer.IsPlaying(channel)) << c.name;
            mixer.ReleaseSound(sound);
        }
        platform::AudioSound* looped = mixer.CreateStream("broken", true);
        mixer.Play(looped, false);
        // Nothing is asserted about the sound; the point is that Mix returns even when a looping
        // stream has little or nothing to decode.
        Run(kRate * 3);
        mixer.ReleaseSound(looped);
    }
    EXPECT_EQ(mixer.CreateSample("broken", false), nullptr); // the last: not a sound at all
    EXPECT_EQ(mixer.CreateSample("missing.wav", false), nullptr);
    EXPECT_EQ(mixer.CreateStream("missing.ogg", false), nullptr);
    EXPECT_EQ(mixer.CreateStreamFromMemory(nullptr, 10, false), nullptr);
    // The looping streams would still count here if ReleaseSound had left their voices running.
    EXPECT_EQ(mixer.PlayingCount(), 0);
}

TEST_F(AudioMixerTest, ReleasingASoundStopsItsVoices)
{
    WriteFileBytes("tone.wav", MakeWav(kRate, 1, kRate, 441.0, 0.5));
    platform::AudioSound* sound = mixer.CreateSample("tone.wav", true);
    const platform::AudioChannel a = mixer.Play(sound, false);
    // One sample can sound on several voices at once. This one is paused, and releasing the sound
    // must end it as well.
    const platform::AudioChannel b = mixer.Play(sound, true);
    EXPECT_EQ(mixer.PlayingCount(), 2);
    mixer.ReleaseSound(sound);
    EXPECT_FALSE(mixer.IsPlaying(a));
    EXPECT_FALSE(mixer.IsPlaying(b));
    EXPECT_EQ(Peak(Run(441), 0, 441), 0.0f);
}

} // namespace
