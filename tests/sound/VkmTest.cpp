/*
 * Checks how music is put together again from a separately kept head block and an enciphered .vkm
 * file, and how the player acts on the result. The joined length is the file's size less 1 plus
 * the 512 bytes of the head, since the file's first byte adds nothing. The tests encipher known
 * bytes with the vkmcrypt tool or write a file by hand, then compare what Decrypt returns. The
 * installation's configuration is process-wide: the fixture puts it in force before it creates
 * CSysMusic and empties it afterwards.
 */
#include "sound/SoundPlayer.h"
#include "sound/SysMusic.h"

#include "System/QelException.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "tests/sound/AudioFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ReadFileBytes;
using testing_support::RunProcess;
using testing_support::WriteFileBytes;

namespace {

// Has to agree with MusicConstant in the install.cfg that SetUp writes. The static_assert further
// down ties the expected bytes to it.
constexpr std::uint8_t kConstant = 0x6D;
const std::array<std::uint8_t, 8> kSongKey{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
// The same eight bytes as kSongKey, as text for the tool's command line; change both together.
constexpr const char* kSongKeyHex = "1032547698BADCFE";

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class VkmTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::ClearPathCache();
        WriteFileBytes("install.cfg", "MusicKey = 0123456789ABCDEF\nMusicConstant = 0x6D\n");
        std::string error;
        auto config = platform::InstallConfig::Load("install.cfg", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(*config);
        std::filesystem::create_directories("music");
        music = std::make_unique<CSysMusic>();
        music->Init();
    }
    void TearDown() override
    {
        music.reset();
        // The configuration outlives the fixture, so it is emptied for the tests that follow.
        platform::SetInstallConfig({});
        TempDirTest::TearDown();
    }

    // Enciphers `plain` into music/a.vkm with the tool; the head block.
    std::vector<std::uint8_t> Encipher(const std::string& plain)
    {
        // The tool is run in Dir(), so its relative names mean the files that this process writes
        // and reads.
        WriteFileBytes("plain", plain);
        const auto result = RunProcess({BuiltProgram("tools/vkmcrypt/vkmcrypt").string(), "plain", "music/a.vkm",
                                        "a.head", kSongKeyHex},
                                       Dir());
        // EXPECT and not ASSERT: gtest's fatal checks cannot be used in a function that returns a
        // value.
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return Bytes(ReadFileBytes("a.head"));
    }

    ScopedEnv m_driver{"SDL_AUDIODRIVER"};
    std::unique_ptr<CSysMusic> music;
};

TEST_F(VkmTest, A300ByteFileGivesAn811ByteBlockUnderTheBuiltInKey)
{
    // The fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    std::string plain(811, '\0');
    for (char& c : plain)
        c = static_cast<char>(random());
    const std::vector<std::uint8_t> head = Encipher(plain);
    ASSERT_EQ(head.size(), kMusicHeadSize);
    // 811 - 512 + 1 = 300.
    ASSERT_EQ(std::filesystem::file_size("music/a.vkm"), 300u);

    const std::vector<std::uint8_t> block = music->Decrypt("music\\a.ogg", kSongKey.data(), head.data());
    ASSERT_EQ(block.size(), 811u);
    EXPECT_EQ(music->GetLastDecryptedLength(), 811u);
    // The last partial block was filled with zeros before deciphering, so
    // only whole blocks come back as they were.
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 808),
              std::vector<std::uint8_t>(plain.begin(), plain.begin() + 808));

    // The song key plays no part here.
    const std::array<std::uint8_t, 8> otherKey{};
    EXPECT_EQ(music->Decrypt("music\\a.ogg", otherKey.data(), head.data()), block);
}

TEST_F(VkmTest, ALargerFileComesBackWholeAndPlays)
{
    const std::string ogg = audio_fixtures::MakeOgg(44100, 2, 2.9, 300.0, 0.5);
    // Bytes past 1024 follow a rule of their own, so a shorter sound would leave that part
    // untested.
    ASSERT_GT(ogg.size(), 1024u);
    const std::vector<std::uint8_t> head = Encipher(ogg);
    EXPECT_EQ(std::filesystem::file_size("music/a.vkm"), ogg.size() - 511);
    EXPECT_EQ(music->Decrypt("music\\a.ogg", kSongKey.data(), head.data()), Bytes(ogg));

    // Local to the test, so it is gone before TearDown drops `music`.
    CSoundPlayer player;
    EXPECT_TRUE(player.PlayMusic(L"music\\a.ogg", kSongKey.data(), head.data(), 0, true, false));
    EXPECT_EQ(player.GetBlock(), Bytes(ogg));
    ASSERT_TRUE(player.GetSlot()->HasSound());
    std::uint32_t seconds = 0;
    player.GetSlot()->GetLengthSeconds(seconds);
    EXPECT_EQ(seconds, 2u);
    EXPECT_TRUE(player.IsPlaying());

    // A wrong song key gives bytes that are no sound: silence, nothing worse.
    const std::array<std::uint8_t, 8> wrongKey{1, 2, 3, 4, 5, 6, 7, 8};
    // True does not mean that something sounds: the file was found and joined, but the slot ends
    // up empty, without the sound it held before.
    EXPECT_TRUE(player.PlayMusic(L"music\\a.ogg", wrongKey.data(), head.data(), 0, false, false));
    EXPECT_FALSE(player.GetSlot()->HasSound());
}

TEST_F(VkmTest, BytesPastTheFirst1024AreTakenFromTheConstant)
{
    // Head block and the file's first 513 bytes make the 1024 keyed bytes.
    std::string file(1 + 512, '\xEE');
    // The length is given because the first byte is zero and would otherwise end the literal.
    file += std::string("\x00\x01\x80\xFF\x6D", 5);
    WriteFileBytes("music/b.vkm", file);
    const std::array<std::uint8_t, kMusicHeadSize> head{};
    const std::vector<std::uint8_t> block = music->Decrypt("music\\b.ogg", kSongKey.data(), head.data());
    // The file has 513 + 5 = 518 bytes, and 518 - 1 + 512 = 1029.
    ASSERT_EQ(block.size(), 1029u);
    const std::vector<std::uint8_t> tail(block.begin() + 1024, block.end());
    // Each byte is the constant less the file's byte, modulo 256: 0x6D - 0x01 = 0x6C, and 0x6D -
    // 0xFF wraps to 0x6E. An XOR would give 0x92 there.
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{0x6D, 0x6C, 0xED, 0x6E, 0x00}));
    static_assert(kConstant == 0x6D);
}

TEST_F(VkmTest, MissingShortOrNamelessFilesAreAMusicFileError)
{
    WriteFileBytes("music/one.vkm", "x");
    WriteFileBytes("music/two.vkm", "xy");
    const std::array<std::uint8_t, kMusicHeadSize> head{};
    // The name's extension is replaced by .vkm. One byte is too short, as nothing follows the
    // skipped first one. In the last name the dot belongs to the folder, so the file has no
    // extension.
    for (const char* name : {"music\\missing.ogg", "music\\one.ogg", "music\\noext", "ogg", "", "a.b\\c"}) {
        try {
            music->Decrypt(name, kSongKey.data(), head.data());
            // Reached only when Decrypt did not throw. The failure is not fatal, so the remaining
            // names are still tried.
            ADD_FAILURE() << name;
        } catch (const CQelException& e) {
            EXPECT_STREQ(e.GetText(), "\xD2\xF4\xC0\xD6\xCE\xC4\xBC\xFE\xB4\xED\xCE\xF3") << name; // "音乐文件错误"
        }
    }
    // Two bytes are enough: the head block and one byte of the file.
    EXPECT_EQ(music->Decrypt("music\\two.ogg", kSongKey.data(), head.data()).size(), 513u);

    CSoundPlayer player;
    // PlayMusic turns the failure that Decrypt throws into a false result.
    EXPECT_FALSE(player.PlayMusic(L"music\\missing.ogg", kSongKey.data(), head.data(), 0, false, false));
    EXPECT_FALSE(player.GetSlot()->HasSound());
    EXPECT_FALSE(player.IsPlaying());
}

} // namespace
