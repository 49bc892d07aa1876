// The web helper's process as the views leave it, with stand-in helpers
// that draw nothing, so that no display is needed.
#include "platform/WebView.h"

#include "tests/support/ChildReaped.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

class WebViewTest : public TempDirTest {
protected:
    void TearDown() override
    {
        platform::SetWebHelperPath({});
        TempDirTest::TearDown();
    }

    // The shell script `body` stands in for the helper.
    void UseHelper(const std::string& body)
    {
        const auto path = Dir() / "helper";
        testing_support::WriteFileBytes(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
        platform::SetWebHelperPath(path.string());
    }
};

std::string ProgramOf(int pid)
{
    std::string name = testing_support::ReadFileBytes("/proc/" + std::to_string(pid) + "/comm");
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

TEST_F(WebViewTest, TheHelperOfTheLastClosedViewIsReapedWithoutALongWait)
{
    const struct {
        const char* what;
        const char* script;
        const char* program;
    } cases[] = {
        {"a helper that ends when told", "exec cat <&3 >/dev/null", "cat"},
        // Ignored signals stay ignored across exec; it never reads its socket.
        {"a helper that ignores the close", "trap '' TERM HUP\nexec sleep 60", "sleep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseHelper(c.script);
        platform::WebView first, second;
        ASSERT_TRUE(first.Create(0, 0, 100, 100, 0, ""));
        ASSERT_TRUE(second.Create(0, 0, 100, 100, 0, ""));
        const int pid = first.GetHelperProcessId();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(second.GetHelperProcessId(), pid);
        // The script has run its lines once its shell has become the program.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ProgramOf(pid) != c.program && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(ProgramOf(pid), c.program);

        // The other view still uses the helper.
        first.Close();
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);

        // Closing does not wait for a helper that takes its time.
        const auto start = std::chrono::steady_clock::now();
        second.Close();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        const bool reaped = testing_support::ChildReapedWithin(pid, std::chrono::seconds(5));
        EXPECT_TRUE(reaped);
        if (!reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

} // namespace
