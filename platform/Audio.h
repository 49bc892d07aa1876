/*
 * The audio system: one output device opened through SDL, 44.1 kHz stereo,
 * fed by the mixer on SDL's audio thread. Sounds are made from files (names
 * already resolved to disk paths) or from bytes in memory, as samples
 * decoded whole or as streams decoded while they play; they live until
 * released or until the system closes. When no device can be opened the
 * system stays silent: it makes no sounds, so every later call on them does
 * nothing. Main thread only, apart from the mixing inside.
 */
#pragma once

#include "platform/AudioMixer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class AudioSystem {
public:
    static constexpr std::uint32_t kVersion = 0x00040300;
    static constexpr int kOutputRate = 44100;

    AudioSystem() = default;
    ~AudioSystem() { Close(); }
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    std::uint32_t GetVersion() const { return kVersion; }
    // Opens the default device with `voices` voices; false, with the reason
    // in LastError, when there is none.
    bool Init(int voices);
    void Close();
    bool IsOpen() const { return m_mixer != nullptr; }
    const std::string& LastError() const { return m_error; }
    // The mixer keeps up on its own; nothing is left for the frame.
    void Update() {}

    AudioSound* CreateSample(const std::string& path, bool loop);
    AudioSound* CreateStream(const std::string& path, bool loop);
    AudioSound* CreateStreamFromMemory(const void* data, std::size_t size, bool loop);
    void ReleaseSound(AudioSound* sound);

    // Null while closed.
    AudioMixer* GetMixer() { return m_mixer.get(); }

private:
    std::unique_ptr<AudioMixer> m_mixer;
    std::uint32_t m_device = 0;
    std::string m_error;
};

} // namespace platform
