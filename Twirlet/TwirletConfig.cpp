/*
 * Reads and writes the six option bytes as one block; loading fills a local array first, so a
 * short file leaves the options in memory as they were.
 */
#include "Twirlet/TwirletConfig.h"

#include "platform/FileSystem.h"

#include <cstdio>

bool TwirletConfigFile::Load(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::array<std::uint8_t, kSize> read{};
    const std::size_t n = std::fread(read.data(), 1, read.size(), file);
    std::fclose(file);
    if (n < kSize)
        return false;
    bytes = read;
    return true;
}

bool TwirletConfigFile::Save(const std::string& path) const
{
    return platform::WriteFileAtomic(path, bytes.data(), bytes.size());
}
