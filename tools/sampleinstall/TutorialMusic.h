/*
 * The tutorials' background music: for each lesson a short opening tune
 * that the tutor's greeting or demonstration is danced to, a fanfare for a
 * lesson passed and a falling phrase for one failed, in the lesson's key and
 * tempo. Each lasts a few seconds and ends in silence, so that none plays on
 * under the lesson's own song.
 */
#pragma once

#include <vector>

namespace tutorial_music {

enum class Piece { kOpening, kPassed, kFailed };

// Interleaved stereo at the synthesiser's rate; `key` a MIDI note.
std::vector<float> Render(Piece piece, int key, double bpm);

} // namespace tutorial_music
