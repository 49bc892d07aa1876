#pragma once

#include <cstdint>

// GL calls made by this program so far (every entry point the device uses).
std::uint64_t GlCallCount();
// Of them, the framebuffer blits.
std::uint64_t GlBlitCount();
