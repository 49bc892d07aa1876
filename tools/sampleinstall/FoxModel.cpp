// A stylised fox: the man's body in orange fur with white chest, dark
// socks and paws, a large head with pointed ears, a white muzzle ending in
// a black nose, and a bushy tail that sweeps out to its left and up to a
// white tip. The head, muzzle, ears and tail are shapes of revolution, each
// following one bone.
#include "tools/sampleinstall/FoxModel.h"

#include "platform/Image.h"
#include "tools/modelgen/Body.h"
#include "tools/modelgen/Figure.h"
#include "tools/modelgen/SkinWriter.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fig = modelgen::figure;
using modelgen::SkinMesh;
using modelgen::SkinTriangle;
using modelgen::SkinVertex;

constexpr float kPi = 3.14159265f;
constexpr float kFoxScale = 0.42f;

// The materials, in the mesh's order, and the colour of each texture.
enum Material : std::uint32_t { kFur, kWhite, kDark, kBlack, kMaterialCount };
struct STexture {
    const char* name;
    std::uint32_t top, bottom;
};
constexpr STexture kTextures[kMaterialCount] = {
    {"dance0001_fox_fur.png", 0xFFF08A2C, 0xFFD8641A},
    {"dance0001_fox_white.png", 0xFFFFFCF6, 0xFFF2E8DC},
    {"dance0001_fox_dark.png", 0xFF5A3222, 0xFF3A1E14},
    {"dance0001_fox_black.png", 0xFF201818, 0xFF0C0808},
};

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

D3DXVECTOR3 Unit(const D3DXVECTOR3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? D3DXVECTOR3(v.x / length, v.y / length, v.z / length) : D3DXVECTOR3(0, 1, 0);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A shape of revolution about the line from `a` to `b`, its radius at t
// (0 at a, 1 at b) given by `radius`, stretched by `stretch` along the
// second of the two directions across the line; every vertex follows
// `bone` alone. Its triangles turn clockwise seen from outside, the way the
// device draws front faces.
void Lathe(SkinMesh& mesh, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const std::function<float(float)>& radius,
           int bone, std::uint32_t material, float stretch = 1.0f)
{
    constexpr int kRings = 14, kSides = 18;
    const D3DXVECTOR3 axis = Unit(b - a);
    const D3DXVECTOR3 side = Unit(Cross(axis, std::fabs(axis.y) < 0.9f ? D3DXVECTOR3(0, 1, 0) : D3DXVECTOR3(1, 0, 0)));
    const D3DXVECTOR3 across = Cross(axis, side);
    const std::uint32_t first = std::uint32_t(mesh.vertices.size());
    for (int i = 0; i <= kRings; ++i) {
        const float t = float(i) / kRings;
        const D3DXVECTOR3 centre = a + (b - a) * t;
        const float r = radius(t);
        for (int j = 0; j < kSides; ++j) {
            const float angle = 2 * kPi * float(j) / kSides;
            const D3DXVECTOR3 out = side * std::cos(angle) + across * (std::sin(angle) * stretch);
            SkinVertex v;
            v.position = centre + out * r;
            v.normal = Unit(out);
            v.u = float(j) / kSides;
            v.v = t;
            v.influences = {{bone, 1.0f}};
            mesh.vertices.push_back(v);
        }
    }
    const auto at = [&](int i, int j) { return first + std::uint32_t(i * kSides + (j % kSides)); };
    for (int i = 0; i < kRings; ++i)
        for (int j = 0; j < kSides; ++j) {
            for (SkinTriangle t : {SkinTriangle{{at(i, j), at(i + 1, j), at(i + 1, j + 1)}, material},
                                   SkinTriangle{{at(i, j), at(i + 1, j + 1), at(i, j + 1)}, material}}) {
                const D3DXVECTOR3& p0 = mesh.vertices[t.index[0]].position;
                const D3DXVECTOR3 n = Cross(mesh.vertices[t.index[1]].position - p0, mesh.vertices[t.index[2]].position - p0);
                const D3DXVECTOR3 outward = (mesh.vertices[t.index[0]].normal + mesh.vertices[t.index[1]].normal +
                                             mesh.vertices[t.index[2]].normal);
                if (Dot(n, outward) < 0)
                    std::swap(t.index[1], t.index[2]);
                mesh.triangles.push_back(t);
            }
        }
}

// An ellipsoid about `centre`: half lengths `rx` across, `ry` up and `rz`
// deep, the long axis upright.
void Ellipsoid(SkinMesh& mesh, const D3DXVECTOR3& centre, float rx, float ry, float rz, int bone,
               std::uint32_t material)
{
    const D3DXVECTOR3 half(0, ry, 0);
    // About the upright axis the lathe's first direction across is x and
    // its second z.
    Lathe(mesh, centre - half, centre + half, [rx](float t) { return rx * std::sin(kPi * t); }, bone, material,
          rz / rx);
}

// An ellipsoid whose long axis runs from `a` to `b`, `r` thick.
void Spindle(SkinMesh& mesh, const D3DXVECTOR3& a, const D3DXVECTOR3& b, float r, int bone, std::uint32_t material)
{
    Lathe(mesh, a, b, [r](float t) { return r * std::sin(kPi * t); }, bone, material);
}

// A cone from a round base at `a` to a point at `b`.
void Cone(SkinMesh& mesh, const D3DXVECTOR3& a, const D3DXVECTOR3& b, float r, int bone, std::uint32_t material,
          float stretch = 1.0f)
{
    Lathe(mesh, a, b, [r](float t) { return t < 0.08f ? r * t / 0.08f : r * (1 - t) / 0.92f; }, bone, material,
          stretch);
}

SkinMesh FoxMesh()
{
    const fig::Skeleton& s = fig::FigureSkeleton(true);
    const auto joint = [&](int bone) {
        const D3DXMATRIX& m = s.bind[std::size_t(bone)];
        return D3DXVECTOR3(m.m[3][0], m.m[3][1], m.m[3][2]);
    };
    std::vector<modelgen::SkinMaterial> materials;
    for (const STexture& texture : kTextures)
        materials.push_back({texture.name, 0, {1, 1, 1, 1}});

    // The body: a plump trunk and sturdy limbs of fur, dark socks, paws
    // and feet.
    using fig::Piece;
    using fig::Region;
    SkinMesh mesh = fig::BuildPieces(s,
                                     {{Region::kNeck, 0, 0, 0.6f, kFur},
                                      {Region::kTrunk, -1000, 1000, 1.3f, kFur},
                                      {Region::kArms, -1, 2, 0.7f, kFur},
                                      {Region::kHands, -0.15f, 1, 0.5f, kDark},
                                      {Region::kLegs, -1, 1.3f, 1.0f, kFur},
                                      {Region::kLegs, 1.2f, 2, 1.05f, kDark},
                                      {Region::kFeet, 0, 0, 0.5f, kDark}},
                                     materials);

    // The white chest and belly over the trunk's front.
    Ellipsoid(mesh, {0, 46.5f, -4.4f}, 4.8f, 8.5f, 1.9f, fig::kSpine1, kWhite);

    // The head, larger than the man's as a mascot's is: round skull,
    // white cheeks and chin, a fur muzzle tapering to a black nose, dark
    // eyes with a light in each, ears with dark tips.
    constexpr float k = 1.2f;
    const D3DXVECTOR3 head = joint(fig::kHead) + D3DXVECTOR3(0, 5.6f, 0);
    const auto at = [&](float x, float y, float z) { return head + D3DXVECTOR3(x * k, y * k, z * k); };
    Ellipsoid(mesh, head, 6.4f * k, 5.8f * k, 5.6f * k, fig::kHead, kFur);
    for (const float side : {-1.0f, 1.0f}) {
        Ellipsoid(mesh, at(side * 3.4f, -2.4f, -3.0f), 3.0f * k, 2.4f * k, 2.6f * k, fig::kHead, kWhite);
        Ellipsoid(mesh, at(side * 2.4f, 0.9f, -5.0f), 0.95f * k, 1.3f * k, 0.7f * k, fig::kHead, kBlack);
        Ellipsoid(mesh, at(side * 2.1f, 1.4f, -5.55f), 0.38f * k, 0.38f * k, 0.3f * k, fig::kHead, kWhite);
        const D3DXVECTOR3 earBase = at(side * 3.7f, 3.6f, 0.6f);
        const D3DXVECTOR3 earTip = at(side * 6.0f, 10.5f, 1.0f);
        Cone(mesh, earBase, earTip, 2.7f * k, fig::kHead, kFur, 0.55f);
        Cone(mesh, earBase + (earTip - earBase) * 0.62f, earTip + (earTip - earBase) * 0.03f, 1.2f * k, fig::kHead,
             kDark, 0.6f);
    }
    const D3DXVECTOR3 muzzleBase = at(0, -1.2f, -3.4f);
    const D3DXVECTOR3 muzzleTip = at(0, -2.2f, -9.6f);
    Lathe(mesh, muzzleBase, muzzleTip,
          [](float t) { return 2.4f * 1.2f * std::sqrt(std::max(0.0f, 1 - t * t * t)) + 0.1f; }, fig::kHead, kFur,
          0.8f);
    Ellipsoid(mesh, at(0, -3.4f, -5.6f), 2.2f * k, 1.5f * k, 2.6f * k, fig::kHead, kWhite);
    Ellipsoid(mesh, muzzleTip + D3DXVECTOR3(0, 0.4f, -0.1f), 1.1f * k, 0.9f * k, 0.95f * k, fig::kHead, kBlack);

    // The tail from under the back, out to the fox's left and up, thickest
    // in the middle, its last part white.
    const D3DXVECTOR3 tail[] = {{1.0f, 36.0f, 4.0f}, {7.0f, 32.5f, 7.5f}, {13.0f, 35.5f, 8.5f}, {16.0f, 43.0f, 7.5f},
                                {16.5f, 50.5f, 6.0f}};
    const float thickness[] = {2.4f, 4.6f, 5.4f, 4.4f};
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR3 overlap = (tail[i + 1] - tail[i]) * 0.2f;
        Spindle(mesh, tail[i] - overlap, tail[i + 1] + overlap, thickness[i], fig::kPelvis, kFur);
    }
    Spindle(mesh, tail[3] + (tail[4] - tail[3]) * 0.45f, tail[4] + (tail[4] - tail[3]) * 0.25f, 3.4f, fig::kPelvis,
            kWhite);
    return mesh;
}

// The man's bones, the root made half his size about his feet: every bone
// below it and every vertex they carry shrink with it, whatever their
// motions turn, and the fox still stands on the floor.
std::vector<modelgen::SkeletonBone> FoxBones()
{
    std::vector<modelgen::SkeletonBone> bones = fig::FigureSkeleton(true).bones;
    D3DXMATRIX half;
    D3DXMatrixScaling(&half, kFoxScale, kFoxScale, kFoxScale);
    bones[0].local = bones[0].local * half;
    return bones;
}

// A small texture of the colour darkening downwards.
platform::Image Fur(std::uint32_t top, std::uint32_t bottom)
{
    platform::Image image;
    image.width = image.height = 16;
    image.pixels.resize(16 * 16);
    for (std::uint32_t y = 0; y < 16; ++y) {
        const double t = double(y) / 15;
        std::uint32_t pixel = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const double value = double((top >> shift) & 0xFF) * (1 - t) + double((bottom >> shift) & 0xFF) * t;
            pixel |= std::uint32_t(value + 0.5) << shift;
        }
        for (std::uint32_t x = 0; x < 16; ++x)
            image.pixels[y * 16 + x] = pixel;
    }
    return image;
}

} // namespace

bool WriteFoxModel(const std::filesystem::path& datas)
{
    const std::filesystem::path folder = datas / "Avatar";
    const fig::Skeleton& man = fig::FigureSkeleton(true);
    const modelgen::SkinBytes mesh = modelgen::WriteSkinnedMsh(FoxMesh(), man.bind);
    if (mesh.empty())
        return false;
    bool ok = WriteOutput("mksample", folder / "dance0001_fox.hrc", modelgen::WriteSkeleton(FoxBones())) &&
              WriteOutput("mksample", folder / "dance0001_fox.msh", mesh);
    for (const STexture& texture : kTextures)
        ok = ok && WriteOutput("mksample", folder / texture.name, platform::EncodePng(Fur(texture.top, texture.bottom)));
    return ok;
}
