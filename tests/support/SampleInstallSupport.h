/*
 * The tests that read the sample installation: the built one copied into
 * the test's working folder and its archive opened, and undone again.
 */
#pragma once

#include "System/ArcFile.h"
#include "platform/InstallConfig.h"
#include "platform/PathResolver.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The built sample installation copied into `dir` (the working folder) and
// its configuration in force.
inline void InstallSample(const std::filesystem::path& dir)
{
    for (const char* file : {"Datas.sai", "Datas.sac", "install.cfg"})
        std::filesystem::copy_file(testing_support::BuiltProgram("install") / file, dir / file);
    std::string error;
    auto config = platform::InstallConfig::Parse(testing_support::ReadFileBytes("install.cfg"), "install.cfg", error);
    ASSERT_TRUE(config) << error;
    platform::SetInstallConfig(*config);
    platform::ClearPathCache();
}

inline void OpenSampleArchive()
{
    CArcFile::StartArc("Datas");
    ASSERT_TRUE(CArcFile::IsOpen());
}

// The sample installed and its archive open; CloseSampleInstall undoes it.
inline void OpenSampleInstall(const std::filesystem::path& dir)
{
    ASSERT_NO_FATAL_FAILURE(InstallSample(dir));
    OpenSampleArchive();
}

inline void CloseSampleInstall()
{
    ClearArcFolder();
    CArcFile::EndArc();
    platform::SetInstallConfig({});
}
