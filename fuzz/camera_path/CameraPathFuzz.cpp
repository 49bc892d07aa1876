// The camera path and camera list readers on arbitrary bytes. A path that is
// read must then play from its first key to its end without reading past its
// keys.
#include "System/Camera.h"
#include "System/CameraMgr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    std::uint32_t count = 0;
    std::vector<std::string> entries;
    if (CCameraMgr::ReadCameraList(bytes, count, entries) && entries.size() != count)
        std::abort();
    for (const std::string& entry : entries) {
        std::string file;
        std::uint8_t mode = 0;
        CCamera::ParseListEntry(entry, file, mode);
        if (mode > 1 || file.size() > entry.size())
            std::abort();
    }

    CCamera camera;
    if (!camera.ReadPath(bytes)) {
        if (camera.HasKeys())
            std::abort();
        return 0;
    }
    camera.Restart();
    for (int i = 0; i < 4; ++i) {
        camera.Update();
        if (camera.HasKeys() && camera.GetKeyIndex() >= std::max<std::uint32_t>(camera.GetKeyCount(), 1))
            std::abort();
        volatile float sink = camera.GetEye().x + camera.GetUp().y + camera.GetTarget().z;
        (void)sink;
    }
    return 0;
}
