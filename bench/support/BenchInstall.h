/*
 * The built sample installation opened as the client opens it: its folder
 * as the working folder, its configuration in force and its archive open.
 * OpenSampleInstall gives the folder it left, for CloseSampleInstall to go
 * back to once everything that reads the archive has let go of it.
 */
#pragma once

#include "System/ArcFile.h"
#include "platform/InstallConfig.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench_support {

// The nearest folder above the running benchmark that holds the build's cache
// file: found at run time, so no object file names the folder of its clone.
inline std::filesystem::path BuildDir()
{
    std::error_code error;
    std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    for (; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
        if (std::filesystem::exists(dir / "CMakeCache.txt", error))
            return dir;
    return std::filesystem::current_path();
}

inline std::filesystem::path OpenSampleInstall()
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(BuildDir() / "install");
    std::ifstream in("install.cfg");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (auto config = platform::InstallConfig::Parse(text.str(), "install.cfg", error))
        platform::SetInstallConfig(*config);
    CArcFile::StartArc("Datas");
    return previous;
}

inline void CloseSampleInstall(const std::filesystem::path& previous)
{
    ClearArcFolder();
    CArcFile::EndArc();
    platform::SetInstallConfig({});
    std::filesystem::current_path(previous);
}

} // namespace bench_support
