// Each iteration mixes one second of output in the audio callback's pieces
// of 1024 frames; "of_real_time" is the share of one core that takes.

#include "platform/AudioMixer.h"
#include "tests/sound/AudioFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kVoices = 32;

std::string WriteTemp(const std::string& name, const std::string& bytes)
{
    const auto path = std::filesystem::temp_directory_path() / ("mixer-bench-" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// Mixes in place of an audio device. 44100 frames take 43 full pieces of 1024 and a last one of
// 68, so exactly one second is mixed; the buffer holds two floats for each frame.
void MixOneSecond(benchmark::State& state, platform::AudioMixer& mixer)
{
    std::vector<float> out(2 * 1024);
    for (auto _ : state) {
        for (int done = 0; done < kRate; done += 1024)
            mixer.Mix(out.data(), std::min(1024, kRate - done));
        benchmark::DoNotOptimize(out.data());
    }
    // The rate is iterations per second of running time, and the inversion turns it round: 100
    // iterations in 2 s give 0.02, a fiftieth of real time.
    state.counters["of_real_time"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Samples(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const std::string path = WriteTemp("tone.wav", audio_fixtures::MakeWav(rate, 2, rate * 2, 441.0, 0.02));
    platform::AudioMixer mixer(kRate, kVoices);
    platform::AudioSound* sound = mixer.CreateSample(path, true);
    // One sample is started 32 times, once for each voice the mixer was made with.
    for (int i = 0; i < kVoices; ++i)
        mixer.Play(sound, false);
    MixOneSecond(state, mixer);
    std::filesystem::remove(path);
}
BENCHMARK(BM_Samples)->Arg(44100)->Arg(22050)->Unit(benchmark::kMillisecond);

void BM_OggStreams(benchmark::State& state)
{
    // Every stream is made over these same bytes. Declared before the mixer, they are destroyed
    // after it and outlive the streams.
    const std::string ogg = audio_fixtures::MakeOgg(kRate, 2, 5.0, 300.0, 0.02);
    platform::AudioMixer mixer(kRate, kVoices);
    for (int i = 0; i < kVoices; ++i)
        mixer.Play(mixer.CreateStreamFromMemory(ogg.data(), ogg.size(), true), false);
    MixOneSecond(state, mixer);
}
BENCHMARK(BM_OggStreams)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
