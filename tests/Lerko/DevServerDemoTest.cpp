// The development server in demo mode: many clients at once, each with its
// own key, answered from a small world; the answers are checked byte for
// byte against payloads written out by hand, and bad clients are cut off
// while good ones keep their sessions.
#include "Lerko/DesCrypt.h"
#include "Lerko/NetHandler.h"
#include "platform/InstallConfig.h"
#include "tests/Lerko/DemoServerClient.h"
#include "tests/Lerko/LerkoTestUtil.h"
#include "tools/devserver/DevServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

using namespace lerko_test;
using devserver::Bytes;

namespace {

// Account "ann" enters channel 1/2, which has room for one player only.
constexpr char kWorld[] = R"(
server version=5.3 oldest-client=5.3 text=hi stage-variant=0
account name=ann password=pw nickname=Ann sex=woman tutorial=2 open-options=yes
account name=bob password=pw2 character=no nickname=Bob sex=man
account name=ban password=x state=banned
account name=on password=y state=online
account name=new password=z nickname=N version=5.4
group id=0
group id=1
channel group=1 index=2 name=B2 capacity=1 players=0
channel group=0 index=0 name=A0 capacity=100 players=45
bulletin text=Hi!
banner kind=1 sender=S target=T text=X
)";


// A client of raw bytes, for what the network library would never send.
class RawClient {
public:
    explicit RawClient(std::uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void Write(const Bytes& bytes) { EXPECT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
    void Close()
    {
        ::close(m_fd);
        m_fd = -1;
    }
    // Reads the key message and answers it in plain.
    bool KeyExchange()
    {
        std::uint8_t buffer[256];
        std::size_t held = 0;
        while (held < 133) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 3000) <= 0)
                return false;
            const ssize_t n = ::recv(m_fd, buffer + held, sizeof buffer - held, 0);
            if (n <= 0)
                return false;
            held += static_cast<std::size_t>(n);
        }
        if (buffer[0] != 133 || buffer[2] != 0x11 || buffer[3] != 0x08)  // 2065, 128 bytes, plain
            return false;
        for (std::size_t j = 0; j < 8; ++j)
            key[j] = buffer[4 + 16 * j + kKeyBytePosition];
        Write(Hex("0500 1408 00"));  // 2068
        return true;
    }
    // True when the server ends the connection within the time; what it
    // sent before is skipped.
    bool ClosedByServer(int waitMs = 3000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        std::uint8_t buffer[4096];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return true;
        }
        return false;
    }
    devserver::Key key{};

private:
    int m_fd = -1;
};

class DevServerDemoTest : public DemoClientTest {};

TEST_F(DevServerDemoTest, EveryLoginAnswer)
{
    DemoServer server(kWorld);
    struct Case {
        const char* name;
        std::string request;
        std::string answer;
    };
    const Case cases[] = {
        // result 0, version 5.3, text "hi", open options 1, character 1, "Ann", woman
        {"accepted", Login("616e6e", "7077"), "00000000" "0500" "0300" "686900" "01" "01" "416e6e00" "00"},
        // no character yet: character flag 0, man
        {"without a character", Login("626f62", "707732"), "00000000" "0500" "0300" "686900" "00" "00" "426f6200" "01"},
        {"answered as 5.4", Login("6e6577", "7a"), "00000000" "0500" "0400" "686900" "00" "01" "4e00" "01"},
        {"wrong password", Login("616e6e", "7078"), "feffffff"},
        {"no such account", Login("7a6564", "7077"), "feffffff"},
        {"already online", Login("6f6e", "79"), "fdffffff"},
        {"banned", Login("62616e", "78"), "fcffffff"},
        {"client too old", Login("616e6e", "7077", "0500 0200"), "fbffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        ASSERT_TRUE(p.Connect(server.Port()));
        ASSERT_TRUE(p.Send(1000, c.request));
        EXPECT_EQ(p.Answer(1001), c.answer);
        // The bulletin follows an accepted login only.
        if (c.answer.rfind("00000000", 0) == 0) {
            EXPECT_EQ(p.Answer(2016), "48692100");
        } else {
            EXPECT_EQ(p.Next(std::chrono::milliseconds(100)).id, 0);
        }
    }

    // An account in use by another live session is online; once that
    // session ends, it is free again.
    auto first = std::make_unique<Player>();
    ASSERT_TRUE(first->Connect(server.Port()));
    ASSERT_TRUE(first->Send(1000, Login("616e6e", "7077")));
    ASSERT_EQ(first->Next().id, 1001);
    Player second;
    ASSERT_TRUE(second.Connect(server.Port()));
    ASSERT_TRUE(second.Send(1000, Login("616e6e", "7077")));
    EXPECT_EQ(second.Answer(1001), "fdffffff");
    first.reset();
    ASSERT_TRUE(server.Logged("(ann) closed"));
    ASSERT_TRUE(second.Send(1000, Login("616e6e", "7077")));
    EXPECT_EQ(second.Answer(1001), "00000000050003006869000101416e6e0000");
}

TEST_F(DevServerDemoTest, AnswersOfTheSelectionScreensByteForByte)
{
    // A configuration file of ten bytes goes out as one last piece.
    DemoServer server(kWorld, Hex("00010203 040506070809"));
    auto ann = std::make_unique<Player>();
    ASSERT_TRUE(ann->Connect(server.Port()));
    ASSERT_TRUE(ann->Send(1000, Login("616e6e", "7077")));
    ASSERT_EQ(ann->Next().id, 1001);
    ASSERT_EQ(ann->Next().id, 2016);

    ASSERT_TRUE(ann->Send(2066));
    EXPECT_EQ(ann->Answer(2067), "00");
    ASSERT_TRUE(ann->Send(1002));
    // two entries, status 0; group 0 channel 0 "A0" capacity 100 players
    // 45, then group 1 channel 2 "B2" capacity 1 players 0
    EXPECT_EQ(ann->Answer(1003), "02000000" "00"
                                 "0000" "0000" "413000" "64000000" "2d000000"
                                 "0100" "0200" "423200" "01000000" "00000000");
    ASSERT_TRUE(ann->Send(1007, "00"));  // no answer: the next one is the tutorial's
    ASSERT_TRUE(ann->Send(1011));
    EXPECT_EQ(ann->Answer(1012), "02");
    ASSERT_TRUE(ann->Send(1004, "0300 0000"));
    EXPECT_EQ(ann->Answer(1005), "01000000" "feffffff");  // no such channel
    ASSERT_TRUE(ann->Send(1004, "0100 0200"));
    EXPECT_EQ(ann->Answer(1005), "00000000");
    // status 0, kind 1, "S", "T", "X"
    EXPECT_EQ(ann->Answer(2055), "00000000" "01000000" "5300" "5400" "5800");
    ASSERT_TRUE(ann->Send(1002));
    EXPECT_EQ(ann->Answer(1003), "02000000" "00"  // B2 holds ann now
                                 "0000" "0000" "413000" "64000000" "2d000000"
                                 "0100" "0200" "423200" "01000000" "01000000");
    // Back to the server selection and into the channel again: the banners
    // were shown once.
    ASSERT_TRUE(ann->Send(1009));
    EXPECT_EQ(ann->Answer(1010), "");
    ASSERT_TRUE(ann->Send(1004, "0100 0200"));
    EXPECT_EQ(ann->Answer(1005), "00000000");
    ASSERT_TRUE(ann->Send(2066));
    EXPECT_EQ(ann->Answer(2067), "00");

    // Options are kept per account.
    ASSERT_TRUE(ann->Send(2041));
    EXPECT_EQ(ann->Answer(2042), "01000000");
    const std::string options = "0102030405061e1f1120cbd0c8cd7f7f7f7f0000ff0101010001000000000000";
    ASSERT_TRUE(ann->Send(2039, options));
    // Answered, so that the client's next save is not held back.
    EXPECT_EQ(ann->Answer(2040), "00000000");
    ASSERT_TRUE(ann->Send(2041));
    EXPECT_EQ(ann->Answer(2042), "00000000" + options);

    // state 1 (last), total 10, length 10, the bytes
    ASSERT_TRUE(ann->Send(2071, "ffffffff"));
    EXPECT_EQ(ann->Answer(2072), "01000000" "0a000000" "0a000000" "00010203040506070809");

    Player bob;
    ASSERT_TRUE(bob.Connect(server.Port()));
    ASSERT_TRUE(bob.Send(1000, Login("626f62", "707732")));
    ASSERT_EQ(bob.Next().id, 1001);
    ASSERT_EQ(bob.Next().id, 2016);
    ASSERT_TRUE(bob.Send(2041));
    EXPECT_EQ(bob.Answer(2042), "01000000");
    ASSERT_TRUE(bob.Send(1011));
    EXPECT_EQ(bob.Answer(1012), "00");
    ASSERT_TRUE(bob.Send(1004, "0100 0200"));
    EXPECT_EQ(bob.Answer(1005), "01000000" "ffffffff");  // full
    // Ann's leaving makes room.
    ann.reset();
    ASSERT_TRUE(server.Logged("(ann) closed"));
    ASSERT_TRUE(bob.Send(1004, "0100 0200"));
    EXPECT_EQ(bob.Answer(1005), "00000000");
}

// n accounts p0.. with nicknames P0.., all men with a character.
std::string Crowd(int n)
{
    std::string world;
    for (int i = 0; i < n; ++i)
        world += "account name=p" + std::to_string(i) + " password=pw nickname=P" + std::to_string(i) + "\n";
    return world;
}

std::string HexOf(const std::string& text)
{
    return devserver::ToHex(Bytes(text.begin(), text.end()));
}

TEST_F(DevServerDemoTest, TwoAndSixteenClientsAtOnceEachWithItsOwnKey)
{
    for (const int n : {2, 16}) {
        SCOPED_TRACE(n);
        DemoServer server(Crowd(n));
        std::vector<std::unique_ptr<Player>> players;
        for (int i = 0; i < n; ++i) {
            players.push_back(std::make_unique<Player>());
            ASSERT_TRUE(players.back()->Connect(server.Port()));
        }
        std::set<devserver::Key> keys;
        for (auto& p : players)
            keys.insert(p->Key());
        EXPECT_EQ(keys.size(), static_cast<std::size_t>(n));

        // A client that goes away in the middle of a frame.
        {
            RawClient leaver(server.Port());
            ASSERT_TRUE(leaver.KeyExchange());
            leaver.Write(Hex("2000 e803 7031"));  // 32 bytes announced, 6 sent
            leaver.Close();
        }
        ASSERT_TRUE(server.Logged("the client closed the connection"));

        // All log in at once; each answer is its own account's.
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(players[i]->Send(1000, Login(HexOf("p" + std::to_string(i)), "7077")));
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(players[i]->Answer(1001), "00000000050003000000" "01" + HexOf("P" + std::to_string(i)) + "0001");
            ASSERT_TRUE(players[i]->Send(1011));
            EXPECT_EQ(players[i]->Answer(1012), "00");
        }
    }
}

// Bytes of an encrypted frame under `key` whose payload is `payload`.
Bytes Encrypted(const devserver::Key& key, std::uint16_t id, const Bytes& payload)
{
    return devserver::BuildFrame(id, payload, &key);
}

TEST_F(DevServerDemoTest, AHostileClientIsCutOffWhileAGoodOneKeepsItsSession)
{
    devserver::Limits limits;
    limits.floodFrames = 100;
    DemoServer server(kWorld, {}, limits);
    Player good;
    ASSERT_TRUE(good.Connect(server.Port()));
    ASSERT_TRUE(good.Send(1000, Login("616e6e", "7077")));
    ASSERT_EQ(good.Next().id, 1001);
    ASSERT_EQ(good.Next().id, 2016);

    const devserver::Key wrongKey = {9, 9, 9, 9, 9, 9, 9, 9};
    struct Case {
        const char* name;
        bool keyed;  // the bad bytes follow a key exchange
        std::function<Bytes(const devserver::Key&)> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"short frame", false, [](const devserver::Key&) { return Hex("0400 e803"); }, "frame size 4 out of range"},
        {"oversize frame", false, [](const devserver::Key&) { return Hex("0120 e803"); }, "frame size 8193 out of range"},
        {"encrypted before the key", false, [](const devserver::Key& k) { return Encrypted(k, 1002, {}); },
         "encrypted frame before the key exchange"},
        {"cipher not in whole blocks", true, [](const devserver::Key&) { return Hex("0c00 000000000000000000 01"); },
         "not whole blocks"},
        {"under another key", true, [&](const devserver::Key&) { return Encrypted(wrongKey, 1002, Hex("00112233445566")); },
         "does not fit"},
        {"plain after the key", true, [](const devserver::Key&) { return devserver::BuildFrame(2056, {}, nullptr); },
         "message 2056 arrived plain"},
        {"before a login", true, [](const devserver::Key&) { return devserver::BuildFrame(1002, {}, nullptr); },
         "message 1002 before a login"},
        {"request cut short", true, [](const devserver::Key&) { return devserver::BuildFrame(1000, Hex("616e6e00"), nullptr); },
         "message 1000 does not read"},
        {"request too long", true, [](const devserver::Key& k) { return Encrypted(k, 2068, Hex("00")); },
         "message 2068 has 1 bytes beyond its fields"},
        {"flood", true,
         [](const devserver::Key&) {
             Bytes all;
             for (int i = 0; i < 150; ++i) {
                 const Bytes one = devserver::BuildFrame(10001, {}, nullptr);
                 all.insert(all.end(), one.begin(), one.end());
             }
             return all;
         },
         "flood: more than 100 frames in a second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient bad(server.Port());
        if (c.keyed) {
            ASSERT_TRUE(bad.KeyExchange());
        }
        bad.Write(c.bytes(c.keyed ? bad.key : wrongKey));
        EXPECT_TRUE(bad.ClosedByServer());
        EXPECT_TRUE(server.Logged(c.reason)) << server.Log();
        ASSERT_TRUE(good.Send(1011));
        EXPECT_EQ(good.Answer(1012), "02");
    }
    EXPECT_TRUE(good.Connected());
}

TEST_F(DevServerDemoTest, KeepAlivesBothWaysAndSilenceEndsASession)
{
    devserver::Limits limits;
    limits.keepAliveMs = 100;
    limits.idleLimitMs = 600;
    DemoServer server(kWorld, {}, limits);
    // The network library answers the server's 10000 itself, so its
    // session lives on through the silence of its player.
    Player p;
    ASSERT_TRUE(p.Connect(server.Port()));
    // A raw client that answers nothing is cut off.
    RawClient mute(server.Port());
    ASSERT_TRUE(mute.KeyExchange());
    EXPECT_TRUE(mute.ClosedByServer(3000));
    EXPECT_TRUE(server.Logged("silent for 600 ms"));
    EXPECT_TRUE(p.Connected());
    // A client's own 10000 comes back as 10001 with its bytes.
    ASSERT_TRUE(p.Send(10000, "0a0b0c"));
    EXPECT_EQ(p.Answer(10001), "0a0b0c");
}

// The client sends ids the server does not serve (one of a newer client,
// one only a server sends): the demo logs each id once and answers what it
// serves, while a script takes the same frames for a failure.
TEST_F(DevServerDemoTest, AnUnservedMessageIsLoggedOnceInTheDemoAndFailsAScript)
{
    const auto send = [](Player& p) { return p.Send(9100) && p.Send(7522) && p.Send(9100) && p.Send(1011); };
    {
        DemoServer server(kWorld);
        Player ann;
        ASSERT_TRUE(ann.Connect(server.Port()));
        ASSERT_TRUE(ann.Send(1000, Login("616e6e", "7077")));
        ASSERT_EQ(ann.Next().id, 1001);
        ASSERT_EQ(ann.Next().id, 2016);
        ASSERT_TRUE(send(ann));
        EXPECT_EQ(ann.Answer(1012), "02");
        EXPECT_TRUE(ann.Connected());
        const std::string log = server.Log();
        const auto count = [&](const std::string& text) {
            std::size_t n = 0;
            for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("message 9100, which is not served"), 1u) << log;
        EXPECT_EQ(count("message 7522, which is not served"), 1u) << log;
        EXPECT_EQ(count("closed"), 0u) << log;
    }
    {
        ScriptServer server("key\nexpect 2068 plain\nexpect 1011 enc\n");
        Player p;
        ASSERT_TRUE(p.Connect(server.Port()));
        // A failed script may close the session before the last frames.
        send(p);
        const auto result = server.Finish();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message.rfind("line 3: expected message 1011, got 9100", 0), 0u) << result.message;
    }
}

// Rooms over the wire: a player who goes away leaves his room, and the
// room made by a player goes with its last one.
TEST_F(DevServerDemoTest, APlayerWhoGoesAwayLeavesHisRoom)
{
    DemoServer server(Crowd(2) + "group id=0\nchannel group=0 index=0 name=A0 capacity=100\n");
    auto host = std::make_unique<Player>();
    auto guest = std::make_unique<Player>();
    for (int i = 0; i < 2; ++i) {
        Player& p = i == 0 ? *host : *guest;
        ASSERT_TRUE(p.Connect(server.Port()));
        ASSERT_TRUE(p.Send(1000, Login(HexOf("p" + std::to_string(i)), "7077")));
        ASSERT_EQ(p.Next().id, 1001);
        ASSERT_TRUE(p.Send(1004, "0000 0000"));
        ASSERT_EQ(p.Answer(1005), "00000000");
    }
    EXPECT_EQ(host->Answer(2026), HexOf("P1") + "00" "01000000" "01" "01" "ffffff7f");
    ASSERT_TRUE(host->Send(2004, "5200 00"));
    EXPECT_EQ(host->Answer(2005).substr(0, 16), "0000000001000000");
    const std::string added = "01000000" "01" "5200" "00" "00000000" "00" "01" "00" "00" "01" "01" "06"
                              "00000000" "00" "00" "00" "00";
    EXPECT_EQ(host->Answer(2006), added);
    EXPECT_EQ(guest->Answer(2006), added);
    EXPECT_EQ(guest->Answer(2028), HexOf("P0") + "00" "01000000");

    ASSERT_TRUE(guest->Send(3002, "01000000 00"));
    EXPECT_EQ(guest->Answer(3003).substr(0, 8), "00000000");
    EXPECT_EQ(host->Answer(3004).substr(0, 10), "0001" + HexOf("P1") + "00");
    EXPECT_EQ(host->Answer(2009), "01000000" "02" "02" "06");
    EXPECT_EQ(guest->Answer(2009), "01000000" "02" "02" "06");
    EXPECT_EQ(host->Answer(2028), HexOf("P1") + "00" "01000000");

    guest.reset();
    EXPECT_EQ(host->Answer(3007), "010000");  // seat 1 left, the host stays at seat 0
    EXPECT_EQ(host->Answer(2009), "01000000" "01" "01" "06");
    EXPECT_EQ(host->Answer(2028), HexOf("P1") + "00" "ffffffff");
    EXPECT_EQ(host->Answer(2027), HexOf("P1") + "00");
    ASSERT_TRUE(host->Send(3005));
    EXPECT_EQ(host->Answer(3006), "00000000");
    EXPECT_EQ(host->Answer(2007), "01000000");
    // Back to the server selection: out of the channel, answered.
    ASSERT_TRUE(host->Send(1009));
    EXPECT_EQ(host->Answer(1010), "");
    EXPECT_EQ(host->Next(std::chrono::milliseconds(50)).id, 0);
}

// Two clients over the wire in one room: one walks and stops, the other
// hears both with the walker's seat, byte for byte.
TEST_F(DevServerDemoTest, OneDancerWalksAndTheOtherInTheRoomSeesIt)
{
    DemoServer server(Crowd(2) + "group id=0\nchannel group=0 index=0 name=A0 capacity=100\n");
    Player host, guest;
    for (int i = 0; i < 2; ++i) {
        Player& p = i == 0 ? host : guest;
        ASSERT_TRUE(p.Connect(server.Port()));
        ASSERT_TRUE(p.Send(1000, Login(HexOf("p" + std::to_string(i)), "7077")));
        ASSERT_EQ(p.Next().id, 1001);
        ASSERT_TRUE(p.Send(1004, "0000 0000"));
        ASSERT_EQ(p.Answer(1005), "00000000");
    }
    ASSERT_EQ(host.Next().id, 2026);
    ASSERT_TRUE(host.Send(2004, "5200 00"));
    ASSERT_EQ(host.Next().id, 2005);
    ASSERT_EQ(host.Next().id, 2006);
    ASSERT_EQ(guest.Next().id, 2006);
    ASSERT_EQ(guest.Next().id, 2028);
    ASSERT_TRUE(guest.Send(3002, "01000000 00"));
    ASSERT_EQ(guest.Next().id, 3003);
    ASSERT_EQ(guest.Next().id, 2009);
    ASSERT_EQ(host.Next().id, 3004);
    ASSERT_EQ(host.Next().id, 2009);
    ASSERT_EQ(host.Next().id, 2028);

    // The guest, in seat 1, walks towards -x (1) from (-30, 0, 12.5), then
    // stops at x -42.
    ASSERT_TRUE(guest.Send(4033, "01 00 0000f0c1 00000000 00004841"));
    EXPECT_EQ(host.Answer(4034), "01" "01" "00" "0000f0c1" "00000000" "00004841");
    EXPECT_EQ(guest.Answer(4034), "01" "01" "00" "0000f0c1" "00000000" "00004841");
    ASSERT_TRUE(guest.Send(4033, "01 01 000028c2 00000000 00004841"));
    EXPECT_EQ(host.Answer(4034), "01" "01" "01" "000028c2" "00000000" "00004841");
    EXPECT_EQ(guest.Answer(4034), "01" "01" "01" "000028c2" "00000000" "00004841");
}

// A room of the world with a walker: whoever comes in sees him set off at
// once, from the first dancer's spot to the right, over the wire.
TEST_F(DevServerDemoTest, TheWalkerOfAWorldRoomWalksForWhoeverIsThere)
{
    DemoServer server(Crowd(1) + "group id=0\nchannel group=0 index=0 name=A0 capacity=100\n"
                                 "account name=w password=- nickname=W state=online\n"
                                 "room group=0 channel=0 number=1 name=R seated=w walker=w spread=yes\n");
    Player p;
    ASSERT_TRUE(p.Connect(server.Port()));
    ASSERT_TRUE(p.Send(1000, Login(HexOf("p0"), "7077")));
    ASSERT_EQ(p.Next().id, 1001);
    ASSERT_TRUE(p.Send(1004, "0000 0000"));
    ASSERT_EQ(p.Answer(1005), "00000000");
    ASSERT_TRUE(p.Send(3002, "01000000 00"));
    EXPECT_EQ(p.Answer(3003).substr(0, 18), "00000000" "01000000" "01");
    EXPECT_EQ(p.Answer(2009), "01000000" "02" "02" "06");
    EXPECT_EQ(p.Answer(4034), "00" "03" "00" "00007ac2" "00000000" "00000000");
}

} // namespace
