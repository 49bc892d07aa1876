/*
 * Keeps the player's options and the two flags of the config file in step with the key map, the
 * sound manager, the glow filter and the server. Construction reads the flags from disk, or writes
 * starting values when the file is empty, short or unreadable. Options travel as one
 * SOptionsBlock: SendOptions packs the members and posts them, while OnOptionsMsg parses an answer
 * completely before SetOptionsBlock replaces the members. Lane keys are bound through
 * ApplyKeyBindings, which relies on m_keys still holding the keys bound last. The full-screen flag
 * goes out with the block but is not taken from it.
 */
#include "System/GameConfig.h"

#include "Lerko/Msg.h"
#include "System/GlowFilter.h"
#include "System/InputMap.h"
#include "game/GameNetHandler.h"
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "sound/SoundMgr.h"

#include <algorithm>
#include <initializer_list>

namespace {

// "config.dat" holds two bytes; anything beyond them is kept as found, up to
// this much.
constexpr std::size_t kConfigFileMax = 64 * 1024;

// Lanes left, down, up, right.
constexpr std::array<std::uint8_t, 4> kLaneActions{31, 32, 33, 57};

// Two sets of four, each in the order of kLaneActions, because ApplyKeyBindings finds the lane
// from the position alone.
constexpr std::array<std::uint8_t, 8> kDefaultKeys{
    0x1E, 0x1F, 0x11, 0x20,  // A S W D
    0xCB, 0xD0, 0xC8, 0xCD,  // Left Down Up Right
};

constexpr std::uint8_t kDefaultLevel = 127;

// Writes `head` at `offset` into the file's current bytes and replaces the
// file with the result.
bool StoreConfigBytes(std::vector<std::uint8_t> contents, std::size_t offset,
                      std::initializer_list<std::uint8_t> head)
{
    // The file may grow here but never shrinks, so bytes behind the written ones survive. With one
    // byte on disk, offset 1 and one byte in head, the size becomes 2 and byte 0 stays as it was.
    if (contents.size() < offset + head.size())
        contents.resize(offset + head.size(), 0);
    std::copy(head.begin(), head.end(), contents.begin() + static_cast<std::ptrdiff_t>(offset));
    return platform::WriteFileAtomic(kConfigFile, contents);
}

} // namespace

CGameConfig::CGameConfig(EngineForm form) : m_form(form)
{
    m_installDir = platform::CurrentDirectory();
    // This form returns before the config file is touched, so both flags keep their initial 0.
    if (form == EngineForm::kCompanion) {
        m_deviceWindowed = 1;
        m_width = 800;
        m_height = 600;
        return;
    }

    const auto bytes = platform::ReadSmallFile(kConfigFile, kConfigFileMax);
    if (!bytes || bytes->empty()) {
        // A fresh installation starts in full screen. The server-version flag
        // goes to disk as 0 until a login answer rewrites the file.
        m_fullScreen = 1;
        m_serverVersionFlag = 1;
        StoreConfigBytes({}, 0, {1, 0});
        return;
    }
    // Any non-zero byte counts as on and is held as 1, so a later write puts back 1 even if the
    // file had another value.
    m_fullScreen = (*bytes)[0] != 0 ? 1 : 0;
    // A one-byte file keeps its screen mode and gains a second byte of 0, while the flag in memory
    // is 1 for this run.
    if (bytes->size() < 2) {
        m_serverVersionFlag = 1;
        StoreConfigBytes(*bytes, 1, {0});
        return;
    }
    m_serverVersionFlag = (*bytes)[1] != 0 ? 1 : 0;
}

CGameConfig::~CGameConfig() = default;

bool CGameConfig::WriteConfigFile() const
{
    // Reads the file again so that only its first two bytes change. When nothing can be read, the
    // new file is just those two bytes.
    auto contents = platform::ReadSmallFile(kConfigFile, kConfigFileMax);
    return StoreConfigBytes(contents ? std::move(*contents) : std::vector<std::uint8_t>{}, 0,
                            {m_fullScreen, m_serverVersionFlag});
}

void CGameConfig::SetBgmVolume(int v)
{
    // Only the low eight bits are kept, so callers must stay within 0 to 255: 256 would become 0.
    // The value is stored even when no sound manager exists.
    const auto volume = static_cast<std::uint8_t>(v);
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->SetBgmVolume(volume, 1);
    m_bgmVolume = volume;
}

void CGameConfig::SetSeVolume(int v)
{
    const auto volume = static_cast<std::uint8_t>(v);
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->SetSeVolume(volume, 1);
    m_seVolume = volume;
}

void CGameConfig::SetGameMusicVolume(int v)
{
    const auto volume = static_cast<std::uint8_t>(v);
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->SetSongVolume(volume);
    m_songVolume = volume;
}

void CGameConfig::ApplyKeyBindings(const std::uint8_t keys[8])
{
    // The caller may pass our own key bytes.
    std::array<std::uint8_t, 8> incoming{};
    std::copy(keys, keys + incoming.size(), incoming.begin());

    CInputMap& map = CInputMap::Get();
    // The old keys must go before the defaults and the new keys are bound. Done later, this loop
    // would clear a key that the new set shares with the old one.
    for (const std::uint8_t key : m_keys)
        map.Bind(key, 0);
    map.SetDefaultBindings();
    // Keys 0 to 3 and 4 to 7 run over the same lanes: index 5 gives 5 % 4 = 1, the down lane with
    // action 32. Binding after the defaults lets the player's choice win on a shared key.
    for (std::size_t i = 0; i < incoming.size(); ++i)
        map.Bind(incoming[i], kLaneActions[i % kLaneActions.size()]);
    m_keys = incoming;
}

void CGameConfig::ResetOptions()
{
    CInputMap& map = CInputMap::Get();
    for (const std::uint8_t key : m_keys)
        map.Bind(key, 0);
    // Stores the default keys in m_keys as well. The values set below change the members alone;
    // the sound manager and the glow filter are not called from here. The input mode and the
    // carried bytes keep their values.
    ApplyKeyBindings(kDefaultKeys.data());

    m_bgmVolume = kDefaultLevel;
    m_seVolume = kDefaultLevel;
    m_songVolume = kDefaultLevel;
    m_screenLight = kDefaultLevel;
    m_notePadLeft = 0;
    m_glowOn = 1;
    m_showPlayerEffects = 1;
    m_showSceneEffects = 1;
    m_viewMode = 0;
    m_notePadAlpha = 255;
}

SOptionsBlock CGameConfig::GetOptionsBlock() const
{
    SOptionsBlock block;
    block.carried = m_carried;
    block.keys = m_keys;
    block.bgmVolume = m_bgmVolume;
    block.seVolume = m_seVolume;
    block.songVolume = m_songVolume;
    block.screenLight = m_screenLight;
    block.inputMode = m_inputMode;
    block.notePadLeft = m_notePadLeft;
    block.notePadAlpha = m_notePadAlpha;
    block.glowOn = m_glowOn;
    block.showSceneEffects = m_showSceneEffects;
    block.showPlayerEffects = m_showPlayerEffects;
    block.viewMode = m_viewMode;
    // The local screen mode is included so that the server's copy can be corrected by sending this
    // block.
    block.fullScreen = m_fullScreen;
    return block;
}

void CGameConfig::SetOptionsBlock(const SOptionsBlock& block)
{
    m_carried = block.carried;
    // Through the key map, so the keys bound so far are unbound first.
    ApplyKeyBindings(block.keys.data());
    m_bgmVolume = block.bgmVolume;
    m_seVolume = block.seVolume;
    m_songVolume = block.songVolume;
    m_screenLight = block.screenLight;
    m_inputMode = block.inputMode;
    m_notePadLeft = block.notePadLeft;
    m_notePadAlpha = block.notePadAlpha;
    m_glowOn = block.glowOn;
    m_showSceneEffects = block.showSceneEffects;
    m_showPlayerEffects = block.showPlayerEffects;
    m_viewMode = block.viewMode;
    // The screen mode stays local: block.fullScreen is never applied.
}

namespace {

constexpr std::uint16_t kMsgOptionsOut = 2039;

} // namespace

// Without a net handler the message is built and dropped, and the options stay as they are.
void CGameConfig::SendOptions()
{
    ByteWriter out;
    GetOptionsBlock().Write(out);
    CMsg message;
    message.ID(kMsgOptionsOut);
    std::vector<std::uint8_t> bytes = out.Take();
    message.WriteData(bytes.data(), static_cast<int>(bytes.size()));
    if (CGameNetHandler* net = CGameNetHandler::GetInstance())
        net->Send(&message, true, 0);
}

void CGameConfig::OnOptionsMsg(CMsg* message)
{
    // Starts as a failure, so only a 0 actually read from the message lets the options through.
    std::int32_t result = -1;
    message->ReadU32(&result);
    if (message->IsBad() || result != 0)
        return;
    std::array<std::uint8_t, SOptionsBlock::kSize> bytes{};
    message->ReadData(bytes.data(), static_cast<int>(bytes.size()));
    ByteReader in(bytes.data(), bytes.size());
    SOptionsBlock block;
    // Nothing has been applied up to here, so a short answer leaves both the members and the key
    // map untouched.
    if (message->IsBad() || !block.Read(in))
        return;

    SetOptionsBlock(block);
    if (CSoundMgr* sound = CSoundMgr::GetInstance()) {
        sound->SetBgmVolume(m_bgmVolume, 1);
        sound->SetSeVolume(m_seVolume, 1);
        sound->SetSongVolume(m_songVolume);
    }
    if (CGlowFilter* glow = CGlowFilter::GetInstance())
        glow->SetEnabled(m_glowOn != 0);
    // The server stores the local screen mode; its own is never applied.
    if (block.fullScreen != m_fullScreen)
        SendOptions();
}

bool SOptionsBlock::Read(ByteReader& in)
{
    // Fills a local block and copies it over at the end, so a failed read leaves the caller's
    // block unchanged. The sizes must add up to kSize: 6 carried, 8 keys, 12 single bytes and 6
    // skipped make 32.
    SOptionsBlock block;
    in.ReadBytes(block.carried.data(), block.carried.size());
    in.ReadBytes(block.keys.data(), block.keys.size());
    in.ReadU8(block.bgmVolume);
    in.ReadU8(block.seVolume);
    in.ReadU8(block.songVolume);
    in.ReadU8(block.screenLight);
    in.ReadU8(block.inputMode);
    in.ReadU8(block.notePadLeft);
    in.ReadU8(block.notePadAlpha);
    in.ReadU8(block.glowOn);
    in.ReadU8(block.showSceneEffects);
    in.ReadU8(block.showPlayerEffects);
    in.ReadU8(block.viewMode);
    in.ReadU8(block.fullScreen);
    in.Skip(6);
    if (!in.Ok())
        return false;
    *this = block;
    return true;
}

// The field order must match Read exactly, since the bytes carry no tags or lengths.
bool SOptionsBlock::Write(ByteWriter& out) const
{
    out.WriteBytes(carried.data(), carried.size());
    out.WriteBytes(keys.data(), keys.size());
    out.WriteU8(bgmVolume);
    out.WriteU8(seVolume);
    out.WriteU8(songVolume);
    out.WriteU8(screenLight);
    out.WriteU8(inputMode);
    out.WriteU8(notePadLeft);
    out.WriteU8(notePadAlpha);
    out.WriteU8(glowOn);
    out.WriteU8(showSceneEffects);
    out.WriteU8(showPlayerEffects);
    out.WriteU8(viewMode);
    out.WriteU8(fullScreen);
    out.WriteZeros(6);
    return out.Ok();
}
