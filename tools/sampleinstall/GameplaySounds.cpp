// The song screen's sounds, made of the synthesiser's instruments: surf and
// wind are shaped noise, the crowd is noise with claps and whistles, the
// show-time sounds are sweeps, chords and bells over booms, and the song's
// end calls in brass for a win and a falling pluck for a loss. The duel's
// calls are gliding saws, the sketch of a voice.
#include "tools/sampleinstall/GameplaySounds.h"

#include <algorithm>
#include <cmath>

using namespace synth;

namespace {

constexpr double kPi = 3.14159265358979;

// A tone of `hz` for `seconds`, a plain sine with a soft start and end.
Samples Tone(double hz, double seconds, double decay = 0)
{
    Samples out(std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const double level = std::min({1.0, t / 0.005, (seconds - t) / 0.02}) * (decay > 0 ? std::exp(-t / decay) : 1);
        out[i] = float(std::sin(2 * kPi * hz * t) * std::max(0.0, level));
    }
    return out;
}

// The speed step: two quick rising blips.
Samples SpeedClick()
{
    Mix mix(0.18);
    mix.Add(0, Tone(1320, 0.05, 0.02), 0.5f);
    mix.Add(0.06, Tone(1760, 0.08, 0.03), 0.5f);
    mix.Finish(0.02);
    return mix.Mono();
}

// Surf: swells of noise rising and breaking, the last one fading out.
Samples Sea()
{
    Mix mix(7.0);
    for (int k = 0; k < 3; ++k) {
        const double at = k * 2.2;
        mix.Add(at, Shaped(Band(3.0, 120, 1800, std::uint32_t(31 + k)), [](double t) {
                    return t < 1.4 ? std::pow(t / 1.4, 2) : std::exp(-(t - 1.4) * 2.2);
                }), 0.55f, k % 2 ? 0.3f : -0.3f);
        // The hiss of the foam running back.
        mix.Add(at + 1.4, Shaped(Band(1.6, 2500, 7000, std::uint32_t(41 + k)), [](double t) { return std::exp(-t * 2.5); }),
                0.18f);
    }
    mix.Finish(1.0);
    return mix.Mono();
}

// The open ocean: a low swell under rising bubbles and a far gull.
Samples Ocean()
{
    Mix mix(7.0);
    mix.Add(0, Shaped(Band(7.0, 40, 400, 51), [](double t) { return 0.6 + 0.4 * std::sin(t * 0.9); }), 0.5f);
    const double bubbles[] = {0.6, 0.75, 0.85, 2.4, 2.5, 4.1, 4.2, 4.35, 5.6};
    for (std::size_t k = 0; k < std::size(bubbles); ++k) {
        const double hz = 500 + 140 * double(k % 4);
        mix.Add(bubbles[k], Glide(hz, hz * 2.2, 0.07), 0.12f, float(k % 3) * 0.3f - 0.3f);
    }
    for (const double at : {3.0, 3.35})
        mix.Add(at, Glide(NoteHz(88), NoteHz(81), 0.3), 0.08f, 0.5f);
    mix.Finish(1.0);
    return mix.Mono();
}

// A street at night: the hum of traffic, a car passing and a far horn.
Samples Street()
{
    Mix mix(7.0);
    mix.Add(0, Band(7.0, 60, 500, 61), 0.22f);
    mix.Add(1.0, Shaped(Band(3.0, 200, 2000, 62), [](double t) { return std::sin(kPi * std::min(1.0, t / 3.0)); }), 0.4f,
            -0.4f);
    mix.Add(4.6, Shaped(Pad({NoteHz(57), NoteHz(61)}, 0.5), [](double t) { return std::min(1.0, t * 20); }), 0.12f, 0.5f);
    mix.Finish(1.0);
    return mix.Mono();
}

// The ghost hill: wind howling up and down, an owl calling twice.
Samples GhostHill()
{
    Mix mix(7.0);
    mix.Add(0, Shaped(Band(7.0, 300, 900, 71), [](double t) { return 0.35 + 0.65 * std::pow(std::sin(t * 0.8), 2); }), 0.45f);
    mix.Add(0.5, Shaped(Sweep(3.0, true, 72), [](double) { return 0.5; }), 0.25f, -0.4f);
    mix.Add(3.5, Shaped(Sweep(3.0, false, 73), [](double) { return 0.5; }), 0.25f, 0.4f);
    for (const double at : {2.2, 2.75}) {
        mix.Add(at, Shaped(Tone(NoteHz(64), 0.28), [](double t) { return std::sin(kPi * t / 0.28); }), 0.22f);
        mix.Add(at + 0.3, Shaped(Tone(NoteHz(62), 0.4), [](double t) { return std::sin(kPi * t / 0.4); }), 0.2f);
    }
    mix.Finish(1.0);
    return mix.Mono();
}

// A crowd's roar rising, with clapping and whistles on top.
Samples Crowd(double seconds, bool chant, std::uint32_t seed)
{
    Mix mix(seconds);
    mix.Add(0, Shaped(Band(seconds, 250, 2600, seed), [seconds](double t) {
                return std::min({1.0, t / 0.4, (seconds - t) / 0.8}) * (0.8 + 0.2 * std::sin(t * 3));
            }), 0.5f);
    for (int k = 0; k < int(seconds * 6); ++k)
        mix.Add(0.2 + k / 6.0 + (k % 3) * 0.03, Clap(seed + std::uint32_t(k)), 0.12f, float(k % 5) * 0.4f - 0.8f);
    for (const double at : {0.5, seconds * 0.55})
        mix.Add(at, Glide(NoteHz(91), NoteHz(96), 0.35), 0.07f, at < 1 ? -0.6f : 0.6f);
    if (chant)
        for (int k = 0; k < 4; ++k)
            mix.Add(0.6 + k * 0.7, Pad({NoteHz(52), NoteHz(57)}, 0.45), 0.14f);
    mix.Finish(0.6);
    return mix.Mono();
}

// The knock-out: a falling "wah wah wah waaah" over a low thump.
Samples KnockOut()
{
    Mix mix(2.4);
    const double notes[4] = {62, 61, 60, 59};
    for (int k = 0; k < 4; ++k) {
        const double length = k == 3 ? 1.1 : 0.34;
        mix.Add(0.38 * k, Glide(NoteHz(notes[k]), NoteHz(notes[k] - (k == 3 ? 2.5 : 0.4)), length), 0.5f);
    }
    mix.Add(0, Kick(0.5), 0.5f);
    mix.Finish(0.4);
    return mix.Mono();
}

// The low-life warning: two heartbeats and a falling two-note alarm.
Samples LowLife()
{
    Mix mix(1.6);
    for (const double at : {0.0, 0.22, 0.8, 1.02})
        mix.Add(at, Kick(0.25), 0.55f);
    mix.Add(0.35, Lead(NoteHz(81), 0.18), 0.22f);
    mix.Add(0.55, Lead(NoteHz(76), 0.26), 0.22f);
    mix.Finish(0.2);
    return mix.Mono();
}

// The energy gauge filling at the intro: a rising sweep under a climbing
// arpeggio that ends on a bell.
Samples EnergyCharge()
{
    Mix mix(3.2);
    mix.Add(0, Sweep(2.8, true, 77), 0.4f);
    for (int k = 0; k < 12; ++k)
        mix.Add(0.2 * k, Bell(NoteHz(72 + (k % 4) * 4 + (k / 4) * 12), 0.3), 0.2f, k % 2 ? 0.4f : -0.4f);
    mix.Add(2.5, Bell(NoteHz(108), 0.7), 0.3f);
    mix.Finish(0.3);
    return mix.Mono();
}

// Show time begins: a brassy chord on a boom and a cymbal.
Samples ShowTimeSting()
{
    Mix mix(2.0);
    mix.Add(0, Kick(0.6), 0.8f);
    mix.Add(0, Pad({NoteHz(60), NoteHz(64), NoteHz(67), NoteHz(72)}, 1.4), 0.45f);
    for (double note : {72.0, 76.0, 79.0})
        mix.Add(0, Lead(NoteHz(note), 0.9), 0.14f);
    mix.Add(0, HiHat(78, true), 0.5f);
    mix.Finish(0.5);
    return mix.Mono();
}

// An energy level reached: a quick rising chime.
Samples LevelUp()
{
    Mix mix(0.9);
    const double notes[4] = {84, 88, 91, 96};
    for (int k = 0; k < 4; ++k)
        mix.Add(0.06 * k, Bell(NoteHz(notes[k]), 0.5), 0.35f);
    mix.Finish(0.2);
    return mix.Mono();
}

// The burst: a deep boom with a blast of noise dying away.
Samples Boom()
{
    Mix mix(2.2);
    mix.Add(0, Kick(1.0), 1.0f);
    mix.Add(0, Glide(90, 35, 1.2), 0.5f);
    mix.Add(0, Shaped(Band(2.0, 80, 3000, 80), [](double t) { return std::exp(-t * 2.2); }), 0.6f);
    mix.Finish(0.5);
    return mix.Mono();
}

// Crackling electricity: a buzz with random sparks.
Samples Electricity()
{
    Mix mix(1.8);
    mix.Add(0, Shaped(Glide(100, 100, 1.8), [](double t) { return 0.5 + 0.5 * std::sin(t * 40) * std::sin(t * 7); }), 0.25f);
    const double sparks[] = {0.05, 0.11, 0.3, 0.34, 0.52, 0.8, 0.83, 0.9, 1.2, 1.27, 1.5, 1.62};
    for (std::size_t k = 0; k < std::size(sparks); ++k)
        mix.Add(sparks[k], Shaped(Band(0.04, 2000, 9000, std::uint32_t(81 + k)), [](double t) { return std::exp(-t * 90); }),
                0.6f, float(k % 3) * 0.5f - 0.5f);
    mix.Finish(0.2);
    return mix.Mono();
}

// Three seconds of burst left: three sharp beeps.
Samples Warning()
{
    Mix mix(1.3);
    for (int k = 0; k < 3; ++k)
        mix.Add(0.36 * k, Lead(NoteHz(88), 0.18), 0.35f);
    mix.Finish(0.1);
    return mix.Mono();
}

// The burst ends: a falling sweep settling on a soft chord.
Samples ShowTimeEnd()
{
    Mix mix(2.2);
    mix.Add(0, Sweep(1.2, false, 83), 0.4f);
    mix.Add(0.8, Pad({NoteHz(55), NoteHz(59), NoteHz(62)}, 1.2), 0.35f);
    mix.Add(0.8, Bell(NoteHz(79), 1.0), 0.2f);
    mix.Finish(0.5);
    return mix.Mono();
}

// The song won: a brass call of three short notes and a long one on a
// kick and a cymbal, its major chord held under a run of bells.
Samples Winner()
{
    Mix mix(2.1);
    for (int k = 0; k < 3; ++k)
        mix.Add(0.13 * k, Lead(NoteHz(67), 0.1), 0.3f);
    mix.Add(0.42, Lead(NoteHz(72), 0.95), 0.3f);
    mix.Add(0.42, Lead(NoteHz(76), 0.95), 0.16f);
    mix.Add(0.42, Kick(0.5), 0.7f);
    mix.Add(0.42, HiHat(14, true), 0.45f);
    mix.Add(0.42, Pad({NoteHz(48), NoteHz(60), NoteHz(64), NoteHz(67), NoteHz(72)}, 1.5), 0.4f);
    const double run[5] = {84, 88, 91, 96, 100};
    for (int k = 0; k < 5; ++k)
        mix.Add(0.55 + 0.07 * k, Bell(NoteHz(run[k]), 0.6), 0.2f, k % 2 ? 0.35f : -0.35f);
    mix.Finish(0.5);
    return mix.Mono();
}

// The song lost: a soft phrase falling by steps to a low minor chord that
// dies away.
Samples Loser()
{
    Mix mix(2.0);
    const double phrase[4] = {64, 62, 60, 57};
    for (int k = 0; k < 4; ++k)
        mix.Add(0.22 * k, Pluck(NoteHz(phrase[k]), k == 3 ? 1.2 : 0.4, std::uint32_t(140 + k)), 0.55f);
    mix.Add(0.66, Pad({NoteHz(45), NoteHz(52), NoteHz(57), NoteHz(60)}, 1.2), 0.28f);
    mix.Add(0.66, Bell(NoteHz(69), 0.9), 0.12f);
    mix.Finish(0.6);
    return mix.Mono();
}

// The energy bonus counted into the score: twenty ticks rising with the
// count over its second, and a bright ding as it lands.
Samples CountRoll()
{
    Mix mix(1.35);
    for (int k = 0; k < 20; ++k)
        mix.Add(0.05 * k, Bell(NoteHz(84 + k * 0.6), 0.045), 0.28f, k % 2 ? 0.25f : -0.25f);
    mix.Add(1.0, Bell(NoteHz(100), 0.3), 0.45f);
    mix.Add(1.0, Bell(NoteHz(96), 0.3), 0.25f);
    mix.Finish(0.1);
    return mix.Mono();
}

// A called word, the sketch of a voice: a saw gliding through the word's
// pitch with a breath of noise on its first consonant.
void Call(Mix& mix, double at, double fromNote, double toNote, double seconds, float gain, std::uint32_t seed)
{
    mix.Add(at, Glide(NoteHz(fromNote), NoteHz(toNote), seconds), gain);
    mix.Add(at, Glide(NoteHz(fromNote + 12), NoteHz(toNote + 12), seconds * 0.8), gain * 0.3f);
    mix.Add(at, Shaped(Band(0.06, 2500, 7000, seed), [](double t) { return 1 - t / 0.06; }), gain * 0.6f);
}

// The duel's first round begins: a drum roll into a shouted "fight!" on a
// low hit.
Samples DuelStart()
{
    Mix mix(1.8);
    for (int k = 0; k < 8; ++k)
        mix.Add(0.05 * k, Snare(std::uint32_t(60 + k), 0.12), 0.2f + 0.05f * float(k));
    Call(mix, 0.5, 67, 60, 0.45, 0.55f, 61);
    mix.Add(0.5, Kick(0.6), 0.8f);
    mix.Add(0.5, Pad({NoteHz(43), NoteHz(50), NoteHz(55)}, 0.9), 0.3f);
    mix.Finish(0.3);
    return mix.Mono();
}

// The duel's end, one of three calls chosen at random: "finish!" falling on
// a cymbal, a rising "yeah!" over a cheer, and a "wow" that rises and falls
// over bells.
Samples DuelEndCall(int which)
{
    Mix mix(2.0);
    switch (which) {
    case 0:
        Call(mix, 0.0, 70, 67, 0.22, 0.5f, 71);
        Call(mix, 0.3, 67, 62, 0.5, 0.5f, 72);
        mix.Add(0.3, HiHat(73, true), 0.5f);
        mix.Add(0.3, Kick(0.5), 0.6f);
        break;
    case 1:
        Call(mix, 0.0, 60, 72, 0.7, 0.5f, 74);
        mix.Add(0.2, Shaped(Band(1.6, 300, 2500, 75), [](double t) { return std::min(1.0, t / 0.3) * (1 - t / 1.6); }),
                0.35f);
        for (int k = 0; k < 6; ++k)
            mix.Add(0.3 + 0.18 * k, Clap(std::uint32_t(76 + k)), 0.15f, k % 2 ? 0.5f : -0.5f);
        break;
    default:
        Call(mix, 0.0, 62, 69, 0.35, 0.5f, 82);
        Call(mix, 0.35, 69, 60, 0.55, 0.45f, 83);
        for (int k = 0; k < 4; ++k)
            mix.Add(0.2 + 0.15 * k, Bell(NoteHz(84 + 3 * k), 0.6), 0.2f, k % 2 ? 0.4f : -0.4f);
        break;
    }
    mix.Finish(0.4);
    return mix.Mono();
}

// The duel's ending begins: a gong over a low chord swelling.
Samples DuelEnd()
{
    Mix mix(2.6);
    mix.Add(0, Kick(0.8), 0.8f);
    mix.Add(0, Shaped(Band(2.4, 150, 1400, 91), [](double t) { return std::exp(-t / 0.7); }), 0.45f);
    for (const double note : {43.0, 50.0, 55.0, 62.0})
        mix.Add(0, Bell(NoteHz(note), 2.2), 0.22f);
    mix.Add(0.1, Pad({NoteHz(43), NoteHz(47), NoteHz(50)}, 2.0), 0.3f);
    mix.Finish(0.6);
    return mix.Mono();
}

// The couple game's ending begins: a harp's rising arpeggio to a soft
// chord.
Samples CoupleEnd()
{
    Mix mix(2.2);
    const double notes[6] = {65, 69, 72, 77, 81, 84};
    for (int k = 0; k < 6; ++k)
        mix.Add(0.09 * k, Pluck(NoteHz(notes[k]), 1.2, std::uint32_t(100 + k)), 0.35f, float(k) * 0.15f - 0.4f);
    mix.Add(0.55, Pad({NoteHz(53), NoteHz(60), NoteHz(65), NoteHz(69)}, 1.4), 0.3f);
    mix.Finish(0.6);
    return mix.Mono();
}

// The camera's shutter: the click of the mirror and the shutter closing a
// moment later.
Samples Shutter()
{
    Mix mix(0.35);
    mix.Add(0, Shaped(Band(0.03, 1500, 9000, 111), [](double t) { return 1 - t / 0.03; }), 0.8f);
    mix.Add(0, Tone(1800, 0.02, 0.006), 0.3f);
    mix.Add(0.09, Shaped(Band(0.045, 800, 6000, 112), [](double t) { return 1 - t / 0.045; }), 0.7f);
    mix.Add(0.09, Tone(1200, 0.03, 0.01), 0.25f);
    mix.Finish(0.05);
    return mix.Mono();
}

// A perfect couple's flash: a sparkle of bells running up over a shimmer.
Samples PerfectFlash()
{
    Mix mix(1.6);
    mix.Add(0, Sweep(0.6, true, 121), 0.3f);
    for (int k = 0; k < 8; ++k)
        mix.Add(0.05 * k, Bell(NoteHz(84 + 2 * k), 0.8), 0.2f, k % 2 ? 0.5f : -0.5f);
    mix.Add(0.45, Bell(NoteHz(101), 1.0), 0.3f);
    mix.Finish(0.4);
    return mix.Mono();
}

} // namespace

std::vector<NamedSound> GameplaySounds()
{
    return {
        {"SE_0001.wav", SpeedClick()},
        {"SE_0030.wav", Sea()},
        {"SE_0031.wav", Ocean()},
        {"SE_0032.wav", Street()},
        {"SE_0033.wav", GhostHill()},
        {"VOICE_0009.wav", KnockOut()},
        {"VOICE_0012.wav", LowLife()},
        {"VOICE_0017.wav", Crowd(4.0, true, 52)},
        {"VOICE_0018.wav", Crowd(2.6, false, 53)},
        {"showtimeenegy.wav", EnergyCharge()},
        {"showtime.wav", ShowTimeSting()},
        {"showtimeactive.wav", LevelUp()},
        {"showtimeboom.wav", Boom()},
        {"electricity.wav", Electricity()},
        {"showtimewarning.wav", Warning()},
        {"showtimeend.wav", ShowTimeEnd()},
        {"SE_0014.wav", Winner()},
        {"SE_0015.wav", Loser()},
        {"countroll.wav", CountRoll()},
        {"VOICE_0013.wav", DuelEndCall(0)},
        {"VOICE_0014.wav", DuelEndCall(1)},
        {"VOICE_0015.wav", DuelEndCall(2)},
        {"VOICE_0016.wav", DuelStart()},
        {"SE_0026.wav", DuelEnd()},
        {"SE_0025.wav", CoupleEnd()},
        {"SE_0018.wav", Shutter()},
        {"SE_0019.wav", PerfectFlash()},
    };
}
