// The addresses of the web-page screen: each selector's page on its host,
// the scheme the web window will open it with, and query texts that cannot
// add parameters or cut the query whatever the player's account holds.
#include "State/StateWeb.h"

#include "platform/InstallConfig.h"
#include "platform/WebViewProtocol.h"

#include <gtest/gtest.h>

namespace {

TEST(WebPageAddress, EncodesTheValueOfTheQueryText)
{
    const struct {
        const char* query;
        const char* encoded;
    } cases[] = {
        {"id=dancer", "id=dancer"},
        {"id=Ab9-._~", "id=Ab9-._~"},
        {"id=two words", "id=two%20words"},
        // GBK "你好" goes as its bytes.
        {"id=\xC4\xE3\xBA\xC3", "id=%C4%E3%BA%C3"},
        {"id=x&admin=1", "id=x%26admin%3D1"},
        {"id==", "id=%3D"},
        {"id=a#b?c+d/e%", "id=a%23b%3Fc%2Bd%2Fe%25"},
        {"id=", "id="},
        {"", ""},
        {"no pair&x", "no%20pair%26x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(web_page::EncodeQuery(c.query), c.encoded) << c.query;
}

TEST(WebPageAddress, EachSelectorHasItsPageOnItsHost)
{
    const web_page::Hosts hosts{"127.0.0.1:18480", "reg.example.com", "status.example.com", "msg.example.com"};
    const struct {
        std::uint8_t selector;
        const char* address;
    } cases[] = {
        {0, "https://reg.example.com/client/index.php?areaid=7"},
        {1, "http://127.0.0.1:18480/gameweb/star/"},
        {4, "https://status.example.com/bbs/vyk.html"},
        {5, "http://127.0.0.1:18480/gameweb/client/"},
        {7, "https://reg.example.com/client/mobile.html?id=a%20b%26c%3D1"},
        {8, "https://msg.example.com/vyk/MMSSend.aspx?id=a%20b%26c%3D1"},
        {9, "http://127.0.0.1:18480/gameweb/star1/"},
        {10, "http://127.0.0.1:18480/gameweb/client/paiming/index_1.html"},
        {2, ""},
        {3, ""},
        {6, ""},
        {11, ""},
        {255, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(web_page::Address(c.selector, hosts, 7, "id=a b&c=1"), c.address) << int(c.selector);
    EXPECT_EQ(web_page::Address(0, hosts, 255, ""), "https://reg.example.com/client/index.php?areaid=255");
}

TEST(WebPageAddress, PlainPagesOnlyOnTheLoopbackMainSite)
{
    const struct {
        const char* main;
        const char* registration;
        const char* address; // of selector 0, area 1
    } cases[] = {
        {"127.0.0.1:18480", "127.0.0.1:18480", "http://127.0.0.1:18480/client/index.php?areaid=1"},
        // Another port of the loopback host is not the main site.
        {"127.0.0.1:18480", "127.0.0.1:18481", "https://127.0.0.1:18481/client/index.php?areaid=1"},
        {"www.example.com", "www.example.com", "https://www.example.com/client/index.php?areaid=1"},
        {"www.example.com", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(web_page::Address(0, {c.main, c.registration, "", ""}, 1, ""), c.address) << c.registration;
}

// The login's and the server selection's pages live on the main site: they
// must open inside the game whether that site is the local one or a real
// one, never in the system browser at every visit of those screens.
TEST(WebPageAddress, TheMainSitesOwnPagesOpenInside)
{
    const struct {
        const char* host;
        const char* page;
        const char* address;
    } cases[] = {
        {"127.0.0.1:18480", "/gameweb/login_ad.html", "http://127.0.0.1:18480/gameweb/login_ad.html"},
        {"www.example.com", "/gameweb/login_ad.html", "https://www.example.com/gameweb/login_ad.html"},
        {"www.example.com:8080", "/gameweb/gundong_v5.html", "https://www.example.com:8080/gameweb/gundong_v5.html"},
    };
    for (const auto& c : cases) {
        const std::string address = web_page::SiteAddress(c.host, c.page, c.host);
        EXPECT_EQ(address, c.address);
        EXPECT_TRUE(platform::IsInsideWebAddress(address, c.host)) << address;
    }
}

TEST(WebPageAddress, MissingHostsAreTheMainSite)
{
    const auto hostsOf = [](const char* text) {
        std::string error;
        const auto config = platform::InstallConfig::Parse(text, "install.cfg", error);
        EXPECT_TRUE(config) << error;
        return web_page::HostsFrom(config.value_or(platform::InstallConfig()));
    };
    const web_page::Hosts one = hostsOf("WebHost = 127.0.0.1:80\n");
    EXPECT_EQ(one.main, "127.0.0.1:80");
    EXPECT_EQ(one.registration, "127.0.0.1:80");
    EXPECT_EQ(one.status, "127.0.0.1:80");
    EXPECT_EQ(one.message, "127.0.0.1:80");
    const web_page::Hosts all = hostsOf(
        "WebHost = a.example\nRegisterWebHost = b.example\nStatusWebHost = c.example\nMessageWebHost = d.example\n");
    EXPECT_EQ(all.main, "a.example");
    EXPECT_EQ(all.registration, "b.example");
    EXPECT_EQ(all.status, "c.example");
    EXPECT_EQ(all.message, "d.example");
    const web_page::Hosts none = hostsOf("");
    EXPECT_EQ(none.main, "");
    EXPECT_EQ(none.registration, "");
}

} // namespace
