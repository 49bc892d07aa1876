// Writes the sound effects of the note field into INSTALL_DIR/SE, where the
// sound manager's table looks for them: the item cast (sound 27,
// "SE_0027.wav"), the count-in before the clock starts (sound 38,
// "VOICE_0003.wav", and in ShowTime rooms sound 76, "readygo_showtime.wav")
// and the combo milestone fanfares of 500 down to 100 ("VOICE_0004.wav" to
// "VOICE_0008.wav"), the song screen's own sounds, and the lottery's slot
// machine (sounds 65 to 75).
#include "tools/sampleinstall/GameplaySounds.h"
#include "tools/sampleinstall/ResultSounds.h"
#include "tools/sampleinstall/Synth.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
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

// The lottery's slot machine (sounds 65 to 75, "SE\bingo.wav" to
// "SE\rollflash.wav"): the lever's tick, ratchet and spring, the reels'
// whirr speeding up, turning (a loop of even clicks), slowing down and
// clunking to a stop, the winning cards' sparkle (a loop), the fanfare of a
// win, the drop of a miss and the fireworks.
Samples Clicks(double seconds, double firstGap, double lastGap, double fromHz, double toHz)
{
    Mix mix(seconds + 0.1);
    const double length = seconds;
    double at = 0;
    for (int i = 0; at < length; ++i) {
        const double t = at / length;
        mix.Add(at, HiHat(std::uint32_t(40 + i % 7), false), 0.18f);
        at += firstGap + (lastGap - firstGap) * t;
    }
    mix.Add(0, Shaped(Glide(fromHz, toHz, seconds), [&](double s) { return s < 0.05 ? s / 0.05 : 1.0; }), 0.16f);
    mix.Finish(0.05);
    return mix.Mono();
}

std::vector<std::pair<std::string, Samples>> LotterySounds()
{
    std::vector<std::pair<std::string, Samples>> sounds;
    {
        Mix mix(1.6);
        const double run[6] = {72, 76, 79, 84, 88, 91};
        for (int i = 0; i < 6; ++i)
            mix.Add(0.08 * i, Bell(NoteHz(run[i]), 0.5), 0.4f, i % 2 ? 0.3f : -0.3f);
        mix.Add(0.5, Pad({NoteHz(72), NoteHz(76), NoteHz(79), NoteHz(84)}, 0.9), 0.45f);
        mix.Add(0.5, Lead(NoteHz(84), 0.6), 0.2f);
        mix.Finish(0.2);
        sounds.emplace_back("bingo.wav", mix.Mono());
    }
    {
        Mix mix(0.8);
        mix.Add(0, Glide(NoteHz(60), NoteHz(57), 0.3), 0.35f);
        mix.Add(0.3, Glide(NoteHz(56), NoteHz(48), 0.45), 0.35f);
        mix.Finish(0.1);
        sounds.emplace_back("notbingo.wav", mix.Mono());
    }
    {
        Mix mix(0.12);
        mix.Add(0, HiHat(3, false), 0.35f);
        mix.Add(0, Bell(NoteHz(96), 0.08), 0.12f);
        mix.Finish(0.02);
        sounds.emplace_back("pullhove.wav", mix.Mono());
    }
    {
        Mix mix(0.45);
        for (int i = 0; i < 5; ++i)
            mix.Add(0.05 * i, HiHat(std::uint32_t(9 + i), false), 0.3f);
        mix.Add(0.28, Kick(0.15), 0.5f);
        mix.Finish(0.05);
        sounds.emplace_back("pulldown.wav", mix.Mono());
    }
    {
        Mix mix(0.4);
        mix.Add(0, Glide(180, 900, 0.25), 0.3f);
        mix.Add(0.22, Bell(NoteHz(84), 0.15), 0.2f);
        mix.Finish(0.08);
        sounds.emplace_back("pullup.wav", mix.Mono());
    }
    {
        Mix mix(1.8);
        mix.Add(0, Sweep(0.5, true, 17), 0.3f);
        for (int i = 0; i < 3; ++i) {
            mix.Add(0.5 + 0.35 * i, Kick(0.3), 0.5f, i % 2 ? 0.4f : -0.4f);
            mix.Add(0.5 + 0.35 * i, Sweep(0.6, false, std::uint32_t(21 + i)), 0.3f);
        }
        mix.Finish(0.3);
        sounds.emplace_back("fireworks.wav", mix.Mono());
    }
    sounds.emplace_back("rollspeedup.wav", Clicks(2.5, 0.12, 0.04, 90, 260));
    sounds.emplace_back("roll.wav", Clicks(1.0, 0.04, 0.04, 260, 260));
    sounds.emplace_back("rollspeeddown.wav", Clicks(1.6, 0.04, 0.14, 260, 90));
    {
        Mix mix(0.25);
        mix.Add(0, Kick(0.18), 0.6f);
        mix.Add(0, HiHat(31, false), 0.3f);
        mix.Finish(0.05);
        sounds.emplace_back("rollstop.wav", mix.Mono());
    }
    {
        Mix mix(1.0);
        const double notes[4] = {91, 95, 98, 103};
        for (int i = 0; i < 4; ++i)
            mix.Add(0.25 * i, Bell(NoteHz(notes[i]), 0.22), 0.22f, i % 2 ? 0.4f : -0.4f);
        sounds.emplace_back("rollflash.wav", mix.Mono());
    }
    return sounds;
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
    for (auto& [name, samples] : LotterySounds())
        sounds.push_back({name, std::move(samples)});
    bool ok = true;
    for (const Sound& sound : sounds)
        ok = ok && WriteOutput("mksounds", folder / sound.name, WavMono16(sound.samples));
    return ok ? 0 : 1;
}
