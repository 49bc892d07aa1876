// The development server's frame dispatch on arbitrary frames from four
// sessions: ids raw or picked from the handler table, payloads as they
// come, plain or encrypted. Nothing may crash; a session that sent what
// does not read is closed and a fresh one takes its place. After every
// frame the rooms and the sessions agree: each seated account is played by
// one live session in that room of that channel, each session in a room
// has its seat there, no channel counts fewer than no players, every player
// is of one family at most or waits for one, no family outgrows its fifty
// members, and no answer outgrows a frame.
#include "tools/devserver/Handlers.h"
#include "tools/devserver/World.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace devserver;

constexpr char kWorld[] = R"(
account name=ann password=pw nickname=Ann sex=woman level=7 g=300 m=20
account name=bob password=pw nickname=Bob sex=man level=9
account name=cat password=pw nickname=Cat sex=woman level=2
account name=dan password=pw character=no nickname=Dan
group id=0
channel group=0 index=0 name=A0 capacity=100
channel group=0 index=1 name=A1 capacity=2
room group=0 channel=0 number=1 name=R1 password=pw song=3 mode=1 closed=5
room group=0 channel=0 number=2 name=R2
item owner=ann code=11001 slot=402 amount=-1 name=Hair worn=1
item owner=bob code=1 slot=400
mail id=5 to=ann from=Sys title=Hi date=D item=100052
family id=9 name=Fam leader=bob members=ann crowd=46
applicant family=9 account=cat time=t
item owner=ann code=100801 slot=401
item owner=cat code=100800 slot=401
friend owner=ann name=bob
black owner=ann name=zed
notice to=bob from=cat
)";

constexpr std::size_t kSessions = 4;
// The largest payload a frame carries.
constexpr std::size_t kFramePayload = 8192 - 7;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

class Server final : public ServerApi {
public:
    Server()
    {
        std::string error;
        auto world = ParseWorld(kWorld, "world", error);
        Require(world.has_value());
        m_world = std::move(*world);
        // Unserved ids are logged; thousands of runs would only fill the output.
        m_settings.log = [](const std::string&) {};
        for (std::size_t i = 0; i < kSessions; ++i)
            Fresh(i);
        const char* const accounts[] = {"ann", "bob", "cat"};
        for (std::size_t i = 0; i < 3; ++i) {
            Run(i, 1000, Login(accounts[i]), true);
            Run(i, 1004, {0, 0, 0, 0}, true);
        }
    }

    void Run(std::size_t index, std::uint16_t id, const Bytes& payload, bool encrypted)
    {
        Session& s = *m_sessions[index];
        Context ctx{m_world, m_settings, *this, s};
        Dispatch(m_table, ctx, Frame{id, encrypted, payload}, m_unserved);
        if (m_closed[index])
            Fresh(index);
        Check();
    }

    const HandlerTable& Table() const { return m_table; }

    void Send(const Session& from, To to, std::uint16_t, const Bytes& payload) override
    {
        Require(payload.size() <= kFramePayload);
        for (Session* s : Route(Sessions(), from, to))
            Require(!s->account.empty() || s == &from);
    }
    void Close(Session& session, const std::string&) override
    {
        for (std::size_t i = 0; i < kSessions; ++i)
            if (m_sessions[i].get() == &session && !m_closed[i]) {
                m_closed[i] = true;
                // As the server does for a closed connection: out of the
                // room, the channel and the world.
                Context ctx{m_world, m_settings, *this, session};
                LeaveWorld(ctx);
            }
    }
    std::vector<Session*> Sessions() override
    {
        std::vector<Session*> out;
        for (std::size_t i = 0; i < kSessions; ++i)
            if (!m_closed[i])
                out.push_back(m_sessions[i].get());
        return out;
    }

private:
    static Bytes Login(const std::string& account)
    {
        Bytes b(account.begin(), account.end());
        b.insert(b.end(), {0, 'p', 'w', 0, 5, 0, 3, 0, 0});
        return b;
    }

    void Fresh(std::size_t index)
    {
        m_sessions[index] = std::make_unique<Session>();
        m_sessions[index]->id = m_nextId++;
        m_sessions[index]->keyed = index != kSessions - 1;
        m_closed[index] = false;
    }

    void Check()
    {
        for (const Channel& c : m_world.channels)
            Require(c.players >= 0);
        std::set<std::string> placed;
        for (const Family& f : m_world.families) {
            std::set<std::string> own{f.leader};
            own.insert(f.members.begin(), f.members.end());
            Require(own.size() + static_cast<std::size_t>(f.crowd) <= 50);
            for (const Application& a : f.applicants)
                Require(own.insert(a.account).second);
            for (const std::string& player : own)
                Require(placed.insert(player).second);
        }
        for (const Room& r : m_world.rooms)
            for (const Seat& seat : r.seats) {
                if (seat.state != Seat::State::Occupied)
                    continue;
                int playing = 0;
                for (Session* s : Sessions())
                    playing += s->account == seat.occupant && s->inChannel && s->group == r.group &&
                                       s->channel == r.channel && s->room == r.number
                                   ? 1
                                   : 0;
                Require(playing == 1);
            }
        for (Session* s : Sessions()) {
            if (s->room < 0)
                continue;
            Require(s->inChannel && !s->account.empty());
            const Room* r = m_world.FindRoom(s->group, s->channel, s->room);
            Require(r != nullptr);
            int seated = 0;
            for (const Seat& seat : r->seats)
                seated += seat.state == Seat::State::Occupied && seat.occupant == s->account ? 1 : 0;
            Require(seated == 1);
        }
    }

    World m_world;
    ServerSettings m_settings;
    HandlerTable m_table = BuildHandlerTable();
    UnservedIds m_unserved;
    std::unique_ptr<Session> m_sessions[kSessions];
    bool m_closed[kSessions] = {};
    int m_nextId = 1;
};

} // namespace

// Each frame: a selector byte (bits 0-1 the session, bit 5 the id picked
// from the table, bit 7 plain), a 16-bit id, a 16-bit length and the payload.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Server server;
    std::vector<std::uint16_t> ids;
    for (const auto& [id, handler] : server.Table())
        ids.push_back(id);
    std::size_t pos = 0;
    while (pos + 5 <= size) {
        const std::uint8_t selector = data[pos];
        std::uint16_t id = static_cast<std::uint16_t>(data[pos + 1] | data[pos + 2] << 8);
        std::size_t length = static_cast<std::size_t>(data[pos + 3] | data[pos + 4] << 8);
        pos += 5;
        length = std::min({length, size - pos, kFramePayload});
        if (selector & 0x20)
            id = ids[id % ids.size()];
        const Bytes payload(data + pos, data + pos + length);
        pos += length;
        server.Run(selector & 3, id, payload, (selector & 0x80) == 0);
    }
    return 0;
}
