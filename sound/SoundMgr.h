/*
 * The sound service: effects by number from a fixed table, played on ten
 * slots in rotation (the eleventh effect cuts all ten and starts again at
 * slot 0); background music chosen by screen type; one ambient effect
 * repeated at random intervals during play; the song of a dance on its own
 * slot, started paused until the chart clock resumes it; and the three
 * volumes the options set (0..255). Effect numbers or screen types outside
 * the tables play nothing and are logged. Missing sound files play nothing.
 * Main thread only; deleted before the audio system.
 */
#pragma once

#include "System/Singleton.h"

#include <array>
#include <cstdint>
#include <string>

class CSysChannel;

inline constexpr int kEffectCount = 91;
inline constexpr int kBgmCount = 20;
inline constexpr int kEffectSlotCount = 10;

class CSoundMgr : public TSingleton<CSoundMgr> {
public:
    CSoundMgr();
    virtual ~CSoundMgr();

    // There is no device of its own: always true.
    virtual bool CreateDevice(std::uint32_t flags, void* window);
    virtual void InitChannels();

    void PlayEffect(int index, bool restartAll, int loopMode);
    // Mode 0 stops the current effect slot, 1 the slots up to it.
    bool StopEffects(int mode);
    void PlayBgm(int screenType, int loopMode);
    void PauseBgm(bool pause);
    void StopBgm();
    void PlayAmbient(int effectIndex);
    void StopAmbient();
    void PlaySong(const std::string& fileName);
    void ResumeSong();
    void StopSong();
    int GetSongSecondsLeft() const;
    // The companion's song controls. Positions and lengths are whole
    // seconds, 0 without a song; the millisecond position is for a resume
    // that must land where the music is.
    void PauseSong(bool pause);
    int GetSongPosition() const;
    std::uint32_t GetSongPositionMs() const;
    int GetSongLength() const;
    // Nothing without a song slot.
    void SetSongFrequency(float hz);
    // The playing song's own rate; 0 without one.
    float GetSongBaseFrequency() const;

    void SetBgmVolume(int value, int apply);
    void SetSeVolume(int value, int apply);
    // Kept for the next song and applied to the playing one at once.
    void SetSongVolume(int value);
    int GetBgmVolume() const { return m_bgmVolume; }
    int GetSeVolume() const { return m_seVolume; }
    int GetSongVolume() const { return m_songVolume; }
    int GetVolumeA() const { return m_keyVolumeA; }
    int GetVolumeB() const { return m_keyVolumeB; }

    bool PlayKeySound(int, int, int, int) { return true; }
    void Nop(int, int) {}

    static const std::string& EffectName(int index);
    static const std::string& BgmName(int index);
    // The table index PlayBgm takes for the type; -1 when it has none.
    // Draws from the global generator for the types that choose at random.
    static int BgmIndexFor(int screenType);

    int GetCurrentEffect() const { return m_currentEffect; }
    CSysChannel* GetEffectSlot(int i) const { return m_effects[static_cast<std::size_t>(i)]; }
    CSysChannel* GetBgmSlot() const { return m_bgm; }
    CSysChannel* GetAmbientSlot() const { return m_ambient; }
    CSysChannel* GetSongSlot() const { return m_song; }
    int GetAmbientWait() const { return m_ambientWait; }

private:
    std::int32_t m_keyVolumeA = 0;
    std::int32_t m_keyVolumeB = 0;
    std::int32_t m_bgmVolume = 0;
    std::int32_t m_seVolume = 0;
    CSysChannel* m_bgm = nullptr;
    std::array<CSysChannel*, kEffectSlotCount> m_effects{};
    CSysChannel* m_ambient = nullptr;
    CSysChannel* m_song = nullptr;
    std::int32_t m_songVolume = 0;
    std::int32_t m_currentEffect = -1;
    std::uint32_t m_ambientStamp = 0;
    std::int32_t m_ambientWait = 0;
};
