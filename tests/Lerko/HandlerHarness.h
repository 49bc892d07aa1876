/*
 * The development server's handler table without sockets: sessions that
 * send encrypted frames through the same dispatch as the poll loop, a
 * world read from text, a clock that the test moves, and every message the
 * handlers send kept with the session it reached. A closed session leaves
 * its room and the world as it does in the running server.
 */
#pragma once

#include "tools/devserver/Handlers.h"
#include "tools/devserver/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace handler_test {

struct Sent {
    int to;  // session id
    std::uint16_t id;
    std::string hex;
    bool operator==(const Sent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Sent& s)
{
    return out << "{to " << s.to << ", " << s.id << ", " << s.hex << "}";
}

// Hex of a text's bytes, for payloads that carry names.
inline std::string HexOf(const std::string& text)
{
    return devserver::ToHex(devserver::Bytes(text.begin(), text.end()));
}

class Harness final : public devserver::ServerApi {
public:
    explicit Harness(const std::string& worldText)
    {
        std::string error;
        auto world = devserver::ParseWorld(worldText, "world", error);
        EXPECT_TRUE(world) << error;
        if (world)
            m_world = std::move(*world);
        m_settings.clock = [this] { return m_now; };
    }

    // The handlers' clock, which moves only when told.
    void Advance(std::chrono::milliseconds by) { m_now += by; }

    devserver::World& World() { return m_world; }
    // What the handlers are served with: the chart headers among them.
    devserver::ServerSettings& Settings() { return m_settings; }

    devserver::Session& Connect()
    {
        auto s = std::make_unique<devserver::Session>();
        s->id = static_cast<int>(m_sessions.size()) + 1;
        s->keyed = true;
        m_sessions.push_back(std::move(s));
        return *m_sessions.back();
    }

    // One encrypted frame from the session; the payload in hex.
    void Run(devserver::Session& s, std::uint16_t id, const std::string& hex = "")
    {
        const auto payload = devserver::ParseHex(hex);
        ASSERT_TRUE(payload) << hex;
        devserver::Frame frame{id, true, *payload};
        devserver::Context ctx{m_world, m_settings, *this, s};
        devserver::Dispatch(m_table, ctx, frame, m_unserved);
    }

    // What was sent since the last call, in order.
    std::vector<Sent> Take() { return std::exchange(m_sent, {}); }

    // The payloads `session` received since the last Take, of `id` only.
    std::vector<std::string> To(const devserver::Session& session, std::uint16_t id) const
    {
        std::vector<std::string> out;
        for (const Sent& s : m_sent)
            if (s.to == session.id && s.id == id)
                out.push_back(s.hex);
        return out;
    }

    // A login and, when given, a channel; what they sent is dropped.
    devserver::Session& LogIn(const std::string& account, const std::string& password, int group = -1, int channel = 0)
    {
        devserver::Session& s = Connect();
        Run(s, 1000, HexOf(account) + "00" + HexOf(password) + "00" + "05000300" + "00");
        EXPECT_EQ(s.account, account);
        if (group >= 0) {
            devserver::PayloadWriter where;
            where.U16(static_cast<std::uint16_t>(group)).U16(static_cast<std::uint16_t>(channel));
            Run(s, 1004, devserver::ToHex(where.View()));
            EXPECT_TRUE(s.inChannel);
        }
        Take();
        return s;
    }

    // The client goes away.
    void Disconnect(devserver::Session& s) { Close(s, "the client closed the connection"); }

    bool Closed(const devserver::Session& s) const { return m_closed.count(s.id) != 0; }
    const std::string& Reason() const { return m_reason; }

    void Send(const devserver::Session& from, devserver::To to, std::uint16_t id, const devserver::Bytes& payload) override
    {
        for (devserver::Session* s : devserver::Route(Sessions(), from, to))
            m_sent.push_back({s->id, id, devserver::ToHex(payload)});
    }
    void Close(devserver::Session& session, const std::string& reason) override
    {
        if (!m_closed.insert(session.id).second)
            return;
        m_reason = reason;
        devserver::Context ctx{m_world, m_settings, *this, session};
        devserver::LeaveWorld(ctx);
    }
    std::vector<devserver::Session*> Sessions() override
    {
        std::vector<devserver::Session*> out;
        for (const auto& s : m_sessions)
            if (m_closed.count(s->id) == 0)
                out.push_back(s.get());
        return out;
    }

private:
    devserver::World m_world;
    devserver::ServerSettings m_settings;
    std::chrono::steady_clock::time_point m_now{};
    devserver::HandlerTable m_table = devserver::BuildHandlerTable();
    devserver::UnservedIds m_unserved;
    std::vector<std::unique_ptr<devserver::Session>> m_sessions;
    std::vector<Sent> m_sent;
    std::set<int> m_closed;
    std::string m_reason;
};

} // namespace handler_test
