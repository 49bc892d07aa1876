// The mesh reader on arbitrary bytes; a mesh that loads must prepare its
// parts, and every index its subsets and trees name must lie in its arrays.
// Its parts then gather what they would draw, twice so that triangles
// already gathered in a frame are met as well: whatever the reader let
// through must stay inside the part.
#include "System/Mesh.h"
#include "System/QelException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void CheckSubsets(const CMeshPart& part)
{
    const std::uint32_t triangles = part.GetIndexCount() / 3;
    for (const SSubset& s : part.m_subsets) {
        if (s.material >= part.m_materials.size() || s.firstTriangle > triangles ||
            s.triangleCount > triangles - s.firstTriangle || s.lowestVertex > part.GetVertexCount() ||
            s.vertexCount > part.GetVertexCount() - s.lowestVertex)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMesh mesh;
    try {
        mesh.LoadFromMemory(std::span<const std::uint8_t>(data, size));
    } catch (const CQelException&) {
        return 0;
    }
    mesh.PostLoad();
    for (std::uint32_t p = 0; p < mesh.GetPartCount(); ++p) {
        const CMeshPart& part = mesh.GetPart(p);
        CheckSubsets(part);
        for (std::uint32_t i = 0; i < part.GetIndexCount(); ++i)
            if (part.GetIndex(i) >= part.GetVertexCount())
                std::abort();
    }
    for (std::uint32_t m = 0; m < mesh.GetMaterialCount(); ++m)
        if (mesh.GetMaterial(m)->textureName.size() > SMaterial::kNameBytes)
            std::abort();
    // No camera: every tree box counts as in view, so every leaf is met.
    for (int frame = 0; frame < 2; ++frame) {
        for (std::uint32_t p = 0; p < mesh.GetPartCount(); ++p) {
            CMeshPart& part = mesh.GetPart(p);
            if (!part.UpdateVisibility())
                std::abort();
            CheckSubsets(part);
        }
    }
    return 0;
}
