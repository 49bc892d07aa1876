// Any bytes: the decoder returns false or a picture of the size it claims.
#include "platform/Image.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::Image image;
    if (platform::DecodeTga(data, size, image) && image.pixels.size() != std::size_t(image.width) * image.height)
        std::abort();
    return 0;
}
