// devserver --port N [--install FILE] [--world FILE] [--script FILE] [--config FILE]
//           [--charts DIR] [--http-port N [--web DIR]] [--trace ID,ID...] [--match-lead MS]
//           [--match-hold MS]
// Prints "listening on 127.0.0.1:PORT" once ready (port 0 picks one), and in
// demo mode the accounts of the world. Without --world, "world.txt" in the
// working directory is the world when it exists. "web on 127.0.0.1:PORT"
// follows once the web pages (DIR, by default "web" beside the program) are
// served. The chart headers that a game start sends are read from the
// --charts folder, by default "charts" beside the program. In demo mode
// --trace prints every frame of the listed message ids that comes in or
// goes out: "from session 3 (sally): 4033 0301..." and "to ...".
// --match-lead sets how long after the first question the match begins
// (three minutes unless given), --match-hold how long a match room stands,
// counting down, once its players have built it (five seconds unless given).
#include "platform/FileSystem.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/WebServer.h"

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace {

devserver::DevServer* g_server = nullptr;

void OnSignal(int)
{
    if (g_server != nullptr)
        g_server->Stop();
}

bool ReadWhole(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// "4033,4034": message ids, each 0 to 65535.
bool ParseIds(const std::string& text, std::set<std::uint16_t>& ids)
{
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item.empty() || item.size() > 5 || item.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const unsigned long id = std::stoul(item);
        if (id > 65535)
            return false;
        ids.insert(static_cast<std::uint16_t>(id));
    }
    return !ids.empty();
}

} // namespace

int main(int argc, char** argv)
{
    int port = -1, httpPort = -1;
    std::string install = "install.cfg", scriptPath, configPath, worldPath, webDir, chartsDir;
    std::set<std::uint16_t> traced;
    bool traceOk = true;
    long long matchLeadMs = -1, matchHoldMs = -1;
    // A number of milliseconds, or -2 for a value that is none.
    const auto milliseconds = [](const std::string& value) {
        return value.size() <= 9 && value.find_first_not_of("0123456789") == std::string::npos && !value.empty()
                   ? std::stoll(value)
                   : -2;
    };
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--port")
            port = std::atoi(value.c_str());
        else if (option == "--install")
            install = value;
        else if (option == "--script")
            scriptPath = value;
        else if (option == "--config")
            configPath = value;
        else if (option == "--world")
            worldPath = value;
        else if (option == "--http-port")
            httpPort = std::atoi(value.c_str());
        else if (option == "--web")
            webDir = value;
        else if (option == "--charts")
            chartsDir = value;
        else if (option == "--trace")
            traceOk = ParseIds(value, traced);
        else if (option == "--match-lead")
            matchLeadMs = milliseconds(value);
        else if (option == "--match-hold")
            matchHoldMs = milliseconds(value);
        else {
            std::fprintf(stderr, "devserver: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (port < 0 || port > 65535 || httpPort > 65535 || (httpPort < 0 && !webDir.empty()) || !traceOk ||
        matchLeadMs == -2 || matchHoldMs == -2) {
        std::fprintf(stderr, "usage: devserver --port N [--install FILE] [--world FILE] [--script FILE] [--config FILE]"
                             " [--charts DIR] [--http-port N [--web DIR]] [--trace ID,ID...] [--match-lead MS]"
                             " [--match-hold MS]\n");
        return 2;
    }
    devserver::ServerSettings settings;
    settings.traced = std::move(traced);
    if (matchLeadMs >= 0)
        settings.matchLead = std::chrono::milliseconds(matchLeadMs);
    if (matchHoldMs >= 0)
        settings.matchHold = std::chrono::milliseconds(matchHoldMs);
    devserver::Key configKey{};
    std::string error;
    if (!devserver::LoadSettings(install, settings, configKey, error)) {
        std::fprintf(stderr, "devserver: %s\n", error.c_str());
        return 2;
    }
    if (!configPath.empty()) {
        std::string bytes;
        if (!ReadWhole(configPath, bytes)) {
            std::fprintf(stderr, "devserver: cannot read %s\n", configPath.c_str());
            return 2;
        }
        settings.configFile.assign(bytes.begin(), bytes.end());
    }
    if (worldPath.empty() && std::filesystem::exists("world.txt"))
        worldPath = "world.txt";
    if (!worldPath.empty()) {
        auto world = devserver::LoadWorld(worldPath, error);
        if (!world) {
            std::fprintf(stderr, "devserver: %s\n", error.c_str());
            return 2;
        }
        settings.world = std::move(*world);
    }
    if (!devserver::LoadChartHeaders(chartsDir.empty() ? platform::ProgramDirectory() + "charts" : chartsDir,
                                     settings.charts, error)) {
        std::fprintf(stderr, "devserver: %s\n", error.c_str());
        return 2;
    }
    // The demo's configuration offers the songs whose charts the server has,
    // under the version the world gives it.
    if (configPath.empty())
        settings.configFile = devserver::BuildDemoConfig(configKey, devserver::SongIndexes(settings.charts),
                                                         settings.world.server.configVersion.value_or(0));
    std::string script;
    if (!scriptPath.empty() && !ReadWhole(scriptPath, script)) {
        std::fprintf(stderr, "devserver: cannot read %s\n", scriptPath.c_str());
        return 2;
    }

    const std::string accounts = devserver::DescribeAccounts(settings.world);
    devserver::DevServer server(std::move(settings));
    if (!server.Listen(port, error)) {
        std::fprintf(stderr, "devserver: %s\n", error.c_str());
        return 1;
    }
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("listening on 127.0.0.1:%d\n", server.Port());
    if (scriptPath.empty() && !accounts.empty())
        std::printf("accounts to try (name / password):\n%s", accounts.c_str());
    std::fflush(stdout);

    devserver::WebServer web;
    if (httpPort >= 0) {
        web.SetRequestLog([](const std::string& line) {
            std::printf("web %s\n", line.c_str());
            std::fflush(stdout);
        });
        if (!web.Start(webDir.empty() ? platform::ProgramDirectory() + "web" : webDir, httpPort, error)) {
            std::fprintf(stderr, "devserver: %s\n", error.c_str());
            return 1;
        }
        std::printf("web on 127.0.0.1:%d\n", web.Port());
        std::fflush(stdout);
    }

    const devserver::RunResult result = scriptPath.empty() ? server.RunDemo() : server.RunScript(script);
    std::fprintf(result.ok ? stdout : stderr, "devserver: %s\n", result.message.c_str());
    return result.ok ? 0 : 1;
}
