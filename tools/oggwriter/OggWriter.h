/*
 * Ogg Vorbis encoding of synthesised sound, for the sample installation's
 * songs and the audio tests' fixtures. Samples are interleaved floats in
 * [-1, 1]; the result is a whole Ogg file in memory, empty when the encoder
 * refuses the format.
 */
#pragma once

#include <string>
#include <vector>

std::string EncodeOggVorbis(const std::vector<float>& interleaved, int channels, int rate, float quality = 0.3f);
