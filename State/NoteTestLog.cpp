/*
 * Appends text lines about a played chart to one file descriptor. Open takes the path from the
 * environment and hangs a listener on the engine; Start, LogClock and LogHearts write through the
 * same descriptor, and while it is negative nothing is written. Without TARNWICK_DEV_SCREENS the
 * methods are empty, so callers need no condition of their own.
 */
#include "State/NoteTestLog.h"

#include "Note/NewNote.h"
#include "System/Timer.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "2DControl/Delegate.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#if TARNWICK_DEV_SCREENS

namespace {

void WriteLine(int fd, const std::string& line)
{
    if (fd >= 0 && ::write(fd, line.data(), line.size()) < 0)
        return;
}

// Keeps a copy of the descriptor's number and never closes it; CNoteTestLog owns it.
class CJudgementLog final : public CDelegateBase<std::int32_t*> {
public:
    explicit CJudgementLog(int fd) : m_fd(fd) {}
    void Invoke(std::int32_t* code) override
    {
        WriteLine(m_fd, "judge " + std::to_string(*code) + " " + std::to_string(platform::GetTickCount()) + "\n");
    }
    const void* GetObject() const override { return this; }
    bool HasFunctionOf(const CDelegateBase&) const override { return false; }

private:
    int m_fd;
};

} // namespace

CNoteTestLog::~CNoteTestLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CNoteTestLog::Open(CNewNote& engine)
{
    const char* path = std::getenv("TARNWICK_TEST_NOTE_LOG");
    // A later call keeps the open file, yet still adds a listener to the new engine below.
    if (m_fd < 0 && path && *path)
        m_fd = platform::OpenForAppendNoFollow(path);
    if (m_fd >= 0)
        engine.AddJudgementListener(std::make_unique<CJudgementLog>(m_fd));
}

void CNoteTestLog::Start(const std::string& chart)
{
    WriteLine(m_fd, "start " + std::to_string(platform::GetTickCount()) + " " + chart + "\n");
    // {-1} sets the first value to -1 and the other four to 0. A visibility of 0 or 1 differs from
    // that, so each record's first hearts after a start are written.
    m_hearts.fill({-1});
}

void CNoteTestLog::LogClock(const CNewNote& engine)
{
    CHiResTimer* timer = CHiResTimer::GetInstance();
    if (m_fd < 0 || !timer || engine.GetState() != CNewNote::kStatePlaying)
        return;
    // One tick reading gives both the printed ticks and the position, so the two describe the same
    // instant.
    const std::uint32_t now = platform::GetTickCount();
    char line[64];
    std::snprintf(line, sizeof line, "clock %u %.3f\n", now, engine.PlayPositionAt(timer->GetSecondsAt(now)));
    WriteLine(m_fd, line);
}

void CNoteTestLog::LogHearts(std::size_t record, const Hearts& hearts)
{
    if (m_fd < 0 || record >= m_hearts.size() || m_hearts[record] == hearts)
        return;
    m_hearts[record] = hearts;
    std::string line = "hearts " + std::to_string(record);
    for (const int value : hearts)
        line += " " + std::to_string(value);
    WriteLine(m_fd, line + "\n");
}

#else

CNoteTestLog::~CNoteTestLog() = default;
void CNoteTestLog::Open(CNewNote&) {}
void CNoteTestLog::Start(const std::string&) {}
void CNoteTestLog::LogClock(const CNewNote&) {}
void CNoteTestLog::LogHearts(std::size_t, const Hearts&) {}

#endif
