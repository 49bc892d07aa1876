/*
 * A song's dance script read on a thread of its own while the screen loads
 * the rest, and handed over once the thread is joined. Whatever the thread
 * throws is kept as the screen's loading error and raised on the main
 * thread.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class CDanceScript;

class CDanceScriptLoad {
public:
    CDanceScriptLoad() = default;
    CDanceScriptLoad(const CDanceScriptLoad&) = delete;
    CDanceScriptLoad& operator=(const CDanceScriptLoad&) = delete;
    ~CDanceScriptLoad();

    // `file` inside "Datas\Dance.bin"; empty loads no sections, though the
    // motions still resolve. With `mayBeMissing` an absent file leaves the
    // script empty and IsMissing() true instead of failing.
    void Start(std::string file, bool mayBeMissing);
    // 1 while the thread runs (after a wait of `waitMs`); 0 once it has
    // been joined or none was started. Raises the loading error.
    std::uint32_t Wait(std::uint32_t waitMs);
    void Join();
    bool IsRunning() const { return m_thread.joinable(); }
    bool IsMissing() const { return m_missing; }
    // The script read, once Wait has returned 0.
    std::unique_ptr<CDanceScript> Take();

private:
    void Run();

    std::string m_file;
    bool m_mayBeMissing = false;
    bool m_missing = false;
    std::unique_ptr<CDanceScript> m_script;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
};
