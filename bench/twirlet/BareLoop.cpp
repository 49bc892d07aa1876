// The yardstick of the companion's benchmark: the least SDL2 program with
// the companion's window and loop. One borderless 256x256 window, centred
// and above the others, painted whole from a picture in memory through the
// window's surface; events first, else one step (the picture onto the
// window) and a wait of 30 ms for the next event, or of 200 ms while the
// window is hidden. SIGUSR1 hides the window or shows it again, as the
// player's hide command does for the companion; it runs until closed.
#include <SDL.h>

#include <csignal>
#include <cstdint>
#include <vector>

namespace {

constexpr int kSize = 256;
volatile std::sig_atomic_t g_toggles = 0;

void OnToggle(int) { g_toggles = g_toggles + 1; }

} // namespace

int main()
{
    // The companion's windows are painted through X11's own surfaces, not
    // a GL texture standing for the surface; so is this one.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kSize, kSize,
                         SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_ALWAYS_ON_TOP);
    if (window == nullptr)
        return 1;
    // A picture with something in every row, so no copy of it can be
    // skipped as blank.
    std::vector<std::uint32_t> pixels(std::size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            pixels[std::size_t(y) * kSize + std::size_t(x)] = 0xFF000000u | std::uint32_t(x << 16 | y << 8 | (x ^ y));
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kSize, kSize, 32, kSize * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (picture == nullptr)
        return 1;
    std::signal(SIGUSR1, OnToggle);

    bool hidden = false;
    int toggles = 0;
    for (bool running = true; running;) {
        SDL_Event e;
        if (SDL_PollEvent(&e)) {
            running = e.type != SDL_QUIT;
            continue;
        }
        if (toggles != g_toggles) {
            toggles = g_toggles;
            hidden = !hidden;
            hidden ? SDL_HideWindow(window) : SDL_ShowWindow(window);
        }
        if (!hidden) {
            if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
                SDL_BlitSurface(picture, nullptr, surface, nullptr);
                SDL_UpdateWindowSurface(window);
            }
        }
        if (SDL_WaitEventTimeout(&e, hidden ? 200 : 30))
            running = e.type != SDL_QUIT;
    }
    SDL_FreeSurface(picture);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
