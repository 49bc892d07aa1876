/*
 * The synthesiser of the sample installation's sounds and songs: a few
 * instruments rendered into mono sample blocks, mixed into a stereo buffer
 * at given times, and written out as 16-bit PCM WAV. Output is
 * deterministic (the noise comes from a seeded generator), so the same build
 * gives the same files.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace synth {

constexpr int kRate = 44100;

using Samples = std::vector<float>;

// The frequency of a MIDI note number (69 is A at 440 Hz).
double NoteHz(double midi);

// Instruments, each one hit of `seconds` (or its natural length).
Samples Kick(double seconds = 0.35);
Samples Snare(std::uint32_t seed, double seconds = 0.22);
Samples HiHat(std::uint32_t seed, bool open);
Samples Clap(std::uint32_t seed);
// A plucked string (Karplus-Strong).
Samples Pluck(double hz, double seconds, std::uint32_t seed);
// A saw bass through a closing low-pass.
Samples Bass(double hz, double seconds);
// Detuned saws with a slow attack, for chords.
Samples Pad(const std::vector<double>& hz, double seconds);
// A bell of a few inharmonic partials.
Samples Bell(double hz, double seconds);
// A square lead with vibrato.
Samples Lead(double hz, double seconds);
// Filtered noise rising or falling in pitch.
Samples Sweep(double seconds, bool rising, std::uint32_t seed);
// Noise kept between two frequencies, steady for its whole length (wind,
// surf, a crowd's roar: shape it with Shaped).
Samples Band(double seconds, double lowHz, double highHz, std::uint32_t seed);
// A saw whose pitch glides from one frequency to another, mellowed by a
// low-pass, with a short attack and release.
Samples Glide(double fromHz, double toHz, double seconds);
// The samples times a loudness that `level` gives for each second.
Samples Shaped(Samples samples, const std::function<double(double)>& level);

// A stereo buffer that hits are added into.
class Mix {
public:
    Mix(double seconds, int rate = kRate);
    // The hit from `at` seconds on, `gain` loud, panned -1 (left) .. 1.
    void Add(double at, const Samples& hit, float gain, float pan = 0);
    // Fades the last `seconds` out and keeps the peak below full scale.
    void Finish(double fadeSeconds);
    std::size_t Frames() const { return m_left.size(); }
    std::vector<float> Interleaved() const;
    Samples Mono() const;

private:
    int m_rate;
    std::vector<float> m_left, m_right;
};

std::vector<std::uint8_t> WavMono16(const Samples& samples, int rate = kRate);

} // namespace synth
