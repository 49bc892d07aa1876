/*
 * Decoders of the audio layer: PCM or ADPCM WAV (through SDL's loader) and
 * Ogg Vorbis (through libvorbisfile), from a file or from bytes in memory,
 * always giving interleaved stereo float frames at the file's own rate.
 * WAV and whole-loaded Vorbis come out as one block; a Vorbis stream is
 * decoded piece by piece as it is read. Anything that is neither, or does
 * not decode, gives null, never a partial object. A decoder object is used
 * by one thread at a time.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AudioPcm {
    int rate = 0;
    std::vector<float> frames; // stereo interleaved
    std::uint64_t FrameCount() const { return frames.size() / 2; }
};

class AudioStreamDecoder {
public:
    virtual ~AudioStreamDecoder() = default;
    int Rate() const { return m_rate; }
    std::uint64_t LengthFrames() const { return m_length; }
    // Up to `frames` frames into `out`; fewer only at the end or on a decode
    // error.
    virtual int Read(float* out, int frames) = 0;
    virtual bool Rewind() = 0;

protected:
    int m_rate = 0;
    std::uint64_t m_length = 0;
};

// Whole-loaded sounds longer than this are refused.
inline constexpr int kMaxSampleSeconds = 600;

// The file's or the bytes' sound decoded whole; null when it is not a WAV or
// Vorbis sound or does not decode.
std::unique_ptr<AudioPcm> DecodeWholeFile(const std::string& path);
std::unique_ptr<AudioPcm> DecodeWholeMemory(std::shared_ptr<const std::vector<std::uint8_t>> bytes);

// A stream over a Vorbis file or bytes; a WAV is decoded whole and read
// from memory.
std::unique_ptr<AudioStreamDecoder> OpenStreamFile(const std::string& path);
std::unique_ptr<AudioStreamDecoder> OpenStreamMemory(std::shared_ptr<const std::vector<std::uint8_t>> bytes);

} // namespace platform
