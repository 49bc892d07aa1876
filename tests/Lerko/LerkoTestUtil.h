/*
 * Helpers of the network tests: a hand-driven timer, a listener that keeps
 * what it receives, and a development server playing a script on its own
 * thread on a free loopback port.
 */
#pragma once

#include "Lerko/Lerko.h"
#include "tools/devserver/DevServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lerko_test {

constexpr int kKeyBytePosition = 5;

class FakeTimer final : public INormalTimer {
public:
    std::uint32_t Now() override { return now; }
    bool HasElapsed(std::uint32_t* stamp, std::uint32_t ms, bool restamp) override
    {
        if (now - *stamp <= ms)
            return false;
        if (restamp)
            *stamp = now;
        return true;
    }
    std::uint32_t now = 100000;
};

struct Received {
    std::uint16_t id;
    std::vector<std::uint8_t> payload;  // the frame after the header
};

class RecordingListener final : public IMsgListener {
public:
    void OnMessage(CMsg* message) override
    {
        const std::uint8_t* b = message->GetBuff();
        messages.push_back({message->GetID(), std::vector<std::uint8_t>(b + 4, b + message->GetSize())});
    }
    std::vector<Received> messages;
};

class ScriptServer {
public:
    explicit ScriptServer(const std::string& script, devserver::ServerSettings settings = {kKeyBytePosition, {}})
        : m_server(std::move(settings))
    {
        std::string error;
        EXPECT_TRUE(m_server.Listen(0, error)) << error;
        m_thread = std::thread([this, script] { m_result = m_server.RunScript(script); });
    }
    ~ScriptServer()
    {
        m_server.Stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    std::uint16_t Port() const { return static_cast<std::uint16_t>(m_server.Port()); }
    // Waits for the script to end and returns its outcome.
    devserver::RunResult Finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_result;
    }

private:
    devserver::DevServer m_server;
    devserver::RunResult m_result;
    std::thread m_thread;
};

// Calls pump until done() or the time limit passes.
inline bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        pump();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

inline std::vector<std::uint8_t> Hex(const std::string& text)
{
    return devserver::ParseHex(text).value_or(std::vector<std::uint8_t>{});
}

} // namespace lerko_test
