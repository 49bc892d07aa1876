// The walk-mask reader on arbitrary bytes, then the stage that holds the
// mask: updated and every cell of the room floor (and a border around it)
// asked whether it may be stood on. A mask that is refused leaves the one
// held before as it was; one that is taken never answers for a cell beyond
// its bits.
#include "world/Stage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CStage* stage = new CStage(2); // no archive: an empty scene
    const CBitSet before = stage->GetWalkMask();
    const bool taken = stage->LoadMask(std::span<const std::uint8_t>(data, size));
    stage->Update();
    const CBitSet& mask = stage->GetWalkMask();
    if (!taken && (mask.GetBitCount() != before.GetBitCount() || mask.GetWordCount() != before.GetWordCount()))
        std::abort();
    for (std::int32_t row = -2; row < std::int32_t(CStage::kMaskDepth) + 2; ++row)
        for (std::int32_t column = -2; column < std::int32_t(CStage::kMaskWidth) + 2; ++column) {
            const bool walkable = stage->IsWalkable(column, row);
            const bool inside = column >= 0 && row >= 0 && column < std::int32_t(CStage::kMaskWidth) &&
                                row < std::int32_t(CStage::kMaskDepth);
            const std::uint32_t bit = std::uint32_t(row) * CStage::kMaskWidth + std::uint32_t(column);
            if (walkable && (!inside || bit >= mask.GetBitCount()))
                std::abort();
            if (!taken && inside && walkable != before.Test(bit))
                std::abort();
        }
    return 0;
}
