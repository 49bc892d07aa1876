// The mesh reader on arbitrary bytes; a mesh that loads must prepare its
// parts, and every index its subsets and trees name must lie in its arrays.
#include "System/Mesh.h"
#include "System/QelException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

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
        for (const SSubset& s : part.m_subsets) {
            if (s.material >= part.m_materials.size() || s.firstTriangle + s.triangleCount > part.GetIndexCount() / 3)
                std::abort();
        }
        for (std::uint32_t i = 0; i < part.GetIndexCount(); ++i)
            if (part.GetIndex(i) >= part.GetVertexCount())
                std::abort();
    }
    for (std::uint32_t m = 0; m < mesh.GetMaterialCount(); ++m)
        if (mesh.GetMaterial(m)->textureName.size() > SMaterial::kNameBytes)
            std::abort();
    return 0;
}
