/*
 * Gives both sound classes bodies that play nothing: music Init reports failure, CreateDevice
 * reports success, and the volume setters only store their value.
 */
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"

CSysMusic::~CSysMusic() = default;
bool CSysMusic::Init() { return false; }
void CSysMusic::Update() {}

CSoundMgr::~CSoundMgr() = default;
bool CSoundMgr::CreateDevice(std::uint32_t, void*) { return true; }
void CSoundMgr::InitChannels() {}
void CSoundMgr::SetBgmVolume(std::uint8_t volume, int) { m_bgmVolume = volume; }
void CSoundMgr::SetSeVolume(std::uint8_t volume, int) { m_seVolume = volume; }
void CSoundMgr::SetSongVolume(std::uint8_t volume) { m_songVolume = volume; }
