/*
 * Checks how CGameConfig reads, completes and writes its files, how an SOptionsBlock travels to
 * and from message bytes, and how settings reach the key map and the sound manager. The file tests
 * put exact bytes on disk, construct a config, which does its reading and completing in the
 * constructor, then compare fields and file contents. The option tests push a block in with
 * SetOptionsBlock and compare it with what GetOptionsBlock gives back, while CInputMap and
 * CSoundMgr show the side effects. The server lists are loaded by a separate LoadServerConfig
 * call, and the same bytes are laid out differently for the game and for EngineForm::kCompanion.
 */
#include "System/GameConfig.h"

#include "System/InputMap.h"
#include "platform/ByteIO.h"
#include "sound/SoundMgr.h"
#include "tests/support/ServerConfigBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

// Runs each test in a temporary directory, because the config files are opened by relative path.
// CInputMap is one object shared by the whole process, so it is cleared on both sides of a test;
// otherwise keys bound by one test would still answer in the next.
class GameConfigTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        CInputMap::Get().ClearAll();
    }
    void TearDown() override
    {
        CInputMap::Get().ClearAll();
        TempDirTest::TearDown();
    }
};

// Uses lstat, so for a symlink this is the inode of the link itself and not of its target. If the
// call fails, the test is marked failed and the zeroed struct gives 0.
ino_t InodeOf(const char* path)
{
    struct stat st{};
    EXPECT_EQ(lstat(path, &st), 0);
    return st.st_ino;
}

TEST_F(GameConfigTest, DefaultsBeforeAnyOptions)
{
    const CGameConfig config;
    // The constructor registers the object as the instance, so a test needs nothing more than a
    // local config to make GetInstance work.
    EXPECT_EQ(CGameConfig::GetInstance(), &config);
    EXPECT_EQ(config.m_deviceWindowed, 1);
    EXPECT_EQ(config.m_width, 800);
    EXPECT_EQ(config.m_height, 600);
    EXPECT_EQ(config.m_cursorFlag, 0);
    EXPECT_EQ(config.m_lobbyBytes, (std::array<std::uint8_t, 6>{0, 0, 0, 255, 0, 0}));
    EXPECT_EQ(config.m_loginByte, 1);
    EXPECT_EQ(config.m_configValue, -1);
    EXPECT_EQ(config.m_installDir, std::filesystem::current_path().string());

    // An untouched config gives a block of zeros in the fields checked here. The playable
    // defaults, such as volume 127, come from ResetOptions and not from construction.
    const SOptionsBlock options = config.GetOptionsBlock();
    EXPECT_EQ(options.carried, (std::array<std::uint8_t, 6>{}));
    EXPECT_EQ(options.keys, (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(options.bgmVolume, 0);
    EXPECT_EQ(options.notePadAlpha, 0);
    EXPECT_EQ(options.glowOn, 0);
    EXPECT_EQ(options.viewMode, 0);
}

// One run of the constructor: the file's bytes beforehand, the two fields read from it, and the
// file's bytes afterwards.
struct ConfigFileCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    // Expected as 0 or 1: a nonzero first byte reads as 1, though the file keeps the byte it had.
    std::uint8_t fullScreen;
    std::uint8_t serverVersion;
    std::string after;
};

TEST_F(GameConfigTest, ReadsAndCompletesConfigFile)
{
    using namespace std::string_literals;
    // An absent second byte gives the field 1 but is written to the file as 0. The single byte 07,
    // for example, yields full screen 1 and server version 1 and leaves 07 00 on disk. The s
    // suffix matters, since a plain literal would be cut at its first zero byte.
    const std::vector<ConfigFileCase> cases = {
        {"missing", std::nullopt, 1, 1, "\x01\x00"s},
        {"empty", ""s, 1, 1, "\x01\x00"s},
        {"one byte 0", "\x00"s, 0, 1, "\x00\x00"s},
        {"one byte 1", "\x01"s, 1, 1, "\x01\x00"s},
        {"one byte nonzero", "\x07"s, 1, 1, "\x07\x00"s},
        {"two bytes", "\x00\x01"s, 0, 1, "\x00\x01"s},
        {"two bytes other way", "\x01\x00"s, 1, 0, "\x01\x00"s},
        {"five bytes keep their tail", "\x00\x05\xAA\xBB\xCC"s, 0, 1, "\x00\x05\xAA\xBB\xCC"s},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(kConfigFile);
        if (c.before)
            WriteFileBytes(kConfigFile, *c.before);
        // Construction alone must both read and complete the file; no other method is called
        // before the checks.
        const CGameConfig config;
        EXPECT_EQ(config.m_fullScreen, c.fullScreen) << c.name;
        EXPECT_EQ(config.m_serverVersionFlag, c.serverVersion) << c.name;
        EXPECT_EQ(ReadFileBytes(kConfigFile), c.after) << c.name;
    }
}

TEST_F(GameConfigTest, CompleteFileIsNotRewritten)
{
    WriteFileBytes(kConfigFile, std::string("\x01\x01", 2));
    // Putting a new file in place of the old one would change the inode, so an equal inode shows
    // that the constructor left a file of two bytes alone.
    const ino_t before = InodeOf(kConfigFile);
    const CGameConfig config;
    EXPECT_EQ(InodeOf(kConfigFile), before);
}

TEST_F(GameConfigTest, WriteConfigFileReplacesTheHeadAndKeepsTheTail)
{
    using namespace std::string_literals;
    WriteFileBytes(kConfigFile, "\x01\x00\xAA\xBB\xCC"s);
    CGameConfig config;
    config.m_fullScreen = 0;
    config.m_serverVersionFlag = 1;
    ASSERT_TRUE(config.WriteConfigFile());
    EXPECT_EQ(ReadFileBytes(kConfigFile), "\x00\x01\xAA\xBB\xCC"s);

    // With the file gone, the next write yields exactly two bytes. The tail AA BB CC is therefore
    // taken from the file on disk at the time of writing, not remembered by the object.
    std::filesystem::remove(kConfigFile);
    config.m_fullScreen = 1;
    ASSERT_TRUE(config.WriteConfigFile());
    EXPECT_EQ(ReadFileBytes(kConfigFile), "\x01\x01"s);
}

TEST_F(GameConfigTest, SymlinkAtConfigFileIsReplacedNotFollowed)
{
    using namespace std::string_literals;
    WriteFileBytes("target", "\x00\x01\x09"s);
    std::filesystem::create_symlink("target", kConfigFile);

    CGameConfig config;
    // The link counts as no file at all: the result is 01 00, as in the "missing" case above, and
    // not the target's 00 01 09.
    EXPECT_FALSE(std::filesystem::is_symlink(kConfigFile));
    EXPECT_EQ(ReadFileBytes(kConfigFile), "\x01\x00"s);
    EXPECT_EQ(ReadFileBytes("target"), "\x00\x01\x09"s);

    // The same for WriteConfigFile. The 00 is the field set below and the 01 the server version
    // default; the target's third byte 09 is not picked up as a tail.
    std::filesystem::remove(kConfigFile);
    std::filesystem::create_symlink("target", kConfigFile);
    config.m_fullScreen = 0;
    ASSERT_TRUE(config.WriteConfigFile());
    EXPECT_FALSE(std::filesystem::is_symlink(kConfigFile));
    EXPECT_EQ(ReadFileBytes(kConfigFile), "\x00\x01"s);
    EXPECT_EQ(ReadFileBytes("target"), "\x00\x01\x09"s);
}

// Every field distinct, so a field at the wrong offset shows.
SOptionsBlock DistinctBlock()
{
    SOptionsBlock b;
    b.carried = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    // The key tests rely on this unbroken run: they loop from 0x30 to 0x37 and take 0x30 as the
    // first position and 0x37 as the last.
    b.keys = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37};
    b.bgmVolume = 0x20;
    b.seVolume = 0x21;
    b.songVolume = 0x22;
    b.screenLight = 0x23;
    b.inputMode = 0x24;
    b.notePadLeft = 0x25;
    b.notePadAlpha = 0x26;
    b.glowOn = 0x27;
    b.showSceneEffects = 0x28;
    b.showPlayerEffects = 0x29;
    b.viewMode = 0x2A;
    b.fullScreen = 0x2B;
    return b;
}

// The wire form of DistinctBlock: 26 bytes of fields, then 6 zero bytes that Write adds, 32 in
// all.
const std::vector<std::uint8_t> kDistinctBytes = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06,              // carried
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,  // keys, set 1 then set 2
    0x20,                                            // bgm volume
    0x21,                                            // sound-effect volume
    0x22,                                            // song volume
    0x23,                                            // screen light
    0x24,                                            // input mode
    0x25,                                            // note lanes left
    0x26,                                            // note-lane opacity
    0x27,                                            // glow
    0x28,                                            // scene effects
    0x29,                                            // player effects
    0x2A,                                            // camera view
    0x2B,                                            // full screen
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// Compares the written bytes, so that a differing field shows whichever one it is. A failed ASSERT
// leaves this helper only; the calling test goes on.
void ExpectSameBlock(const SOptionsBlock& a, const SOptionsBlock& b)
{
    ByteWriter wa;
    ByteWriter wb;
    ASSERT_TRUE(a.Write(wa));
    ASSERT_TRUE(b.Write(wb));
    EXPECT_EQ(wa.Bytes(), wb.Bytes());
}

TEST(OptionsBlock, WritesTheMessageLayout)
{
    ByteWriter out;
    ASSERT_TRUE(DistinctBlock().Write(out));
    EXPECT_EQ(out.Bytes(), kDistinctBytes);
}

TEST(OptionsBlock, ReadsTheMessageLayoutAndDropsTheTrailingBytes)
{
    // Takes the 26 field bytes without their zero padding, so that the padding can be filled with
    // 0xEE and shown to have no influence on the block.
    std::vector<std::uint8_t> bytes(kDistinctBytes.begin(), kDistinctBytes.begin() + 26);
    bytes.insert(bytes.end(), 6, 0xEE);  // dropped
    bytes.push_back(0x77);               // the next field of the message

    ByteReader in(bytes.data(), bytes.size());
    SOptionsBlock block;
    ASSERT_TRUE(block.Read(in));
    // Read must consume the padding as well and stop right before 0x77; otherwise the next field
    // of a message would be read from the wrong place.
    EXPECT_EQ(in.Position(), SOptionsBlock::kSize);
    EXPECT_EQ(block.carried, DistinctBlock().carried);
    EXPECT_EQ(block.keys, DistinctBlock().keys);
    EXPECT_EQ(block.bgmVolume, 0x20);
    EXPECT_EQ(block.seVolume, 0x21);
    EXPECT_EQ(block.songVolume, 0x22);
    EXPECT_EQ(block.screenLight, 0x23);
    EXPECT_EQ(block.inputMode, 0x24);
    EXPECT_EQ(block.notePadLeft, 0x25);
    EXPECT_EQ(block.notePadAlpha, 0x26);
    EXPECT_EQ(block.glowOn, 0x27);
    EXPECT_EQ(block.showSceneEffects, 0x28);
    EXPECT_EQ(block.showPlayerEffects, 0x29);
    EXPECT_EQ(block.viewMode, 0x2A);
    EXPECT_EQ(block.fullScreen, 0x2B);
}

TEST(OptionsBlock, ShortBufferFailsAndLeavesTheBlock)
{
    // One byte short, and the one missing is padding: all the fields are present, yet Read must
    // fail and store none of them.
    ByteReader in(kDistinctBytes.data(), SOptionsBlock::kSize - 1);
    SOptionsBlock block;
    EXPECT_FALSE(block.Read(in));
    EXPECT_FALSE(in.Ok());
    ExpectSameBlock(block, SOptionsBlock{});
}

TEST_F(GameConfigTest, OptionsBlockMapsToTheFieldsButNotTheScreenMode)
{
    // Sets the local screen mode to 0, so that the 0x2B in the block would be noticed if it were
    // taken over.
    WriteFileBytes(kConfigFile, std::string("\x00\x00", 2));
    CGameConfig config;
    const SOptionsBlock block = DistinctBlock();
    config.SetOptionsBlock(block);

    EXPECT_EQ(config.m_fullScreen, 0);
    EXPECT_EQ(config.GetBgmVolume(), 0x20);
    EXPECT_EQ(config.GetSeVolume(), 0x21);
    EXPECT_EQ(config.GetGameMusicVolume(), 0x22);
    EXPECT_EQ(config.GetScreenLight(), 0x23);
    EXPECT_EQ(config.GetModeFlag(), 0x24);
    // This getter reduces 0x25 to true, but the raw byte is kept: the block compared at the end
    // still expects 0x25.
    EXPECT_TRUE(config.IsNotePadLeft());
    EXPECT_EQ(config.GetNotePadAlpha(), 0x26);
    EXPECT_EQ(config.GetGlowOn(), 0x27);
    EXPECT_EQ(config.GetShowSceneEffects(), 0x28);
    EXPECT_EQ(config.GetShowPlayerEffects(), 0x29);
    EXPECT_EQ(config.GetViewMode(), 0x2A);
    // Position 0 of the keys is bound to action 31 and position 7 to action 57.
    EXPECT_EQ(CInputMap::Get().GetAction(0x30), 31);
    EXPECT_EQ(CInputMap::Get().GetAction(0x37), 57);

    SOptionsBlock expected = block;
    expected.fullScreen = 0;  // the local screen mode goes out
    ExpectSameBlock(config.GetOptionsBlock(), expected);
}

TEST_F(GameConfigTest, ReceivedKeysReplaceTheBoundOnes)
{
    CGameConfig config;
    SOptionsBlock block = DistinctBlock();
    config.SetOptionsBlock(block);
    // None of the new keys overlaps the old ones, so the old keys can reach action 0, which means
    // unbound, only if the second call removes them.
    block.keys = {0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47};
    config.SetOptionsBlock(block);
    for (std::uint8_t key = 0x30; key <= 0x37; ++key)
        EXPECT_EQ(CInputMap::Get().GetAction(key), 0) << int(key);
    EXPECT_EQ(CInputMap::Get().GetAction(0x40), 31);
}

TEST_F(GameConfigTest, KeyBindingsBindBothSetsAndUnbindTheOldKeys)
{
    CGameConfig config;
    CInputMap& map = CInputMap::Get();
    // Four keys of set 1, then four of set 2. Positions i and i + 4 share a lane, so 0x1E at 0 and
    // 0xCB at 4 both give 31.
    const std::uint8_t first[8] = {0x1E, 0x1F, 0x11, 0x20, 0xCB, 0xD0, 0xC8, 0xCD};
    config.ApplyKeyBindings(first);
    const std::uint8_t lanes[8] = {31, 32, 33, 57, 31, 32, 33, 57};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(map.GetAction(first[i]), lanes[i]) << i;
    EXPECT_EQ(std::vector<std::uint8_t>(config.GetKeyBindings(), config.GetKeyBindings() + 8),
              std::vector<std::uint8_t>(first, first + 8));

    const std::uint8_t second[8] = {0x24, 0x25, 0x26, 0x27, 0x4B, 0x50, 0x48, 0x4D};
    config.ApplyKeyBindings(second);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(map.GetAction(first[i]), 0) << i;
        EXPECT_EQ(map.GetAction(second[i]), lanes[i]) << i;
    }

    // Our own bytes as the argument bind the same keys again.
    config.ApplyKeyBindings(config.GetKeyBindings());
    // The argument was the pointer that GetKeyBindings returned. An ApplyKeyBindings that cleared
    // its own bytes before reading the argument would leave these keys at 0.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(map.GetAction(second[i]), lanes[i]) << i;
}

TEST_F(GameConfigTest, KeyGivenTwiceTakesTheLaterPosition)
{
    CGameConfig config;
    CInputMap& map = CInputMap::Get();
    // A as left and up in set 1, S as down in set 1 and right in set 2.
    const std::uint8_t keys[8] = {0x1E, 0x1F, 0x1E, 0x20, 0xCB, 0xD0, 0xC8, 0x1F};
    config.ApplyKeyBindings(keys);
    // Positions are bound in ascending order. 0x1E stands at 0 (action 31) and at 2 (action 33)
    // and ends as 33; 0x1F stands at 1 (32) and at 7 (57) and ends as 57.
    EXPECT_EQ(map.GetAction(0x1E), 33);
    EXPECT_EQ(map.GetAction(0x1F), 57);
    EXPECT_EQ(map.GetAction(0x20), 57);
}

TEST_F(GameConfigTest, ResetOptionsRestoresTheDefaults)
{
    CGameConfig config;
    CSoundMgr sound;
    SOptionsBlock block = DistinctBlock();
    block.viewMode = 1;
    config.SetOptionsBlock(block);
    // 9 differs both from the volumes in the block and from the default 127, so the checks at the
    // end can tell whether ResetOptions touched the sound manager. These calls must come after
    // SetOptionsBlock, which sets volumes too.
    sound.SetBgmVolume(9, 1);
    sound.SetSeVolume(9, 1);
    sound.SetSongVolume(9);

    config.ResetOptions();

    CInputMap& map = CInputMap::Get();
    const std::uint8_t keys[8] = {0x1E, 0x1F, 0x11, 0x20, 0xCB, 0xD0, 0xC8, 0xCD};
    const std::uint8_t lanes[8] = {31, 32, 33, 57, 31, 32, 33, 57};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(map.GetAction(keys[i]), lanes[i]) << i;
    for (const std::uint8_t old : block.keys)
        EXPECT_EQ(map.GetAction(old), 0) << int(old);

    SOptionsBlock expected;
    // The carried bytes and the input mode survive a reset, and full screen stays the local
    // setting; the other fields go to fixed defaults.
    expected.carried = block.carried;
    std::copy(keys, keys + 8, expected.keys.begin());
    expected.bgmVolume = 127;
    expected.seVolume = 127;
    expected.songVolume = 127;
    expected.screenLight = 127;
    expected.inputMode = block.inputMode;
    expected.notePadLeft = 0;
    expected.notePadAlpha = 255;
    expected.glowOn = 1;
    expected.showSceneEffects = 1;
    expected.showPlayerEffects = 1;
    expected.viewMode = 0;
    expected.fullScreen = config.m_fullScreen;
    ExpectSameBlock(config.GetOptionsBlock(), expected);

    // The volumes are stored only.
    EXPECT_EQ(sound.GetBgmVolume(), 9);
    EXPECT_EQ(sound.GetSeVolume(), 9);
    EXPECT_EQ(sound.GetSongVolume(), 9);
}

// A volume passed as an int and the byte that remains of it.
struct VolumeCase {
    int given;
    std::uint8_t stored;
};

TEST_F(GameConfigTest, VolumeSettersReachTheSoundManagerModulo256)
{
    CGameConfig config;
    // Only the low byte is kept: 300 - 256 = 44, and -1 wraps to 255.
    const VolumeCase cases[] = {{0, 0}, {127, 127}, {255, 255}, {256, 0}, {300, 44}, {-1, 255}};
    {
        // The inner scope ends the sound manager's life, which the check for a null instance after
        // it depends on.
        CSoundMgr sound;
        for (const auto& c : cases) {
            config.SetBgmVolume(c.given);
            // The offsets 1 and 2 give the three volumes different values, so a setter wired to
            // the wrong channel fails. The expected values wrap too: for 255 the effect volume is
            // 0 and the song volume 1.
            config.SetSeVolume(c.given + 1);
            config.SetGameMusicVolume(c.given + 2);
            EXPECT_EQ(sound.GetBgmVolume(), c.stored) << c.given;
            EXPECT_EQ(sound.GetSeVolume(), static_cast<std::uint8_t>(c.stored + 1)) << c.given;
            EXPECT_EQ(sound.GetSongVolume(), static_cast<std::uint8_t>(c.stored + 2)) << c.given;
            EXPECT_EQ(config.GetBgmVolume(), c.stored) << c.given;
            EXPECT_EQ(config.GetSeVolume(), static_cast<std::uint8_t>(c.stored + 1)) << c.given;
            EXPECT_EQ(config.GetGameMusicVolume(), static_cast<std::uint8_t>(c.stored + 2)) << c.given;
        }
    }
    // Before the sound manager exists the value is only stored.
    ASSERT_EQ(CSoundMgr::GetInstance(), nullptr);
    config.SetBgmVolume(77);
    EXPECT_EQ(config.GetBgmVolume(), 77);
}

} // namespace

namespace {

using server_config_bytes::Config;
using server_config_bytes::Group;
using server_config_bytes::Pair;

// Seven groups as the game's server writes them. Group g's first list holds
// a value under each boundary kind of the split at 0xFFFFFF, its second one
// under each kind whose low byte decides; every value carries its group.
Config SevenGroups()
{
    Config c;
    c.value = 0x01020304;
    c.list1 = {101, 102, 103};
    c.list2 = {201, 202};
    for (std::uint32_t g = 0; g < 7; ++g) {
        Group group;
        // Only the value 1 sets a flag.
        group.flags = {std::uint16_t(g % 2), std::uint16_t(g == 3 ? 2 : 1), std::uint16_t(g == 5 ? 0x0101 : 0)};
        // Group 0 uses ids from 1000, group 1 from 2000 and so on, so an id found in the wrong
        // group betrays itself.
        const std::uint32_t base = 1000 * (g + 1);
        // A second number up to and including 0xFFFFFF sends the id to the first list (offsets 1,
        // 2 and 5), a larger one to the second (3 and 4). 0xFFFFFFFF counts as large, so the
        // comparison has to be unsigned.
        group.songs = {{base + 1, 0}, {base + 2, 0xFFFFFF}, {base + 3, 0x1000000}, {base + 4, 0xFFFFFFFF},
                       {base + 5, 0x00ABCDEF}};
        // Here a low byte of zero decides: 0, 0xFF00 and 0xFFFFFF00 go to the third list (offsets
        // 11, 13 and 15), 0x01 and 0x80 to the fourth (12 and 14).
        group.values = {{base + 11, 0}, {base + 12, 0x01}, {base + 13, 0xFF00}, {base + 14, 0x80},
                        {base + 15, 0xFFFFFF00}};
        c.groups.push_back(group);
    }
    return c;
}

using Ids = std::vector<std::int32_t>;

// Builds the expected ids in the order given, so Plus(2000, {1, 5}) is 2001, 2005. Comparing with
// it checks the order within a list as well.
Ids Plus(std::uint32_t base, std::initializer_list<int> offsets)
{
    Ids ids;
    for (const int o : offsets)
        ids.push_back(std::int32_t(base) + o);
    return ids;
}

// Writes the file under the default key, with which LoadServerConfig must be able to read it back.
void WriteServerConfig(const Config& c)
{
    const auto file = server_config_bytes::FileOf(c, kDefaultServerConfigKey);
    WriteFileBytes(kServerConfigFile, std::string(file.begin(), file.end()));
}

// The companion's reading of the first six groups of the file of SevenGroups.
void ExpectCompanionGroups(const CGameConfig& config)
{
    EXPECT_EQ(config.m_configValue, 0x01020304);
    EXPECT_EQ(config.m_serverList1, (Ids{101, 102, 103}));
    EXPECT_EQ(config.m_serverList2, (Ids{201, 202}));
    for (std::uint32_t g = 0; g < 6; ++g) {
        SCOPED_TRACE(g);
        const auto& group = config.m_companionGroups[g];
        // Flags are compared as whole 16-bit numbers. The 2 in group 3 gives 0, and so does the
        // 0x0101 in group 5, whose low byte alone would pass for 1.
        const std::array<std::uint8_t, 3> flags{std::uint8_t(g % 2), std::uint8_t(g == 3 ? 0 : 1), 0};
        EXPECT_EQ(group.flags, flags);
        const std::uint32_t base = 1000 * (g + 1);
        EXPECT_EQ(group.listA, Plus(base, {1, 2, 5}));
        EXPECT_EQ(group.listB, Plus(base, {3, 4}));
        EXPECT_EQ(group.listC, Plus(base, {11, 13, 15}));
        EXPECT_EQ(group.listD, Plus(base, {12, 14}));
    }
}

} // namespace

TEST_F(GameConfigTest, TheCompanionReadsSixGroupsOfTheGamesFile)
{
    // A file of six groups and the game's of seven read the same.
    Config six = SevenGroups();
    // Drops group 6, the one the companion ignores, so both files must give the same result.
    six.groups.pop_back();
    for (const Config& file : {six, SevenGroups()}) {
        SCOPED_TRACE(file.groups.size());
        WriteServerConfig(file);
        CGameConfig config(EngineForm::kCompanion);
        // Constructing the config does not read the server file; the value stays -1 until
        // LoadServerConfig.
        EXPECT_EQ(config.m_configValue, -1);
        config.LoadServerConfig();
        ExpectCompanionGroups(config);
        // Read once: a second call keeps the lists as they are.
        WriteServerConfig(Config{});
        // The file now holds an empty Config, so reading it again would change the lists checked
        // next.
        config.LoadServerConfig();
        ExpectCompanionGroups(config);
    }
    EXPECT_FALSE(std::filesystem::exists("config.dat"));
}

TEST_F(GameConfigTest, TheGamesReadingOfTheSevenGroupsStaysItsOwn)
{
    WriteServerConfig(SevenGroups());
    CGameConfig config;
    config.LoadServerConfig();
    EXPECT_EQ(config.m_configValue, 0x01020304);
    EXPECT_EQ(config.m_serverList1, (Ids{101, 102, 103}));
    EXPECT_EQ(config.m_serverList2, (Ids{201, 202}));
    // The first group is the songs of group 0; the six after it are groups 1 to 6.
    EXPECT_EQ(config.m_songValues, Plus(1000, {1, 2, 3, 4, 5}));
    for (std::uint32_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // The game's reading is shifted by one against the companion's: slot k holds group k + 1,
        // so slot 0 has the ids from 2000. Group 0 went to m_songValues, with its songs unsplit.
        const std::uint32_t g = k + 1, base = 1000 * (g + 1);
        // The first index picks the list, in the order listA to listD of the companion's groups,
        // and the second the group.
        EXPECT_EQ(config.m_songGroups[0][k], Plus(base, {1, 2, 5}));
        EXPECT_EQ(config.m_songGroups[1][k], Plus(base, {3, 4}));
        EXPECT_EQ(config.m_songGroups[2][k], Plus(base, {11, 13, 15}));
        EXPECT_EQ(config.m_songGroups[3][k], Plus(base, {12, 14}));
        const std::array<std::uint8_t, 3> flags{std::uint8_t(g % 2), std::uint8_t(g == 3 ? 0 : 1), 0};
        EXPECT_EQ(config.m_groupFlags[k], flags);
        EXPECT_TRUE(config.m_companionGroups[k].listA.empty());
    }
}

TEST_F(GameConfigTest, ANewFileReceivedByTheCompanionReplacesTheListsItHadRead)
{
    WriteServerConfig(SevenGroups());
    CGameConfig config(EngineForm::kCompanion);
    // Loads the old file first, so that there are lists to be cleared and the read-once rule is
    // already in force.
    config.LoadServerConfig();
    ASSERT_EQ(config.m_serverList1.size(), 3u);

    Config next;
    next.value = 9;
    next.list1 = {7};
    next.groups.resize(6);
    next.groups[2].flags = {1, 1, 1};
    // 0x2000000 is above 0xFFFFFF, so id 55 must turn up in listB of group 2.
    next.groups[2].songs = {{55, 0x2000000}};
    const auto file = server_config_bytes::FileOf(next, kDefaultServerConfigKey);
    // The received bytes, with room to spare past the total the server told.
    config.m_configBuffer = file;
    // SaveServerConfig must write m_configTotal bytes and not the whole buffer; the 16 bytes of
    // 0xEE would otherwise end up in the file.
    config.m_configBuffer.resize(file.size() + 16, 0xEE);
    config.m_configTotal = std::uint32_t(file.size());
    config.SaveServerConfig();
    EXPECT_EQ(ReadFileBytes(kServerConfigFile), std::string(file.begin(), file.end()));
    EXPECT_TRUE(config.m_configBuffer.empty());
    EXPECT_EQ(config.m_configTotal, 0u);
    // Saving empties the lists but does not fill them from the new file; that takes another
    // LoadServerConfig.
    EXPECT_TRUE(config.m_serverList1.empty());
    EXPECT_TRUE(config.m_serverList2.empty());
    for (const auto& group : config.m_companionGroups) {
        EXPECT_EQ(group.flags, (std::array<std::uint8_t, 3>{}));
        EXPECT_TRUE(group.listA.empty() && group.listB.empty() && group.listC.empty() && group.listD.empty());
    }

    // This load reads the file although one was loaded before, so SaveServerConfig must also have
    // lifted the read-once rule.
    config.LoadServerConfig();
    EXPECT_EQ(config.m_configValue, 9);
    EXPECT_EQ(config.m_serverList1, (Ids{7}));
    EXPECT_TRUE(config.m_serverList2.empty());
    EXPECT_EQ(config.m_companionGroups[2].flags, (std::array<std::uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(config.m_companionGroups[2].listB, (Ids{55}));
    EXPECT_TRUE(config.m_companionGroups[0].listA.empty());
    EXPECT_FALSE(std::filesystem::exists("config.dat"));
}
