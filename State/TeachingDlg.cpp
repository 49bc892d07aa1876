#include "State/TeachingDlg.h"

#include "System/GameConfig.h"

#include <algorithm>
#include <optional>

namespace tutorial_keys {
namespace {

// The player's own keys while the tutorial's are bound.
std::optional<std::array<std::uint8_t, 8>>& Kept()
{
    static std::optional<std::array<std::uint8_t, 8>> kept;
    return kept;
}

} // namespace

void Apply()
{
    CGameConfig* config = CGameConfig::GetInstance();
    if (!config)
        return;
    if (!Kept()) {
        std::array<std::uint8_t, 8> own{};
        const std::uint8_t* keys = config->GetKeyBindings();
        std::copy(keys, keys + own.size(), own.begin());
        Kept() = own;
    }
    config->ApplyKeyBindings(kKeys.data());
}

void Restore()
{
    std::optional<std::array<std::uint8_t, 8>>& kept = Kept();
    if (!kept)
        return;
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->ApplyKeyBindings(kept->data());
    kept.reset();
}

bool IsApplied() { return Kept().has_value(); }

} // namespace tutorial_keys
