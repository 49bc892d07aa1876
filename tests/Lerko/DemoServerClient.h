/*
 * The development server in demo mode on its own thread with a small world,
 * and game clients that talk to it through the network library, so that
 * the client's own frame code reads every answer; the fixture gives the
 * network library its installation's key position and a hand-driven timer.
 */
#pragma once

#include "Lerko/NetHandler.h"
#include "platform/InstallConfig.h"
#include "tests/Lerko/LerkoTestUtil.h"
#include "tools/devserver/DevServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lerko_test {

using devserver::Bytes;

// LoginReq payloads: account, password, version 5.3 (or as given), kind 0.
inline std::string Login(const std::string& accountHex, const std::string& passwordHex, const std::string& version = "0500 0300")
{
    return accountHex + "00 " + passwordHex + "00 " + version + " 00";
}

class DemoServer {
public:
    // `adjust` changes the settings before the server starts: its clock,
    // the chart headers it serves.
    explicit DemoServer(const std::string& world, Bytes config = {}, devserver::Limits limits = {},
                        const std::function<void(devserver::ServerSettings&)>& adjust = {})
    {
        std::string error;
        devserver::ServerSettings settings(kKeyBytePosition, std::move(config));
        auto parsed = devserver::ParseWorld(world, "world", error);
        EXPECT_TRUE(parsed) << error;
        if (parsed)
            settings.world = std::move(*parsed);
        settings.limits = limits;
        if (adjust)
            adjust(settings);
        settings.log = [this](const std::string& line) {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_log.push_back(line);
        };
        m_server = std::make_unique<devserver::DevServer>(std::move(settings));
        EXPECT_TRUE(m_server->Listen(0, error)) << error;
        m_thread = std::thread([this] { m_server->RunDemo(); });
    }
    ~DemoServer()
    {
        m_server->Stop();
        m_thread.join();
    }
    std::uint16_t Port() const { return static_cast<std::uint16_t>(m_server->Port()); }
    // True once a log line holds `text`.
    bool Logged(const std::string& text, int waitMs = 3000)
    {
        for (int i = 0; i < waitMs / 5; ++i) {
            {
                const std::lock_guard<std::mutex> lock(m_lock);
                for (const std::string& line : m_log)
                    if (line.find(text) != std::string::npos)
                        return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::string Log()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        std::string all;
        for (const std::string& line : m_log)
            all += line + "\n";
        return all;
    }

private:
    std::unique_ptr<devserver::DevServer> m_server;
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<std::string> m_log;
};

// A game client through the network library, so that the client's own
// frame code reads every answer.
class Player {
public:
    Player() : m_handler(CreateLerko()) { m_handler->m_listeners.push_back(&m_listener); }

    bool Connect(std::uint16_t port)
    {
        return m_handler->Connect("127.0.0.1", port) &&
               PumpUntil([this] { m_handler->Update(); }, [this] { return m_handler->HasKey(); });
    }
    bool Send(std::uint16_t id, const std::string& hex = "")
    {
        CMsg m;
        m.ID(id);
        auto bytes = Hex(hex);
        m.WriteData(bytes.data(), static_cast<int>(bytes.size()));
        return m_handler->Send(&m, false, 0);
    }
    // The next message not read yet, the key message skipped; id 0 with no
    // message within the time.
    Received Next(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto ready = [this] {
            while (m_read < m_listener.messages.size() && m_listener.messages[m_read].id == 2065)
                ++m_read;
            return m_read < m_listener.messages.size();
        };
        PumpUntil([this] { m_handler->Update(); }, ready, limit);
        if (!ready())
            return {0, {}};
        return m_listener.messages[m_read++];
    }
    // The hex of the next message's payload when its id is `id`.
    std::string Answer(std::uint16_t id)
    {
        const Received r = Next();
        if (r.id != id)
            return "message " + std::to_string(r.id) + " instead of " + std::to_string(id);
        return devserver::ToHex(r.payload);
    }
    void Pump() { m_handler->Update(); }
    bool Connected() { return m_handler->IsConnected(); }
    devserver::Key Key()
    {
        devserver::Key key{};
        std::copy(m_handler->GetKey(), m_handler->GetKey() + 8, key.begin());
        return key;
    }

private:
    std::unique_ptr<INetHandler> m_handler;
    RecordingListener m_listener;
    std::size_t m_read = 0;
};

class DemoClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        auto config = platform::InstallConfig::Parse("KeyBytePosition = " + std::to_string(kKeyBytePosition) + "\n",
                                                     "install.cfg", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(std::move(*config));
        SetNormalTime(&timer);
    }
    void TearDown() override
    {
        SetNormalTime(nullptr);
        platform::SetInstallConfig({});
    }
    FakeTimer timer;
};

} // namespace lerko_test
