/*
 * The run-time log "DefaultLog.xml". Every event carries a level (0
 * Information, 1 Warning, 2 Error), the source file, the line, the function
 * and a message; a target writes an event when the event's level plus the
 * target's level exceeds 1, and counts every event offered, written or not.
 * The log manager creates its file target at level 0, so only errors reach
 * the file. Each event is flushed as it is written, so a crash keeps what was
 * logged. Text in events is escaped for XML; events from several threads are
 * written one at a time.
 */
#pragma once

#include "System/QelException.h"
#include "System/Singleton.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

inline constexpr const char* kDefaultLogFile = "DefaultLog.xml";

class CLogTarget {
public:
    CLogTarget(std::string fileName, std::int32_t level) : m_fileName(std::move(fileName)), m_level(level) {}
    virtual ~CLogTarget() = default;
    virtual void WriteEvent(std::int32_t level, const char* file, int line, const char* function,
                            const char* message) = 0;

    const std::string& GetFileName() const { return m_fileName; }
    std::int32_t GetLevel() const { return m_level; }
    std::int32_t GetEventCount() const { return m_eventCount; }
    void CountEvent() { ++m_eventCount; }

protected:
    std::string m_fileName;
    std::int32_t m_level;
    std::int32_t m_eventCount = 0;
};

class CLogXml : public CLogTarget {
public:
    // Replaces the file and writes the declaration, the root and the header.
    CLogXml(const std::string& fileName, std::int32_t level);
    // Writes the closing root tag and closes the file.
    ~CLogXml() override;
    void WriteEvent(std::int32_t level, const char* file, int line, const char* function,
                    const char* message) override;

private:
    void WriteHeader();
    std::FILE* m_file = nullptr;
};

class CLogMgr : public TSingleton<CLogMgr> {
public:
    CLogMgr();
    virtual ~CLogMgr();
    void Log(std::int32_t level, const char* file, int line, const char* function, const char* message);
    CLogTarget* GetPrimaryTarget() const { return m_primary; }

private:
    std::vector<std::unique_ptr<CLogTarget>> m_targets;
    CLogTarget* m_primary = nullptr;
    std::mutex m_mutex;
};

// Logs through the log manager when it exists; does nothing otherwise.
void LogEvent(std::int32_t level, const char* file, int line, const char* function, const char* message);

#define LOG_EVENT(level, message) \
    LogEvent((level), __FILE__, __LINE__, QelFunctionName(__PRETTY_FUNCTION__).c_str(), (message))

// Texts of the log header, kept apart so they can be checked on their own.
std::string FormatByteSize(std::uint64_t bytes);
std::string FormatDirectXVersion(bool queried, std::uint32_t major, std::uint32_t minor, char letter);
std::string GetCpuModelText(std::uint32_t brandIndex);
// Escapes & < > " ' for XML text.
std::string EscapeXmlText(const std::string& text);
