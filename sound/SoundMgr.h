/*
 * The sound manager: effects, background music and the song channel. Until
 * the audio work lands it keeps only the three volumes.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>

class CSoundMgr : public TSingleton<CSoundMgr> {
public:
    virtual ~CSoundMgr();
    bool CreateDevice(std::uint32_t flags, void* window);
    void InitChannels();
    void SetBgmVolume(std::uint8_t volume, int apply);
    void SetSeVolume(std::uint8_t volume, int apply);
    void SetSongVolume(std::uint8_t volume);

    std::uint8_t GetBgmVolume() const { return m_bgmVolume; }
    std::uint8_t GetSeVolume() const { return m_seVolume; }
    std::uint8_t GetSongVolume() const { return m_songVolume; }

private:
    std::uint8_t m_bgmVolume = 0;
    std::uint8_t m_seVolume = 0;
    std::uint8_t m_songVolume = 0;
};
