/*
 * Helpers of the screenshot tests: a hidden window with a device on it (the
 * tests skip themselves without an X display), the reference pictures in
 * tests/data, and a comparison with a per-channel tolerance. A mismatch
 * writes the frame as "<name>.actual.png" in the test's working directory.
 */
#pragma once

#include <cstdlib>
#include <filesystem>

#include "platform/D3D9Device.h"
#include "platform/Image.h"
#include "platform/Window.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace render_test {

inline bool HaveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

using testing_support::SourceDir;

inline std::string DataPath(const std::string& name) { return SourceDir() + "/tests/data/" + name; }

inline bool LoadPng(const std::string& path, platform::Image& out)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    return platform::DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
}

inline void SavePng(const std::string& path, const platform::Image& image)
{
    const auto bytes = platform::EncodePng(image);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The w x h pixels of `image` from (x, y), opaque.
inline platform::Image Crop(const platform::Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                            std::uint32_t h)
{
    platform::Image out;
    out.width = w;
    out.height = h;
    for (std::uint32_t j = y; j < y + h; ++j)
        for (std::uint32_t i = x; i < x + w; ++i)
            out.pixels.push_back(image.At(i, j) | 0xFF000000);
    return out;
}

// Frames of one size laid out left to right in one picture.
inline platform::Image SideBySide(const std::vector<platform::Image>& frames)
{
    platform::Image out;
    if (frames.empty())
        return out;
    const std::uint32_t w = frames[0].width, h = frames[0].height;
    out.width = w * std::uint32_t(frames.size());
    out.height = h;
    out.pixels.resize(std::size_t(out.width) * h);
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                out.pixels[std::size_t(y) * out.width + i * w + x] = frames[i].At(x, y);
    return out;
}

// Every channel within `tolerance` levels of the reference picture at
// `path`; a mismatch is written as "<name>.actual.png".
inline ::testing::AssertionResult MatchesReferenceFile(const platform::Image& frame, const std::string& path,
                                                       const std::string& name, int tolerance)
{
    platform::Image want;
    if (!LoadPng(path, want)) {
        SavePng(name + ".actual.png", frame);
        return ::testing::AssertionFailure() << "no reference " << path;
    }
    if (want.width != frame.width || want.height != frame.height) {
        SavePng(name + ".actual.png", frame);
        return ::testing::AssertionFailure() << "size differs from " << name;
    }
    int worst = 0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < want.pixels.size(); ++i)
        for (int s = 0; s < 24; s += 8) { // the window has no alpha
            const int d = std::abs(int((want.pixels[i] >> s) & 0xFF) - int((frame.pixels[i] >> s) & 0xFF));
            if (d > worst) {
                worst = d;
                where = i;
            }
        }
    if (worst > tolerance) {
        SavePng(name + ".actual.png", frame);
        return ::testing::AssertionFailure() << name << ": channel off by " << worst << " at (" << where % want.width
                                             << ", " << where / want.width << ")";
    }
    return ::testing::AssertionSuccess();
}

// The same against the reference of that name in tests/data.
inline ::testing::AssertionResult MatchesReference(const platform::Image& frame, const std::string& name,
                                                   int tolerance)
{
    return MatchesReferenceFile(frame, DataPath(name), name, tolerance);
}

// Pictures that differ from their reference ("*.actual.png" in the working
// directory), copied to the folder TARNWICK_KEEP_ACTUAL names, for a look.
inline void KeepActualPictures()
{
    const char* keep = std::getenv("TARNWICK_KEEP_ACTUAL");
    if (!keep)
        return;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().string().ends_with(".actual.png"))
            std::filesystem::copy_file(e.path(), std::filesystem::path(keep) / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}

class DeviceTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kWidth = 128, kHeight = 96;

    void SetUp() override
    {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(platform::InitVideo());
        ASSERT_TRUE(m_window.Create("test", "test", 0, 0, int(kWidth), int(kHeight),
                                    platform::Window::Style::Captioned, nullptr));
        m_d3d = platform::D3D9::Create();
        ASSERT_NE(m_d3d, nullptr);
        D3DPRESENT_PARAMETERS params;
        params.BackBufferWidth = kWidth;
        params.BackBufferHeight = kHeight;
        ASSERT_EQ(m_d3d->CreateDevice(0, m_window, D3DCREATE_MULTITHREADED, params, m_device), D3D_OK);
    }
    void TearDown() override
    {
        m_argbTarget.reset();
        m_device.reset();
        m_d3d.reset();
        m_window.Destroy();
    }

    // Draws from now on into an A8R8G8B8 target of the window's size, for
    // tests that read back alpha, which the 16-bit back buffer has not.
    void DrawIntoArgbTarget()
    {
        ASSERT_EQ(m_device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                          D3DPOOL_DEFAULT, m_argbTarget),
                  D3D_OK);
        ASSERT_EQ(m_device->SetRenderTarget(0, m_argbTarget->GetSurfaceLevel(0)), D3D_OK);
    }

    platform::Image Frame()
    {
        platform::Image image;
        m_device->ReadRenderTarget(image);
        return image;
    }

    platform::Window m_window;
    std::unique_ptr<platform::D3D9> m_d3d;
    std::unique_ptr<platform::D3D9Device> m_device;
    std::shared_ptr<platform::D3D9Texture> m_argbTarget;
};

} // namespace render_test
