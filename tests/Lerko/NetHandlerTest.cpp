/*
 * Runs the client's network handler over real loopback TCP against a development server that plays
 * a script on its own thread. The test thread calls Update to move received frames to the
 * listener, while the handler's waits follow a hand-driven timer and real time limits just the
 * polling. Scripts are written from the server's side: "expect" is what the client must send,
 * "send" what it receives. Encrypted sends need the key exchange first, and a script's result is
 * read after Finish has joined its thread. On the wire a plain frame ends in a 0 byte and an
 * encrypted one in a 1.
 */
#include "Lerko/DesCrypt.h"
#include "Lerko/NetHandler.h"
#include "platform/InstallConfig.h"
#include "tests/Lerko/LerkoTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lerko_test;

namespace {

// A text that does not parse fails the test here, but ASSERT leaves just this function and the
// caller runs on.
void SetKeyPosition(const std::string& text)
{
    std::string error;
    auto config = platform::InstallConfig::Parse(text, "install.cfg", error);
    ASSERT_TRUE(config) << error;
    platform::SetInstallConfig(std::move(*config));
}

class NetHandlerTest : public ::testing::Test {
protected:
    // The timer has to be set before CreateLerko, which returns null without one. The key position
    // is process-wide and is read when connecting, so a test can still replace it later.
    void SetUp() override
    {
        SetKeyPosition("KeyBytePosition = " + std::to_string(kKeyBytePosition) + "\n");
        SetNormalTime(&timer);
        handler.reset(CreateLerko());
        ASSERT_NE(handler, nullptr);
        handler->m_listeners.push_back(&listener);
    }
    // The handler goes first, while the timer and listener it uses are still in place; the globals
    // are then cleared so that no later test inherits them.
    void TearDown() override
    {
        handler.reset();
        SetNormalTime(nullptr);
        platform::SetInstallConfig({});
    }

    void Pump() { handler->Update(); }
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        return lerko_test::PumpUntil([this] { Pump(); }, done, limit);
    }
    // Connects and waits for the key exchange of a script opening with "key".
    void ConnectKeyed(ScriptServer& server)
    {
        // The script must send its key unprompted, since nothing but the handler's own answer
        // (2068) goes out before HasKey turns true.
        ASSERT_TRUE(handler->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(PumpUntil([this] { return handler->HasKey(); }));
    }
    // Searches everything received so far, so an id that came earlier counts at once. Clear the
    // listener before waiting for the same id again.
    bool WaitForMessage(std::uint16_t id, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        return PumpUntil(
            [&] {
                for (const auto& m : listener.messages)
                    if (m.id == id)
                        return true;
                return false;
            },
            limit);
    }
    // Returns the handler's verdict, which is false when the message was refused. Hex that does
    // not parse becomes an empty payload, so a typo shows up as a mismatch in the script rather
    // than here.
    bool Send(std::uint16_t id, const std::string& hex = "", bool expectReply = false, std::uint16_t throttle = 0)
    {
        CMsg m;
        m.ID(id);
        auto bytes = Hex(hex);
        m.WriteData(bytes.data(), static_cast<int>(bytes.size()));
        return handler->Send(&m, expectReply, throttle);
    }
    std::vector<std::uint16_t> Ids() const
    {
        std::vector<std::uint16_t> ids;
        for (const auto& m : listener.messages)
            ids.push_back(m.id);
        return ids;
    }

    // The handler keeps pointers to the timer and the listener; being declared last, it is also
    // destroyed first.
    FakeTimer timer;
    RecordingListener listener;
    std::unique_ptr<INetHandler> handler;
};

TEST_F(NetHandlerTest, KeyExchangeThenEncryptedFramesExceptPlainIds)
{
    // 2068 is never sent by the test: the handler answers the key by itself. Ids 2039, 1000 and
    // 10001 stay plain although a key is set, while 4321 is encrypted.
    ScriptServer server(R"(
key 0102030405060708
expect 2068 plain
send 1234 enc 0a0b0c
expect 2039 plain 11223344
expect 1000 plain
expect 4321 enc 01020304
expect 10001 plain
send 4000 plain 99
)");
    ConnectKeyed(server);
    EXPECT_EQ(std::memcmp(handler->GetKey(), "\x01\x02\x03\x04\x05\x06\x07\x08", 8), 0);
    ASSERT_TRUE(WaitForMessage(1234));
    EXPECT_TRUE(Send(2039, "11223344"));
    EXPECT_TRUE(Send(1000));
    EXPECT_TRUE(Send(4321, "01020304"));
    EXPECT_TRUE(Send(10001));
    ASSERT_TRUE(WaitForMessage(4000));
    const auto result = server.Finish();
    EXPECT_TRUE(result.ok) << result.message;
    // The key message is handed on as well; the plain frame keeps its trailer.
    ASSERT_EQ(Ids(), (std::vector<std::uint16_t>{2065, 1234, 4000}));
    EXPECT_EQ(listener.messages[1].payload, Hex("0a0b0c"));
    EXPECT_EQ(listener.messages[2].payload, Hex("9900"));
}

TEST_F(NetHandlerTest, KeepAliveBothWays)
{
    // The first two 10001 frames answer the server's 10000, once plain and once encrypted. The
    // last two are the client's own, sent after silence on the fake clock.
    ScriptServer server(R"(
key
expect 2068 plain
send 10000 plain
expect 10001 plain
send 10000 enc
expect 10001 plain
send 7 enc
expect 10001 plain
send 8 enc
expect 10001 plain
)");
    ConnectKeyed(server);
    ASSERT_TRUE(WaitForMessage(7));
    // Neither keep-alive reaches the listeners, and answering leaves no wait.
    EXPECT_EQ(Ids(), (std::vector<std::uint16_t>{2065, 7}));
    EXPECT_TRUE(static_cast<CNetHandler*>(handler.get())->Pending().empty());
    EXPECT_FALSE(handler->IsBlocked(0));
    // 15000 ms of silence are not yet enough; a moment more is.
    timer.now += 15000;
    Pump();
    timer.now += 1;
    Pump();
    // The flag stays up until something arrives, which keeps further Updates from sending 10001
    // again; message 8 lowers it and the next 15001 ms count anew.
    EXPECT_TRUE(static_cast<CNetHandler*>(handler.get())->KeepAliveSent());
    ASSERT_TRUE(WaitForMessage(8));
    EXPECT_FALSE(static_cast<CNetHandler*>(handler.get())->KeepAliveSent());
    timer.now += 15001;
    Pump();
    const auto result = server.Finish();
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(NetHandlerTest, ReplyWaitsBlockUntilAnsweredOrSwept)
{
    // The 10001 comes from the jump to 20000 ms, which is more than 15000 ms of silence. Nothing
    // arrives afterwards, so the later jumps add no second one.
    ScriptServer server(R"(
key
expect 2068 plain
expect 3001 enc
send 3002 enc
expect 3001 enc
expect 3003 enc
expect 10001 plain
expect 3003 enc
send 9 plain
)");
    ConnectKeyed(server);
    const std::uint32_t start = timer.now;
    // A wait is kept under the reply's id, the request's plus one: 3001 waits for 3002. It refuses
    // the same request until the reply comes, yet other requests such as 3003 still pass.
    EXPECT_TRUE(Send(3001, "", true));
    EXPECT_FALSE(Send(3001, "", true));
    EXPECT_TRUE(handler->IsBlocked(0));
    ASSERT_TRUE(WaitForMessage(3002));
    EXPECT_TRUE(Send(3001, "", true));

    // 3003's reply never comes: the wait is swept between 20000 and 25000 ms.
    EXPECT_TRUE(Send(3003, "", true));
    auto* net = static_cast<CNetHandler*>(handler.get());
    ASSERT_EQ(net->Pending().size(), 2u);
    timer.now = start + 20000;
    Pump();
    EXPECT_FALSE(Send(3003, "", true));
    timer.now = start + 25001;
    Pump();
    // One wait per sweep, the oldest (3002) first.
    ASSERT_EQ(net->Pending().size(), 1u);
    EXPECT_EQ(net->Pending()[0].id, 3004);
    // 5001 ms after the previous sweep the next one is due and takes the remaining wait.
    timer.now = start + 30002;
    Pump();
    EXPECT_TRUE(net->Pending().empty());
    EXPECT_TRUE(Send(3003, "", true));
    ASSERT_TRUE(WaitForMessage(9));
    const auto result = server.Finish();
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(NetHandlerTest, ThrottleAllowsOneSendPerInterval)
{
    ScriptServer server(R"(
key
expect 2068 plain
expect 3010 enc 01
expect 3010 enc 03
send 9 plain
)");
    ConnectKeyed(server);
    EXPECT_TRUE(Send(3010, "01", false, 1000));
    EXPECT_TRUE(handler->IsBlocked(3010));
    timer.now += 1000;
    // The interval has to be exceeded: 1000 ms are refused, 1001 are enough. The script expects 01
    // and then 03, so a leaked 02 would fail it.
    EXPECT_FALSE(Send(3010, "02", true, 1000));
    EXPECT_TRUE(handler->IsBlocked(3010));
    timer.now += 1;
    EXPECT_TRUE(Send(3010, "03", false, 1000));
    ASSERT_TRUE(WaitForMessage(9));
    const auto result = server.Finish();
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(NetHandlerTest, OneMessagePerUpdateInArrivalOrder)
{
    // The four frames are held and flushed together, mixing plain and encrypted ones to show that
    // neither kind overtakes the other. The closing expect keeps the server connected while they
    // are taken.
    ScriptServer server(R"(
key
expect 2068 plain
hold
send 21 enc 01
send 22 plain 02
send 23 enc 03
send 24 enc 04
flush
expect 1000 plain
)");
    ConnectKeyed(server);
    // Let the burst arrive whole before taking it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Drops the key message 2065, so that the count below equals the number of Updates.
    listener.messages.clear();
    for (std::size_t i = 1; i <= 4; ++i) {
        Pump();
        EXPECT_EQ(listener.messages.size(), i);
    }
    EXPECT_EQ(Ids(), (std::vector<std::uint16_t>{21, 22, 23, 24}));
    EXPECT_TRUE(Send(1000));
    const auto result = server.Finish();
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(NetHandlerTest, FramesSplitAcrossManyReads)
{
    // Frame 33 has an inner size of 4 + 300 = 304, or 0x0130, which needs both bytes of its size
    // field. Frame 35 is 4 + 8187 + 1 = 8192 bytes, the largest a buffer holds.
    ScriptServer server(R"(
key
expect 2068 plain
hold
send 31 enc 0102030405
send 32 plain
send 33 enc )" + devserver::ToHex(std::vector<std::uint8_t>(300, 0x5A)) + R"(
flush 3
send 34 plain 77
send 35 plain )" + devserver::ToHex(std::vector<std::uint8_t>(8187, 0x11)) + R"(
)");
    ConnectKeyed(server);
    ASSERT_TRUE(WaitForMessage(35));
    EXPECT_EQ(Ids(), (std::vector<std::uint16_t>{2065, 31, 32, 33, 34, 35}));
    // A frame of exactly 8192 bytes, trailer included.
    EXPECT_EQ(listener.messages[5].payload.size(), 8188u);
    // An inner size above 255 is restored whole.
    EXPECT_EQ(listener.messages[3].payload, std::vector<std::uint8_t>(300, 0x5A));
    EXPECT_TRUE(server.Finish().ok);
}

TEST_F(NetHandlerTest, WireSizesAndTheLargestFrames)
{
    ScriptServer server(R"(
key
expect 2068 plain
expect 5000 enc
expect 5001 enc )" + devserver::ToHex(std::vector<std::uint8_t>(8180, 1)) + R"(
expect 1000 plain )" + devserver::ToHex(std::vector<std::uint8_t>(8187, 2)) + R"(
send 9 plain
)");
    ConnectKeyed(server);
    // S = 4 and S = 9 go out as 11 and 19 bytes.
    for (const auto& [payload, wire] : {std::pair<std::string, int>{"", 11}, {"0102030405", 19}}) {
        CMsg m;
        m.ID(6000);
        auto bytes = Hex(payload);
        m.WriteData(bytes.data(), static_cast<int>(bytes.size()));
        // PrepareOutgoing rewrites the message in place. Encryption pads the frame to whole blocks
        // of 8 and adds two size bytes and the trailer: 4 becomes 8 + 3 = 11, and 9 becomes 16 + 3
        // = 19.
        ASSERT_TRUE(handler->PrepareOutgoing(&m));
        EXPECT_EQ(m.GetSize(), wire);
        EXPECT_EQ(m.GetBuff()[wire - 1], 1);
    }
    CMsg plain;
    plain.ID(1000);
    plain.WriteU8(7);
    ASSERT_TRUE(handler->PrepareOutgoing(&plain));
    // A plain frame just gains the trailer: 4 + 1 + 1 = 6.
    EXPECT_EQ(plain.GetSize(), 6);
    EXPECT_EQ(plain.GetBuff()[5], 0);

    EXPECT_TRUE(Send(5000));
    // 8184 bytes encrypt into 8187; one more would not fit the buffer.
    std::vector<std::uint8_t> fill(8188, 1);
    CMsg encrypted;
    encrypted.ID(5001);
    // 4 + 8181 = 8185 pads to 8192, and with 3 more bytes exceeds the buffer. 4 + 8180 = 8184 is
    // already 1023 whole blocks.
    encrypted.WriteData(fill.data(), 8181);
    EXPECT_FALSE(handler->Send(&encrypted, true, 0));
    // The refused send asked for a reply, and must not leave a wait for an answer that cannot
    // come.
    EXPECT_FALSE(handler->IsBlocked(0));
    encrypted.ID(5001);
    encrypted.WriteData(fill.data(), 8180);
    EXPECT_TRUE(handler->Send(&encrypted, false, 0));
    std::vector<std::uint8_t> twos(8188, 2);
    CMsg large;
    large.ID(1000);
    // 4 + 8188 fills the buffer and leaves no room for the trailer; with one byte less the trailer
    // takes the last place.
    large.WriteData(twos.data(), 8188);
    EXPECT_FALSE(handler->Send(&large, false, 0));
    large.ID(1000);
    large.WriteData(twos.data(), 8187);
    EXPECT_TRUE(handler->Send(&large, false, 0));
    ASSERT_TRUE(WaitForMessage(9));
    const auto result = server.Finish();
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(NetHandlerTest, QueuedFramesDrainWhileTheServerIsSlow)
{
    // More than the socket buffers hold: sends would block and must resume.
    constexpr int kFrames = 300;
    // The pause keeps the server from reading while the client sends, so the data piles up on the
    // client's side.
    std::string script = "key\nexpect 2068 plain\nsleep 300\n";
    for (int i = 0; i < kFrames; ++i) {
        std::vector<std::uint8_t> payload(8000, static_cast<std::uint8_t>(i));
        script += "expect 3100 enc " + devserver::ToHex(payload) + "\n";
    }
    script += "send 9 plain\n";
    ScriptServer server(script);
    ConnectKeyed(server);
    for (int i = 0; i < kFrames; ++i) {
        // The fill changes from one frame to the next, so a lost, repeated or swapped neighbour
        // fails the script's comparison.
        std::vector<std::uint8_t> payload(8000, static_cast<std::uint8_t>(i));
        CMsg m;
        m.ID(3100);
        m.WriteData(payload.data(), static_cast<int>(payload.size()));
        // No Update runs in this loop, so Send has to accept a frame without waiting for the
        // earlier ones to leave.
        ASSERT_TRUE(handler->Send(&m, false, 0));
    }
    // The server's answer comes once all 2.4 MB have arrived and been compared
    // byte by byte: under the sanitizers on a busy machine that takes longer
    // than a reply's usual five seconds, while the drain goes on.
    ASSERT_TRUE(WaitForMessage(9, std::chrono::seconds(60)));
    const auto result = server.Finish();
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(NetHandlerTest, DemoServerKeepsTheOptions)
{
    std::string error;
    devserver::ServerSettings settings(kKeyBytePosition);
    settings.world = *devserver::ParseWorld("account name=a password=p\n", "world", error);
    devserver::DevServer demo(std::move(settings));
    ASSERT_TRUE(demo.Listen(0, error)) << error;
    std::thread run([&] { demo.RunDemo(); });
    ASSERT_TRUE(handler->Connect("127.0.0.1", static_cast<std::uint16_t>(demo.Port())));
    ASSERT_TRUE(PumpUntil([this] { return handler->HasKey(); }));
    // Options belong to an account: "a", password "p", version 5.3.
    EXPECT_TRUE(Send(1000, "6100 7000 0500 0300 00", true));
    EXPECT_TRUE(WaitForMessage(1001));
    const std::string options = "0102030405061e1f1120cbd0c8cd7f7f7f7f0000ff0101010001000000000000";
    // No reply is expected here. The request that follows on the same connection is handled after
    // it, so it must already see the stored options.
    EXPECT_TRUE(Send(2039, options));
    EXPECT_TRUE(Send(2041, "", true));
    EXPECT_TRUE(WaitForMessage(2042));
    // Stop has to precede the join, because RunDemo serves until it is told to end.
    demo.Stop();
    run.join();
    ASSERT_EQ(listener.messages.back().id, 2042);
    // The reply carries four zero bytes and then the same 32 option bytes, unchanged.
    EXPECT_EQ(listener.messages.back().payload, Hex("00000000" + options));
}

// Bytes of an encrypted frame under `key` whose inner size field is `inner`.
std::string ForgedEncrypted(const std::uint8_t key[8], std::uint16_t inner, int blocks)
{
    // Unset bytes stay zero, so the block opens with a little-endian inner size and the id 0x3039,
    // which the tests expect never to reach the listener.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(8 * blocks), 0);
    block[0] = static_cast<std::uint8_t>(inner);
    block[1] = static_cast<std::uint8_t>(inner >> 8);
    block[2] = 0x39;
    block[3] = 0x30;
    DesCrypt(block.data(), block.data(), static_cast<int>(block.size()), key, 8, false);
    std::vector<std::uint8_t> frame(block.size() + 3, 0);
    // Just the low size byte is filled in, which holds up to 31 blocks (251 bytes). One block
    // gives 8 + 3 = 11.
    frame[0] = static_cast<std::uint8_t>(block.size() + 3);
    std::copy(block.begin(), block.end(), frame.begin() + 2);
    frame.back() = 1;
    return devserver::ToHex(frame);
}

TEST_F(NetHandlerTest, MalformedFramesAreDroppedAndTheConnectionGoesOn)
{
    const std::uint8_t key[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    struct Case {
        const char* name;
        std::string keyLine;
        std::string raw;
    };
    // In every case the outer size matches the bytes sent, so the handler can skip the frame and
    // find the next one. For example, 0c00 announces 12 bytes, of which 12 - 3 = 9 are cipher and
    // not a multiple of 8; 0900 is a 2065 with four key bytes instead of eight.
    const Case cases[] = {
        {"trailer 2", "key 0909090909090909\nexpect 2068 plain", "0700d2040102 02"},
        {"encrypted before any key", "", "0b00 0102030405060708 01"},
        {"cipher length not whole blocks", "key 0909090909090909\nexpect 2068 plain", "0c00 010203040506070809 01"},
        {"inner size beyond the cipher", "key 0909090909090909\nexpect 2068 plain", ForgedEncrypted(key, 200, 1)},
        {"inner size below a header", "key 0909090909090909\nexpect 2068 plain", ForgedEncrypted(key, 2, 1)},
        {"frame without a trailer", "key 0909090909090909\nexpect 2068 plain", "0400d204"},
        {"key message too short", "key 0909090909090909\nexpect 2068 plain", "0900 1108 01020304 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the 4242 of the case before would end the wait below at once.
        listener.messages.clear();
        // 4242 right behind the bad frame proves that exactly that frame was skipped. 1000 goes
        // back because it is sent plain and so works in the case without a key.
        ScriptServer server(c.keyLine + "\nraw " + c.raw + "\nsend 4242 plain 01\nexpect 1000 plain\n");
        ASSERT_TRUE(handler->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(WaitForMessage(4242));
        for (const auto& m : listener.messages)
            EXPECT_TRUE(m.id == 4242 || m.id == 2065) << m.id;
        EXPECT_TRUE(handler->IsConnected());
        EXPECT_TRUE(Send(1000));
        const auto result = server.Finish();
        EXPECT_TRUE(result.ok) << result.message;
        // Ends the connection so that the next case can connect the same handler again.
        EXPECT_TRUE(handler->Disconnect());
    }
}

TEST_F(NetHandlerTest, BrokenConnectionsReachTheClosedState)
{
    // A wrong size leaves no way to find the next frame, so here the client must close, unlike
    // with the malformed frames above. Sizes are little-endian: 0120 is 0x2001 = 8193. The frame
    // cut short announces 10 bytes and delivers 5.
    const char* const cases[] = {
        "raw 0300 e803\nexpect-close",     // size below a header
        "raw 0000 0000\nexpect-close",     // size 0 would never advance
        "raw 0120 e803 00\nexpect-close",  // size above 8192
        "raw 0a00 e803 01\nclose",         // closed in the middle of a frame
        "reset",
        "close",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        ScriptServer server(std::string("key\nexpect 2068 plain\n") + c + "\n");
        ConnectKeyed(server);
        ASSERT_TRUE(PumpUntil([this] { return !handler->IsConnected(); }));
        // One more Update lets the teardown finish; Disconnect then finds nothing left to close
        // and returns false.
        Pump();
        EXPECT_FALSE(handler->IsConnecting());
        EXPECT_FALSE(handler->Disconnect());
        const auto result = server.Finish();
        EXPECT_TRUE(result.ok) << result.message;
    }
}

TEST_F(NetHandlerTest, PausedHandlerLeavesAClosedConnectionUntilResumed)
{
    // 3001 is never answered, so its wait lasts until the teardown drops it and shows whether that
    // has happened.
    ScriptServer server(R"(
key
expect 2068 plain
expect 3001 enc
send 21 plain 01
send 22 enc 02
close
)");
    ConnectKeyed(server);
    // Pausing comes after the key exchange, because a paused Update would not hand on the key
    // message.
    handler->SetPaused(true);
    ASSERT_TRUE(Send(3001, "", true));
    ASSERT_TRUE(PumpUntil([this] { return !handler->IsConnected(); }));
    EXPECT_TRUE(server.Finish().ok);
    for (int i = 0; i < 5; ++i)
        Pump();
    // Neither the frames nor the teardown (which would drop the reply wait).
    EXPECT_EQ(Ids(), (std::vector<std::uint16_t>{2065}));
    EXPECT_TRUE(handler->IsBlocked(0));

    handler->SetPaused(false);
    // Frames received before the close still come first, one per Update, and the teardown follows
    // them.
    Pump();
    EXPECT_EQ(Ids(), (std::vector<std::uint16_t>{2065, 21}));
    Pump();
    Pump();
    EXPECT_EQ(Ids(), (std::vector<std::uint16_t>{2065, 21, 22}));
    EXPECT_FALSE(handler->IsBlocked(0));
    EXPECT_FALSE(handler->Disconnect());
}

TEST_F(NetHandlerTest, SendWithoutAThreadRecordsNothing)
{
    auto* net = static_cast<CNetHandler*>(handler.get());
    // Tries both kinds of record, a reply wait on 3001 and a throttle on 3010. Either one left
    // behind by a refused send would block later messages for no reason.
    const auto refusedAndUnrecorded = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(Send(3001, "", true));
        EXPECT_FALSE(Send(3010, "", false, 1000));
        EXPECT_TRUE(net->Pending().empty());
        EXPECT_FALSE(handler->IsBlocked(0));
        EXPECT_FALSE(handler->IsBlocked(3010));
    };
    refusedAndUnrecorded("never connected");

    ScriptServer server("key\nexpect 2068 plain\nclose\n");
    ConnectKeyed(server);
    // The empty pump matters: an Update here would run the teardown and skip the state to be
    // tested.
    ASSERT_TRUE(lerko_test::PumpUntil([] {}, [&] { return !net->Thread().IsCarrying(); }));
    // The thread has ended; the teardown waits for the next Update.
    refusedAndUnrecorded("closed by the server");
    Pump();
    refusedAndUnrecorded("after the teardown");
    EXPECT_TRUE(server.Finish().ok);
}

TEST_F(NetHandlerTest, ReconnectsWithAFreshKey)
{
    ScriptServer server(R"(
key 0101010101010101
expect 2068 plain
close
accept
key 0202020202020202
expect 2068 plain
expect 3000 enc 05
)");
    ConnectKeyed(server);
    ASSERT_TRUE(PumpUntil([this] { return !handler->IsConnected(); }));
    // Connecting again needs no Disconnect once the closed state is reached. The old key must be
    // gone by then, or the wait below would end early with 1 as the first byte.
    ASSERT_TRUE(handler->Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(PumpUntil([this] { return handler->HasKey(); }));
    EXPECT_EQ(handler->GetKey()[0], 2);
    EXPECT_TRUE(Send(3000, "05"));
    const auto result = server.Finish();
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(NetHandlerTest, ConnectFailuresAndIdleDisconnect)
{
    EXPECT_FALSE(handler->Disconnect());
    // Connect takes numeric IPv4 addresses: a host name and a part above 255 are refused at once,
    // before any attempt begins.
    EXPECT_FALSE(handler->Connect("localhost", 1));
    EXPECT_FALSE(handler->Connect("300.1.2.3", 1));
    EXPECT_FALSE(handler->IsConnecting());

    // Nothing listens on this port: the thread starts, the TCP connect fails.
    std::uint16_t port = 0;
    {
        // Listening on port 0 picks a free port, and leaving the block closes it again, so
        // connecting there is refused.
        devserver::DevServer probe({});
        std::string error;
        ASSERT_TRUE(probe.Listen(0, error));
        port = static_cast<std::uint16_t>(probe.Port());
    }
    // True means that the attempt has started; its outcome is known later, on the connection's
    // thread.
    EXPECT_TRUE(handler->Connect("127.0.0.1", port));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Pump();
    EXPECT_FALSE(handler->IsConnected());
    // The failed attempt is still reported as connecting after an Update, so IsConnecting alone
    // does not tell that it failed.
    EXPECT_TRUE(handler->IsConnecting());
}

TEST_F(NetHandlerTest, ConnectNeedsAValidKeyBytePosition)
{
    // These texts parse without error, so it is Connect that refuses a missing, out-of-range or
    // non-numeric position. The handler already exists, which shows that the value is read at
    // connect time.
    for (const char* text : {"", "KeyBytePosition = 16\n", "KeyBytePosition = x\n"}) {
        SCOPED_TRACE(text);
        SetKeyPosition(text);
        EXPECT_FALSE(handler->Connect("127.0.0.1", 1));
    }
}

TEST(CreateLerkoTest, NeedsATimer)
{
    // This test has no fixture to set a timer, and clears it itself so as not to depend on what
    // ran before.
    SetNormalTime(nullptr);
    EXPECT_EQ(CreateLerko(), nullptr);
}

} // namespace
