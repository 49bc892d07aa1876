#include "Lerko/DesCrypt.h"
#include "Lerko/Msg.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/GameConfig.h"
#include "System/GlowFilter.h"
#include "System/InputMap.h"
#include "System/LogMgr.h"
#include "System/Timer.h"
#include "game/Banner.h"
#include "game/GameData.h"
#include "game/GameNetHandler.h"
#include "game/SongMgr.h"
#include "platform/ByteIO.h"
#include "platform/InstallConfig.h"
#include "tests/Lerko/LerkoTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lerko_test;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

constexpr std::uint8_t kConfigKey[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};

class GameNetTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::string error;
        auto config = platform::InstallConfig::Parse(
            "KeyBytePosition = " + std::to_string(kKeyBytePosition) + "\nServerConfigKey = 1032547698BADCFE\n",
            "install.cfg", error);
        ASSERT_TRUE(config) << error;
        platform::SetInstallConfig(std::move(*config));
        config_ = std::make_unique<CGameConfig>();
        net_ = std::make_unique<CGameNetHandler>();
        net_->SetRouterForTesting([this](CMsg* m) {
            received_.push_back(m->GetID());
            if (onMessage_)
                onMessage_(m);
        });
    }
    void TearDown() override
    {
        net_.reset();
        config_.reset();
        platform::SetInstallConfig({});
        TempDirTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done)
    {
        return PumpUntil([this] { net_->Update(); }, done);
    }
    bool Received(std::uint16_t id) const
    {
        return std::find(received_.begin(), received_.end(), id) != received_.end();
    }
    void ConnectTo(ScriptServer& server)
    {
        hosts_ = {"127.0.0.1"};
        ports_ = {server.Port()};
        ASSERT_TRUE(net_->Connect(0, 0, &hosts_, &ports_));
        ASSERT_TRUE(Pump([this] { return net_->HasKey(); }));
    }

    std::unique_ptr<CGameConfig> config_;
    std::unique_ptr<CGameNetHandler> net_;
    std::vector<std::uint16_t> received_;
    std::function<void(CMsg*)> onMessage_;
    std::vector<std::string> hosts_;
    std::vector<std::uint16_t> ports_;
};

TEST_F(GameNetTest, ConnectNeedsListsAndTriesAnotherEntry)
{
    EXPECT_FALSE(net_->Connect(0, 0, nullptr, nullptr));
    ScriptServer server("key\nexpect 2068 plain\n");
    // The first entry is not a numeric address: the next start uses the other one.
    hosts_ = {"not-an-address", "127.0.0.1"};
    ports_ = {1, server.Port()};
    ASSERT_TRUE(net_->Connect(0, 0, &hosts_, &ports_));
    EXPECT_EQ(net_->GetIndex(), 1u);
    ASSERT_TRUE(Pump([this] { return net_->HasKey(); }));
    EXPECT_TRUE(server.Finish().ok);
    // The server ends the script and closes: the disconnect forgets the key
    // and the lists.
    ASSERT_TRUE(Pump([this] { return !net_->IsConnected(); }));
    net_->Update();
    EXPECT_FALSE(net_->HasKey());
    EXPECT_FALSE(net_->Connect(0, 0, nullptr, &ports_));
}

// A banner that the local player sent reports its end to the server once,
// with no payload.
TEST_F(GameNetTest, OwnBannerReportsItsEndOnce)
{
    // The client's own marker 2099 comes between the two banners.
    ScriptServer server("key\nexpect 2068 plain\nsend 8 plain\nexpect 2099 any\nexpect 2056 any\nsend 9 plain\n");
    ConnectTo(server);
    ASSERT_TRUE(Pump([this] { return Received(8); }));

    // The banners run on a clock of their own, minutes ahead; the handler is
    // not updated meanwhile (it would send its keep-alive).
    testing_support::FakeClock clock(1000);
    CFrameTimer frame;
    CNormalTimer game;
    CFontMgr fonts;
    fonts.SetFactory(new CFontFactoryD3DWin);
    fonts.InitDefaultFont();
    ASSERT_NE(fonts.GetFontObject(0), nullptr) << "no CJK font installed";
    CBanner banner;
    banner.Init();
    const auto runBanner = [&](std::uint8_t own) {
        banner.ownBannerPending = own;
        banner.Show("banner");
        ASSERT_EQ(banner.shown, 1);
        for (std::uint32_t now = 0; banner.shown && now < 600000;) {
            now += 1000;
            clock.Set(1000 + now);
            frame.Tick();
            game.Update();
            banner.Draw();
        }
        EXPECT_EQ(banner.shown, 0);
        EXPECT_EQ(banner.ownBannerPending, 0);
    };
    // A banner of somebody else ends without a report, so the server sees
    // the marker next and then the report of the player's own banner.
    runBanner(0);
    CMsg marker;
    marker.ID(2099);
    ASSERT_TRUE(net_->Send(&marker, false, 0));
    runBanner(1);
    const bool answered = Pump([this] { return Received(9); });
    const auto result = server.Finish();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(result.ok) << result.message;
    // Drawing the banner leaves its picture folder as the archive folder.
    ClearArcFolder();
    fonts.Shutdown();
}

// The option bytes of 2039 for the defaults with full screen on.
std::string DefaultOptionsHex(int fullScreen)
{
    // carried, keys A S W D / Left Down Up Right, volumes and light 127,
    // input mode 0, lanes centred, opacity 255, glow, scene, player, view 0.
    return "000000000000 1e1f1120cbd0c8cd 7f7f7f7f 00 00 ff 01 01 01 00 0" + std::to_string(fullScreen) +
           " 000000000000";
}

TEST_F(GameNetTest, OptionsRoundTrip)
{
    CGlowFilter glow(256, 3);
    ASSERT_TRUE(glow.IsEnabled());
    config_->ResetOptions();
    config_->m_fullScreen = 1;
    const std::string received = "010203040506 10111213 14151617 20 21 22 23 00 01 80 00 01 00 01 00 000000000000";
    ScriptServer server("key\nexpect 2068 plain\n"
                        "expect 2039 plain " + DefaultOptionsHex(1) + "\n"
                        "send 2040 enc 00000000\n"
                        "send 2042 enc 00000000 " + received + "\n"
                        // The server's full-screen byte differs: the options go back.
                        "expect 2039 plain 010203040506 10111213 14151617 20 21 22 23 00 01 80 00 01 00 01 01 000000000000\n"
                        "send 2040 enc 00000000\n"
                        "send 2042 enc 01000000 " + DefaultOptionsHex(0) + "\n"
                        "send 9 plain\n");
    onMessage_ = [this](CMsg* m) {
        if (m->GetID() == 2042)
            config_->OnOptionsMsg(m);
    };
    ConnectTo(server);
    config_->SendOptions();
    ASSERT_TRUE(Pump([this] { return Received(9); }));
    EXPECT_TRUE(server.Finish().ok);

    const std::uint8_t* keys = config_->GetKeyBindings();
    EXPECT_EQ(std::vector<std::uint8_t>(keys, keys + 8), (std::vector<std::uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}));
    EXPECT_EQ(CInputMap::Get().GetAction(0x14), 31u);
    EXPECT_EQ(CInputMap::Get().GetAction(0x17), 57u);
    EXPECT_EQ(config_->GetBgmVolume(), 0x20);
    EXPECT_EQ(config_->GetGameMusicVolume(), 0x22);
    EXPECT_EQ(config_->GetNotePadAlpha(), 0x80);
    EXPECT_EQ(config_->m_fullScreen, 1);  // never taken from the server
    EXPECT_FALSE(glow.IsEnabled());        // the received glow byte is 0
}

// A configuration body laid out by hand. Its length is not whole blocks:
// the last group's value pair lies partly in the last, padded block.
std::vector<std::uint8_t> SampleBody(std::int32_t value)
{
    ByteWriter w;
    w.WriteI32(value);
    w.WriteI32(2); w.WriteI32(11); w.WriteI32(12);   // list A
    w.WriteI32(2); w.WriteI32(21); w.WriteI32(22);   // list B
    // group 0: flags skipped, one song, one value pair skipped
    w.WriteU16(1); w.WriteU16(1); w.WriteU16(1);
    w.WriteI32(1); w.WriteI32(4); w.WriteU32(0x00030201);
    w.WriteI32(1); w.WriteI32(99); w.WriteU32(1);
    // group 1
    w.WriteU16(1); w.WriteU16(0); w.WriteU16(2);
    w.WriteI32(2); w.WriteI32(5); w.WriteU32(0x01000000); w.WriteI32(6); w.WriteU32(0x00000100);
    w.WriteI32(2); w.WriteI32(100); w.WriteU32(0x100); w.WriteI32(101); w.WriteU32(1);
    for (int g = 2; g < 6; ++g) {
        w.WriteU16(0); w.WriteU16(0); w.WriteU16(0);
        w.WriteI32(0);
        w.WriteI32(0);
    }
    // group 6: no songs, one selected value pair
    w.WriteU16(1); w.WriteU16(1); w.WriteU16(0);
    w.WriteI32(0);
    w.WriteI32(1); w.WriteI32(0x0A0B0C0D); w.WriteU32(0x00000001);
    return w.Take();
}

// The header, then the body enciphered in whole blocks, padding included.
std::vector<std::uint8_t> ConfigFile(std::vector<std::uint8_t> body, const std::uint8_t* key = kConfigKey)
{
    body.resize((body.size() + 7) / 8 * 8, 0);
    DesCrypt(body.data(), body.data(), static_cast<int>(body.size()), key, 8, false);
    std::vector<std::uint8_t> file(4 + body.size());
    file[0] = 0xAA;
    file[1] = 0xBB;
    file[2] = 0xCC;
    file[3] = 0xDD;
    std::copy(body.begin(), body.end(), file.begin() + 4);
    return file;
}

class ServerConfigTest : public GameNetTest {
protected:
    void SetUp() override
    {
        GameNetTest::SetUp();
        songs_ = std::make_unique<CSongMgr>();
        // Keyboard songs are group 1, dance-mat songs any other group.
        const auto song = [](std::int32_t id, std::int32_t group, std::uint8_t marks) {
            SongEntry e;
            e.songId = id;
            e.group = group;
            e.markNew = e.markHot = e.markRecommended = marks;
            return e;
        };
        songs_->allSongs = {song(10005, 1, 0), song(20006, 1, 9), song(7, 2, 0)};
        songs_->keyboardSongs = {song(10005, 1, 0)};
        songs_->matSongs = {song(30005, 2, 0), song(8, 2, 0)};
    }
    void TearDown() override
    {
        songs_.reset();
        GameNetTest::TearDown();
    }
    std::unique_ptr<CSongMgr> songs_;
};

TEST_F(ServerConfigTest, AssembledFromPiecesSavedAndLoaded)
{
    const auto first = ConfigFile(SampleBody(7));
    devserver::ServerSettings settings{kKeyBytePosition, first};
    ScriptServer server("key\nexpect 2068 plain\nconfig 5 100 7 1000\nsend 9 plain\n", settings);
    onMessage_ = [this](CMsg* m) {
        if (m->GetID() == 2072)
            config_->OnServerConfigMsg(m);
    };
    ConnectTo(server);
    ASSERT_TRUE(Pump([this] { return Received(9); }));
    EXPECT_TRUE(server.Finish().ok);

    const std::string stored = ReadFileBytes(kServerConfigFile);
    EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()), first);
    EXPECT_EQ(config_->m_configValue, 7);
    EXPECT_EQ(config_->m_serverList1, (std::vector<std::int32_t>{11, 12}));
    EXPECT_EQ(config_->m_serverList2, (std::vector<std::int32_t>{21, 22}));
    EXPECT_EQ(config_->m_songValues, (std::vector<std::int32_t>{4}));
    EXPECT_EQ(config_->m_groupFlags[0], (std::array<std::uint8_t, 3>{1, 0, 0}));
    EXPECT_EQ(config_->m_songGroups[0][0], (std::vector<std::int32_t>{6}));
    EXPECT_EQ(config_->m_songGroups[1][0], (std::vector<std::int32_t>{5}));
    EXPECT_EQ(config_->m_songGroups[2][0], (std::vector<std::int32_t>{100}));
    EXPECT_EQ(config_->m_songGroups[3][0], (std::vector<std::int32_t>{101}));
    // The last group, read from the padded last block.
    ASSERT_NE(SampleBody(7).size() % 8, 0u);
    EXPECT_EQ(config_->m_groupFlags[5], (std::array<std::uint8_t, 3>{1, 1, 0}));
    EXPECT_TRUE(config_->m_songGroups[2][5].empty());
    EXPECT_EQ(config_->m_songGroups[3][5], (std::vector<std::int32_t>{0x0A0B0C0D}));
    // Index 4 marks id % 10000 == 5 in all three lists; 0x01000000 marks nothing.
    EXPECT_EQ(songs_->allSongs[0].markNew, 1);
    EXPECT_EQ(songs_->allSongs[0].markHot, 2);
    EXPECT_EQ(songs_->allSongs[0].markRecommended, 3);
    EXPECT_EQ(songs_->keyboardSongs[0].markRecommended, 3);
    EXPECT_EQ(songs_->matSongs[0].markNew, 1);
    EXPECT_EQ(songs_->allSongs[1].markNew, 0);
    EXPECT_EQ(songs_->allSongs[2].markHot, 1);
    // The mark lists hold group-list positions: id 10005 is keyboard song 4,
    // id 7 dance-mat song 6.
    SongEntry marked;
    ASSERT_EQ(songs_->GetNewCount(1), 1u);
    EXPECT_EQ(songs_->GetNewSong(0, marked, 1), 4);
    EXPECT_EQ(songs_->GetNewCount(0), 0u);
    ASSERT_EQ(songs_->GetHotCount(0), 1u);
    EXPECT_EQ(songs_->GetHotSong(0, marked, 0), 6);
    EXPECT_EQ(songs_->GetRecommendCount(1), 1u);

    // A second block replaces the first; reading again without one changes nothing.
    config_->LoadServerConfig();
    EXPECT_EQ(config_->m_serverList1.size(), 2u);
}

TEST_F(ServerConfigTest, DemoServerSendsAReadableConfiguration)
{
    devserver::Key key;
    std::copy(std::begin(kConfigKey), std::end(kConfigKey), key.begin());
    std::string error;
    devserver::ServerSettings settings(kKeyBytePosition, devserver::BuildDemoConfig(key, {0, 1, 2}));
    settings.world = *devserver::ParseWorld("account name=a password=p\n", "world", error);
    devserver::DevServer demo(std::move(settings));
    ASSERT_TRUE(demo.Listen(0, error)) << error;
    std::thread run([&] { demo.RunDemo(); });
    bool stored = false;
    onMessage_ = [&](CMsg* m) {
        if (m->GetID() == 2072)
            stored = config_->OnServerConfigMsg(m) || stored;
    };
    hosts_ = {"127.0.0.1"};
    ports_ = {static_cast<std::uint16_t>(demo.Port())};
    ASSERT_TRUE(net_->Connect(0, 0, &hosts_, &ports_));
    ASSERT_TRUE(Pump([this] { return net_->HasKey(); }));
    // The configuration is the lobby's to ask for, after a login.
    CMsg login;
    login.ID(1000);
    login << "a" << "p";
    std::uint8_t version[] = {5, 0, 3, 0, 0};  // 5.3, the game client
    login.WriteData(version, sizeof version);
    ASSERT_TRUE(net_->Send(&login, true, 0));
    ASSERT_TRUE(Pump([this] { return Received(1001); }));
    CMsg request;
    request.ID(2071);
    request.WriteU32(-1);
    ASSERT_TRUE(net_->Send(&request, false, 0));
    EXPECT_TRUE(Pump([&] { return stored; }));
    demo.Stop();
    run.join();
    EXPECT_EQ(config_->m_configValue, 0);
    EXPECT_EQ(config_->m_serverList1, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_TRUE(config_->m_serverList2.empty());
    EXPECT_TRUE(std::filesystem::exists(kServerConfigFile));
    // Every server group lists the songs plain and selected and the scenes
    // on both value lists, with every difficulty allowed.
    std::vector<std::int32_t> scenes(19);
    for (std::int32_t i = 0; i < 19; ++i)
        scenes[static_cast<std::size_t>(i)] = i;
    for (std::size_t group = 0; group < 6; ++group) {
        SCOPED_TRACE(group);
        EXPECT_EQ(config_->m_songGroups[0][group], (std::vector<std::int32_t>{0, 1, 2}));
        EXPECT_EQ(config_->m_songGroups[1][group], (std::vector<std::int32_t>{0, 1, 2}));
        EXPECT_EQ(config_->m_songGroups[2][group], scenes);
        EXPECT_EQ(config_->m_songGroups[3][group], scenes);
        EXPECT_EQ(config_->m_groupFlags[group], (std::array<std::uint8_t, 3>{1, 1, 1}));
    }
    EXPECT_EQ(config_->m_songValues, (std::vector<std::int32_t>{0, 1, 2}));
}

CMsg Piece(std::int32_t state, std::optional<std::uint32_t> total, std::int32_t length, std::size_t bytes, std::uint8_t fill)
{
    CMsg m;
    m.ID(2072);
    m.WriteU32(state);
    if (total)
        m.WriteU32(static_cast<int>(*total));
    m.WriteU32(length);
    std::vector<std::uint8_t> data(bytes, fill);
    m.WriteData(data.data(), static_cast<int>(data.size()));
    m.Clear();
    return m;
}

TEST_F(ServerConfigTest, SecondBlockLeavesOnlyItsContent)
{
    for (std::int32_t value : {7, 8}) {
        const auto file = ConfigFile(SampleBody(value));
        CMsg first;
        first.ID(2072);
        first.WriteU32(2);
        first.WriteU32(static_cast<int>(file.size()));
        first.WriteU32(10);
        first.WriteData(const_cast<std::uint8_t*>(file.data()), 10);
        first.Clear();
        EXPECT_FALSE(config_->OnServerConfigMsg(&first));
        CMsg last;
        last.ID(2072);
        last.WriteU32(1);
        last.WriteU32(static_cast<int>(file.size() - 10));
        last.WriteData(const_cast<std::uint8_t*>(file.data() + 10), static_cast<int>(file.size() - 10));
        last.Clear();
        EXPECT_TRUE(config_->OnServerConfigMsg(&last));
        EXPECT_EQ(config_->m_configValue, value);
        EXPECT_EQ(config_->m_serverList1, (std::vector<std::int32_t>{11, 12}));
        EXPECT_EQ(config_->m_songGroups[3][0], (std::vector<std::int32_t>{101}));
    }
}

TEST_F(ServerConfigTest, PiecesThatDoNotAddUpAreDropped)
{
    struct Case {
        const char* name;
        std::vector<CMsg> pieces;
    };
    std::vector<Case> cases;
    cases.push_back({"last piece short of the total", {Piece(2, 20, 8, 8, 1), Piece(1, std::nullopt, 8, 8, 2)}});
    cases.push_back({"length beyond the message", {Piece(1, 20, 30, 20, 1)}});
    cases.push_back({"negative length", {Piece(1, 20, -4, 20, 1)}});
    cases.push_back({"total beyond the cap", {Piece(1, 0x7FFFFFFF, 4, 4, 1)}});
    cases.push_back({"state 0 is ignored", {Piece(0, 4, 4, 4, 1)}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (CMsg& m : c.pieces)
            EXPECT_FALSE(config_->OnServerConfigMsg(&m));
        EXPECT_FALSE(std::filesystem::exists(kServerConfigFile));
        EXPECT_TRUE(config_->m_configBuffer.empty());
    }
    // Bytes beyond the total are dropped and the block still completes.
    CMsg over = Piece(1, 6, 10, 10, 0x33);
    EXPECT_TRUE(config_->OnServerConfigMsg(&over));
    EXPECT_EQ(ReadFileBytes(kServerConfigFile), std::string(6, '\x33'));
}

TEST_F(ServerConfigTest, ShortBodyKeepsWhatWasRead)
{
    auto body = SampleBody(3);
    // Three whole blocks: the value, list A, list B's count and the first
    // of its two entries.
    body.resize(4 + 4 + 8 + 4 + 4);
    const auto file = ConfigFile(body);
    WriteFileBytes(kServerConfigFile, std::string(file.begin(), file.end()));
    config_->LoadServerConfig();
    EXPECT_EQ(config_->m_configValue, 3);
    EXPECT_EQ(config_->m_serverList1, (std::vector<std::int32_t>{11, 12}));
    EXPECT_EQ(config_->m_serverList2, (std::vector<std::int32_t>{21}));
    EXPECT_TRUE(config_->m_songGroups[0][0].empty());
}

TEST_F(ServerConfigTest, AMissingFileChangesNothing)
{
    config_->LoadServerConfig();
    EXPECT_TRUE(config_->m_serverList1.empty());
    EXPECT_EQ(config_->m_configValue, -1);
}

TEST_F(ServerConfigTest, WithoutAKeyTheBuiltInOneReadsTheFileAndAMalformedOneReadsNothing)
{
    // The built-in key written out by hand: a copy of the constant would
    // not notice it changing under the servers that share it.
    const std::uint8_t builtIn[8] = {0x5C, 0x2E, 0x93, 0x71, 0xA8, 0x4D, 0x06, 0xEB};
    const struct {
        const char* install;
        const std::uint8_t* fileKey;
        bool read;
    } cases[] = {
        {"KeyBytePosition = 5\n", builtIn, true},
        {"ServerConfigKey = 1032547698BADC\n", kConfigKey, false},
        {"ServerConfigKey = 1032547698BADCFG\n", kConfigKey, false},
        {"ServerConfigKey = 1032547698BADCFE00\n", kConfigKey, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.install);
        config_ = std::make_unique<CGameConfig>();
        const auto file = ConfigFile(SampleBody(3), c.fileKey);
        WriteFileBytes(kServerConfigFile, std::string(file.begin(), file.end()));
        std::string error;
        auto install = platform::InstallConfig::Parse(c.install, "install.cfg", error);
        ASSERT_TRUE(install) << error;
        platform::SetInstallConfig(std::move(*install));
        std::filesystem::remove(kDefaultLogFile);
        const CLogMgr log;
        config_->LoadServerConfig();
        const std::string text = ReadFileBytes(kDefaultLogFile);
        if (c.read) {
            EXPECT_EQ(config_->m_configValue, 3);
            EXPECT_EQ(config_->m_serverList1, (std::vector<std::int32_t>{11, 12}));
            EXPECT_EQ(text.find("ServerConfigKey"), std::string::npos) << text;
        } else {
            EXPECT_TRUE(config_->m_serverList1.empty());
            EXPECT_EQ(config_->m_configValue, -1);
            EXPECT_NE(text.find("ServerConfigKey"), std::string::npos) << text;
            // The key's value is never written to the log.
            const std::string value = std::string(c.install).substr(18, 14);
            EXPECT_EQ(text.find(value), std::string::npos) << text;
        }
    }
}

} // namespace
