/*
 * Fixture of the skinned-window tests: a fresh working directory as the
 * installation, a skin loader, small pictures written under "Datas/" where
 * the loader finds them, the loop pumped until a deferred result arrives,
 * and pictures turned into images for the reference comparison.
 */
#pragma once

#include "tests/platform/RenderTestUtil.h"

#include "Twirlet/SkinLoader.h"
#include "platform/Canvas.h"
#include "platform/DeskWindow.h"
#include "platform/Image.h"
#include "platform/PathResolver.h"
#include "tests/support/TestSupport.h"
#include "tests/Twirlet/OwnDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class SkinTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        // The suite runs under a virtual display; run without one, the
        // cases that open windows get a server of their own, and fail where
        // none can be started.
        const char* display = std::getenv("DISPLAY");
        if ((display == nullptr || *display == '\0') && !OwnDisplay().empty())
            setenv("DISPLAY", OwnDisplay().c_str(), 1);
        display = std::getenv("DISPLAY");
        m_desk = display && *display && platform::InitDesk();
    }
    void TearDown() override
    {
        m_loader.reset();
        platform::ClearPathCache();
        render_test::KeepActualPictures();
        TempDirTest::TearDown();
    }

    bool HaveDesk() const { return m_desk; }

    // A picture of one colour, written as the skin entry `name`.
    static void WriteSkin(const std::string& name, int width, int height, std::uint32_t argb)
    {
        WriteSkin(name, width, height, [argb](int, int) { return argb; });
    }
    static void WriteSkin(const std::string& name, int width, int height,
                          const std::function<std::uint32_t(int, int)>& pixel)
    {
        platform::Image image;
        image.width = std::uint32_t(width);
        image.height = std::uint32_t(height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.pixels.push_back(pixel(x, y));
        const auto bytes = platform::EncodePng(image);
        const std::filesystem::path path = std::filesystem::path("Datas") / name;
        std::filesystem::create_directories(path.parent_path());
        testing_support::WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        platform::ClearPathCache();
    }

    static std::unique_ptr<platform::Picture> Solid(int width, int height, std::uint32_t argb)
    {
        auto picture = platform::Picture::Create(width, height);
        platform::Canvas canvas(*picture);
        canvas.FillRect(0, 0, width, height, argb);
        return picture;
    }

    static platform::Image ToImage(const platform::Picture& picture)
    {
        platform::Image image;
        image.width = std::uint32_t(picture.Width());
        image.height = std::uint32_t(picture.Height());
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                image.pixels.push_back(picture.Pixel(x, y));
        return image;
    }

    // Pumps the loop until `done` holds, for at most a second.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && !done(); ++i)
            platform::PumpDeskEvents(5);
        return done();
    }

    // Pumps the loop for a while, for what must not arrive.
    static void PumpFor(int milliseconds)
    {
        for (int i = 0; i < milliseconds / 5; ++i)
            platform::PumpDeskEvents(5);
    }

    std::unique_ptr<CSkinLoader> m_loader = std::make_unique<CSkinLoader>();

private:
    bool m_desk = false;
};
