#include "tools/sampleinstall/TutorialMusic.h"

#include "tools/sampleinstall/Synth.h"

using namespace synth;

namespace tutorial_music {

namespace {

// A bar of a plucked tune rising through the key's chord over a pad and a
// kick on the beats, then the home chord rung out on a bell: about as long
// as the tutor's greeting.
std::vector<float> Opening(int key, double beat)
{
    Mix mix(5.5 * beat + 0.6);
    const int tune[] = {0, 4, 7, 9, 7, 4, 7, 11};
    for (int i = 0; i < 8; ++i)
        mix.Add(i * beat / 2, Pluck(NoteHz(key + 12 + tune[i]), beat, std::uint32_t(3 + i)), 0.45f,
                i % 2 ? 0.25f : -0.25f);
    mix.Add(0, Pad({NoteHz(key), NoteHz(key + 4), NoteHz(key + 7)}, 2 * beat), 0.3f);
    mix.Add(2 * beat, Pad({NoteHz(key - 5), NoteHz(key + 2), NoteHz(key + 7)}, 2 * beat), 0.3f);
    for (int b = 0; b < 4; ++b) {
        mix.Add(b * beat, Kick(), 0.7f);
        mix.Add(b * beat + beat / 2, HiHat(7, false), 0.18f, 0.3f);
    }
    mix.Add(4 * beat, Kick(), 0.8f);
    mix.Add(4 * beat, Pad({NoteHz(key), NoteHz(key + 4), NoteHz(key + 7), NoteHz(key + 12)}, 1.5 * beat), 0.35f);
    mix.Add(4 * beat, Bell(NoteHz(key + 24), 1.5 * beat + 0.5), 0.35f);
    mix.Add(4 * beat, HiHat(9, true), 0.3f);
    mix.Finish(0.8);
    return mix.Interleaved();
}

// A bright run up the major chord to a held lead note over the home chord
// with a cymbal.
std::vector<float> Passed(int key, double beat)
{
    Mix mix(5 * beat + 1.0);
    const int run[] = {0, 4, 7, 12};
    for (int i = 0; i < 4; ++i) {
        mix.Add(i * beat / 3, Lead(NoteHz(key + 12 + run[i]), beat / 3), 0.22f);
        mix.Add(i * beat / 3, Bell(NoteHz(key + 24 + run[i]), 0.5), 0.25f, i % 2 ? 0.3f : -0.3f);
    }
    const double at = 4 * beat / 3;
    mix.Add(at, Lead(NoteHz(key + 24), 2.5 * beat), 0.25f);
    mix.Add(at, Pad({NoteHz(key), NoteHz(key + 4), NoteHz(key + 7), NoteHz(key + 12)}, 3 * beat), 0.4f);
    mix.Add(at, Kick(), 0.8f);
    mix.Add(at, HiHat(11, true), 0.4f);
    mix.Add(at + beat, Bell(NoteHz(key + 31), 2 * beat), 0.25f, 0.4f);
    mix.Finish(0.8);
    return mix.Interleaved();
}

// Three notes falling by steps and a slide down, over a soft minor chord.
std::vector<float> Failed(int key, double beat)
{
    Mix mix(5 * beat + 1.0);
    const int fall[] = {7, 6, 5};
    for (int i = 0; i < 3; ++i)
        mix.Add(i * beat, Lead(NoteHz(key + 12 + fall[i]), beat * 0.8), 0.2f);
    mix.Add(3 * beat, Glide(NoteHz(key + 16), NoteHz(key + 9), 1.5 * beat), 0.3f);
    mix.Add(0, Pad({NoteHz(key - 12), NoteHz(key + 3), NoteHz(key + 7)}, 4.5 * beat), 0.25f);
    mix.Add(3 * beat, Bell(NoteHz(key), 1.5 * beat), 0.2f);
    mix.Finish(0.8);
    return mix.Interleaved();
}

} // namespace

std::vector<float> Render(Piece piece, int key, double bpm)
{
    const double beat = 60.0 / bpm;
    switch (piece) {
    case Piece::kOpening: return Opening(key, beat);
    case Piece::kPassed: return Passed(key, beat);
    default: return Failed(key, beat);
    }
}

} // namespace tutorial_music
