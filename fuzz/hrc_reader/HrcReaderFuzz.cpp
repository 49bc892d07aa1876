// The skeleton reader on arbitrary bytes; a skeleton that loads must update
// its world matrices and hand out a copy without leaving its bone array.
#include "System/Hierarchy.h"
#include "System/QelException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CHierarchy h;
    try {
        h.LoadFromMemory(std::span<const std::uint8_t>(data, size));
    } catch (const CQelException&) {
        return 0;
    }
    D3DXMATRIX model;
    h.UpdateWorld(model);
    h.SavePose();
    if (h.GetBoneCount() != 0 && h.FindBone(h.GetBone(h.GetBoneCount() - 1).name) == nullptr)
        std::abort();
    CHierarchy* const copy = h.Clone();
    if (copy->GetBoneCount() != h.GetBoneCount())
        std::abort();
    copy->UpdateWorld(model);
    delete copy;
    return 0;
}
