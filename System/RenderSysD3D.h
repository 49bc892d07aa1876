/*
 * The render system. For now it brings up the OpenGL context on the main
 * window and can clear and present; the device with its states, buffers and
 * textures comes with the render work. Main thread only.
 */
#pragma once

#include "System/Singleton.h"
#include "platform/GLContext.h"

#include <cstdint>

class CRenderSysD3D : public TSingleton<CRenderSysD3D> {
public:
    virtual ~CRenderSysD3D();
    void Initialize();
    void Shutdown();

    // Presents the frame drawn so far.
    void SwapBuffers();
    // False while the device cannot draw (never on this device).
    bool BeginScene();
    void EndScene();
    // flags: 1 colour, 2 depth.
    void Clear(std::uint32_t flags, std::uint32_t colour, float z);

    bool IsReady() const { return m_context.IsCreated(); }

private:
    platform::GLContext m_context;
};
