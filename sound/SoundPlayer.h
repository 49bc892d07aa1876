/*
 * A sound holder for screens, dialogs and the note engine: one slot, and
 * for enciphered music the deciphered block it plays from. A sound loaded
 * paused can be replayed any number of times (key sounds). A ".vkm" that is
 * missing or too short is logged and plays nothing. Must be destroyed
 * before the audio system. Main thread only.
 */
#pragma once

#include "sound/SysMusic.h"

#include <cstdint>
#include <string>
#include <vector>

class CSoundPlayer {
public:
    CSoundPlayer();
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    bool Play(const std::wstring& fileName, int loopMode, bool paused, bool asSample);
    // False when the enciphered file could not be read.
    bool PlayMusic(const std::wstring& fileName, const std::uint8_t key[8], const std::uint8_t head[kMusicHeadSize],
                   int loopMode, bool paused, bool asSample);
    void Replay();
    void Stop();
    bool IsPlaying() const;

    CSysChannel* GetSlot() const { return m_slot; }
    const std::vector<std::uint8_t>& GetBlock() const { return m_block; }

private:
    std::uint8_t m_replay = 0;
    std::vector<std::uint8_t> m_block;
    CSysChannel* m_slot = nullptr;
};
