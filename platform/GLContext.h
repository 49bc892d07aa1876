/*
 * An OpenGL 3.3 core context on the main window. Made, used and released on
 * the main thread only; presenting does not wait for the display's refresh.
 */
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class Window;

class GLContext {
public:
    GLContext() = default;
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool Create(Window& window);
    void Destroy();
    bool IsCreated() const { return m_context != nullptr; }

    // Clears the whole drawable to an ARGB colour and the depth buffer to `z`.
    void Clear(std::uint32_t argb, float z);
    void Present();

    std::string RendererText() const;

private:
    void* m_context = nullptr;
    Window* m_window = nullptr;
};

} // namespace platform
