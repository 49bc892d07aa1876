/*
 * Starts sounds on playback slots, steers their voices and deciphers ".vkm" music into memory.
 * Slots hold handles only and reach the device through the CSysMusic singleton's mixer on every
 * call, so they turn quiet when the singleton or its mixer is null. The three public play calls
 * meet in one private Play, which releases the slot's old sound, creates the new one and starts
 * its voice. Music from memory needs Decrypt first, because the block's length passes to Play
 * through a member, not an argument.
 */
#include "sound/SysMusic.h"

#include "Lerko/DesCrypt.h"
#include "System/LogMgr.h"
#include "System/QelException.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"

#include <algorithm>

namespace {

// Stand-ins until the installation names its own ("MusicKey", "MusicConstant").
constexpr std::array<std::uint8_t, 8> kDefaultMusicKey{0x3A, 0x91, 0x5C, 0x07, 0xE4, 0x62, 0xB8, 0x1F};
constexpr std::uint8_t kDefaultMusicConstant = 0x6D;

// In bytes, counted with the head block. Being a multiple of 8, it lets DES run over the first
// part of a longer block without padding.
constexpr std::size_t kWholeKeyLimit = 1024;
// 256 MiB, so the head plus the file stays well within the 32-bit length that Decrypt stores.
constexpr std::size_t kMaxMusicFile = 256u << 20;

constexpr const char* kMusicFileError = "\xD2\xF4\xC0\xD6\xCE\xC4\xBC\xFE\xB4\xED\xCE\xF3"; // "音乐文件错误"

platform::AudioMixer* Mixer()
{
    CSysMusic* music = CSysMusic::GetInstance();
    return music ? music->GetMixer() : nullptr;
}

// The name with its extension replaced by ".vkm"; empty when the last
// component has no extension.
std::string VkmName(const std::string& name)
{
    std::size_t dot = std::string::npos;
    // Steps by whole GBK characters, because the second byte of a character can equal '\' and
    // would otherwise pass for a separator.
    for (std::size_t i = 0; i < name.size(); i = gbk::Next(name, i)) {
        if (name[i] == '.')
            dot = i;
        else if (name[i] == '\\' || name[i] == '/')
            dot = std::string::npos;
    }
    // A separator forgets earlier dots: "a.b\song" gives an empty name, while "a.b\song.mp3" gives
    // "a.b\song.vkm".
    if (dot == std::string::npos)
        return {};
    return name.substr(0, dot) + ".vkm";
}

} // namespace

void CSysChannel::SetVolume(int value)
{
    // Maps 0..255 to 0.0..1.0, so 51 becomes 0.2. The value is not clamped here.
    if (platform::AudioMixer* mixer = Mixer(); mixer && m_channel)
        mixer->SetVolume(m_channel, static_cast<float>(value) / 255.0f);
}

void CSysChannel::GetLengthSeconds(std::uint32_t& seconds) const
{
    platform::AudioMixer* mixer = Mixer();
    seconds = m_sound && mixer ? mixer->GetLengthMs(m_sound) / 1000 : 0;
}

void CSysChannel::GetPositionSeconds(std::uint32_t& seconds) const
{
    std::uint32_t ms = 0;
    if (platform::AudioMixer* mixer = Mixer(); mixer && m_channel && mixer->GetPositionMs(m_channel, ms))
        seconds = ms / 1000;
}

bool CSysChannel::GetPositionMs(std::uint32_t& ms) const
{
    platform::AudioMixer* mixer = Mixer();
    return mixer && m_channel && mixer->GetPositionMs(m_channel, ms);
}

void CSysChannel::SetFrequency(float hz)
{
    // The test drops zero and negative rates, and NaN too, since it compares false.
    if (platform::AudioMixer* mixer = Mixer(); mixer && m_channel && hz > 0)
        mixer->SetFrequency(m_channel, hz);
}

bool CSysChannel::IsPlaying() const
{
    platform::AudioMixer* mixer = Mixer();
    return mixer && m_channel && mixer->IsPlaying(m_channel);
}

void CSysChannel::Pause()
{
    if (platform::AudioMixer* mixer = Mixer(); mixer && m_channel)
        mixer->SetPaused(m_channel, true);
    // Set even when there is no voice, so IsPaused tells what was last asked of the slot, not what
    // the device does.
    m_paused = 1;
    m_state = 2;
}

void CSysChannel::Resume()
{
    if (platform::AudioMixer* mixer = Mixer(); mixer && m_channel)
        mixer->SetPaused(m_channel, false);
    m_paused = 0;
}

void CSysChannel::Stop()
{
    if (IsPlaying() || !m_sound) {
        if (platform::AudioMixer* mixer = Mixer(); mixer && m_channel)
            mixer->Stop(m_channel);
        m_channel = {};
    }
    m_state = 3;
}

void CSysChannel::Release()
{
    if (!m_sound)
        return;
    // The voice has to stop before the sound it plays is released.
    Stop();
    if (platform::AudioMixer* mixer = Mixer())
        mixer->ReleaseSound(m_sound);
    m_sound = nullptr;
    m_baseFrequency = 0;
}

CSysMusic::CSysMusic() : m_musicKey(kDefaultMusicKey), m_musicConstant(kDefaultMusicConstant)
{
    const platform::InstallConfig& config = platform::GetInstallConfig();
    std::string error;
    if (const auto key = config.GetHexBytes("MusicKey", 8, error))
        std::copy(key->begin(), key->end(), m_musicKey.begin());
    if (!error.empty())
        LOG_EVENT(2, error.c_str());
    // Cleared so that a bad key is not logged a second time after the constant is read.
    error.clear();
    // A value such as 0x100 is refused and logged, and the default stays in force.
    if (const auto constant = config.GetU32("MusicConstant", error); constant && *constant <= 0xFF)
        m_musicConstant = static_cast<std::uint8_t>(*constant);
    else if (constant)
        LOG_EVENT(2, "install.cfg: MusicConstant is not a byte");
    if (!error.empty())
        LOG_EVENT(2, error.c_str());
}

// The log is gone by now: nothing here may log. The temporary files of
// other programs stay where they are.
CSysMusic::~CSysMusic() { m_system.Close(); }

bool CSysMusic::Init()
{
    if (m_system.GetVersion() < 0x40202)
        return false;
    if (!m_system.Init(32)) {
        const std::string text = "No audio device, the game runs without sound: " + m_system.LastError();
        LOG_EVENT(2, text.c_str());
    }
    return true;
}

void CSysMusic::Update()
{
    // Comparing the state before and after logs only the change from open to closed, not every
    // silent frame.
    const bool wasOpen = m_system.IsOpen();
    m_system.Update();
    if (wasOpen && !m_system.IsOpen()) {
        const std::string text = "The audio device did not open again, the game runs on without sound: " +
                                 m_system.LastError();
        LOG_EVENT(2, text.c_str());
    }
}

CSysChannel* CSysMusic::NewChannel()
{
    auto* slot = new CSysChannel;
    slot->m_id = m_liveSlots++;
    return slot;
}

void CSysMusic::DeleteChannel(CSysChannel* slot)
{
    if (!slot)
        return;
    --m_liveSlots;
    // Release returns early on a slot without a sound, so Stop is called on its own to cover that
    // case.
    slot->Stop();
    slot->Release();
    delete slot;
}

void CSysMusic::Play(Source source, const std::string& name, const std::uint8_t* data, CSysChannel* slot,
                     int loopMode, bool paused)
{
    // Checked before the release below, so a call with a bad loop mode leaves the slot's current
    // sound playing.
    if (!slot || (loopMode != 0 && loopMode != 1))
        return;
    const bool loop = loopMode == 1;
    // Releasing here keeps a sound from being lost when a caller forgets.
    slot->Release();
    // Release does nothing on a slot without a sound, so the old voice and rate are cleared here
    // in any case.
    slot->m_channel = {};
    slot->m_baseFrequency = 0;
    platform::AudioSound* sound = nullptr;
    if (source == Source::Memory) {
        if (data)
            sound = m_system.CreateStreamFromMemory(data, m_decryptedLength, loop);
    } else if (const auto path = platform::ResolveInstallPath(name)) {
        sound = source == Source::Sample ? m_system.CreateSample(*path, loop) : m_system.CreateStream(*path, loop);
    }
    // This is the system's own flag, read by GetLastPaused. The slot's flag changes only in Pause
    // and Resume.
    m_paused = paused ? 1 : 0;
    slot->m_sound = sound;
    if (!sound) {
        // Without a device every sound fails, so only failures on an open device are logged.
        if (m_system.IsOpen()) {
            const std::string text = "sound not played: " + name;
            LOG_EVENT(1, text.c_str());
        }
        return;
    }
    slot->m_channel = m_system.GetMixer()->Play(sound, paused);
    slot->m_baseFrequency = m_system.GetMixer()->GetFrequency(slot->m_channel);
}

void CSysMusic::PlaySample(const std::string& name, CSysChannel* slot, int loopMode, bool paused)
{
    Play(Source::Sample, name, nullptr, slot, loopMode, paused);
}

void CSysMusic::PlayStream(const std::string& name, CSysChannel* slot, int loopMode, bool paused)
{
    Play(Source::Stream, name, nullptr, slot, loopMode, paused);
}

void CSysMusic::PlayFromMemory(const std::uint8_t* data, CSysChannel* slot, int loopMode, bool paused)
{
    Play(Source::Memory, std::string(), data, slot, loopMode, paused);
}

void CSysMusic::Replay(CSysChannel* slot)
{
    if (!slot || !slot->m_sound)
        return;
    // Starts the sound already loaded, without resolving or reading its file again. The loop mode
    // stays as given at creation.
    if (platform::AudioMixer* mixer = GetMixer())
        slot->m_channel = mixer->Play(slot->m_sound, false);
}

std::vector<std::uint8_t> CSysMusic::Decrypt(const std::string& musicName, const std::uint8_t key[8],
                                             const std::uint8_t head[kMusicHeadSize])
{
    const std::string fileName = VkmName(musicName);
    const auto path = fileName.empty() ? std::nullopt : platform::ResolveInstallPath(fileName);
    const auto file = path ? platform::ReadSmallFile(*path, kMaxMusicFile) : std::nullopt;
    // A name without an extension, an unresolved path and a failed read all end here. Two bytes
    // are the least that leave one byte of music after the first is dropped.
    if (!file || file->size() < 2)
        THROW_ERROR("%s", kMusicFileError);

    // The file's first byte is dropped; the server's head block takes its place.
    std::vector<std::uint8_t> block(kMusicHeadSize + file->size() - 1);
    std::copy(head, head + kMusicHeadSize, block.begin());
    std::copy(file->begin() + 1, file->end(), block.begin() + kMusicHeadSize);
    const std::size_t n = block.size();
    // A 513-byte file makes a block of exactly 1024 and is deciphered whole with the
    // installation's key. From 514 bytes on, the song's key serves the first 1024 bytes and the
    // constant the rest.
    if (n <= kWholeKeyLimit) {
        // DES works on 8-byte units, so the block is padded with zeros and cut back afterwards:
        // 513 bytes grow to 520 and return to 513.
        block.resize((n + 7) / 8 * 8, 0);
        DesCrypt(block.data(), block.data(), static_cast<int>(block.size()), m_musicKey.data(), 8, true);
        block.resize(n);
    } else {
        DesCrypt(block.data(), block.data(), static_cast<int>(kWholeKeyLimit), key, 8, true);
        // The subtraction wraps within a byte: with a constant of 10, a byte of 12 becomes 254.
        for (std::size_t i = kWholeKeyLimit; i < n; ++i)
            block[i] = static_cast<std::uint8_t>(m_musicConstant - block[i]);
    }
    // Set only on success, so a throw above keeps the previous length. Play a block before
    // deciphering the next, or it gets the wrong length.
    m_decryptedLength = static_cast<std::uint32_t>(n);
    return block;
}
