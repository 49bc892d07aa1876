// The result window's sounds, short and bright so that they sit over the
// replayed song: a struck bell for each rank, a run of ticks for the
// rolling experience, a chord with a cymbal for the banner, a rising arpeggio
// for a prize and a fanfare of bells for a level gained.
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

} // namespace

std::vector<NamedSound> ResultSounds()
{
    return {{"SE_0020.wav", RankReveal()},
            {"SE_0021.wav", ExperienceRoll()},
            {"SE_0022.wav", BannerChord()},
            {"SE_0023.wav", PrizeArpeggio()},
            {"SE_0036.wav", LevelFanfare()}};
}
