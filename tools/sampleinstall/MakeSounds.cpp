// Writes the sound effects of the note field into INSTALL_DIR/SE, where the
// sound manager's table looks for them: the item cast (sound 27,
// "SE_0027.wav"), the count-in before the clock starts (sound 38,
// "VOICE_0003.wav", and in ShowTime rooms sound 76, "readygo_showtime.wav")
// and the combo milestone fanfares of 500 down to 100 ("VOICE_0004.wav" to
// "VOICE_0008.wav"), and the song screen's own sounds.
#include "tools/sampleinstall/GameplaySounds.h"
#include "tools/sampleinstall/ResultSounds.h"
#include "tools/sampleinstall/Synth.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace synth;

namespace {

// A sparkle rising into a three-note bell.
Samples ItemCast()
{
    Mix mix(0.9);
    mix.Add(0, Sweep(0.45, true, 7), 0.5f);
    const double notes[3] = {88, 92, 95};
    for (int i = 0; i < 3; ++i)
        mix.Add(0.3 + 0.08 * i, Bell(NoteHz(notes[i]), 0.5), 0.45f);
    mix.Finish(0.05);
    return mix.Mono();
}

// "Ready": two short calls; "go" when the second intro starts (1.6 s), a
// bright chord on a kick. The ShowTime form calls in rising triads and ends
// on a wider chord with a sweep.
Samples CountIn(bool showTime)
{
    Mix mix(2.6);
    if (showTime) {
        mix.Add(0, Pad({NoteHz(72), NoteHz(76), NoteHz(79)}, 0.6), 0.5f);
        mix.Add(0.7, Pad({NoteHz(74), NoteHz(78), NoteHz(81)}, 0.7), 0.5f);
        mix.Add(1.1, Sweep(0.5, true, 3), 0.3f);
    } else {
        mix.Add(0, Lead(NoteHz(76), 0.22), 0.35f);
        mix.Add(0.4, Lead(NoteHz(76), 0.22), 0.35f);
    }
    mix.Add(1.6, Kick(), 0.8f);
    for (double note : showTime ? std::vector<double>{84, 88, 91, 96} : std::vector<double>{84, 88, 91})
        mix.Add(1.6, Lead(NoteHz(note), 0.5), 0.22f);
    mix.Add(1.6, Bell(NoteHz(96), 0.9), 0.4f);
    mix.Finish(0.2);
    return mix.Mono();
}

// A fanfare of `steps` rising notes on a key, ending on its chord: the
// higher the combo, the longer and higher the run.
Samples Milestone(int steps, double key)
{
    const double scale[8] = {0, 4, 7, 12, 16, 19, 24, 28};
    const double length = 0.12 * steps + 0.7;
    Mix mix(length);
    for (int i = 0; i < steps; ++i) {
        mix.Add(0.12 * i, Bell(NoteHz(key + scale[i]), 0.4), 0.4f, i % 2 ? 0.3f : -0.3f);
        mix.Add(0.12 * i, Lead(NoteHz(key + scale[i]), 0.11), 0.15f);
    }
    const double end = 0.12 * steps;
    mix.Add(end, Pad({NoteHz(key), NoteHz(key + 4), NoteHz(key + 7), NoteHz(key + 12)}, 0.6), 0.45f);
    mix.Add(end, HiHat(5, true), 0.3f);
    mix.Finish(0.15);
    return mix.Mono();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksounds INSTALL_DIR\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "SE";
    struct Sound {
        std::string name;
        Samples samples;
    };
    std::vector<Sound> sounds = {{"SE_0027.wav", ItemCast()},
                                 {"VOICE_0003.wav", CountIn(false)},
                                 {"readygo_showtime.wav", CountIn(true)}};
    // VOICE_0008 is the fanfare of 100, VOICE_0004 that of 500.
    for (int n = 4; n <= 8; ++n)
        sounds.push_back({"VOICE_000" + std::to_string(n) + ".wav", Milestone(12 - n, 72 + (8 - n))});
    for (NamedSound& sound : GameplaySounds())
        sounds.push_back({std::move(sound.name), std::move(sound.samples)});
    for (NamedSound& sound : ResultSounds())
        sounds.push_back({std::move(sound.name), std::move(sound.samples)});
    bool ok = true;
    for (const Sound& sound : sounds)
        ok = ok && WriteOutput("mksounds", folder / sound.name, WavMono16(sound.samples));
    return ok ? 0 : 1;
}
