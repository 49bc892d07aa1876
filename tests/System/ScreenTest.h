/*
 * Screenshot tests: a real window with the render system on it, in a fresh
 * working directory. Without an X display the test is skipped; a derived
 * SetUp returns at once when IsSkipped() after calling this one.
 */
#pragma once

#include "System/RenderSysD3D.h"
#include "platform/Window.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <memory>

class ScreenTest : public TempDirTest {
protected:
    // With a size, SetUp opens a window of it and, unless told not to,
    // starts the render system on it.
    explicit ScreenTest(int width = 0, int height = 0, bool render = true)
        : m_width(width), m_height(height), m_startRender(render)
    {
    }
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!render_test::HaveDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(platform::InitVideo());
        if (m_width > 0) {
            OpenWindow(m_width, m_height);
            if (m_startRender)
                StartRender(m_width, m_height);
        }
    }
    void TearDown() override
    {
        render_test::KeepActualPictures();
        if (m_render)
            m_render->Shutdown();
        m_render.reset();
        m_window.Destroy();
        TempDirTest::TearDown();
    }
    void OpenWindow(int width, int height)
    {
        ASSERT_TRUE(m_window.Create("test", "test", 0, 0, width, height, platform::Window::Style::Captioned, nullptr));
    }
    // The back buffer is a texture of its own: where other windows cover the
    // test's window, the window's own pixels are the display's to keep or
    // not, and a picture read back there would differ from display to
    // display.
    void StartRender(int width, int height)
    {
        m_render = std::make_unique<CRenderSysD3D>();
        platform::D3D9::SetOffscreenBackBufferForTesting(true);
        m_render->InitializeOn(m_window, width, height, true);
        platform::D3D9::SetOffscreenBackBufferForTesting(false);
        ASSERT_NE(m_render->GetDevice(), nullptr);
    }

    platform::Window m_window;
    std::unique_ptr<CRenderSysD3D> m_render;

private:
    int m_width, m_height;
    bool m_startRender;
};
