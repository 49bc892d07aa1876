#include "platform/TextInput.h"

#include "platform/DirectInput.h"
#include "platform/Gbk.h"

#include <SDL.h>

#include <algorithm>

namespace platform {

namespace {

// Whether the key messages waiting in the queue were read while text input
// was on and still have their text behind them. The queue is read anew only
// once it is empty, so this holds for all of it; turning text input off
// throws the waiting texts away.
bool g_queueHasText = false;

} // namespace

void StartTextInput() { SDL_StartTextInput(); }

void StopTextInput()
{
    SDL_StopTextInput();
    g_queueHasText = false;
}

void ReadSystemEvents()
{
    g_queueHasText = SDL_IsTextInputActive() == SDL_TRUE;
    PressScriptedMatButtons();
    SDL_PumpEvents();
}

void WaitForSystemEvents(std::uint32_t milliseconds)
{
    g_queueHasText = SDL_IsTextInputActive() == SDL_TRUE;
    PressScriptedMatButtons();
    // Without an event to fill, the wait leaves what came in the queue.
    SDL_WaitEventTimeout(nullptr, int(std::min<std::uint32_t>(milliseconds, 0x7FFFFFFF)));
}

bool QueuedKeysHaveText() { return g_queueHasText; }

char CharOfKey(std::int32_t scancode, std::int32_t modifiers)
{
    if (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))
        return 0;
    const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    if (key < 0x20 || key > 0x7E)
        return 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if (key >= 'a' && key <= 'z')
        return char(shift != ((modifiers & KMOD_CAPS) != 0) ? key - 'a' + 'A' : key);
    if (!shift)
        return char(key);
    static const char kPlain[] = "`1234567890-=[]\\;',./";
    static const char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";
    for (std::size_t i = 0; kPlain[i]; ++i)
        if (kPlain[i] == char(key))
            return kShifted[i];
    return char(key);
}

bool IsTextInputActive() { return SDL_IsTextInputActive() == SDL_TRUE; }

void SetTextInputRect(int x, int y, int width, int height)
{
    SDL_Rect rect{x, y, width, height};
    SDL_SetTextInputRect(&rect);
}

bool SetClipboardText(const std::string& gbkText)
{
    return SDL_SetClipboardText(gbk::ToUtf8(gbkText).c_str()) == 0;
}

bool GetClipboardText(std::string& gbkText)
{
    gbkText.clear();
    if (SDL_HasClipboardText() != SDL_TRUE)
        return false;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8)
        return false;
    gbkText = gbk::FromUtf8(utf8);
    SDL_free(utf8);
    return true;
}

} // namespace platform
