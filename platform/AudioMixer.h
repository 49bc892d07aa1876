/*
 * The mixer under the audio system: sounds (whole-loaded samples or
 * streams decoded as they play) and a fixed set of voices that play them
 * into interleaved stereo float output at one rate. A channel handle stays
 * valid until its voice ends, is stopped or is taken over; calls on a stale
 * handle do nothing and report "not playing". A paused voice counts as
 * playing. When every voice is busy, the voice that has played a sample
 * longest is taken over; when every voice plays a stream, the one started
 * first. A stream plays on one voice at a time: playing it again restarts it.
 * Samples are brought to the output rate once, when loaded; streams of
 * another rate and changed frequencies go through an SDL_AudioStream per
 * voice.
 * Every call takes the mixer's lock, so Mix may run on the audio thread
 * while the others run on the main thread. The start handler is called on
 * the thread that started the voice, once the lock is let go, so it may
 * open the device that calls Mix.
 */
#pragma once

#include "platform/AudioDecoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class AudioSound;

struct AudioChannel {
    int index = -1;
    std::uint32_t generation = 0;
    explicit operator bool() const { return index >= 0; }
};

class AudioMixer {
public:
    AudioMixer(int outputRate, int voices);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int OutputRate() const { return m_outputRate; }
    int VoiceCount() const;

    // Null when the file or bytes are missing or do not decode. Memory
    // sounds keep their own copy of the bytes.
    AudioSound* CreateSample(const std::string& path, bool loop);
    AudioSound* CreateStream(const std::string& path, bool loop);
    AudioSound* CreateStreamFromMemory(const void* data, std::size_t size, bool loop);
    // Stops the voices playing the sound, then frees it.
    void ReleaseSound(AudioSound* sound);
    std::uint32_t GetLengthMs(const AudioSound* sound) const;

    AudioChannel Play(AudioSound* sound, bool paused);
    bool IsPlaying(AudioChannel channel) const;
    bool GetPaused(AudioChannel channel) const;
    void SetPaused(AudioChannel channel, bool paused);
    void Stop(AudioChannel channel);
    void SetVolume(AudioChannel channel, float volume);
    float GetVolume(AudioChannel channel) const;
    // Source milliseconds played (within the loop for looping sounds).
    bool GetPositionMs(AudioChannel channel, std::uint32_t& ms) const;
    // Playback rate in frames per second; the sound's own rate at start.
    void SetFrequency(AudioChannel channel, float hz);
    float GetFrequency(AudioChannel channel) const;
    int PlayingCount() const;
    // The playing voices that are not paused: those the output moves on.
    int RunningCount() const;
    // Called whenever a voice starts to run: played unpaused, or resumed.
    void SetStartHandler(std::function<void()> handler);

    // Mixes `frames` stereo frames into `out`, replacing what it held.
    void Mix(float* out, int frames);

private:
    struct Voice;
    AudioSound* Register(std::unique_ptr<AudioSound> sound);
    // A streamed sound over `decoder`; null when there is none.
    AudioSound* RegisterStream(std::unique_ptr<AudioStreamDecoder> decoder, bool loop);
    Voice* Find(AudioChannel channel);
    const Voice* Find(AudioChannel channel) const;
    void EndVoice(Voice& voice);
    int PickVoice() const;
    int Pull(Voice& voice, float* out, int frames);
    int Render(Voice& voice, float* out, int frames);
    void SetRate(Voice& voice, float hz);

    const int m_outputRate;
    mutable std::mutex m_mutex;
    std::vector<Voice> m_voices;
    std::vector<std::unique_ptr<AudioSound>> m_sounds;
    std::vector<float> m_scratch;
    std::vector<float> m_pullScratch;
    std::uint64_t m_serial = 0;
    std::function<void()> m_onStart;
};

} // namespace platform
