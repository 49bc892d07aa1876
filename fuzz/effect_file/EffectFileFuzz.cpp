// The effect file reader on arbitrary bytes, and then the effect it read:
// started, stepped a few dozen times and drawn (the geometry is built; with
// no device nothing reaches a screen). Whatever the reader let through must
// keep every element inside its arrays, and the pool, the running list and
// the ids must agree throughout. The same bytes also go through the list
// reader.
#include "world/Effect.h"
#include "world/EffectSys.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

CEffectSys* System()
{
    static CEffectSys* effects = [] {
        auto* system = new CEffectSys;
        system->InitEmpty();
        for (int i = 0; i < 4; ++i)
            system->SetTexture(i, 0);
        return system;
    }();
    return effects;
}

void Check(const CEffectSys& effects)
{
    int running = 0;
    effects.ForEachRunning([&](const EffectElement& e) {
        ++running;
        if (e.p.frame < 0 || e.p.frame >= kEftFrames || e.vertices.size() > std::size_t(kEftMaxRingSegments) * 4 ||
            e.index < 0 || e.index >= kEftElements || !e.instance)
            std::abort();
    });
    if (running != effects.GetRunningCount() || running > CEffectSys::kPoolSize ||
        effects.GetActiveIdCount() + effects.GetFreeIdCount() != std::size_t(CEffectSys::kInstances))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    if (ReadEffectList(bytes).size() > std::size_t(kEftTableSize))
        std::abort();
    CEffectSys& effects = *System();
    if (!effects.LoadTemplateFromMemory(bytes, 0))
        return 0;
    {
        CEffect handle;
        handle.Start(0, CEffect::kAlways);
        for (int step = 0; step < 48; ++step) {
            effects.UpdateElements();
            effects.Render(0);
            Check(effects);
        }
    }
    if (effects.GetRunningCount() != 0)
        std::abort();
    effects.UpdateElements();
    if (effects.GetFreeIdCount() != std::size_t(CEffectSys::kInstances))
        std::abort();
    return 0;
}
