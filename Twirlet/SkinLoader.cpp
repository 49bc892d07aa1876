/*
 * Reads skin entries from the archive, and either decodes them in memory or copies them into a new
 * file. The constructor registers the instance that LoadSkin looks up through GetSkinLoader.
 */
#include "Twirlet/SkinLoader.h"

#include "System/ArcFile.h"
#include "System/PackFile.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <vector>

CSkinLoader* CSkinLoader::s_instance = nullptr;

CSkinLoader::CSkinLoader() { s_instance = this; }

CSkinLoader::~CSkinLoader()
{
    // Only the registered loader withdraws itself, so destroying an older one leaves a newer one
    // in place.
    if (s_instance == this)
        s_instance = nullptr;
}

namespace {

bool ReadEntry(const std::string& name, std::vector<std::uint8_t>& bytes)
{
    const CArcFolderScope folder(CSkinLoader::kArchiveFolder);
    return CPackFile::ReadWhole(name, bytes);
}

std::string TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, since WriteNewFile refuses an empty folder.
    return tmp && *tmp ? tmp : "/tmp";
}

// A new file "Vyk" + six random characters in the folder, created
// exclusively and owner-only, holding the bytes; false when it cannot be
// made or written whole (a partial file is removed again).
bool WriteNewFile(const std::string& folder, const std::vector<std::uint8_t>& bytes, std::string& path)
{
    if (folder.empty())
        return false;
    std::string name = folder;
    if (name.back() != '/')
        name += '/';
    name += "VykXXXXXX";
    // mkstemp replaces the six X in place, so name holds the real path afterwards.
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    std::size_t done = 0;
    // write may take less than it was offered: if 4096 of 10000 bytes go out, the next round
    // starts at 4096 with 5904 left. An empty entry skips the loop and gives an empty file.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    // A write error can surface as late as close, so its result counts too.
    const bool closed = close(fd) == 0;
    if (done != bytes.size() || !closed) {
        unlink(name.c_str());
        return false;
    }
    // Set only on full success; after a failure the caller's path stays empty, which
    // DeleteSkinFile ignores.
    path = name;
    return true;
}

} // namespace

std::unique_ptr<platform::Picture> CSkinLoader::LoadSkinImage(const std::string& name) const
{
    std::vector<std::uint8_t> bytes;
    if (!ReadEntry(name, bytes) || bytes.empty())
        return nullptr;
    return platform::Picture::FromBytes(bytes.data(), bytes.size());
}

bool CSkinLoader::ExtractSkinFile(const std::string& name, std::string& path) const
{
    path.clear();
    std::vector<std::uint8_t> bytes;
    if (!ReadEntry(name, bytes))
        return false;
    return WriteNewFile(TempFolder(), bytes, path) || WriteNewFile(platform::CurrentDirectory(), bytes, path);
}

void CSkinLoader::DeleteSkinFile(const std::string& path) const
{
    if (!path.empty())
        platform::RemoveFile(path);
}

std::unique_ptr<platform::Picture> LoadSkin(const std::string& name)
{
    const CSkinLoader* loader = GetSkinLoader();
    return loader ? loader->LoadSkinImage(name) : nullptr;
}
