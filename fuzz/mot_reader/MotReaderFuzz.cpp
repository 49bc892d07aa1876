// The motion reader on arbitrary bytes; a motion that loads is played on a
// three-bone skeleton, forwards, backwards and cross-faded, and must end.
#include "System/AnimController.h"
#include "System/Hierarchy.h"
#include "System/Motion.h"
#include "System/QelException.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {
std::vector<std::uint8_t> ThreeBones()
{
    std::vector<std::uint8_t> b(16 + 3 * 112, 0);
    b[12] = 3;
    for (int bone = 0; bone < 3; ++bone) {
        std::uint8_t* const r = b.data() + 16 + bone * 112;
        for (int d = 0; d < 4; ++d) {  // identity: 1.0f = 0x3F800000
            r[d * 20 + 2] = 0x80;
            r[d * 20 + 3] = 0x3F;
        }
        r[84] = static_cast<std::uint8_t>('A' + bone);
    }
    b[16 + 64] = 1;             // bone 0's first child is 1
    b[16 + 112 + 68] = 2;       // bone 1's next sibling is 2
    return b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMotion m;
    try {
        m.LoadFromMemory(std::span<const std::uint8_t>(data, size));
    } catch (const CQelException&) {
        return 0;
    }
    static const std::vector<std::uint8_t> bones = ThreeBones();
    CHierarchy h;
    h.LoadFromMemory(bones);
    CAnimController* const ctl = h.GetAnimController();
    ctl->Play(&m, false, 0, 0);
    for (const float d : {0.f, 16.f, 1e6f, 33.f})
        ctl->Update(d);
    ctl->Play(&m, true, m.GetLength(), 0.0f);
    for (const float d : {0.f, 16.f, 250.f, 1e9f})
        ctl->Update(d);
    D3DXMATRIX model;
    h.UpdateWorld(model);
    return 0;
}
