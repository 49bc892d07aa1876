/*
 * The build folder of the running test or benchmark: the nearest folder above
 * the program that holds the build's cache file. Found at run time, so that no
 * object file holds the path of its own clone and the compiler cache serves
 * every clone of the same sources. Falls back to the working folder.
 */
#pragma once

#include <filesystem>
#include <system_error>

namespace testing_support {

inline std::filesystem::path FindBuildDir()
{
    std::error_code error;
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (std::filesystem::exists(dir / "CMakeCache.txt", error))
            return dir;
    return std::filesystem::current_path();
}

} // namespace testing_support
