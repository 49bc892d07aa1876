#include "platform/ShellOpen.h"
#include "platform/WebViewProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::DecodeWebPacket;
using platform::EncodeWebPacket;
using platform::IsInsideWebAddress;
using platform::WebPacket;

namespace {

// Navigate window 2 to "ab" posting "c=1", rectangle (-1, 16, 300, 0x01020304).
const std::vector<std::uint8_t> kNavigateBytes = {
    0x02,                   // code
    0x02, 0x00, 0x00, 0x00, // window
    0xFF, 0xFF, 0xFF, 0xFF, // x
    0x10, 0x00, 0x00, 0x00, // y
    0x2C, 0x01, 0x00, 0x00, // width
    0x04, 0x03, 0x02, 0x01, // height
    0x02, 0x00, 'a', 'b',   // text
    0x03, 0x00, 'c', '=', '1',
};

WebPacket NavigatePacket()
{
    WebPacket p;
    p.code = 2;
    p.window = 2;
    p.x = -1;
    p.y = 16;
    p.width = 300;
    p.height = 0x01020304;
    p.text = "ab";
    p.form = "c=1";
    return p;
}

} // namespace

TEST(WebViewProtocol, PacketBytesAreLittleEndianWithCountedTexts)
{
    EXPECT_EQ(EncodeWebPacket(NavigatePacket()), kNavigateBytes);
    const auto decoded = DecodeWebPacket(kNavigateBytes.data(), kNavigateBytes.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->code, 2);
    EXPECT_EQ(decoded->window, 2u);
    EXPECT_EQ(decoded->x, -1);
    EXPECT_EQ(decoded->y, 16);
    EXPECT_EQ(decoded->width, 300);
    EXPECT_EQ(decoded->height, 0x01020304);
    EXPECT_EQ(decoded->text, "ab");
    EXPECT_EQ(decoded->form, "c=1");
}

TEST(WebViewProtocol, PacketsThatDoNotAddUpAreRefused)
{
    std::vector<std::uint8_t> shortText(kNavigateBytes.begin(), kNavigateBytes.end() - 1);
    std::vector<std::uint8_t> trailing = kNavigateBytes;
    trailing.push_back(0);
    std::vector<std::uint8_t> hugeLength = kNavigateBytes;
    hugeLength[21] = 0xFF;
    hugeLength[22] = 0xFF;
    std::vector<std::uint8_t> header(kNavigateBytes.begin(), kNavigateBytes.begin() + 21);
    for (const auto* bytes : {&shortText, &trailing, &hugeLength, &header})
        EXPECT_FALSE(DecodeWebPacket(bytes->data(), bytes->size())) << bytes->size();
    EXPECT_FALSE(DecodeWebPacket(nullptr, 0));
}

TEST(WebViewProtocol, TextsAreCutToTheLimit)
{
    WebPacket p;
    p.text.assign(platform::kWebTextLimit + 10, 'x');
    const std::vector<std::uint8_t> bytes = EncodeWebPacket(p);
    EXPECT_LE(bytes.size(), platform::kWebPacketLimit);
    const auto decoded = DecodeWebPacket(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text.size(), platform::kWebTextLimit);
}

TEST(WebViewProtocol, OnlyHttpsOrTheLoopbackWebHostOpenInside)
{
    const struct {
        const char* url;
        const char* webHost;
        bool inside;
    } cases[] = {
        {"https://www.example.com/news.html", "127.0.0.1:18480", true},
        {"https://www.example.com/news.html", "", true},
        {"http://127.0.0.1:18480/gameweb/login_ad.html", "127.0.0.1:18480", true},
        {"http://127.0.0.1:18480", "127.0.0.1:18480", true},
        {"http://LOCALHOST:9000/a?b=c", "localhost:9000", true},
        // Another port or host of the loopback is not the web host.
        {"http://127.0.0.1:18481/x.html", "127.0.0.1:18480", false},
        {"http://127.0.0.2:18480/x.html", "127.0.0.1:18480", false},
        // Plain http to a web host that is not on this machine is refused.
        {"http://www.example.com/x.html", "www.example.com", false},
        {"http://10.0.0.7/x.html", "10.0.0.7", false},
        {"http://127.0.0.1.example.com/x", "127.0.0.1.example.com", false},
        {"http://www.example.com/x.html", "127.0.0.1:18480", false},
        {"http://127.0.0.1:18480@evil.example/x", "127.0.0.1:18480", false},
        {"file:///etc/passwd", "127.0.0.1:18480", false},
        {"javascript:alert(1)", "127.0.0.1:18480", false},
        {"about:blank", "127.0.0.1:18480", false},
        {"ftp://127.0.0.1:18480/", "127.0.0.1:18480", false},
        {"https://host/a b", "", false},
        {"https://host/\"x\"", "", false},
        {"", "127.0.0.1:18480", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInsideWebAddress(c.url, c.webHost), c.inside) << c.url << " with " << c.webHost;
}

TEST(WebViewProtocol, AReplacedOpenerGetsOnlyOpenableAddresses)
{
    std::vector<std::string> opened;
    platform::SetUrlOpenerForTesting([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(platform::OpenUrlInBrowser("http://www.example.com/a"));
    EXPECT_FALSE(platform::OpenUrlInBrowser("file:///etc/passwd"));
    platform::SetUrlOpenerForTesting({});
    EXPECT_EQ(opened, std::vector<std::string>{"http://www.example.com/a"});
}
