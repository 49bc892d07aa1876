/*
 * Starts child processes, reads and writes whole files, finds programs and folders, and gives a
 * test its own directory and clock. Both ways of starting a child build their arrays with
 * SpawnVectors: RunProcess blocks and gathers the output through a pipe, while ChildProcess sends
 * it to a log file and returns at once. Running and Kill go through Wait, which collects the exit
 * status and keeps it. The fake time is one variable for the whole process, so FakeClock objects
 * alive together share it.
 */
#include "tests/support/TestSupport.h"

#include "platform/Clock.h"
#include "tests/support/BuildDir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testing_support {
namespace {

// This process's environment with `extraEnv` set over it (a name given
// there replaces the inherited value).
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> merged;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        // The '=' stays part of the compared name, so "HOME2=x" does not replace "HOME=/root". An
        // entry without '=' yields an empty name, because npos + 1 wraps to 0.
        const auto name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& x : extraEnv)
            replaced = replaced || std::string_view(x).substr(0, x.find('=') + 1) == name;
        if (!replaced)
            merged.emplace_back(entry);
    }
    merged.insert(merged.end(), extraEnv.begin(), extraEnv.end());
    return merged;
}

// Argument and environment arrays in the form posix_spawn takes.
class SpawnVectors {
public:
    // The pointer arrays refer to the strings held in this object, so it must outlive the spawn or
    // exec call and its string vectors must not change after construction. Both arrays end with
    // the null pointer the system calls require.
    SpawnVectors(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv)
        : m_args(argv), m_env(MergedEnvironment(extraEnv))
    {
        for (auto& a : m_args)
            m_argp.push_back(a.data());
        m_argp.push_back(nullptr);
        for (auto& e : m_env)
            m_envp.push_back(e.data());
        m_envp.push_back(nullptr);
    }
    // Used as a path and not searched for in PATH; FindProgram gives a suitable one.
    const char* Program() const { return m_argp[0]; }
    char* const* Argv() { return m_argp.data(); }
    char* const* Envp() { return m_envp.data(); }

private:
    std::vector<std::string> m_args;
    std::vector<std::string> m_env;
    std::vector<char*> m_argp;
    std::vector<char*> m_envp;
};

} // namespace

// Splits PATH at the colons. For "/a:/b" the pieces run from 0 to 2 and from 3 to 5, then start
// becomes 6 and the loop ends. Empty pieces are skipped.
std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path BuildDir()
{
    return FindBuildDir();
}

// Reads the source folder from CMake's cache in the build folder; without the cache or its entry
// the answer is the current directory.
std::string SourceDir()
{
    std::ifstream cache(BuildDir() / "CMakeCache.txt");
    std::string line;
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    while (std::getline(cache, line))
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    return ".";
}

std::filesystem::path BuiltProgram(const std::string& relative)
{
    return BuildDir() / relative;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                         const std::vector<std::string>& extraEnv, std::chrono::milliseconds limit)
{
    ProcessResult result;
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copies made on 1 and
    // 2 below lose that flag and stay open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;

    SpawnVectors spawn(argv, extraEnv);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, spawn.Program(), &actions, nullptr, spawn.Argv(), spawn.Envp());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, the read below would never see the end of the output.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return result;
    }
    result.started = true;

    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    int status = 0;
    bool exited = false;
    bool open = true;
    while (!exited) {
        // The killed child is still waited for, so that no zombie stays and `status` is filled in;
        // such a run normally reports SIGKILL as its signal too.
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        if (open) {
            pollfd pfd{pipeFds[0], POLLIN, 0};
            // The 50 ms bound lets the loop look at the deadline and at the child's exit even
            // while the child is silent.
            if (poll(&pfd, 1, 50) > 0) {
                const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
                if (got > 0)
                    result.output.append(buffer, static_cast<std::size_t>(got));
                else
                    open = false;
            }
        } else {
            // The output ended but the child still runs. Polling a closed pipe would return at
            // once and spin.
            usleep(20000);
        }
        exited = waitpid(pid, &status, WNOHANG) == pid;
    }
    // What the child wrote before it ended; anything it started may keep the
    // pipe open, so read only what is there.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    for (ssize_t got; open && (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        result.signalled = true;
        result.signal = WTERMSIG(status);
    }
    return result;
}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                         const std::vector<std::string>& extraEnv, const std::filesystem::path& logFile)
{
    // Built before the fork, so the child has nothing to allocate before it runs the program.
    SpawnVectors spawn(argv, extraEnv);
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0)
        return false;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child goes with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl took effect sends no signal; the changed parent id
        // reveals it.
        if (getppid() != parent)
            _exit(127);
        dup2(log, 1);
        dup2(log, 2);
        if (chdir(workDir.c_str()) != 0)
            _exit(127);
        // execve returns only on failure. Start has reported success by then, so the failure shows
        // as exit code 127 from Wait.
        execve(spawn.Program(), spawn.Argv(), spawn.Envp());
        _exit(127);
    }
    close(log);
    if (pid < 0)
        return false;
    m_pid = pid;
    m_status.reset();
    return true;
}

// Looks at the child before the deadline, so a limit of 0 still checks once. The status is kept
// because a child can be collected a single time. Death by a signal counts as 128 plus its number,
// 137 for SIGKILL. A child never started gives nullopt.
std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_pid > 0 && !m_status) {
        int status = 0;
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        usleep(20000);
    }
    return m_status;
}

bool ChildProcess::Running() { return m_pid > 0 && !Wait(std::chrono::milliseconds(0)); }

void ChildProcess::Kill()
{
    if (Running()) {
        kill(m_pid, SIGKILL);
        Wait(std::chrono::seconds(5));
    }
}

} // namespace testing_support

// Keeps the pointer, not a copy, so `name` must outlive the object.
ScopedEnv::ScopedEnv(const char* name) : m_name(name)
{
    if (const char* v = std::getenv(name))
        m_old = v;
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        setenv(m_name, m_old->c_str(), 1);
    else
        unsetenv(m_name);
}

void TempDirTest::SetUp()
{
    m_previous = std::filesystem::current_path();
    std::string templ = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so `templ` is the real folder afterwards.
    ASSERT_NE(mkdtemp(templ.data()), nullptr) << templ << ": " << std::strerror(errno);
    m_dir = templ;
    std::filesystem::current_path(m_dir);
}

void TempDirTest::TearDown()
{
    // Leaves the folder before deleting it; the error code keeps a failed removal from throwing.
    std::filesystem::current_path(m_previous);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

namespace testing_support {
namespace {
std::uint32_t g_fakeNow = 0;
std::uint32_t FakeNow() { return g_fakeNow; }
} // namespace

FakeClock::FakeClock(std::uint32_t now)
{
    g_fakeNow = now;
    platform::ClockSource source;
    source.milliseconds = &FakeNow;
    source.ticks = &FakeNow;
    platform::SetClockSourceForTesting(source);
}

// Installs a default-made source, not whichever one was set before.
FakeClock::~FakeClock() { platform::SetClockSourceForTesting(platform::ClockSource{}); }

void FakeClock::Set(std::uint32_t now) { g_fakeNow = now; }

} // namespace testing_support
