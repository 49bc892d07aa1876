/*
 * Checks the development server from both ends: the frames it builds and refuses, the scripts it
 * runs and the settings it loads. The frame tests work on bytes in memory and undo the encryption
 * with DesCrypt. Most script tests start a ScriptServer, connect handlers from CreateLerko to its
 * port, drive them with Update until a condition holds, and take the script's verdict from Finish.
 * The install configuration and the normal time are set before a handler is created and reset
 * after it is gone.
 */
#include "Lerko/DesCrypt.h"
#include "Lerko/NetHandler.h"
#include "platform/InstallConfig.h"
#include "tests/Lerko/LerkoTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace lerko_test;
using devserver::Bytes;

namespace {

TEST(DevServerFramesTest, BuildsTheWireForms)
{
    // A plain frame is a two-byte size that counts the whole frame, a two-byte id, the payload and
    // a trailer byte of 0. With one payload byte that is 2 + 2 + 1 + 1 = 6, and 1000 is 0x03E8,
    // low byte first.
    EXPECT_EQ(devserver::BuildFrame(1000, {0x01}, nullptr), (Bytes{0x06, 0x00, 0xE8, 0x03, 0x01, 0x00}));
    const devserver::Key key = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes encrypted = devserver::BuildFrame(6000, {}, &key);
    // With a key, the encrypted part has a length and id of its own. Id 6000 without payload takes
    // 4 bytes, zeros fill it up to one 8-byte block, and the outer size and the trailer add 3,
    // which gives 11.
    ASSERT_EQ(encrypted.size(), 11u);
    EXPECT_EQ(encrypted[0], 11);
    EXPECT_EQ(encrypted[10], 1);
    Bytes inner(encrypted.begin() + 2, encrypted.end() - 1);
    DesCrypt(inner.data(), inner.data(), 8, key.data(), 8, true);
    // The inner length 4 leaves out the four zeros of padding, so the true end of the message can
    // be told from the filler. 0x1770 is 6000.
    EXPECT_EQ(inner, (Bytes{0x04, 0x00, 0x70, 0x17, 0, 0, 0, 0}));

    // The key travels scattered: byte j sits at offset 9 of the j-th run of 16 bytes, so the eight
    // bytes lie at 9, 25, 41 and so on up to 121 of the 128.
    const Bytes payload = devserver::BuildKeyPayload(key, 9, 1);
    ASSERT_EQ(payload.size(), 128u);
    for (std::size_t j = 0; j < 8; ++j)
        EXPECT_EQ(payload[16 * j + 9], key[j]);
}

TEST(DevServerFramesTest, DemoConfigurationDeciphersWhole)
{
    const devserver::Key key = {0x3A, 0x5F, 0x1C, 0x7B, 0x9E, 0x2D, 0x48, 0x06};
    const Bytes file = devserver::BuildDemoConfig(key);
    // A zero header, then value 0, empty lists A and B and seven groups of
    // three zero flags and two zero counts: 110 zero bytes and two of padding.
    ASSERT_EQ(file.size(), 4u + 112u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), Bytes(4, 0));
    Bytes body(file.begin() + 4, file.end());
    DesCrypt(body.data(), body.data(), static_cast<int>(body.size()), key.data(), 8, true);
    EXPECT_EQ(body, Bytes(112, 0));
}

// Songs 0 and 1: the first id list holds them and the second nothing;
// group 0 lists them with their marks (the first new, the second hot); each
// server group's group allows every difficulty and lists them plain and
// selected, and the nineteen scenes on both scene lists.
TEST(DevServerFramesTest, DemoConfigurationListsTheSongsAndTheScenes)
{
    const devserver::Key key = {0x3A, 0x5F, 0x1C, 0x7B, 0x9E, 0x2D, 0x48, 0x06};
    const Bytes file = devserver::BuildDemoConfig(key, {0, 1});
    // The scene list repeats scenes 0 to 18 for two selectors. An entry is the scene as four
    // bytes, low byte first, and then the selector's four, so scene 18 on the second list reads
    // 12000000 01000000.
    std::string scenes;
    for (const char* selector : {"00000000", "01000000"})
        for (int scene = 0; scene < 19; ++scene)
            scenes += devserver::ToHex({static_cast<std::uint8_t>(scene)}) + "000000" + selector;
    std::string expected = "00000000" "02000000" "00000000" "01000000" "00000000"
                           "0000" "0000" "0000" "02000000" "00000000" "01000000" "01000000" "00010000" "00000000";
    for (int group = 1; group < 7; ++group)
        expected += "0100" "0100" "0100" "04000000" "00000000" "01000000" "01000000" "00010000"
                    "00000000" "01000001" "01000000" "00010001" "26000000" + scenes;
    ASSERT_EQ(file.size() % 8, 4u);
    Bytes body(file.begin() + 4, file.end());
    DesCrypt(body.data(), body.data(), static_cast<int>(body.size()), key.data(), 8, true);
    const std::string hex = devserver::ToHex(body);
    ASSERT_GE(hex.size(), expected.size());
    EXPECT_EQ(hex.substr(0, expected.size()), expected);
    EXPECT_EQ(hex.substr(expected.size()), std::string(hex.size() - expected.size(), '0'));
    // Only the filling of the last block may follow the expected text. Here the contents take 2150
    // bytes, 2 short of 269 blocks, and fewer than 16 hex digits means less than a full block of
    // filler.
    EXPECT_LT(hex.size() - expected.size(), 16u);
}

TEST(DevServerFramesTest, RefusesMalformedClientFrames)
{
    const devserver::Key key{};
    struct Case {
        const char* name;
        Bytes bytes;
        bool keyed;
    };
    // The smallest frame is size, id and trailer, 5 bytes, so a size of 4 cannot be right. Trailer
    // 0 marks a plain frame and 1 an encrypted one; 2 is neither. In the last case 12 less the 3
    // outer bytes leaves 9, which is no multiple of the 8-byte block.
    const Case cases[] = {
        {"size below a frame", {0x04, 0x00, 0x01, 0x00}, true},
        {"trailer 2", {0x05, 0x00, 0x01, 0x00, 0x02}, true},
        {"encrypted before the key", {0x0B, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}, false},
        {"not whole blocks", {0x0C, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devserver::FrameReader reader;
        reader.Append(c.bytes.data(), c.bytes.size());
        std::string error;
        EXPECT_FALSE(reader.Next(c.keyed ? &key : nullptr, error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

TEST(DevServerScriptTest, AMismatchNamesTheLineAndByteOffset)
{
    std::string error;
    auto config = platform::InstallConfig::Parse("KeyBytePosition = 5\n", "install.cfg", error);
    ASSERT_TRUE(config);
    platform::SetInstallConfig(std::move(*config));
    FakeTimer timer;
    SetNormalTime(&timer);
    {
        // The block makes the handler and the server end before the timer and the configuration
        // they ran under are taken away below.
        std::unique_ptr<INetHandler> handler(CreateLerko());
        ScriptServer server("key\nexpect 2068 plain\nexpect 3000 enc 0102\n");
        ASSERT_TRUE(handler->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(PumpUntil([&] { handler->Update(); }, [&] { return handler->HasKey(); }));
        CMsg m;
        // The payload 01 03 agrees with the script's 01 02 at offset 0 and differs at offset 1,
        // and the expect it fails is the script's third line.
        m.ID(3000);
        m.WriteU8(1);
        m.WriteU8(3);
        ASSERT_TRUE(handler->Send(&m, false, 0));
        const auto result = server.Finish();
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.message.find("line 3"), std::string::npos) << result.message;
        EXPECT_NE(result.message.find("byte offset 1"), std::string::npos) << result.message;
    }
    SetNormalTime(nullptr);
    platform::SetInstallConfig({});
}

// Clients of the network library against a script.
class DevServerScriptClientsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        auto config = platform::InstallConfig::Parse("KeyBytePosition = 5\n", "install.cfg", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(std::move(*config));
        SetNormalTime(&timer);
    }
    void TearDown() override
    {
        SetNormalTime(nullptr);
        platform::SetInstallConfig({});
    }
    // A handler together with the listener that records what it receives. The handler holds the
    // listener's address, so a Client has to stay where it was built: a moved one would still
    // report to the old place.
    struct Client {
        Client() : handler(CreateLerko()) { handler->m_listeners.push_back(&listener); }
        // Returns true once a key has arrived, not merely once the socket is connected, so it
        // suits a script that sends its key without waiting for another client.
        bool Connect(std::uint16_t port)
        {
            return handler->Connect("127.0.0.1", port) &&
                   PumpUntil([this] { handler->Update(); }, [this] { return handler->HasKey(); });
        }
        bool Send(std::uint16_t id, const std::string& hex)
        {
            CMsg m;
            m.ID(id);
            auto bytes = Hex(hex);
            m.WriteData(bytes.data(), static_cast<int>(bytes.size()));
            return handler->Send(&m, false, 0);
        }
        bool Received(std::uint16_t id)
        {
            return PumpUntil([this] { handler->Update(); }, [&] {
                for (const auto& m : listener.messages)
                    if (m.id == id)
                        return true;
                return false;
            });
        }
        std::unique_ptr<INetHandler> handler;
        RecordingListener listener;
    };
    FakeTimer timer;
};

TEST_F(DevServerScriptClientsTest, NamedClientsMeetAnUnorderedBlockOrNameTheFrameThatFitsNone)
{
    const std::string script = R"(
client A connect
client B connect
A key 0102030405060708
B key 1112131415161718
unordered
  B expect 2068 plain
  A expect 2068 plain
end
unordered
  A expect 3000 enc 01
  B expect 3000 enc 03
  A expect 3001 enc 02
end
A send 9 plain
B send 9 plain
)";
    struct Case {
        const char* name;
        const char* aSecond;  // what A sends in place of 3001 02
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {"in another order", "3001", true, ""},
        {"a message none expects", "3002", false, "unexpected message 3002 from A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptServer server(script);
        Client a, b;
        // Client's own Connect would wait here for a key that the script sends only after B has
        // connected as well, so A makes the bare connection and is pumped for its key below.
        ASSERT_TRUE(a.handler->Connect("127.0.0.1", server.Port()));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // A is the first to arrive
        ASSERT_TRUE(b.Connect(server.Port()));
        ASSERT_TRUE(PumpUntil([&] { a.handler->Update(); }, [&] { return a.handler->HasKey(); }));
        EXPECT_EQ(a.handler->GetKey()[0], 0x01);
        EXPECT_EQ(b.handler->GetKey()[0], 0x11);
        // A's two frames arrive in the order the block does not list them.
        ASSERT_TRUE(a.Send(static_cast<std::uint16_t>(std::stoi(c.aSecond)), "02"));
        // A script that has failed may already have closed both sessions.
        const bool rest = b.Send(3000, "03") && a.Send(3000, "01");
        if (c.ok) {
            ASSERT_TRUE(rest);
            EXPECT_TRUE(a.Received(9));
            EXPECT_TRUE(b.Received(9));
        }
        const auto result = server.Finish();
        EXPECT_EQ(result.ok, c.ok) << result.message;
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
    }
}

TEST_F(DevServerScriptClientsTest, AByteWrittenAsQuestionMarksMayHaveAnyValue)
{
    struct Case {
        const char* expected;
        const char* failure; // empty: met
    };
    // The client sends 01 03.
    const Case cases[] = {
        {"01??", ""},
        {"?? 03", ""},
        {"????", ""},
        {"02??", "byte offset 0: got 0103, expected 02??"},
        {"01??05", "byte offset 2: got 0103, expected 01??05"},
        {"??", "byte offset 1: got 0103, expected ??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScriptServer server(std::string("key\nexpect 2068 plain\nexpect 3000 enc ") + c.expected + "\n");
        Client client;
        ASSERT_TRUE(client.Connect(server.Port()));
        ASSERT_TRUE(client.Send(3000, "0103"));
        const auto result = server.Finish();
        if (*c.failure == 0) {
            EXPECT_TRUE(result.ok) << result.message;
        } else {
            EXPECT_FALSE(result.ok);
            EXPECT_NE(result.message.find(c.failure), std::string::npos) << result.message;
        }
    }
}

TEST_F(DevServerScriptClientsTest, ASilenceFailsWhenSomethingArrives)
{
    for (const bool talk : {false, true}) {
        SCOPED_TRACE(talk);
        ScriptServer server("key\nexpect 2068 plain\nexpect nothing for 300 ms\nsend 9 plain\n");
        Client c;
        ASSERT_TRUE(c.Connect(server.Port()));
        if (talk) {
            ASSERT_TRUE(c.Send(3000, "0a"));
        } else {
            EXPECT_TRUE(c.Received(9));
        }
        const auto result = server.Finish();
        EXPECT_EQ(result.ok, !talk) << result.message;
        if (talk) {
            EXPECT_EQ(result.message, "line 3: message 3000 arrived within 300 ms (0a)");
        }
    }
}

TEST_F(DevServerScriptClientsTest, ALongWaitKeepsTheClientAliveAndLeavesTheAnswersOut)
{
    // The player takes longer than the usual five seconds to get to the
    // request; meanwhile the server's keep-alive is answered, and the answer
    // is not taken for the frame waited for.
    ScriptServer server("key\nexpect 2068 plain\nexpect 3000 enc 01 within 9000 ms\nexpect 3000 enc 02\nsend 9 plain\n");
    Client c;
    ASSERT_TRUE(c.Connect(server.Port()));
    // 5500 ms is past the usual five seconds and within the 9000 the line allows. There is no
    // condition to wait for, so the loop pumps the handler itself for the whole time.
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(5500);
         std::chrono::steady_clock::now() < end;) {
        c.handler->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(c.Send(3000, "01"));
    ASSERT_TRUE(c.Send(3000, "02"));
    EXPECT_TRUE(c.Received(9));
    const auto result = server.Finish();
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(DevServerScriptClientsTest, TheClientsOwnKeepAliveIsAnsweredWhereverItFallsUnlessTheScriptWaitsForIt)
{
    // The client falls silent when it likes: its keep-alive may come before
    // the frame of an ordinary expect, during a silence or within an
    // unordered block, and is answered there; a script that waits for the
    // keep-alive itself still gets it.
    for (const char* lines : {"expect 3000 enc 01\n", "expect nothing for 300 ms\nexpect 3000 enc 01\n",
                              "unordered\nexpect 3000 enc 01\nend\n", "expect 10001 plain\nexpect 3000 enc 01\n"}) {
        SCOPED_TRACE(lines);
        // The answer's own answer from the client's network thread is left
        // out too, in the silence after.
        ScriptServer server(std::string("key\nexpect 2068 plain\n") + lines + "expect nothing for 300 ms\nsend 9 plain\n");
        Client client;
        ASSERT_TRUE(client.Connect(server.Port()));
        ASSERT_TRUE(client.Send(10001, ""));
        // The 500 ms outlast the 300 ms silence of the second script. Message 3000 sent much
        // sooner could fall inside that silence and fail it.
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
             std::chrono::steady_clock::now() < end;) {
            client.handler->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(client.Send(3000, "01"));
        EXPECT_TRUE(client.Received(9));
        const auto result = server.Finish();
        EXPECT_TRUE(result.ok) << result.message;
    }
}

TEST_F(DevServerScriptClientsTest, AKeyChangeTakesEffectOnceTheClientsAnswerHasArrived)
{
    // The first 2068 is plain because no key was in force before; the second answers the new key
    // but is still encrypted under the old one. The server therefore has to keep the first key
    // until that answer is in and use the second from the next frame on.
    ScriptServer server(R"(
key 0102030405060708
expect 2068 plain
expect 3000 enc 01
key 1112131415161718
expect 2068 enc     # still under the first key
expect 3000 enc 02  # under the second
send 3001 enc 03
)");
    Client c;
    ASSERT_TRUE(c.Connect(server.Port()));
    ASSERT_TRUE(c.Send(3000, "01"));
    // Message 02 must leave under the second key, so the test waits until the client holds it;
    // 0x11 is that key's first byte.
    ASSERT_TRUE(PumpUntil([&] { c.handler->Update(); }, [&] { return c.handler->GetKey()[0] == 0x11; }));
    ASSERT_TRUE(c.Send(3000, "02"));
    ASSERT_TRUE(c.Received(3001));
    EXPECT_EQ(c.listener.messages.back().payload, Hex("03"));
    const auto result = server.Finish();
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(DevServerScriptClientsTest, ANowWordSendsTheMonotonicClockAheadAsTheLineRuns)
{
    // The clock is read when the send runs, after the sleep, not when the
    // script is read.
    const auto Ms = [] {
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    };
    const std::uint32_t before = Ms();
    ScriptServer server("key\nexpect 2068 plain\nsleep 300\nsend 9 enc 01 now+75000 ff\n");
    Client c;
    ASSERT_TRUE(c.Connect(server.Port()));
    ASSERT_TRUE(c.Received(9));
    const std::uint32_t after = Ms();
    const auto result = server.Finish();
    EXPECT_TRUE(result.ok) << result.message;
    const std::vector<std::uint8_t>& got = c.listener.messages.back().payload;
    ASSERT_EQ(got.size(), 6u) << devserver::ToHex(got);
    EXPECT_EQ(got[0], 0x01);
    EXPECT_EQ(got[5], 0xFF);
    // The clock sits at offsets 1 to 4, low byte first. The top byte is widened before the shift
    // because 24 places would push a byte of 0x80 or more into the sign bit of an int.
    const std::uint32_t at = got[1] | got[2] << 8 | got[3] << 16 | std::uint32_t(got[4]) << 24;
    // Say the test began at 1000 and the line ran at 1310: the message carries 76310, and 76310 -
    // 76000 is 310. The lower bound of 300 shows that the clock was read after the sleep, the
    // upper one that it was read before the message had arrived. Unsigned differences come out
    // right even if the 32-bit count wraps.
    EXPECT_GE(at - (before + 75000), 300u);
    EXPECT_LE(at - (before + 75000), after - before);

    for (const char* bad : {"now+7x", "now+", "now-5"}) {
        SCOPED_TRACE(bad);
        ScriptServer refused(std::string("key\nexpect 2068 plain\nsend 9 enc ") + bad + "\n");
        Client d;
        ASSERT_TRUE(d.Connect(refused.Port()));
        EXPECT_EQ(refused.Finish().message, "line 3: bad hex payload");
    }
}

TEST(DevServerScriptTest, MalformedScriptsNameTheirLine)
{
    struct Case {
        const char* script;
        const char* message;
    };
    // A name the script has not declared is read as a command, so B is unknown, and a command word
    // such as send is refused as a name. An unclosed block is reported at the line that opened it.
    // In 01? the last byte has one digit instead of two.
    const Case cases[] = {
        {"client send connect\n", "line 1: a client cannot be called send"},
        {"client A connect within 5 s\n", "line 1: client takes a name and \"connect\""},
        {"client A connect within -5 ms\n", "line 1: client ... within takes \"MS ms\" at its end"},
        {"\nB expect 1000 any\n", "line 2: unknown command B"},
        {"unordered\nsend 1 plain\nend\n", "line 2: only expect lines may stand between unordered and end"},
        {"unordered\nexpect 1 any\n", "line 1: unordered without end"},
        {"end\n", "line 1: end without unordered"},
        {"unordered\nexpect 1 any within 5 s\nend\n", "line 2: expect ... within takes \"MS ms\" at its end"},
        {"unordered\nexpect 1 any 01?\nend\n", "line 2: bad hex payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        devserver::DevServer server(devserver::ServerSettings(5));
        std::string error;
        ASSERT_TRUE(server.Listen(0, error));
        // Scripts that fail before they wait for a client need none.
        const auto result = server.RunScript(c.script);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, c.message);
    }
}

class DevServerSettingsTest : public TempDirTest {};

TEST_F(DevServerSettingsTest, AMissingServerConfigKeyIsTheClientsBuiltInOne)
{
    using Key = devserver::Key;
    struct Case {
        const char* text;
        bool ok;
        Key key;
        const char* errorNames;
    };
    const Key builtIn{0x5C, 0x2E, 0x93, 0x71, 0xA8, 0x4D, 0x06, 0xEB};
    const Key given{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    const Key untouched{};
    // A missing ServerConfigKey falls back to the built-in one, but a key that is present and
    // malformed is an error, not a reason to fall back: 00112233 is four bytes instead of eight,
    // and ZZ is not hex. KeyBytePosition has no such fallback, so its absence is refused even
    // beside a good key.
    const Case cases[] = {
        {"KeyBytePosition = 5\n", true, builtIn, ""},
        {"KeyBytePosition = 5\nServerConfigKey = 0011223344556677\n", true, given, ""},
        {"KeyBytePosition = 5\nServerConfigKey = 00112233\n", false, untouched, "ServerConfigKey"},
        {"KeyBytePosition = 5\nServerConfigKey = 00112233445566ZZ\n", false, untouched, "ServerConfigKey"},
        {"ServerConfigKey = 0011223344556677\n", false, untouched, "KeyBytePosition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing_support::WriteFileBytes("install.cfg", c.text);
        devserver::ServerSettings settings;
        Key key{};
        std::string error;
        EXPECT_EQ(devserver::LoadSettings("install.cfg", settings, key, error), c.ok);
        EXPECT_EQ(key, c.key);
        if (c.ok) {
            EXPECT_EQ(settings.keyBytePosition, 5);
            EXPECT_TRUE(error.empty()) << error;
        } else {
            EXPECT_NE(error.find(c.errorNames), std::string::npos) << error;
        }
    }
}

} // namespace
