/*
 * The audio system: one output device opened through SDL, 44.1 kHz stereo,
 * fed by the mixer on SDL's audio thread. Sounds are made from files (names
 * already resolved to disk paths) or from bytes in memory, as samples
 * decoded whole or as streams decoded while they play; they live until
 * released or until the system closes. When no device can be opened the
 * system stays silent: it makes no sounds, so every later call on them does
 * nothing. Once nothing has played for kSilenceBeforeCloseMs the device is
 * closed, so that a silent program keeps no audio thread awake; the mixer
 * and its sounds stay, and a voice that starts opens the device again at
 * once, so it is heard from its start. When the device cannot be opened
 * again the system closes at the next Update and is silent from then on.
 * Main thread only, apart from the mixing inside.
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
    // Long enough that music with a pause between its songs never closes
    // the device; the game nearly always has music.
    static constexpr std::uint32_t kSilenceBeforeCloseMs = 2000;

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
    // False while the device rests closed through a silence.
    bool IsDeviceOpen() const { return m_device != 0; }
    // Once a frame: closes the device after a silence, or the system when
    // the device could not be opened again.
    void Update();

    AudioSound* CreateSample(const std::string& path, bool loop);
    AudioSound* CreateStream(const std::string& path, bool loop);
    AudioSound* CreateStreamFromMemory(const void* data, std::size_t size, bool loop);
    void ReleaseSound(AudioSound* sound);

    // Null while closed.
    AudioMixer* GetMixer() { return m_mixer.get(); }

private:
    bool OpenDevice();
    void CloseDevice();
    void OnVoiceStarted();

    std::unique_ptr<AudioMixer> m_mixer;
    std::uint32_t m_device = 0;
    std::string m_error;
    std::uint32_t m_lastSound = 0; // GetTickCount when a voice last ran
    bool m_deviceLost = false;
};

} // namespace platform
