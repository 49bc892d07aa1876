// The desktop companion: `Twirlet [HOST [PORT]]`, run in the installation
// folder, whose install.cfg it reads.
#include "Twirlet/CommandLine.h"
#include "Twirlet/TwirletDlg.h"
#include "platform/InstallConfig.h"

#include <cstdio>
#include <string>
#include <vector>

// The configuration is loaded before the arguments are read because it supplies the host when none
// is given. A failure in either ends with 2 before the application object exists; otherwise the
// exit code is what InitInstance returns.
int main(int argc, char** argv)
{
    std::string error;
    std::optional<platform::InstallConfig> config = platform::InstallConfig::Load(platform::kInstallConfigFile, error);
    if (!config) {
        std::fprintf(stderr, "Twirlet: %s\n", error.c_str());
        return 2;
    }
    // Copied out first, since the next statement moves the configuration away.
    const std::string installServer = config->Get("CompanionServer").value_or("");
    platform::SetInstallConfig(std::move(*config));

    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string host;
    std::uint16_t port = 0;
    if (!ParseCompanionArgs(args, installServer, host, port, error)) {
        std::fprintf(stderr, "Twirlet: %s\n%s\n", error.c_str(), kCompanionUsage);
        return 2;
    }
    CTwirletApp app;
    return app.InitInstance(host, port);
}
