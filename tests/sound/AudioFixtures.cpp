/*
 * Builds sine waves as WAV or Ogg Vorbis bytes and measures recorded stereo output. The two makers
 * share one sine function, so both formats carry the same wave for the same arguments. The
 * measuring functions take interleaved left and right floats but speak in frames, so frame f sits
 * at samples 2f and 2f + 1.
 */
#include "tests/sound/AudioFixtures.h"

#include "tools/oggwriter/OggWriter.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace audio_fixtures {
namespace {

// Writes the low 16 bits, low byte first: 44100 is 0xAC44 and becomes 44 AC.
void PutU16(std::string& s, std::uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void PutU32(std::string& s, std::uint32_t v)
{
    PutU16(s, v & 0xFFFF);
    PutU16(s, v >> 16);
}

double Sine(int frame, int rate, double hz, double amplitude)
{
    return amplitude * std::sin(2.0 * M_PI * hz * frame / rate);
}

} // namespace

std::string MakeWav(int rate, int channels, int frames, double hz, double amplitude)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
    std::string s = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's head make 36. The whole header is 44 bytes.
    PutU32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    PutU32(s, 16);
    PutU16(s, 1); // PCM
    PutU16(s, static_cast<std::uint32_t>(channels));
    PutU32(s, static_cast<std::uint32_t>(rate));
    PutU32(s, static_cast<std::uint32_t>(rate * channels * 2));
    PutU16(s, static_cast<std::uint32_t>(channels * 2));
    PutU16(s, 16);
    s += "data";
    PutU32(s, dataBytes);
    for (int f = 0; f < frames; ++f) {
        // Amplitudes above 1.0 would not fit 16 bits; 0.8 peaks at 26214.
        const auto v = static_cast<std::int16_t>(std::lround(Sine(f, rate, hz, amplitude) * 32767.0));
        for (int c = 0; c < channels; ++c)
            PutU16(s, static_cast<std::uint16_t>(v));
    }
    return s;
}

std::string MakeOgg(int rate, int channels, double seconds, double hz, double amplitude)
{
    // Rounded, since a product such as 2.9 * 44100 may land just under 127890.
    const int total = static_cast<int>(std::lround(seconds * rate));
    std::vector<float> samples(static_cast<std::size_t>(total) * static_cast<std::size_t>(channels));
    for (int i = 0; i < total; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i) * channels + c] = static_cast<float>(Sine(i, rate, hz, amplitude));
    return EncodeOggVorbis(samples, channels, rate);
}

std::vector<float> ReadFloatFrames(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Drops a cut-off float, then a left sample without its right: 22 bytes give 5 floats, then 4,
    // so 2 frames. A file that cannot be opened gives none.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    if (samples.size() % 2)
        samples.pop_back();
    return samples;
}

float Peak(const std::vector<float>& stereo, std::size_t begin, std::size_t end)
{
    float peak = 0.0f;
    for (std::size_t i = 2 * begin; i < 2 * end && i < stereo.size(); ++i)
        peak = std::max(peak, std::fabs(stereo[i]));
    return peak;
}

Span LoudSpan(const std::vector<float>& stereo, float threshold)
{
    Span span;
    bool found = false;
    for (std::size_t f = 0; f < stereo.size() / 2; ++f) {
        if (std::fabs(stereo[2 * f]) > threshold || std::fabs(stereo[2 * f + 1]) > threshold) {
            if (!found)
                span.begin = f;
            found = true;
            // Moves on with each loud frame, so zero crossings and quiet gaps inside stay part of
            // the span.
            span.end = f + 1;
        }
    }
    return span;
}

} // namespace audio_fixtures
