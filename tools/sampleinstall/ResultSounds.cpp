// The result window's sounds, short and bright so that they sit over the
// replayed song: a struck bell for each rank, a run of ticks for the
// rolling experience, a chord with a cymbal for the banner, a rising arpeggio
// for a prize and a fanfare of bells for a level gained. The prize wheel
// before it clicks past its pegs as it spins up, runs and slows down over
// its six seconds, and ends on a falling trombone for a punishment or a
// bright fanfare for none.
#include "tools/sampleinstall/ResultSounds.h"

#include "tools/sampleinstall/Synth.h"

using namespace synth;

namespace {

Samples RankReveal()
{
    Mix mix(0.45);
    mix.Add(0, Bell(NoteHz(84), 0.4), 0.55f);
    mix.Add(0, HiHat(7, false), 0.2f);
    mix.Finish(0.1);
    return mix.Mono();
}

Samples ExperienceRoll()
{
    Mix mix(0.7);
    for (int i = 0; i < 10; ++i)
        mix.Add(0.055 * i, Bell(NoteHz(88 + (i % 2) * 3), 0.06), 0.35f, i % 2 ? 0.2f : -0.2f);
    mix.Add(0.55, Bell(NoteHz(96), 0.15), 0.4f);
    mix.Finish(0.05);
    return mix.Mono();
}

Samples BannerChord()
{
    Mix mix(1.2);
    mix.Add(0, Pad({NoteHz(60), NoteHz(64), NoteHz(67), NoteHz(72)}, 1.0), 0.45f);
    mix.Add(0, HiHat(11, true), 0.35f);
    mix.Add(0, Kick(), 0.5f);
    mix.Finish(0.3);
    return mix.Mono();
}

Samples PrizeArpeggio()
{
    Mix mix(0.9);
    const int steps[] = {0, 4, 7, 12, 16};
    for (int i = 0; i < 5; ++i)
        mix.Add(0.1 * i, Bell(NoteHz(76 + steps[i]), 0.35), 0.4f);
    mix.Finish(0.2);
    return mix.Mono();
}

Samples LevelFanfare()
{
    Mix mix(1.1);
    mix.Add(0, Lead(NoteHz(72), 0.12), 0.25f);
    mix.Add(0.14, Lead(NoteHz(76), 0.12), 0.25f);
    mix.Add(0.28, Lead(NoteHz(79), 0.5), 0.25f);
    mix.Add(0.28, Bell(NoteHz(84), 0.7), 0.4f);
    mix.Finish(0.25);
    return mix.Mono();
}

// A peg clicking past the pointer at every tick: four a second at the start,
// fourteen once the wheel is up to speed, two as it comes to rest.
Samples WheelSpin()
{
    const double spinUp = 1.0, run = 3.0, rest = 6.0;
    const auto rate = [&](double t) {
        if (t < spinUp)
            return 4 + 10 * t / spinUp;
        if (t < run)
            return 14.0;
        return 14 - 12 * (t - run) / (rest - run);
    };
    Mix mix(rest + 0.25);
    std::uint32_t seed = 90;
    for (double t = 0; t < rest; t += 1 / rate(t)) {
        mix.Add(t, HiHat(seed++, false), 0.55f);
        mix.Add(t, Bell(NoteHz(98), 0.03), 0.25f);
    }
    mix.Finish(0.2);
    return mix.Mono();
}

// "Wah, wah, wah, waaah": a trombone falling by half steps.
Samples PunishedTrombone()
{
    Mix mix(1.7);
    const double notes[] = {55, 54, 53};
    for (int i = 0; i < 3; ++i)
        mix.Add(0.28 * i, Glide(NoteHz(notes[i]), NoteHz(notes[i] - 0.4), 0.26), 0.5f);
    mix.Add(0.84, Glide(NoteHz(52), NoteHz(50.5), 0.75), 0.5f);
    mix.Add(0.84, Kick(0.3), 0.3f);
    mix.Finish(0.25);
    return mix.Mono();
}

// A rising run of bells into a major chord with a cymbal.
Samples SparedFanfare()
{
    Mix mix(2.3);
    const int steps[] = {0, 4, 7, 12};
    for (int i = 0; i < 4; ++i)
        mix.Add(0.11 * i, Bell(NoteHz(72 + steps[i]), 0.3), 0.35f);
    mix.Add(0.48, Pad({NoteHz(60), NoteHz(64), NoteHz(67), NoteHz(72)}, 1.5), 0.4f);
    mix.Add(0.48, Lead(NoteHz(79), 0.9), 0.2f);
    mix.Add(0.48, HiHat(31, true), 0.3f);
    mix.Add(0.48, Kick(), 0.4f);
    mix.Finish(0.4);
    return mix.Mono();
}

} // namespace

std::vector<NamedSound> ResultSounds()
{
    return {{"SE_0020.wav", RankReveal()},
            {"SE_0021.wav", ExperienceRoll()},
            {"SE_0022.wav", BannerChord()},
            {"SE_0023.wav", PrizeArpeggio()},
            {"SE_0036.wav", LevelFanfare()},
            {"SE_0035.wav", WheelSpin()},
            {"VOICE_0024.wav", PunishedTrombone()},
            {"VOICE_0025.wav", SparedFanfare()}};
}
