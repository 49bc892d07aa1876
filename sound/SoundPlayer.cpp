/*
 * Holds one channel from construction to destruction and plays one sound at a time on it. Play
 * hands a file name to CSysMusic as a sample or a stream, while PlayMusic deciphers the file into
 * m_block and plays from that memory. Volumes come from CSoundMgr, or are 255 when there is none.
 * Without CSysMusic nothing is played, yet Play and PlayMusic still return true.
 */
#include "sound/SoundPlayer.h"

#include "System/QelException.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"

namespace {

// The program's multi-byte code page is GBK.
std::string ToGbk(const std::wstring& wide)
{
    // Each wchar_t is taken as one code point and written as UTF-8, which gbk::FromUtf8 then
    // converts. U+4E2D becomes E4 B8 AD, for example. Surrogates and values from 0x110000 up are
    // dropped.
    std::string utf8;
    for (const wchar_t wc : wide) {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return gbk::FromUtf8(utf8);
}

int SeVolume()
{
    const CSoundMgr* mgr = CSoundMgr::GetInstance();
    return mgr ? mgr->GetSeVolume() : 255;
}

int BgmVolume()
{
    const CSoundMgr* mgr = CSoundMgr::GetInstance();
    return mgr ? mgr->GetBgmVolume() : 255;
}

} // namespace

CSoundPlayer::CSoundPlayer()
{
    CSysMusic* music = CSysMusic::GetInstance();
    m_slot = music ? music->NewChannel() : new CSysChannel;
}

CSoundPlayer::~CSoundPlayer()
{
    // This body runs before m_block is destroyed, so the channel is gone before the memory it may
    // be playing from.
    m_slot->Stop();
    if (CSysMusic* music = CSysMusic::GetInstance()) {
        music->DeleteChannel(m_slot);
    } else {
        m_slot->Release();
        delete m_slot;
    }
}

bool CSoundPlayer::Play(const std::wstring& fileName, int loopMode, bool paused, bool asSample)
{
    m_slot->Release();
    const std::string name = ToGbk(fileName);
    if (CSysMusic* music = CSysMusic::GetInstance()) {
        if (asSample) {
            music->PlaySample(name, m_slot, loopMode, paused);
            m_slot->SetVolume(SeVolume());
        } else {
            music->PlayStream(name, m_slot, loopMode, paused);
            m_slot->SetVolume(BgmVolume());
        }
    }
    // Only a sound loaded paused arms Replay; after any other load Replay does nothing.
    m_replay = paused ? 1 : 0;
    return true;
}

bool CSoundPlayer::PlayMusic(const std::wstring& fileName, const std::uint8_t key[8],
                             const std::uint8_t head[kMusicHeadSize], int loopMode, bool paused, bool asSample)
{
    if (asSample)
        return Play(fileName, loopMode, paused, true);
    // The slot must let go of the old block before clear() ends the life of its contents.
    m_slot->Release();
    m_block.clear();
    m_replay = paused ? 1 : 0;
    CSysMusic* music = CSysMusic::GetInstance();
    if (!music)
        return true;
    try {
        // If this throws, m_block stays empty and the slot stays released.
        m_block = music->Decrypt(ToGbk(fileName), key, head);
    } catch (const CQelException&) {
        // Already logged; the song stays silent instead of ending the game.
        return false;
    }
    // The channel plays from this memory, so m_block must stay unchanged until the slot is
    // released.
    music->PlayFromMemory(m_block.data(), m_slot, loopMode, paused);
    m_slot->SetVolume(BgmVolume());
    return true;
}

void CSoundPlayer::Replay()
{
    if (!m_replay)
        return;
    if (CSysMusic* music = CSysMusic::GetInstance())
        music->Replay(m_slot);
    // Replay uses the effects volume, even for a sound that was loaded at the music volume.
    m_slot->SetVolume(SeVolume());
}

void CSoundPlayer::Stop() { m_slot->Stop(); }

bool CSoundPlayer::IsPlaying() const { return m_slot->IsPlaying(); }
