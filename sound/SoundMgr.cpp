/*
 * Plays effects, background music, ambient sounds and the dance song, each on channels of its own.
 * A play call turns a number into a file name from a fixed table (a song brings its own name),
 * streams the file into a slot through CSysMusic and then sets the slot's volume. InitChannels
 * must run first: until then the slots are null and the calls return early. Without a CSysMusic
 * instance the slots are plain CSysChannel objects and Stream does nothing.
 */
#include "sound/SoundMgr.h"

#include "System/FrameNow.h"
#include "System/LogMgr.h"
#include "sound/SysMusic.h"
#include "world/Random.h"

#include <cstdio>
#include <vector>

namespace {

// The position in the table is the effect number, so the order must not change. Indices 0 to 14
// give SE_0001 to SE_0015, 15 gives VOICE_0001, 16 to 36 give the SE file of the same number, 37
// to 64 give VOICE_0002 to VOICE_0029, and the 26 named files fill 65 to 90. That makes 91
// entries, which must match kEffectCount, since EffectName checks the index against that constant
// and not against the table's size.
std::vector<std::string> BuildEffectTable()
{
    std::vector<std::string> table;
    char name[32];
    const auto add = [&](bool voice, int number) {
        if (voice)
            std::snprintf(name, sizeof name, "SE\\VOICE_%04d.wav", number);
        else
            std::snprintf(name, sizeof name, "SE\\SE_%04d.wav", number);
        table.emplace_back(name);
    };
    for (int i = 0; i <= 14; ++i)
        add(false, i + 1);
    add(true, 1);
    for (int i = 16; i <= 36; ++i)
        add(false, i);
    for (int i = 37; i <= 64; ++i)
        add(true, i - 35);
    for (const char* n :
         {"SE\\bingo.wav", "SE\\notbingo.wav", "SE\\pullhove.wav", "SE\\pulldown.wav", "SE\\pullup.wav",
          "SE\\fireworks.wav", "SE\\rollspeedup.wav", "SE\\roll.wav", "SE\\rollspeeddown.wav", "SE\\rollstop.wav",
          "SE\\rollflash.wav", "SE\\readygo_showtime.wav", "SE\\showtimeenegy.wav", "SE\\showtime.wav",
          "SE\\showtimeactive.wav", "SE\\showtimeboom.wav", "SE\\electricity.wav", "SE\\showtimewarning.wav",
          "SE\\showtimeend.wav", "SE\\countroll.wav", "SE\\man_lingdang1.wav", "SE\\man_lingdang2.wav",
          "SE\\man_lingdang3.wav", "SE\\woman_lingdang1.wav", "SE\\woman_lingdang2.wav",
          "SE\\woman_lingdang3.wav"})
        table.emplace_back(n);
    return table;
}

const std::vector<std::string>& EffectTable()
{
    static const std::vector<std::string> table = BuildEffectTable();
    return table;
}

// BgmIndexFor relies on these positions: 0 to 11 are the teaching tracks, and from 12 on the order
// does not follow the file numbers. Index 15 is BMG_006 and index 19 is BMG_003, for example. The
// size must stay equal to kBgmCount.
const std::vector<std::string>& BgmTable()
{
    static const std::vector<std::string> table = {
        "BGM\\BGM_TEACHING000.ogg", "BGM\\BGM_TEACHING011.ogg", "BGM\\BGM_TEACHING010.ogg",
        "BGM\\BGM_TEACHING100.ogg", "BGM\\BGM_TEACHING111.ogg", "BGM\\BGM_TEACHING110.ogg",
        "BGM\\BGM_TEACHING200.ogg", "BGM\\BGM_TEACHING211.ogg", "BGM\\BGM_TEACHING210.ogg",
        "BGM\\BGM_TEACHING300.ogg", "BGM\\BGM_TEACHING311.ogg", "BGM\\BGM_TEACHING310.ogg",
        "BGM\\BMG_000.ogg",         "BGM\\BMG_001.ogg",         "BGM\\BMG_002.ogg",
        "BGM\\BMG_006.ogg",         "BGM\\BMG_007.ogg",         "BGM\\BMG_004.ogg",
        "BGM\\BMG_005.ogg",         "BGM\\BMG_003.ogg",
    };
    return table;
}

std::uint32_t NextRandom() { return static_cast<std::uint32_t>(GlobalRandom()()); }

CSysChannel* NewSlot()
{
    CSysMusic* music = CSysMusic::GetInstance();
    return music ? music->NewChannel() : new CSysChannel;
}

// A slot goes back to CSysMusic while that exists; otherwise it is released and deleted here. The
// pointer is taken by reference so that the member ends up null.
void DeleteSlot(CSysChannel*& slot)
{
    if (CSysMusic* music = CSysMusic::GetInstance()) {
        music->DeleteChannel(slot);
    } else if (slot) {
        slot->Release();
        delete slot;
    }
    slot = nullptr;
}

void Stream(const std::string& name, CSysChannel* slot, int loopMode, bool paused)
{
    if (CSysMusic* music = CSysMusic::GetInstance())
        music->PlayStream(name, slot, loopMode, paused);
}

bool IsEffectIndex(int index) { return index >= 0 && index < kEffectCount; }

void LogBadNumber(const char* what, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s out of range: %d", what, value);
    LOG_EVENT(1, text);
}

} // namespace

// The shift leaves 15 random bits, so the first ambient wait is 0 to 19 seconds, counted from
// construction.
CSoundMgr::CSoundMgr()
    : m_ambientStamp(FrameNowOrClock()), m_ambientWait(static_cast<std::int32_t>((NextRandom() >> 17) % 20))
{
}

CSoundMgr::~CSoundMgr()
{
    DeleteSlot(m_bgm);
    for (CSysChannel*& slot : m_effects)
        DeleteSlot(slot);
    DeleteSlot(m_ambient);
    DeleteSlot(m_song);
}

const std::string& CSoundMgr::EffectName(int index)
{
    static const std::string none;
    return IsEffectIndex(index) ? EffectTable()[static_cast<std::size_t>(index)] : none;
}

const std::string& CSoundMgr::BgmName(int index)
{
    static const std::string none;
    return index >= 0 && index < kBgmCount ? BgmTable()[static_cast<std::size_t>(index)] : none;
}

bool CSoundMgr::CreateDevice(std::uint32_t, void*) { return true; }

// Only empty slots are filled, so a second call keeps the existing channels, but it puts the
// stored volumes back to 255.
void CSoundMgr::InitChannels()
{
    m_keyVolumeA = 255;
    m_bgmVolume = 255;
    m_seVolume = 255;
    m_songVolume = 255;
    for (CSysChannel*& slot : m_effects)
        if (!slot)
            slot = NewSlot();
    if (!m_ambient)
        m_ambient = NewSlot();
    if (!m_bgm)
        m_bgm = NewSlot();
    if (!m_song)
        m_song = NewSlot();
}

void CSoundMgr::PlayEffect(int index, bool restartAll, int loopMode)
{
    if (!IsEffectIndex(index)) {
        LogBadNumber("sound effect", index);
        return;
    }
    // InitChannels fills the ten slots together, so the first one stands for all of them.
    if (!m_effects[0])
        return;
    // The counter starts at -1, so the first effect lands on slot 0. After slot 9 it reaches 10,
    // which releases all ten slots and starts over at 0; restartAll forces the same at once.
    ++m_currentEffect;
    if (restartAll || m_currentEffect > kEffectSlotCount - 1) {
        for (CSysChannel* slot : m_effects)
            slot->Release();
        m_currentEffect = 0;
    }
    CSysChannel* slot = m_effects[static_cast<std::size_t>(m_currentEffect)];
    Stream(EffectName(index), slot, loopMode, false);
    slot->SetVolume(m_seVolume);
}

bool CSoundMgr::StopEffects(int mode)
{
    // Before the first effect the index is -1 and must not be used on the array.
    if (m_currentEffect < 0 || !m_effects[0])
        return true;
    // Other modes stop nothing. The rotation is not reset, so the next effect still takes the
    // following slot.
    if (mode == 0) {
        m_effects[static_cast<std::size_t>(m_currentEffect)]->Stop();
    } else if (mode == 1) {
        for (int i = 0; i <= m_currentEffect; ++i)
            m_effects[static_cast<std::size_t>(i)]->Stop();
    }
    return true;
}

// Tests run from special to general, so 1, 5 and 10 must come before the check for types below
// 100. Type 5 gives 17 or 18, while 0 or 7 gives 14, 15 or 16. From 100 on the type names the
// entry directly: 100 gives 0, 119 gives 19, and 120 gives -1.
int CSoundMgr::BgmIndexFor(int type)
{
    if (type < 0)
        return 12;
    if (type == 1)
        return 13;
    if (type == 5)
        return 17 + static_cast<int>(NextRandom() & 1);
    if (type == 10)
        return 19;
    if (type < 100)
        return 14 + static_cast<int>(NextRandom() % 3);
    return type - 100 < kBgmCount ? type - 100 : -1;
}

void CSoundMgr::PlayBgm(int screenType, int loopMode)
{
    if (!m_bgm)
        return;
    // A type without an entry leaves the music that plays alone.
    const int index = BgmIndexFor(screenType);
    if (index < 0) {
        LogBadNumber("music screen type", screenType);
        return;
    }
    m_bgm->Release();
    Stream(BgmName(index), m_bgm, loopMode, false);
    m_bgm->SetVolume(m_bgmVolume);
}

void CSoundMgr::PauseBgm(bool pause)
{
    if (!m_bgm)
        return;
    if (pause)
        m_bgm->Pause();
    else
        m_bgm->Resume();
}

void CSoundMgr::StopBgm()
{
    if (m_bgm)
        m_bgm->Stop();
}

// Meant to be called again and again; most of the work is deciding whether the wait has run out.
void CSoundMgr::PlayAmbient(int effectIndex)
{
    if (!m_ambient)
        return;
    const std::uint32_t now = FrameNowOrClock();
    // The unsigned subtraction stays right when the millisecond clock wraps. Whole seconds must
    // exceed the wait: with a wait of 5, 5999 ms still returns and 6000 ms goes on.
    if ((now - m_ambientStamp) / 1000 <= static_cast<std::uint32_t>(m_ambientWait))
        return;
    // This return leaves the stamp alone, so the next call tries again.
    if (!m_ambient->IsPlaying() && m_ambient->GetState() == 2)
        return;
    if (!IsEffectIndex(effectIndex)) {
        LogBadNumber("ambient effect", effectIndex);
        return;
    }
    Stream(EffectName(effectIndex), m_ambient, 0, false);
    m_ambientStamp = now;
    std::uint32_t length = 0;
    m_ambient->GetLengthSeconds(length);
    // The wait is counted from the start of the sound, so its length is added to a random 0 to 29
    // seconds. A 4 second sound with a draw of 10 waits 14, and the next may start after 15
    // seconds.
    m_ambientWait = static_cast<std::int32_t>(length + (NextRandom() >> 17) % 30);
    m_ambient->SetVolume(m_seVolume);
}

void CSoundMgr::StopAmbient()
{
    if (m_ambient)
        m_ambient->Stop();
}

void CSoundMgr::PlaySong(const std::string& fileName)
{
    if (!m_song)
        return;
    m_song->Release();
    // Loaded paused; ResumeSong or PauseSong(false) sets it going.
    Stream(fileName, m_song, 0, true);
    m_song->SetVolume(m_songVolume);
}

void CSoundMgr::ResumeSong()
{
    if (m_song)
        m_song->Resume();
}

void CSoundMgr::StopSong()
{
    if (m_song)
        m_song->Stop();
}

int CSoundMgr::GetSongSecondsLeft() const
{
    if (!m_song)
        return 0;
    std::uint32_t length = 0, position = 0;
    m_song->GetLengthSeconds(length);
    m_song->GetPositionSeconds(position);
    // Both values become signed before the subtraction, so a position past the length gives a
    // negative number and not a huge one.
    return static_cast<int>(length) - static_cast<int>(position);
}

void CSoundMgr::SetBgmVolume(int value, int)
{
    m_bgmVolume = value;
    if (m_bgm)
        m_bgm->SetVolume(value);
}

// Only stored: effects and ambient sounds already playing keep their volume, and the next ones
// started take the new value.
void CSoundMgr::SetSeVolume(int value, int) { m_seVolume = value; }

void CSoundMgr::SetSongVolume(int value)
{
    m_songVolume = value;
    if (m_song)
        m_song->SetVolume(value);
}

void CSoundMgr::PauseSong(bool pause)
{
    if (!m_song)
        return;
    if (pause)
        m_song->Pause();
    else
        m_song->Resume();
}

// Rounds down: 2999 ms gives 2.
int CSoundMgr::GetSongPosition() const { return static_cast<int>(GetSongPositionMs() / 1000); }

std::uint32_t CSoundMgr::GetSongPositionMs() const
{
    std::uint32_t ms = 0;
    if (m_song && m_song->HasSound())
        m_song->GetPositionMs(ms);
    return ms;
}

int CSoundMgr::GetSongLength() const
{
    std::uint32_t seconds = 0;
    if (m_song)
        m_song->GetLengthSeconds(seconds);
    return static_cast<int>(seconds);
}

void CSoundMgr::SetSongFrequency(float hz)
{
    if (m_song)
        m_song->SetFrequency(hz);
}

float CSoundMgr::GetSongBaseFrequency() const { return m_song ? m_song->GetBaseFrequency() : 0.0f; }
