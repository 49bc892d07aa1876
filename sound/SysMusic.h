/*
 * The audio system of the game client: one audio device with 32 voices,
 * playback slots (CSysChannel) that pair a voice with the sound it plays,
 * three ways to start a sound (a sample loaded whole, a stream from a file,
 * a stream from a deciphered block in memory) and the deciphering of ".vkm"
 * music. Names are resource names (GBK, '\' separators) resolved below the
 * installation folder. Starting a sound on a slot releases the slot's
 * previous sound first. Without an audio device the game runs silent: no
 * sound is made, and slots without a sound do nothing. A device that rested
 * closed through a silence and does not open again leaves the game silent
 * the same way from the next Update on, said once in the log. Main thread
 * only.
 */
#pragma once

#include "System/Singleton.h"
#include "platform/Audio.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CSysChannel {
public:
    // 0..255.
    void SetVolume(int value);
    // Whole seconds; 0 without a sound.
    void GetLengthSeconds(std::uint32_t& seconds) const;
    // Whole seconds; unchanged without a voice.
    void GetPositionSeconds(std::uint32_t& seconds) const;
    // Milliseconds; false (and unchanged) without a voice.
    bool GetPositionMs(std::uint32_t& ms) const;
    // Playback rate in frames per second; nothing without a voice.
    void SetFrequency(float hz);
    // The sound's own rate when it started; 0 without one.
    float GetBaseFrequency() const { return m_baseFrequency; }
    // A paused voice counts as playing.
    bool IsPlaying() const;
    void Pause();
    void Resume();
    void Stop();
    // Stops and releases the sound, when there is one.
    void Release();

    std::int32_t GetState() const { return m_state; }
    std::int32_t GetId() const { return m_id; }
    bool HasSound() const { return m_sound != nullptr; }
    bool IsPaused() const { return m_paused != 0; }
    platform::AudioChannel GetChannel() const { return m_channel; }

private:
    friend class CSysMusic;
    platform::AudioChannel m_channel;
    platform::AudioSound* m_sound = nullptr;
    std::int32_t m_state = 0; // 0 new, 2 paused, 3 stopped
    std::uint8_t m_paused = 0;
    std::int32_t m_id = 0;
    float m_baseFrequency = 0;
};

inline constexpr std::size_t kMusicHeadSize = 512;

class CSysMusic : public TSingleton<CSysMusic> {
public:
    CSysMusic();
    virtual ~CSysMusic();

    // Opens the audio device; true even when there is none (then silent).
    virtual bool Init();
    // Once a frame.
    virtual void Update();

    CSysChannel* NewChannel();
    void DeleteChannel(CSysChannel* slot);

    // Loop mode 0 plays once, 1 loops; any other mode starts nothing.
    void PlaySample(const std::string& name, CSysChannel* slot, int loopMode, bool paused);
    void PlayStream(const std::string& name, CSysChannel* slot, int loopMode, bool paused);
    // A block from Decrypt, of the last deciphered length.
    void PlayFromMemory(const std::uint8_t* data, CSysChannel* slot, int loopMode, bool paused);
    void Replay(CSysChannel* slot);

    // Deciphers the ".vkm" file that stands for `musicName` with the key and
    // the 512-byte head block the server sent for the song. Raises "音乐文件错误"
    // when the file is missing or too short.
    std::vector<std::uint8_t> Decrypt(const std::string& musicName, const std::uint8_t key[8],
                                      const std::uint8_t head[kMusicHeadSize]);

    bool GetLastPaused() const { return m_paused != 0; }
    std::uint32_t GetLastDecryptedLength() const { return m_decryptedLength; }
    // Null without an audio device.
    platform::AudioMixer* GetMixer() { return m_system.GetMixer(); }

private:
    enum class Source { Sample, Stream, Memory };
    void Play(Source source, const std::string& name, const std::uint8_t* data, CSysChannel* slot, int loopMode,
              bool paused);

    platform::AudioSystem m_system;
    std::int32_t m_liveSlots = 0;
    std::uint8_t m_paused = 0;
    std::array<std::uint8_t, 8> m_musicKey{};
    std::uint8_t m_musicConstant = 0;
    std::uint32_t m_decryptedLength = 0;
};
