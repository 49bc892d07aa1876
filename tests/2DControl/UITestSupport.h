/*
 * Fixtures of the control tests: a 2D renderer that records what it is asked
 * to draw instead of drawing, and small concrete controls. TestControl takes
 * a left press inside itself with the mouse capture and reports a click when
 * the button comes up inside again, the way buttons do, so the tree's focus
 * and capture rules can be watched without the button classes.
 */
#pragma once

#include "2DControl/CtlBase.h"
#include "System/InputMap.h"
#include "System/Render2D.h"
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"

#include <filesystem>
#include <string>
#include <vector>

struct RecordedDraw {
    enum Kind { kSprite, kPrimitive, kText } kind;
    SRect2D rect;
    SRect2D tex;
    TextureHandle texture = 0;
    std::uint32_t colour = 0;
    std::uint32_t layer = 0;
    D3DXMATRIX matrix;
    std::string text;
    std::uint32_t primitive = 0;
    std::uint32_t effectKind = 0;
    // Bytes of `text` the call draws (-1: all of it).
    std::int32_t length = -1;
};

class Recording2D : public CRender2D {
public:
    Recording2D() { SetInstance(this); }
    void DrawSprite4(const SRect2D* rect, std::uint32_t layer, const SRect2D* texRect, TextureHandle texture,
                     std::uint32_t colour0, std::uint32_t, std::uint32_t, std::uint32_t,
                     const D3DXMATRIX* matrix) override
    {
        RecordedDraw d{RecordedDraw::kSprite, *rect, *texRect, texture, colour0, layer, *matrix, {}, 0, 0};
        draws.push_back(d);
    }
    void DrawPrimitive(const float* points, std::uint32_t layer, std::uint32_t colour, const D3DXMATRIX* matrix,
                       std::uint32_t kind) override
    {
        RecordedDraw d{RecordedDraw::kPrimitive, {points[0], points[1], points[2], points[3]}, {}, 0, colour, layer,
                       *matrix, {}, kind, 0};
        draws.push_back(d);
    }
    void DrawText(const RECT* rect, std::uint32_t layer, std::uint32_t, const char* text, std::int32_t length,
                  std::uint32_t, std::uint32_t colour, std::uint32_t effectKind, std::uint32_t,
                  const D3DXMATRIX* matrix) override
    {
        RecordedDraw d{RecordedDraw::kText,
                       {float(rect->left), float(rect->top), float(rect->right), float(rect->bottom)},
                       {}, 0, colour, layer, *matrix, text, 0, effectKind, length};
        draws.push_back(d);
    }
    std::vector<RecordedDraw> draws;
};

// A picture of one colour.
inline platform::Image Plain(std::uint32_t w, std::uint32_t h, std::uint32_t colour)
{
    platform::Image img;
    img.width = w;
    img.height = h;
    img.pixels.assign(std::size_t(w) * h, colour);
    return img;
}

// A 32 x 32 checker of 8-pixel squares, red and white, with a blue first
// row of squares so that turns and flips show.
inline platform::Image Checker()
{
    platform::Image img = Plain(32, 32, 0);
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 32; ++x) {
            const bool odd = ((x / 8) + (y / 8)) % 2 != 0;
            img.pixels[y * 32 + x] = y < 8 ? (odd ? 0xFF0000FF : 0xFFFFFFFF) : (odd ? 0xFFFF0000 : 0xFFFFFFFF);
        }
    return img;
}

// A UI picture folder "datas/ui/<folder>/" for the picture manager: each
// named picture gets its frames, written as PNG files; the names go into
// "ani.dat" as given (lower case, with any folder part the lookups use).
struct TestPicture {
    std::string name;
    std::vector<platform::Image> frames;
};
inline bool WritePictureFolder(const std::string& folder, const std::vector<TestPicture>& pictures)
{
    const std::string dir = "datas/ui/" + folder + "/";
    std::filesystem::create_directories(dir);
    ByteWriter pid, ani, ann;
    std::uint32_t index = 0;
    bool ok = true;
    const auto field = [](ByteWriter& w, const std::string& text) {
        std::vector<std::uint8_t> bytes(260, 0);
        std::copy(text.begin(), text.end(), bytes.begin());
        w.WriteBytes(bytes.data(), bytes.size());
    };
    for (const TestPicture& picture : pictures) {
        field(ani, picture.name);
        ani.WriteU32(std::uint32_t(ann.Size()));
        ani.WriteU32(std::uint32_t(picture.frames.size()));
        for (const platform::Image& frame : picture.frames) {
            const std::string file = "p" + std::to_string(index) + ".png";
            field(pid, folder + "\\" + file);
            ok = ok && platform::WriteFileAtomic(dir + file, platform::EncodePng(frame));
            ann.WriteU32(index++);
        }
    }
    return ok && platform::WriteFileAtomic(dir + "pid.dat", pid.Take()) &&
           platform::WriteFileAtomic(dir + "ani.dat", ani.Take()) &&
           platform::WriteFileAtomic(dir + "ann.dat", ann.Take());
}

inline std::uint32_t Point(int x, int y) { return std::uint32_t(x) | std::uint32_t(y) << 16; }

class TestControl : public CCtlBase {
public:
    TestControl(std::vector<std::string>* log = nullptr, std::string name = {}, int* deleted = nullptr)
        : m_log(log), m_deleted(deleted)
    {
        SetName(name);
    }
    TestControl(float x, float y, int w, int h, std::vector<std::string>* log = nullptr, std::string name = {})
        : TestControl(log, std::move(name))
    {
        m_x = x;
        m_y = y;
        m_rect = RECT{0, 0, w, h};
    }
    ~TestControl() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    bool HandleInput(const InputEvent& event) override
    {
        if (m_log)
            m_log->push_back(GetName());
        ++events;
        float x = 0, y = 0;
        EventPoint(event, x, y);
        const bool hit = HitTest(x, y);
        TrackHover(event, hit);
        if (!TakeFocus() || (!hit && !IsCaptured()))
            return false;
        if (event.type == 1 && hit) {
            m_pressed = true;
            SetCapture(true);
            return true;
        }
        if (event.type == 4 && m_pressed) {
            m_pressed = false;
            if (GetFocusInput() == this)
                SetCapture(false);
            if (hit)
                GetClickList().Fire3(1, this, event.param);
            return true;
        }
        return event.type == 7 && hit;
    }
    void Tick() override
    {
        ++ticks;
        UpdateTip();
    }
    int events = 0;
    int ticks = 0;

private:
    std::vector<std::string>* m_log;
    int* m_deleted;
    bool m_pressed = false;
};
