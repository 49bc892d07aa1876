/*
 * Sounds made by the tests: WAV files with a header written byte by byte,
 * Ogg Vorbis files encoded on the spot, and the reading of what SDL's disk
 * audio driver wrote (stereo float frames).
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio_fixtures {

// A 16-bit PCM WAV of `frames` frames of a sine at `hz` with peak `amplitude`.
std::string MakeWav(int rate, int channels, int frames, double hz, double amplitude);
// An Ogg Vorbis file of the given length of a sine.
std::string MakeOgg(int rate, int channels, double seconds, double hz, double amplitude);

std::vector<float> ReadFloatFrames(const std::string& path);

// Peak of |sample| over frames [begin, end) of stereo data.
float Peak(const std::vector<float>& stereo, std::size_t begin, std::size_t end);

// First and one-past-last frame whose level exceeds `threshold`; begin ==
// end when there is none.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};
Span LoudSpan(const std::vector<float>& stereo, float threshold);

} // namespace audio_fixtures
