/*
 * Pictures and 2D drawing of the desktop companion, on cairo image surfaces:
 * pictures decoded from file bytes (PNG, JPEG, BMP, TGA), made blank or from
 * straight-alpha ARGB pixels, drawn over each other with their alpha, filled,
 * and written on with the game's text face (the fontconfig match for
 * "SimSun", as the game's own text) through a cairo FreeType face. Colours
 * are straight ARGB (0xAARRGGBB). A picture owns its pixels; a failed load
 * gives null, and drawing a null picture draws nothing. Single thread.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Picture {
public:
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Null when the bytes are not a picture of a known kind.
    static std::unique_ptr<Picture> FromBytes(const std::uint8_t* data, std::size_t size);
    // Fully transparent; null for a size below 1x1 or above 8192x8192.
    static std::unique_ptr<Picture> Create(int width, int height);
    // A copy of straight-alpha ARGB rows (pitch in bytes).
    static std::unique_ptr<Picture> FromPixels(int width, int height, const std::uint32_t* argb, int pitchBytes);

    int Width() const;
    int Height() const;
    // Straight ARGB of one pixel; 0 outside the picture.
    std::uint32_t Pixel(int x, int y) const;
    // The premultiplied rows cairo keeps (ARGB32, native endian) and their pitch.
    const std::uint8_t* Rows() const;
    int Pitch() const;
    // The cairo surface (cairo_surface_t*), for the canvas.
    void* Surface() const;

private:
    explicit Picture(void* surface);
    void* m_surface;
};

enum TextAlign : unsigned {
    kTextLeft = 0,
    kTextCenter = 1,
    kTextRight = 2,
    kTextVCenter = 4,   // vertically centred in the rectangle, else from its top
    kTextEllipsis = 8,  // a text wider than the rectangle ends with "..."
};

// Draws into one picture; the picture must outlive the canvas.
class Canvas {
public:
    explicit Canvas(Picture& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The picture at its own size, blended over what is there.
    void DrawPicture(const Picture* picture, int x, int y);
    // The source rectangle scaled into the destination rectangle, blended.
    void DrawPicture(const Picture* picture, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh);
    // The source rectangle copied unblended (its alpha replaces what was there).
    void CopyPicture(const Picture* picture, int dx, int dy, int sx, int sy, int sw, int sh);
    void FillRect(int x, int y, int width, int height, std::uint32_t argb);
    // A one-pixel outline inside the rectangle.
    void FrameRect(int x, int y, int width, int height, std::uint32_t argb);
    // Clears the whole picture to transparent.
    void Clear();

    // Text in the game's face at a pixel size (10 pt = 13 px, 12 pt = 16 px).
    // At a point: the text's top-left at (x, y).
    void DrawText(const std::string& gbk, int x, int y, int pixelSize, std::uint32_t argb);
    // At a fractional x, for texts that scroll.
    void DrawText(const std::string& gbk, double x, double y, int pixelSize, std::uint32_t argb);
    // In a rectangle, single line, aligned by TextAlign flags, clipped to it.
    void DrawTextInRect(const std::string& gbk, int x, int y, int width, int height, int pixelSize,
                        std::uint32_t argb, unsigned align);
    int TextWidth(const std::string& gbk, int pixelSize);

    // Drawing is limited to the rectangle until ResetClip.
    void SetClip(int x, int y, int width, int height);
    void ResetClip();

private:
    void* m_cairo;
};

// A hit mask from a picture's alpha: a point is inside when its pixel's
// alpha is not 0. Outside the picture nothing is inside.
class HitMask {
public:
    HitMask() = default;
    explicit HitMask(const Picture& picture);
    bool Contains(int x, int y) const;
    bool Empty() const { return m_width == 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width = 0, m_height = 0;
    std::unique_ptr<std::uint8_t[]> m_bits;
};

} // namespace platform
