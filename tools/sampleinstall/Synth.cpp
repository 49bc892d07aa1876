/*
 * Synthesises drum hits, tones and noise effects as mono sample buffers, mixes them into a stereo
 * track and packs mono samples as a 16-bit WAV. Each generator sizes its buffer from a duration,
 * then computes every sample from its time in seconds, usually as an oscillator or seeded noise
 * passed through a filter and a level curve. The same arguments therefore give the same sound. A
 * Mix sums such buffers at chosen times; Finish belongs after the last Add and before Interleaved
 * or Mono reads the result.
 */
#include "tools/sampleinstall/Synth.h"

#include "platform/ByteIO.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Xorshift generator scaled to -1 .. 1. A state of zero would stay zero for good, so a zero seed
// is replaced by 1.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed ? seed : 1) {}
    float Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return float(m_state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t m_state;
};

// Rounds down, and a negative duration gives an empty buffer instead of a huge unsigned count.
std::size_t Count(double seconds) { return std::size_t(std::max(0.0, seconds) * kRate); }

// An attack-decay envelope: up in `attack` seconds, then exponential fall.
double Envelope(double t, double attack, double decay)
{
    // Both branches meet at 1 when t equals attack. After that the level falls to about 0.37 for
    // every `decay` seconds.
    return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

// One-pole low-pass with a cutoff that may change per sample.
class LowPass {
public:
    float Step(float x, double hz)
    {
        // A higher cutoff brings the factor nearer 1, so the output follows the input more
        // closely. Callers get a high-pass by subtracting the output from the input.
        const double a = 1 - std::exp(-kTwoPi * hz / kRate);
        m_y += float(a) * (x - m_y);
        return m_y;
    }

private:
    float m_y = 0;
};

// The phase is in cycles, not radians: 0.25 gives 0.5 and 0.75 gives -0.5.
double Saw(double phase) { return 2 * (phase - std::floor(phase + 0.5)); }

} // namespace

// Equal temperament from note 69 at 440 Hz: 81 gives 880, and fractional notes work too.
double NoteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12); }

Samples Kick(double seconds)
{
    Samples out(Count(seconds));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        // The pitch drops from 155 Hz towards 45 Hz. The phase is accumulated because multiplying
        // a changing frequency by t would bend the pitch wrongly.
        phase += (45 + 110 * std::exp(-t * 28)) / kRate;
        out[i] = float(std::sin(kTwoPi * phase) * Envelope(t, 0.002, 0.12) +
                       0.3 * std::exp(-t * 300) * std::sin(kTwoPi * 1800 * t));
    }
    return out;
}

Samples Snare(std::uint32_t seed, double seconds)
{
    Samples out(Count(seconds));
    Noise noise(seed);
    LowPass tone;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const float n = noise.Next();
        // Keeps the noise above roughly 1500 Hz; the 185 Hz sine below supplies the drum's body.
        const float bright = n - tone.Step(n, 1500);
        out[i] = float(0.7 * bright * Envelope(t, 0.001, 0.06) + 0.5 * std::sin(kTwoPi * 185 * t) * std::exp(-t * 30));
    }
    return out;
}

Samples HiHat(std::uint32_t seed, bool open)
{
    Samples out(Count(open ? 0.3 : 0.06));
    Noise noise(seed);
    LowPass low;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const float n = noise.Next();
        out[i] = float((n - low.Step(n, 7000)) * Envelope(t, 0.0005, open ? 0.09 : 0.015));
    }
    return out;
}

Samples Clap(std::uint32_t seed)
{
    Samples out(Count(0.25));
    Noise noise(seed);
    LowPass low;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The fmod restarts the decay every 10 ms, each burst falling to about 0.02 before the
        // next. From 0.03 s a slower decay starts again at full level.
        const double t = double(i) / kRate;
        // Three quick bursts, then the tail.
        const double burst = t < 0.03 ? std::exp(-std::fmod(t, 0.01) * 400) : std::exp(-(t - 0.03) * 20);
        const float n = noise.Next();
        out[i] = float((n - low.Step(n, 900)) * burst);
    }
    return out;
}

// A plucked string by the Karplus-Strong method: one period of noise circulates and is smoothed on
// each pass, so the high harmonics die first. The period is a whole number of samples, at least 2,
// so high notes are tuned only roughly. `hz` must be above zero.
Samples Pluck(double hz, double seconds, std::uint32_t seed)
{
    Samples out(Count(seconds));
    const std::size_t period = std::max<std::size_t>(2, std::size_t(kRate / hz));
    std::vector<float> line(period);
    Noise noise(seed);
    for (float& v : line)
        v = noise.Next();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t j = i % period;
        const float next = line[(j + 1) % period];
        out[i] = line[j];
        // The two weights add up to 0.994, slightly below 1, which makes the string fade out. The
        // sample must be output before it is overwritten here.
        line[j] = 0.497f * (line[j] + next);
    }
    return out;
}

Samples Bass(double hz, double seconds)
{
    Samples out(Count(seconds));
    LowPass filter, second;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        // The cutoff closes from 1580 Hz towards 180 Hz, giving a bright start. Two filters in
        // series make the slope steeper.
        const double cutoff = 180 + 1400 * std::exp(-t * 14);
        const float x = float(Saw(hz * t) * 0.7 + 0.5 * std::sin(kTwoPi * hz * 0.5 * t));
        // Fades over the last 25 ms, so that the note doesn't end in a click.
        const double release = std::min(1.0, (seconds - t) * 40);
        out[i] = float(second.Step(filter.Step(x, cutoff), cutoff) * Envelope(t, 0.004, 0.5) * release);
    }
    return out;
}

// Each note is two saws detuned by 0.3 percent either way, which beat slowly against each other.
// The sum is divided by the number of saws, so `hz` must not be empty. Below 0.55 s the fade-in
// and fade-out cross before full level is reached.
Samples Pad(const std::vector<double>& hz, double seconds)
{
    Samples out(Count(seconds));
    LowPass filter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        double x = 0;
        for (double f : hz)
            x += Saw(f * 0.997 * t) + Saw(f * 1.003 * t);
        const double level = std::min({1.0, t / 0.25, (seconds - t) / 0.3});
        out[i] = float(filter.Step(float(x / double(2 * hz.size())), 2200) * std::max(0.0, level));
    }
    return out;
}

Samples Bell(double hz, double seconds)
{
    Samples out(Count(seconds));
    // Pairs of frequency ratio and strength. The ratios are not whole numbers, which sounds
    // metallic, and higher partials decay faster: rate 3.5 for the first, 11.43 for the last.
    const double partials[4][2] = {{1, 1}, {2.76, 0.5}, {5.4, 0.25}, {8.93, 0.12}};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        double x = 0;
        for (const auto& p : partials)
            x += p[1] * std::sin(kTwoPi * hz * p[0] * t) * std::exp(-t * (2.5 + p[0]));
        out[i] = float(x * Envelope(t, 0.002, 10) * 0.55);
    }
    return out;
}

Samples Lead(double hz, double seconds)
{
    Samples out(Count(seconds));
    LowPass filter;
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        // Vibrato of 0.6 percent at 5.5 Hz, growing to full depth over the first quarter second.
        phase += hz * (1 + 0.006 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t * 4)) / kRate;
        const float square = std::fmod(phase, 1.0) < 0.5 ? 0.6f : -0.6f;
        const double level = std::min({1.0, t / 0.01, (seconds - t) / 0.03});
        out[i] = float(filter.Step(square, 3000) * std::max(0.0, level) * (0.75 + 0.25 * std::exp(-t * 6)));
    }
    return out;
}

Samples Sweep(double seconds, bool rising, std::uint32_t seed)
{
    Samples out(Count(seconds));
    Noise noise(seed);
    LowPass low, high;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate, u = t / seconds;
        // Moves between 300 and 6000 Hz by equal ratios, passing about 1342 Hz halfway. The band
        // kept reaches from half to twice this frequency.
        const double hz = 300 * std::pow(20.0, rising ? u : 1 - u);
        const float n = noise.Next();
        const float band = low.Step(n, hz * 2) - high.Step(n, hz * 0.5);
        out[i] = float(band * std::sin(3.14159265 * u) * 1.6);
    }
    return out;
}

// The difference of two low-passes fed the same noise leaves what lies between the cutoffs. The
// level is steady from first to last sample; Shaped can give it a contour.
Samples Band(double seconds, double lowHz, double highHz, std::uint32_t seed)
{
    Samples out(Count(seconds));
    Noise noise(seed);
    LowPass low, high;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float n = noise.Next();
        out[i] = (low.Step(n, highHz) - high.Step(n, lowHz)) * 1.8f;
    }
    return out;
}

Samples Glide(double fromHz, double toHz, double seconds)
{
    Samples out(Count(seconds));
    LowPass filter;
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate, u = t / seconds;
        // Interpolates by ratio, so the pitch moves evenly to the ear: 200 to 800 Hz passes 400
        // halfway. Both frequencies must be above zero.
        phase += fromHz * std::pow(toHz / fromHz, u) / kRate;
        const double level = std::min({1.0, t / 0.02, (seconds - t) / 0.06});
        out[i] = float(filter.Step(float(Saw(phase)), 2400) * std::max(0.0, level) * 0.7);
    }
    return out;
}

Samples Shaped(Samples samples, const std::function<double(double)>& level)
{
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] *= float(level(double(i) / kRate));
    return samples;
}

Mix::Mix(double seconds, int rate) : m_rate(rate), m_left(Count(seconds)), m_right(Count(seconds)) {}

// Hits add up where they overlap, and whatever runs past the end of the mix is dropped. Pan runs
// from -1 (left) to 1 (right) and only lowers the far side: 0.5 gives left half gain and right
// full gain.
void Mix::Add(double at, const Samples& hit, float gain, float pan)
{
    const std::size_t start = std::size_t(std::max(0.0, at) * m_rate);
    const float left = gain * std::min(1.0f, 1 - pan), right = gain * std::min(1.0f, 1 + pan);
    for (std::size_t i = 0; i < hit.size() && start + i < m_left.size(); ++i) {
        m_left[start + i] += hit[i] * left;
        m_right[start + i] += hit[i] * right;
    }
}

void Mix::Finish(double fadeSeconds)
{
    // Capped at the mix length so that the backward indexing below stays in range. The last sample
    // gets factor 0.
    const std::size_t fade = std::min(m_left.size(), std::size_t(fadeSeconds * m_rate));
    for (std::size_t i = 0; i < fade; ++i) {
        const float k = float(i) / float(fade);
        m_left[m_left.size() - 1 - i] *= k;
        m_right[m_right.size() - 1 - i] *= k;
    }
    float peak = 0;
    for (std::size_t i = 0; i < m_left.size(); ++i)
        peak = std::max({peak, std::fabs(m_left[i]), std::fabs(m_right[i])});
    // The peak is taken after the fade and over both channels, and one factor scales both to keep
    // the stereo balance. A peak of 1.9 halves everything; quieter mixes are not raised.
    if (peak > 0.95f) {
        const float k = 0.95f / peak;
        for (std::size_t i = 0; i < m_left.size(); ++i) {
            m_left[i] *= k;
            m_right[i] *= k;
        }
    }
}

std::vector<float> Mix::Interleaved() const
{
    std::vector<float> out(m_left.size() * 2);
    for (std::size_t i = 0; i < m_left.size(); ++i) {
        out[2 * i] = m_left[i];
        out[2 * i + 1] = m_right[i];
    }
    return out;
}

// Averaging instead of adding keeps the result within the louder channel's peak.
Samples Mix::Mono() const
{
    Samples out(m_left.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = 0.5f * (m_left[i] + m_right[i]);
    return out;
}

std::vector<std::uint8_t> WavMono16(const Samples& samples, int rate)
{
    const std::uint32_t dataSize = std::uint32_t(samples.size() * 2);
    ByteWriter w;
    w.WriteBytes("RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header: 4 for "WAVE", 24 for the format chunk
    // and 8 for the data header make 36.
    w.WriteU32(36 + dataSize);
    w.WriteBytes("WAVEfmt ", 8);
    w.WriteU32(16);
    w.WriteU16(1); // PCM
    w.WriteU16(1); // mono
    w.WriteU32(std::uint32_t(rate));
    w.WriteU32(std::uint32_t(rate) * 2);
    w.WriteU16(2);
    w.WriteU16(16);
    w.WriteBytes("data", 4);
    w.WriteU32(dataSize);
    // Clamping first keeps loud samples from wrapping round in 16 bits; full scale is 32767 either
    // way.
    for (float s : samples)
        w.WriteI16(std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767)));
    return w.Take();
}

} // namespace synth
