/*
 * How the sample installation's generators write a file: its folders made
 * first, the file written whole or not at all, and a failure named on
 * standard error under the tool's name.
 */
#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

inline bool WriteOutput(const char* tool, const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    if (!platform::WriteFileAtomic(path.string(), bytes)) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path.string().c_str());
        return false;
    }
    return true;
}
