/*
 * Turns a command line into game settings and runs the engine root under them, between process
 * setup and cleanup. WinMain loads the install settings first, because the exit page address is
 * built from them, then splits the command line and applies its tokens. The token count decides
 * whether the engine runs at all. The text of a CQelException raised by the run is kept until the
 * game, root and settings objects are deleted, and only then shown.
 */
#include "System/WinMain.h"

#include "System/GameApp.h"
#include "System/GameConfig.h"
#include "System/LogMgr.h"
#include "System/QelException.h"
#include "System/SysRoot.h"
#include "platform/CrashHandler.h"
#include "platform/FileSystem.h"
#include "platform/InstallConfig.h"
#include "platform/InstanceLock.h"
#include "platform/Registry.h"
#include "platform/ShellOpen.h"
#include "platform/Window.h"

#include <cstdlib>
#include <optional>

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    while (tokens.size() < 4) {
        pos = commandLine.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos)
            break;
        const std::size_t end = commandLine.find(' ', pos);
        tokens.emplace_back(commandLine.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos)
            break;
        // The position stays on the blank that ended the token; the next pass skips it with the
        // rest of its run.
        pos = end;
    }
    return tokens;
}

std::size_t ApplyCommandLine(CGameConfig& config, const std::vector<std::string>& tokens)
{
    // Numbers read the way the C runtime's atoi reads them: leading digits,
    // 0 when there are none.
    const auto toInt = [](const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 10)); };
    if (tokens.size() > 0)
        config.m_serverAddress = tokens[0].substr(0, CGameConfig::kServerAddressMax);
    if (tokens.size() > 1)
        config.m_serverPort = toInt(tokens[1]);
    // Any other number leaves the flag as it was; nothing here clears it.
    if (tokens.size() > 2 && toInt(tokens[2]) == 1)
        config.m_startFlag = 1;
    // The cast keeps the low eight bits, so an area of 300 is stored as 44.
    if (tokens.size() > 3)
        config.m_areaNumber = static_cast<std::uint8_t>(toInt(tokens[3]));
    return tokens.size();
}

void ShowErrorBox(const std::string& text) { platform::ShowMessageBox("Exception", text); }

namespace {

// Built once at start so that nothing needs to be constructed at exit.
char g_exitPageUrl[512];

void OpenExitWebPage()
{
    if (g_exitPageUrl[0])
        platform::OpenUrlInBrowser(g_exitPageUrl);
}

void PrepareExitWebPage()
{
    const std::optional<std::string> host = platform::GetInstallConfig().Get("WebHost");
    const std::string url = host ? platform::BuildExitPageUrl(*host) : std::string();
    // The length must stay below 512 so that a zero byte of the static array still ends the
    // string. A longer address is dropped and the buffer stays empty, which OpenExitWebPage takes
    // as no page to open.
    if (url.size() < sizeof g_exitPageUrl)
        url.copy(g_exitPageUrl, url.size());
}

} // namespace

int WinMain(void* instance, std::string_view commandLine)
{
    std::string error;
    std::optional<platform::InstallConfig> installConfig = platform::InstallConfig::Load("install.cfg", error);
    if (!installConfig) {
        ShowErrorBox(error);
        return 0;
    }
    platform::SetInstallConfig(std::move(*installConfig));

    // Other tools find the installation through this value; it is kept per
    // user, never machine-wide.
    platform::RegistrySetString("Software\\Quarnel\\Stepvane", "Path", platform::ProgramDirectory());

    PrepareExitWebPage();
    std::atexit(OpenExitWebPage);

    // A second instance is not refused; it only leaves the lock to the first.
    platform::InstanceLock instanceLock = platform::InstanceLock::Acquire("Tarnwick");

    platform::InstallCrashHandler(kDefaultLogFile);

    auto* config = new CGameConfig;
    const std::vector<std::string> tokens = SplitCommandLine(commandLine);
    bool failed = false;
    std::string failure;
    // With fewer than three tokens, such as an address and a port alone, the engine is skipped and
    // the run does not count as failed.
    if (ApplyCommandLine(*config, tokens) >= 3) {
        auto* root = new CSysRoot;
        auto* game = new CGameApp;
        try {
            root->Run(instance);
        } catch (const CQelException& e) {
            failed = true;
            failure = e.GetText();
        }
        // Reached after a caught CQelException too; the objects go in reverse order of creation,
        // while the settings still exist.
        delete game;
        delete root;
    }
    delete config;

    if (!failed)
        platform::RemoveFile(kDefaultLogFile);
    else
        ShowErrorBox(failure);

    if (!instanceLock.AlreadyExisted())
        instanceLock.Release();
    return 0;
}
