// CPU time per frame of animating the sample figure: every figure advances
// its controller by one 16 ms frame and rebuilds its bone world matrices.
// Six figures is a stage, sixteen a full room. Drawing is not measured here.
#include "System/AnimController.h"
#include "System/Hierarchy.h"
#include "System/Motion.h"
#include "tools/modelgen/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void AnimateFigures(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto dances = modelgen::SampleDances();
    std::vector<std::unique_ptr<CMotion>> motions;
    for (const auto& d : dances) {
        motions.push_back(std::make_unique<CMotion>());
        motions.back()->LoadFromMemory(modelgen::WriteMot(d));
    }
    const auto image = modelgen::WriteHrc(modelgen::SampleBones());
    std::vector<std::unique_ptr<CHierarchy>> figures;
    for (std::size_t i = 0; i < count; ++i) {
        figures.push_back(std::make_unique<CHierarchy>());
        figures.back()->LoadFromMemory(image);
        figures.back()->GetAnimController()->Play(motions[i % motions.size()].get(), false, 0, 0);
    }
    D3DXMATRIX model;
    for (auto _ : state) {
        for (auto& f : figures) {
            f->GetAnimController()->Update(16);
            f->UpdateWorld(model);
        }
        benchmark::DoNotOptimize(figures.front()->GetBone(1).world);
    }
    state.SetLabel("per frame");
}

}  // namespace

BENCHMARK(AnimateFigures)->Arg(6)->Arg(16)->Unit(benchmark::kMicrosecond);
