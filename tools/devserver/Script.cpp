// Script mode: the commands of DevServer::RunScript over the poll loop.
#include "tools/devserver/DevServer.h"

#include "tools/devserver/MessageIds.h"
#include "tools/devserver/PollLoop.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace devserver {

namespace {

using Clock = std::chrono::steady_clock;
// The usual limit for an expect, an expect-close, one flushed piece and a whole unordered block.
constexpr int kWaitMs = 5000;
constexpr int kConnectWaitMs = 10000;
// Well inside the client's 15 s of silence before its own keep-alive.
constexpr int kKeepAliveMs = 4000;

// Thrown by Fail and caught in Run, which turns it into the result. The number is a line of the
// script, counted from 1.
struct Failure {
    int line;
    std::string text;
};

// One parsed expect line. It carries its own line and client because an unordered block checks it
// after the script has been read further. ParseExpect gives anyByte the length of payload, and
// FirstDifference indexes both with one counter.
struct Expectation {
    int line = 0;
    std::string client;
    std::uint16_t id = 0;
    std::string form;  // plain, enc or any
    bool checkPayload = false;
    Bytes payload;
    std::vector<bool> anyByte; // per payload byte: written "??", any value meets it
    int waitMs = 0; // 0: the usual wait; longer ones keep the connection alive
};

// Lets "key" tell a missing argument, which asks for a random key, from one that is not hex. Text
// with anything visible in it comes back unchanged.
std::string Blank(const std::string& s)
{
    return s.find_first_not_of(" \t\r") == std::string::npos ? std::string() : s;
}

std::size_t FirstDifference(const Bytes& got, const Expectation& e)
{
    std::size_t i = 0;
    while (i < got.size() && i < e.payload.size() && (got[i] == e.payload[i] || e.anyByte[i]))
        ++i;
    return i;
}

// Both tests are needed: got 01 02 against 01 02 03 has its first difference at 2, which equals
// got.size(), and just the length tells them apart.
bool Meets(const Bytes& got, const Expectation& e)
{
    return got.size() == e.payload.size() && FirstDifference(got, e) == got.size();
}

// The expected payload as written: hex digits, or "??" for a byte whose
// value is not checked.
std::string ExpectedHex(const Expectation& e)
{
    // Relies on ToHex writing two digits a byte with nothing between them, so byte i starts at 2 *
    // i.
    std::string out = ToHex(e.payload);
    for (std::size_t i = 0; i < e.anyByte.size(); ++i)
        if (e.anyByte[i])
            out.replace(2 * i, 2, "??");
    return out;
}

// Empty when the frame meets the expectation, else what differs.
std::string Mismatch(const Expectation& e, const Frame& frame)
{
    const std::string id = std::to_string(e.id);
    // The id is compared first, since form and payload mean nothing for another message. Meet
    // counts on the same id test to look for a near match.
    if (frame.id != e.id)
        return "expected message " + id + ", got " + std::to_string(frame.id) + " (" + ToHex(frame.payload) + ")";
    if (e.form != "any" && frame.encrypted != (e.form == "enc"))
        return "message " + id + " arrived " + (frame.encrypted ? "encrypted" : "plain");
    // An expect line without hex leaves checkPayload false and takes whatever payload comes, so it
    // does not demand an empty one.
    if (e.checkPayload && !Meets(frame.payload, e))
        return "message " + id + " differs at byte offset " + std::to_string(FirstDifference(frame.payload, e)) +
               ": got " + ToHex(frame.payload) + ", expected " + ExpectedHex(e);
    return {};
}

// A send's payload as written, with each word "now+MS" replaced by the hex
// of a u32, little-endian: the server's monotonic clock in milliseconds,
// read as the line runs, plus MS. A client on this machine keeps its game
// clock to the same clock, so a script names a time a given while ahead of
// the client's now, however long the client took to get there. A word that
// is not that form is left for the hex reader to refuse.
std::string WithClockWords(const std::string& text)
{
    std::istringstream words(text);
    std::string out, word;
    while (words >> word) {
        const std::string digits = word.rfind("now+", 0) == 0 ? word.substr(4) : std::string();
        // Nine digits at most keep the value below 1,000,000,000, so stoul cannot overflow
        // whatever the width of unsigned long.
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            out += word + " ";
            continue;
        }
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
        // The sum is made in 64 bits and cut to the low 32, so it wraps as a u32 clock does:
        // 4294967000 ms plus 500 becomes 204, written as the bytes CC 00 00 00.
        const auto at = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.count()) + std::stoul(digits));
        out += ToHex(Bytes{static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8),
                           static_cast<std::uint8_t>(at >> 16), static_cast<std::uint8_t>(at >> 24)}) +
               " ";
    }
    return out;
}

// These words cannot be client names, which is how Line tells "hold" from "alice hold". A new
// command has to be listed here too, or Line takes its word for a client's name and fails with
// "unknown command".
bool IsCommandWord(const std::string& w)
{
    static const std::set<std::string> words = {"client", "accept", "key", "send", "expect", "raw", "hold",
                                                "flush", "sleep", "close", "reset", "expect-close", "config",
                                                "unordered", "end"};
    return words.count(w) != 0;
}

// Runs one script, each line to its end before the next is read. With no onFrame set, arriving
// frames pile up in each connection's inbox, where the expect commands take them. Clients hold
// plain pointers to connections that m_loop owns and read the inbox and closeReason even after a
// close, so Sweep must not be called during a run.
class ScriptRun {
public:
    // The limits are adjusted in a copy, but settings and stop are kept by reference and must
    // outlive the run.
    ScriptRun(int listener, const ServerSettings& settings, const std::atomic<bool>& stop)
        : m_loop(listener, ScriptLimits(settings.limits), settings.log), m_settings(settings), m_stop(stop)
    {
    }

    // The first failure ends the run and gives the result its text. Exceptions of other types pass
    // through to the caller.
    RunResult Run(const std::string& script)
    {
        std::istringstream lines(script);
        std::string line;
        try {
            while (std::getline(lines, line)) {
                // Counted before the line is split, so blank and comment lines count and the
                // number agrees with an editor's.
                ++m_line;
                std::vector<std::string> words;
                if (!Split(line, words))
                    continue;
                if (words[0] == "unordered") {
                    // Reads on in the same stream through "end" and moves m_line along, so this
                    // loop resumes after the block.
                    RunUnordered(lines);
                    continue;
                }
                Line(words, line);
            }
            // Gives output still queued up to a second per client before the run ends. Bytes under
            // a "hold" are not in the loop's queue, so a script has to flush them itself.
            for (auto& [name, client] : m_clients)
                if (client.conn != nullptr)
                    m_loop.Flush(*client.conn, 1000);
        } catch (const Failure& f) {
            return {false, "line " + std::to_string(f.line) + ": " + f.text};
        }
        return {true, "script done"};
    }

private:
    // What the script knows of one client. The connection belongs to m_loop; lastSent is set by
    // Write and decides when a long wait needs a keep-alive.
    struct Client {
        PollLoop::Connection* conn = nullptr;
        bool holding = false;
        Bytes held;
        int keepAliveAnswersOwed = 0;
        Clock::time_point lastSent = Clock::now();
    };

    // The answers to the server's own keep-alives, which may come after the
    // frame that was waited for; then, unless the script waits for one, the
    // client's own keep-alives ahead of the next frame: it sends one
    // whenever the server has told it nothing for fifteen seconds, a moment
    // no script can foresee, and each is answered as a live server would,
    // its answer owed in turn.
    void DropKeepAlives(Client& client, bool keepAliveWanted)
    {
        // Owed answers are taken out wherever they stand, and before the loop below, or one at the
        // front would be answered as if the client had started it. With one owed and an inbox of
        // A, keep-alive, keep-alive, one goes here; the other stays behind A until A has been
        // taken.
        auto& inbox = client.conn->inbox;
        for (auto it = inbox.begin(); it != inbox.end() && client.keepAliveAnswersOwed > 0;) {
            if (it->id == kMsgClientKeepAlive) {
                it = inbox.erase(it);
                --client.keepAliveAnswersOwed;
            } else {
                ++it;
            }
        }
        while (!keepAliveWanted && !inbox.empty() && inbox.front().id == kMsgClientKeepAlive) {
            inbox.pop_front();
            SendFrame(client, kMsgServerKeepAlive, {}, false);
            ++client.keepAliveAnswersOwed;
        }
    }

    static Limits ScriptLimits(Limits limits)
    {
        // The script decides what is sent and when: no keep-alives of the
        // server's own, no cut-off for silence or for bursts.
        limits.keepAliveMs = 0;
        limits.idleLimitMs = 0;
        limits.floodFrames = 0;
        return limits;
    }

    [[noreturn]] void Fail(const std::string& text, int line = 0) const { throw Failure{line > 0 ? line : m_line, text}; }

    void CheckStop() const
    {
        // The waiting loops here call this before each Pump, and those pumps wait at most 50 ms,
        // so a stop is noticed soon. The Flush calls do not look at it.
        if (m_stop)
            Fail("stopped");
    }

    // The words of a line without its comment.
    static bool Split(std::string line, std::vector<std::string>& words)
    {
        // A '#' starts a comment even in the middle of a word, so no argument can contain one. The
        // caller passes an empty vector, since words are appended.
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string w;
        while (in >> w)
            words.push_back(w);
        return !words.empty();
    }

    // The text after the first `skip` words of `line`.
    static std::string After(const std::string& line, std::size_t skip)
    {
        // Without a '#', find gives npos and substr keeps the whole line. The result begins with
        // the blank before the next word: skipping 2 words of "alice send 7 plain 0a" leaves " 7
        // plain 0a".
        std::istringstream in(line.substr(0, line.find('#')));
        std::string w;
        for (std::size_t i = 0; i < skip && in >> w; ++i) {
        }
        std::string rest;
        std::getline(in, rest);
        return rest;
    }

    // Sleeps by pumping, so queued output is still written and frames still reach the inboxes.
    // Zero or less returns at once.
    void PumpFor(int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            CheckStop();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            // The deadline can pass between the two clock readings, and poll takes a negative
            // timeout as no limit, hence the lower bound of 0. The upper one keeps CheckStop
            // running often.
            m_loop.Pump(static_cast<int>(std::clamp<long long>(left, 0, 50)));
        }
    }

    // Hands out each connection once, by putting its id into m_claimed. One that was accepted
    // earlier, during another wait, is found before anything is pumped, so a client may connect
    // ahead of the line that names it.
    PollLoop::Connection* NextConnection(int waitMs = kConnectWaitMs)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            for (const auto& c : m_loop.Connections())
                if (m_claimed.insert(c->id).second)
                    return c.get();
            // Tested after the scan, so a connection accepted by the last Pump is still found.
            if (Clock::now() >= end)
                Fail("no client connected");
            CheckStop();
            m_loop.Pump(50);
        }
    }

    // The unnamed client has no "client" line, so its first command waits here for a connection.
    // The reference stays good while other clients are added, as std::map does not move its
    // elements.
    Client& ClientNamed(const std::string& name)
    {
        Client& client = m_clients[name];
        if (client.conn == nullptr)
            client.conn = NextConnection();
        return client;
    }

    // The script's frames and raw bytes, and the keep-alives sent for it, pass through here, so
    // "hold" keeps them all in one order. Held bytes count as sent for lastSent.
    void Write(Client& client, const Bytes& bytes)
    {
        client.lastSent = Clock::now();
        if (client.holding)
            client.held.insert(client.held.end(), bytes.begin(), bytes.end());
        else
            m_loop.SendBytes(*client.conn, bytes);
    }

    void SendFrame(Client& client, std::uint16_t id, const Bytes& payload, bool encrypted)
    {
        // Encoded now, even when held, so a frame keeps the key in force when its line ran
        // although a later "key" line comes before the flush.
        Write(client, m_loop.Encode(*client.conn, id, payload, encrypted));
    }

    // Runs one line outside unordered blocks: a command alone speaks to the unnamed client, a name
    // in front picks another.
    void Line(const std::vector<std::string>& words, const std::string& line)
    {
        if (words[0] == "client") {
            // "within MS ms" waits longer than a client's usual ten seconds:
            // a test connects a client of its own as its cue to the script
            // once it has seen what it waits for.
            int waitMs = kConnectWaitMs;
            if (words.size() == 6 && words[3] == "within" && words[5] == "ms") {
                // Seven digits at most, 9999999 ms, fit an int. The tests run left to right, so
                // stoi sees digits only, and a wait of 0 is refused.
                const std::string& ms = words[4];
                if (ms.empty() || ms.size() > 7 || ms.find_first_not_of("0123456789") != std::string::npos ||
                    (waitMs = std::stoi(ms)) <= 0)
                    Fail("client ... within takes \"MS ms\" at its end");
            } else if (words.size() != 3) {
                Fail("client takes a name and \"connect\"");
            }
            if (words[2] != "connect")
                Fail("client takes a name and \"connect\"");
            if (IsCommandWord(words[1]))
                Fail("a client cannot be called " + words[1]);
            if (m_clients.count(words[1]) != 0)
                Fail("client " + words[1] + " is connected already");
            m_clients[words[1]].conn = NextConnection(waitMs);
            return;
        }
        std::string name;
        std::size_t at = 0;
        if (!IsCommandWord(words[0])) {
            if (words[0].empty() || m_clients.count(words[0]) == 0)
                Fail("unknown command " + words[0]);
            name = words[0];
            at = 1;
            if (words.size() < 2)
                Fail("client " + name + " needs a command");
        }
        const std::string& command = words[at];
        const std::string rest = After(line, at + 1);

        if (command == "accept") {
            if (!name.empty())
                Fail("accept is for the unnamed client");
            // Erasing the entry drops the old client's held bytes and owed answers. Its
            // connection's id stays in m_claimed, so the wait below cannot hand it out again.
            if (auto it = m_clients.find(""); it != m_clients.end()) {
                if (it->second.conn != nullptr)
                    m_loop.Close(*it->second.conn, "the script accepts the next client");
                m_clients.erase(it);
            }
            ClientNamed("");
            return;
        }
        // Handled before ClientNamed, so a script may sleep before any client has connected. Text
        // that is not a number reads as 0.
        if (command == "sleep") {
            int ms = 0;
            std::istringstream(rest) >> ms;
            PumpFor(ms);
            return;
        }
        // RunUnordered consumes the "end" of its own block, so one that gets here has no block.
        if (command == "end")
            Fail("end without unordered");

        Client& client = ClientNamed(name);
        PollLoop::Connection& conn = *client.conn;
        if (command == "key") {
            Key key{};
            std::mt19937 random{std::random_device{}()};
            // Filled with random bytes first; 16 hex digits then overwrite them, and a blank
            // argument leaves them as the key.
            for (auto& b : key)
                b = static_cast<std::uint8_t>(random());
            if (const auto hex = ParseHex(rest); hex && hex->size() == 8)
                std::copy(hex->begin(), hex->end(), key.begin());
            else if (!Blank(rest).empty())
                Fail("key takes 16 hex digits");
            const Bytes payload = BuildKeyPayload(key, m_settings.keyBytePosition, static_cast<std::uint32_t>(m_line));
            // Goes through Write and not ChangeKey, so that "hold" can keep it back. SetKey
            // follows at once even then: frames encoded later use the new key and stand behind
            // this one in the held bytes.
            Write(client, BuildFrame(kMsgKey, payload, nullptr));
            m_loop.SetKey(conn, key);
        } else if (command == "send") {
            std::istringstream args(rest);
            unsigned id = 0;
            std::string form, hexText;
            if (!(args >> id >> form) || (form != "plain" && form != "enc"))
                Fail("send needs an id and plain or enc");
            std::getline(args, hexText);
            const auto payload = ParseHex(WithClockWords(hexText));
            if (!payload)
                Fail("bad hex payload");
            SendFrame(client, static_cast<std::uint16_t>(id), *payload, form == "enc");
        } else if (command == "expect") {
            ExpectLine(name, client, rest);
        } else if (command == "raw") {
            const auto bytes = ParseHex(rest);
            if (!bytes)
                Fail("bad hex bytes");
            // No frame is built and no key applied, so a script can send a partial or malformed
            // frame.
            Write(client, *bytes);
        } else if (command == "hold") {
            client.holding = true;
        } else if (command == "flush") {
            std::size_t chunk = 0;
            std::istringstream(rest) >> chunk;
            // The mode ends before anything is sent, so later writes go straight to the loop. The
            // buffer is cleared because a moved-from vector has no specified content.
            client.holding = false;
            const Bytes held = std::move(client.held);
            client.held.clear();
            if (chunk == 0)
                chunk = held.size();
            // Ten held bytes with a chunk of 4 go out as 4, 4 and 2; no chunk, or 0, sends all in
            // one piece. With nothing held the loop does not run, so a chunk of 0 never stalls it.
            for (std::size_t at2 = 0; at2 < held.size(); at2 += chunk) {
                m_loop.SendBytes(conn, Bytes(held.begin() + static_cast<std::ptrdiff_t>(at2),
                                             held.begin() + static_cast<std::ptrdiff_t>(std::min(held.size(), at2 + chunk))));
                // Each piece is written out before the next is queued, and a short pause follows
                // all but the last, so the client is likely to read a frame in parts.
                if (!m_loop.Flush(conn, kWaitMs))
                    Fail("send failed");
                if (at2 + chunk < held.size())
                    PumpFor(5);
            }
        } else if (command == "close") {
            // Close drops unsent output, so it is given a second to leave first; the close follows
            // even if that fails. "reset" skips this and loses what is queued.
            m_loop.Flush(conn, 1000);
            m_loop.Close(conn, "closed by the script");
        } else if (command == "reset") {
            m_loop.Close(conn, "reset by the script", true);
        } else if (command == "expect-close") {
            const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
            // Passes at once if the connection is already closed, whichever side ended it. Frames
            // left in the inbox are not looked at.
            while (conn.Open()) {
                if (Clock::now() >= end)
                    Fail("the client did not close the connection");
                CheckStop();
                m_loop.Pump(50);
            }
        } else if (command == "config") {
            std::istringstream args(rest);
            std::vector<std::size_t> sizes;
            std::size_t size = 0;
            while (args >> size)
                sizes.push_back(size);
            const Bytes& file = m_settings.configFile;
            std::size_t at2 = 0;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                // Limited to what is left of the file, so at2 never passes its end and the
                // subtraction cannot wrap. Sizes 4 4 4 on a 10-byte file send 4, 4 and 2 bytes,
                // marked 2, 2 and 1; only the first message carries the total of 10.
                const std::size_t length = std::min(sizes[i], file.size() - at2);
                PayloadWriter out;
                out.I32(i + 1 == sizes.size() ? 1 : 2);
                if (i == 0)
                    out.U32(static_cast<std::uint32_t>(file.size()));
                out.U32(static_cast<std::uint32_t>(length));
                out.Fixed(Bytes(file.begin() + static_cast<std::ptrdiff_t>(at2),
                                file.begin() + static_cast<std::ptrdiff_t>(at2 + length)),
                          length);
                at2 += length;
                SendFrame(client, kMsgServerConfigAck, out.Take(), true);
            }
        } else {
            Fail("unknown command " + command);
        }
    }

    Expectation ParseExpect(const std::string& name, const std::string& rest) const
    {
        std::istringstream args(rest);
        Expectation e;
        e.line = m_line;
        e.client = name;
        unsigned id = 0;
        // The range is checked before the cast below, which would otherwise turn 65537 into 1.
        if (!(args >> id >> e.form) || id > 0xFFFF || (e.form != "plain" && e.form != "enc" && e.form != "any"))
            Fail("expect needs an id and plain, enc or any");
        e.id = static_cast<std::uint16_t>(id);
        std::string hexText;
        std::getline(args, hexText);
        // "within MS" after the payload: hex has no such word.
        if (const std::size_t at = hexText.find("within"); at != std::string::npos) {
            // The 6 is the length of "within". Anything after "ms" is refused, and the text is cut
            // at the word so that only the payload reaches the hex reader.
            std::istringstream limit(hexText.substr(at + 6));
            std::string unit, more;
            if (!(limit >> e.waitMs >> unit) || unit != "ms" || e.waitMs <= 0 || (limit >> more))
                Fail("expect ... within takes \"MS ms\" at its end");
            hexText.resize(at);
        }
        // "??" stands for a byte of any value: it is read as 00 and marked.
        std::string digits;
        for (const char c : hexText)
            if (!std::isspace(static_cast<unsigned char>(c)))
                digits += c;
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
            const bool any = digits.compare(i, 2, "??") == 0;
            if (any)
                digits.replace(i, 2, "00");
            e.anyByte.push_back(any);
        }
        const auto payload = ParseHex(digits);
        if (!payload)
            Fail("bad hex payload");
        e.checkPayload = !digits.empty();
        e.payload = *payload;
        // Brings the marks to the payload's length, which the comparison depends on.
        e.anyByte.resize(e.payload.size());
        return e;
    }

    // "nothing for MS ms" or an expectation.
    void ExpectLine(const std::string& name, Client& client, const std::string& rest)
    {
        std::istringstream args(rest);
        std::string first;
        args >> first;
        if (first == "nothing") {
            std::string forWord, unit;
            int ms = -1;
            if (!(args >> forWord >> ms >> unit) || forWord != "for" || unit != "ms" || ms < 0)
                Fail("expect nothing takes \"for MS ms\"");
            const auto end = Clock::now() + std::chrono::milliseconds(ms);
            // Frames that were waiting before this line count as well, and the inbox is looked at
            // before the deadline, so "for 0 ms" checks just what is already there. A connection
            // that closes meanwhile does not fail the line.
            for (;;) {
                DropKeepAlives(client, false);
                if (!client.conn->inbox.empty())
                    Fail("message " + std::to_string(client.conn->inbox.front().id) + " arrived within " +
                         std::to_string(ms) + " ms (" + ToHex(client.conn->inbox.front().payload) + ")");
                if (Clock::now() >= end)
                    return;
                CheckStop();
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
                m_loop.Pump(static_cast<int>(std::clamp<long long>(left, 0, 50)));
            }
        }
        const Expectation e = ParseExpect(name, rest);
        // Takes the next frame whatever it is: a wrong one fails the script and is not skipped in
        // search of a right one.
        const Frame frame = NextFrame(name, client, e);
        if (const std::string why = Mismatch(e, frame); !why.empty())
            Fail(why);
    }

    // A wait of its own ("within") lasts as long as the player takes to get
    // to the request, which the script cannot know: the server then keeps
    // the client from falling silent by its own keep-alives once it has sent
    // nothing for a while, earlier expects' quiet included; their answers
    // are not part of the conversation.
    Frame NextFrame(const std::string& name, Client& client, const Expectation& e)
    {
        PollLoop::Connection& conn = *client.conn;
        const auto end = Clock::now() + std::chrono::milliseconds(e.waitMs > 0 ? e.waitMs : kWaitMs);
        for (;;) {
            DropKeepAlives(client, e.id == kMsgClientKeepAlive);
            // Looked at before the connection's state and the deadline, so frames that came in
            // ahead of a close can still be expected.
            if (!conn.inbox.empty()) {
                Frame f = std::move(conn.inbox.front());
                conn.inbox.pop_front();
                return f;
            }
            // SendFrame renews lastSent, so these go out about every 4 s: a wait of 9000 ms begun
            // right after a send has them at about 4 and 8 s.
            if (e.waitMs > 0 && Clock::now() - client.lastSent >= std::chrono::milliseconds(kKeepAliveMs)) {
                SendFrame(client, kMsgServerKeepAlive, {}, false);
                ++client.keepAliveAnswersOwed;
            }
            const std::string who = name.empty() ? "the client" : "client " + name;
            if (!conn.Open())
                Fail("expected " + std::to_string(e.id) + ": " + who + " is gone: " + conn.closeReason, e.line);
            if (Clock::now() >= end)
                Fail("expected " + std::to_string(e.id) + ": timed out waiting for " + who, e.line);
            CheckStop();
            m_loop.Pump(50);
        }
    }

    // The expect lines up to "end", met in any order: each arriving frame
    // must meet one of its client's expectations still open.
    void RunUnordered(std::istringstream& lines)
    {
        // Kept for the missing "end", which shows only when m_line has reached the end of the
        // script.
        const int start = m_line;
        std::vector<Expectation> open;
        std::string line;
        bool ended = false;
        // The whole block is parsed before any waiting, so a mistake in its last line is reported
        // at once.
        while (std::getline(lines, line)) {
            ++m_line;
            std::vector<std::string> words;
            if (!Split(line, words))
                continue;
            if (words[0] == "end") {
                ended = true;
                break;
            }
            std::size_t at = 0;
            std::string name;
            if (!IsCommandWord(words[0])) {
                if (m_clients.count(words[0]) == 0)
                    Fail("unknown client " + words[0]);
                name = words[0];
                at = 1;
            }
            if (words.size() <= at || words[at] != "expect")
                Fail("only expect lines may stand between unordered and end");
            open.push_back(ParseExpect(name, After(line, at + 1)));
        }
        if (!ended)
            Fail("unordered without end", start);
        // Connects the unnamed client if need be, before the block's one deadline starts. After
        // this every client in m_clients has a connection, which the loop below uses unchecked.
        for (const Expectation& e : open)
            ClientNamed(e.client);
        const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
        while (!open.empty()) {
            for (auto& [name, client] : m_clients) {
                // A client whose expectations are met keeps its later
                // frames for the lines after the block.
                const auto waiting = [&, &who = name] {
                    // Asked again before each frame, because Meet removes expectations. The name
                    // is captured as "who" since C++17 lambdas cannot capture a structured binding
                    // directly.
                    return std::any_of(open.begin(), open.end(), [&](const Expectation& e) { return e.client == who; });
                };
                DropKeepAlives(client, std::any_of(open.begin(), open.end(), [&, &who = name](const Expectation& e) {
                                   return e.client == who && e.id == kMsgClientKeepAlive;
                               }));
                auto& inbox = client.conn->inbox;
                while (!inbox.empty() && waiting()) {
                    const Frame frame = std::move(inbox.front());
                    inbox.pop_front();
                    Meet(open, name, frame);
                }
            }
            // Without this, open.front() below would be read from an empty vector after the last
            // match.
            if (open.empty())
                break;
            // The oldest open expectation stands for the block in the messages. The reference is
            // taken after the matching, as an erase would invalidate it.
            const Expectation& first = open.front();
            PollLoop::Connection& conn = *m_clients[first.client].conn;
            if (!conn.Open() && conn.inbox.empty())
                Fail("expected " + std::to_string(first.id) + ": the client is gone: " + conn.closeReason, first.line);
            if (Clock::now() >= end)
                Fail("expected " + std::to_string(first.id) + ": timed out", first.line);
            CheckStop();
            m_loop.Pump(50);
        }
    }

    // Removes the first open expectation the frame meets in full, so two equal lines need two
    // frames. Script order decides: with "expect 7 any" ahead of "expect 7 any 01", a frame 01
    // uses up the first line and the second still waits, so the stricter line belongs first.
    void Meet(std::vector<Expectation>& open, const std::string& name, const Frame& frame)
    {
        const Expectation* near = nullptr;
        for (auto it = open.begin(); it != open.end(); ++it) {
            if (it->client != name)
                continue;
            if (Mismatch(*it, frame).empty()) {
                open.erase(it);
                return;
            }
            // Remembers the first line with the same id, so that a failure can show what differs.
            // It is used only if no later line meets the frame.
            if (it->id == frame.id && near == nullptr)
                near = &*it;
        }
        if (near != nullptr)
            Fail(Mismatch(*near, frame), near->line);
        // No line is passed, so this is reported at the block's "end", where m_line stands by now.
        Fail("unexpected message " + std::to_string(frame.id) + (name.empty() ? "" : " from " + name) + " (" +
             ToHex(frame.payload) + ")");
    }

    PollLoop m_loop;
    const ServerSettings& m_settings;
    const std::atomic<bool>& m_stop;
    // Keyed by name, with the unnamed client under the empty string.
    std::map<std::string, Client> m_clients;
    std::set<int> m_claimed;
    int m_line = 0;
};

} // namespace

// Each call starts afresh: names, claimed connections and the line count do not carry over from
// one script to the next.
RunResult DevServer::RunScript(const std::string& script)
{
    ScriptRun run(m_listener, m_settings, m_stop);
    return run.Run(script);
}

} // namespace devserver
