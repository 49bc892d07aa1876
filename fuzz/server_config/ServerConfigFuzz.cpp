// The reader of "serverconfig.dat" in both forms, the game's (seven groups)
// and the companion's (six), on any plain text: every list it fills holds
// no more values than the text has room for, so no count the file claims
// reaches past its end.
#include "Lerko/DesCrypt.h"
#include "System/GameConfig.h"
#include "platform/FileSystem.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    // The reader takes the file from the working folder: a folder of the
    // run's own while the input is read, the fuzzer's own again after it
    // (its corpus paths are relative).
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("server_config_fuzz." + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    // The file as the server sends it: four bytes, then the text enciphered.
    std::vector<std::uint8_t> file(4 + (size + 7) / 8 * 8, 0);
    std::copy(data, data + size, file.begin() + 4);
    if (size > 0)
        DesCrypt(file.data() + 4, file.data() + 4, int(size), kDefaultServerConfigKey.data(), 8, false);
    file.resize(4 + size);
    platform::WriteFileAtomic(kServerConfigFile, file);

    const std::size_t values = size / 4;
    for (const EngineForm form : {EngineForm::kGame, EngineForm::kCompanion}) {
        CGameConfig config(form);
        config.LoadServerConfig();
        Require(config.m_serverList1.size() + config.m_serverList2.size() <= values);
        std::size_t pairs = config.m_songValues.size();
        for (const auto& lists : config.m_songGroups)
            for (const auto& list : lists)
                pairs += list.size();
        for (const auto& group : config.m_companionGroups)
            pairs += group.listA.size() + group.listB.size() + group.listC.size() + group.listD.size();
        Require(pairs <= size / 8);
    }
    std::filesystem::current_path(back);
    return 0;
}
