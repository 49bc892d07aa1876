/*
 * The built sample installation opened as the client opens it: its folder
 * as the working folder, its configuration in force and its archive open.
 * OpenSampleInstall gives the folder it left, for CloseSampleInstall to go
 * back to once everything that reads the archive has let go of it.
 */
#pragma once

#include "System/ArcFile.h"
#include "platform/InstallConfig.h"
#include "tests/support/BuildDir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench_support {

inline std::filesystem::path OpenSampleInstall()
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(testing_support::FindBuildDir() / "install");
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
