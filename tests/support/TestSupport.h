/*
 * Shared helpers of the test suites: a fresh working directory per test (the
 * program writes its files into the working directory), whole-file reads and
 * writes, running a child process with a time limit, and a clock the test
 * sets.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// The build folder and the source folder the tests were built from, found at
// run time so that no object file holds a path of its own clone (the compiler
// cache then serves every clone of the same sources).
std::filesystem::path BuildDir();
std::string SourceDir();

// Path of a built program, e.g. BuiltProgram("Tarnwick/Tarnwick").
std::filesystem::path BuiltProgram(const std::string& relative);

// The installed program `name` as the PATH finds it; empty when it is not
// there, so that a case needing it can be skipped.
std::string FindProgram(const std::string& name);

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    bool signalled = false;
    int exitCode = -1;
    int signal = 0;
    std::string output; // stdout and stderr together
};

// Runs argv[0] with the given arguments in `workDir`, with `extraEnv`
// ("NAME=value") added to this process's environment. A child still running
// after `limit` is killed and reported as timed out.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                         const std::vector<std::string>& extraEnv = {},
                         std::chrono::milliseconds limit = std::chrono::seconds(30));

// A child process running in the background; killed when still running at
// destruction. Its output goes to `logFile`.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
               const std::vector<std::string>& extraEnv, const std::filesystem::path& logFile);
    // Waits for the exit; nullopt when still running after `limit`.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    bool Running();
    void Kill();
    int Pid() const { return m_pid; }

private:
    int m_pid = -1;
    std::optional<int> m_status;
};

// The platform's millisecond clock and tick counter held at a value the test
// sets, for as long as the object lives.
class FakeClock {
public:
    explicit FakeClock(std::uint32_t now = 0);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void Set(std::uint32_t now);
};

} // namespace testing_support

// Saves an environment variable and puts it back afterwards.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A test that runs inside a fresh, empty working directory, removed after it.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::filesystem::path& Dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_previous;
};
