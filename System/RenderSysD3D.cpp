#include "System/RenderSysD3D.h"

#include "System/QelException.h"
#include "System/WindowWnd.h"
#include "platform/Window.h"

CRenderSysD3D::~CRenderSysD3D() = default;

void CRenderSysD3D::Initialize()
{
    CWindowWnd* window = CWindowWnd::GetInstance();
    if (!window || !m_context.Create(window->GetPlatformWindow()))
        THROW_ERROR("Error CreateDevice()\n%s", platform::LastErrorText().c_str());
}

void CRenderSysD3D::Shutdown() { m_context.Destroy(); }

void CRenderSysD3D::SwapBuffers() { m_context.Present(); }

bool CRenderSysD3D::BeginScene() { return m_context.IsCreated(); }

void CRenderSysD3D::EndScene() {}

void CRenderSysD3D::Clear(std::uint32_t flags, std::uint32_t colour, float z)
{
    // Until the device exists the whole drawable is cleared either way.
    (void)flags;
    m_context.Clear(colour, z);
}
