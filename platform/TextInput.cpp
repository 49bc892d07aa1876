#include "platform/TextInput.h"

#include "platform/Gbk.h"

#include <SDL.h>

namespace platform {

void StartTextInput() { SDL_StartTextInput(); }

void StopTextInput() { SDL_StopTextInput(); }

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
