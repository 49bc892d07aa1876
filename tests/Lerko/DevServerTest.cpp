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
    EXPECT_EQ(devserver::BuildFrame(1000, {0x01}, nullptr), (Bytes{0x06, 0x00, 0xE8, 0x03, 0x01, 0x00}));
    const devserver::Key key = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes encrypted = devserver::BuildFrame(6000, {}, &key);
    ASSERT_EQ(encrypted.size(), 11u);
    EXPECT_EQ(encrypted[0], 11);
    EXPECT_EQ(encrypted[10], 1);
    Bytes inner(encrypted.begin() + 2, encrypted.end() - 1);
    DesCrypt(inner.data(), inner.data(), 8, key.data(), 8, true);
    EXPECT_EQ(inner, (Bytes{0x04, 0x00, 0x70, 0x17, 0, 0, 0, 0}));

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

TEST(DevServerFramesTest, RefusesMalformedClientFrames)
{
    const devserver::Key key{};
    struct Case {
        const char* name;
        Bytes bytes;
        bool keyed;
    };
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
        std::unique_ptr<INetHandler> handler(CreateLerko());
        ScriptServer server("key\nexpect 2068 plain\nexpect 3000 enc 0102\n");
        ASSERT_TRUE(handler->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(PumpUntil([&] { handler->Update(); }, [&] { return handler->HasKey(); }));
        CMsg m;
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
