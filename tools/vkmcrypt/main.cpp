// vkmcrypt MUSIC OUT.vkm OUT.head SONGKEY
//
// Enciphers MUSIC (at least 513 bytes) for the game client: OUT.vkm is the
// file the installation carries, OUT.head the 512-byte head block the
// server sends with SONGKEY (16 hex digits) for the song. A music file of at
// most 1024 - 511 bytes is enciphered whole under the installation's
// MusicKey, and the last partial block of it does not survive (the client
// fills it with zeros before deciphering). Longer files: the first 1024
// bytes under SONGKEY, every later byte b as (MusicConstant - b) mod 256.
// MusicKey and MusicConstant come from "install.cfg" in the working
// directory.

#include "Lerko/DesCrypt.h"
#include "platform/FileSystem.h"
#include "platform/InstallConfig.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHead = 512;
constexpr std::size_t kKeyed = 1024;

int Fail(const std::string& text)
{
    std::fprintf(stderr, "vkmcrypt: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return Fail("usage: vkmcrypt MUSIC OUT.vkm OUT.head SONGKEY");

    std::string error;
    const auto config = platform::InstallConfig::Load(platform::kInstallConfigFile, error);
    if (!config)
        return Fail(error);
    const auto musicKey = config->GetHexBytes("MusicKey", 8, error);
    const auto constant = config->GetU32("MusicConstant", error);
    if (!musicKey || !constant || *constant > 0xFF)
        return Fail("install.cfg needs MusicKey (16 hex digits) and MusicConstant (0..255)");
    const auto songKey = platform::InstallConfig::Parse(std::string("k = ") + argv[4], "SONGKEY", error);
    const auto key = songKey ? songKey->GetHexBytes("k", 8, error) : std::nullopt;
    if (!key)
        return Fail("SONGKEY must be 16 hex digits");

    const auto music = platform::ReadSmallFile(argv[1], 512u << 20);
    if (!music || music->size() <= kHead)
        return Fail("the music file must hold more than 512 bytes");
    const std::size_t n = music->size();

    std::vector<std::uint8_t> block = *music;
    if (n <= kKeyed) {
        block.resize((n + 7) / 8 * 8, 0);
        DesCrypt(block.data(), block.data(), static_cast<int>(block.size()), musicKey->data(), 8, false);
        block.resize(n);
    } else {
        DesCrypt(block.data(), block.data(), static_cast<int>(kKeyed), key->data(), 8, false);
        for (std::size_t i = kKeyed; i < n; ++i)
            block[i] = static_cast<std::uint8_t>(*constant - block[i]);
    }

    // The client drops the file's first byte and puts the head block there.
    std::vector<std::uint8_t> file(1 + n - kHead, 0);
    std::copy(block.begin() + kHead, block.end(), file.begin() + 1);
    const std::vector<std::uint8_t> head(block.begin(), block.begin() + kHead);
    if (!platform::WriteFileAtomic(argv[2], file) || !platform::WriteFileAtomic(argv[3], head))
        return Fail("cannot write the output");
    return 0;
}
