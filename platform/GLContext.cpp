/*
 * Binds an OpenGL context to an SDL window, clears its drawable and swaps its buffers. Create
 * drops any context already held and keeps a plain pointer to the window, which it does not own,
 * so the window object must stay valid while Clear or Present may be called. Both do nothing
 * without a context or once the window is closed.
 */
#include "platform/GLContext.h"

#include "platform/Window.h"

#include <SDL.h>
#include <GL/gl.h>

namespace platform {

GLContext::~GLContext() { Destroy(); }

bool GLContext::Create(Window& window)
{
    Destroy();
    auto* sdlWindow = static_cast<SDL_Window*>(window.NativeHandle());
    if (!sdlWindow)
        return false;
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context)
        return false;
    m_context = context;
    m_window = &window;
    SDL_GL_SetSwapInterval(0);
    return true;
}

void GLContext::Destroy()
{
    if (m_context) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
        m_context = nullptr;
    }
    m_window = nullptr;
}

void GLContext::Clear(std::uint32_t argb, float z)
{
    if (!m_context || !m_window->IsCreated())
        return;
    int w = 0, h = 0;
    m_window->GetDrawableSize(w, h);
    glViewport(0, 0, w, h);
    // Unpacks ARGB from the high byte down: 0xFF336699 gives red 0.2, green 0.4, blue 0.6 and
    // alpha 1.
    glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                 ((argb >> 24) & 0xFF) / 255.0f);
    glClearDepth(z);
    // glClear obeys the depth mask, so drawing that left depth writes off would otherwise keep the
    // old depth values.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLContext::Present()
{
    // The window may already be gone between its closing and the quit.
    if (m_context && m_window && m_window->IsCreated())
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window->NativeHandle()));
}

std::string GLContext::RendererText() const
{
    if (!m_context)
        return {};
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(renderer ? renderer : "?") + " / " + (version ? version : "?");
}

} // namespace platform
