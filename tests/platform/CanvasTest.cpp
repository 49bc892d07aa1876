#include "platform/Canvas.h"

#include "platform/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using platform::Canvas;
using platform::HitMask;
using platform::Picture;

namespace {

constexpr std::uint32_t kBlue = 0xFF0000FF;

// A 2x2 picture through the PNG decoder: opaque red, half red, fully
// transparent white, a quarter green.
std::unique_ptr<Picture> SamplePicture()
{
    platform::Image image;
    image.width = 2;
    image.height = 2;
    image.pixels = {0xFFFF0000, 0x80FF0000, 0x00FFFFFF, 0x4000FF00};
    const std::vector<std::uint8_t> png = platform::EncodePng(image);
    return Picture::FromBytes(png.data(), png.size());
}

std::unique_ptr<Picture> Filled(int w, int h, std::uint32_t argb)
{
    auto p = Picture::Create(w, h);
    Canvas(*p).FillRect(0, 0, w, h, argb);
    return p;
}

struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // inclusive
    bool Any() const { return right >= 0; }
};

// The bounding box of the pixels that are not transparent.
Ink InkOf(const Picture& p)
{
    Ink ink;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x)
            if (p.Pixel(x, y) >> 24) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

bool SamePixels(const Picture& a, const Picture& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    return true;
}

} // namespace

// Source over, by hand: result = source x alpha + destination x (1 - alpha),
// on 8-bit channels rounded to the nearest.
TEST(Canvas, PictureDrawnOverAFillBlendsByItsAlpha)
{
    const auto picture = SamplePicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Pixel(1, 0), 0x80FF0000u);
    const auto target = Filled(4, 4, kBlue);
    Canvas(*target).DrawPicture(picture.get(), 1, 1);
    EXPECT_EQ(target->Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(target->Pixel(2, 1), 0xFF80007Fu); // red 255 x 128/255, blue 255 x 127/255
    EXPECT_EQ(target->Pixel(1, 2), kBlue);
    EXPECT_EQ(target->Pixel(2, 2), 0xFF0040BFu); // green 255 x 64/255, blue 255 x 191/255
    EXPECT_EQ(target->Pixel(0, 0), kBlue);
    EXPECT_EQ(target->Pixel(3, 3), kBlue);

    // Over nothing the picture's own straight colour and alpha remain.
    const auto clear = Picture::Create(2, 2);
    Canvas(*clear).DrawPicture(picture.get(), 0, 0);
    EXPECT_EQ(clear->Pixel(1, 0), 0x80FF0000u);
    EXPECT_EQ(clear->Pixel(0, 1), 0u);
}

TEST(Canvas, SourceRectangleIsScaledIntoTheDestinationAlone)
{
    platform::Image image;
    image.width = 2;
    image.height = 2;
    image.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    const auto picture = Picture::FromPixels(2, 2, image.pixels.data(), 8);
    ASSERT_TRUE(picture);

    // One pixel of the sheet blown up: none of its neighbours bleed in.
    auto target = Picture::Create(8, 8);
    Canvas(*target).DrawPicture(picture.get(), 2, 2, 4, 3, 1, 0, 1, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 5;
            EXPECT_EQ(target->Pixel(x, y), inside ? 0xFF00FF00u : 0u) << x << "," << y;
        }

    // The whole sheet doubled: each corner keeps its own colour.
    target = Picture::Create(4, 4);
    Canvas(*target).DrawPicture(picture.get(), 0, 0, 4, 4, 0, 0, 2, 2);
    EXPECT_EQ(target->Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(target->Pixel(3, 0), 0xFF00FF00u);
    EXPECT_EQ(target->Pixel(0, 3), 0xFF0000FFu);
    EXPECT_EQ(target->Pixel(3, 3), 0xFFFFFFFFu);

    // At its own size a piece lands pixel for pixel.
    target = Picture::Create(4, 4);
    Canvas(*target).DrawPicture(picture.get(), 3, 3, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(target->Pixel(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(target->Pixel(2, 3), 0u);
}

TEST(Canvas, CopyReplacesWhatWasThereAlphaIncluded)
{
    const auto picture = SamplePicture();
    const auto target = Filled(4, 4, kBlue);
    Canvas(*target).CopyPicture(picture.get(), 2, 2, 0, 0, 2, 2);
    EXPECT_EQ(target->Pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(target->Pixel(3, 2), 0x80FF0000u);
    EXPECT_EQ(target->Pixel(2, 3), 0u);
    EXPECT_EQ(target->Pixel(3, 3), 0x4000FF00u);
    EXPECT_EQ(target->Pixel(1, 2), kBlue);

    // A source rectangle reaching past the picture copies only its pixels.
    const auto other = Filled(4, 4, kBlue);
    Canvas(*other).CopyPicture(picture.get(), 0, 0, 1, 1, 3, 3);
    EXPECT_EQ(other->Pixel(0, 0), 0x4000FF00u);
    EXPECT_EQ(other->Pixel(1, 0), kBlue);
    EXPECT_EQ(other->Pixel(0, 1), kBlue);
}

TEST(Canvas, FillAndFrameCoverExactlyTheirPixels)
{
    auto target = Picture::Create(10, 10);
    Canvas(*target).FillRect(2, 3, 4, 5, 0xFF112233);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 7;
            EXPECT_EQ(target->Pixel(x, y), inside ? 0xFF112233u : 0u) << x << "," << y;
        }

    // A translucent frame is blended once at its corners too.
    target = Picture::Create(10, 10);
    Canvas(*target).FrameRect(1, 1, 6, 5, 0x80FFFFFF);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inBox = x >= 1 && x <= 6 && y >= 1 && y <= 5;
            const bool edge = inBox && (x == 1 || x == 6 || y == 1 || y == 5);
            EXPECT_EQ(target->Pixel(x, y), edge ? 0x80FFFFFFu : 0u) << x << "," << y;
        }

    // Clipping holds every drawing to its rectangle; Clear ignores it.
    target = Picture::Create(6, 6);
    {
        Canvas canvas(*target);
        canvas.SetClip(1, 1, 2, 2);
        canvas.FillRect(0, 0, 6, 6, kBlue);
        EXPECT_EQ(target->Pixel(1, 1), kBlue);
        EXPECT_EQ(target->Pixel(3, 1), 0u);
        EXPECT_EQ(target->Pixel(0, 0), 0u);
        canvas.ResetClip();
        canvas.FillRect(5, 5, 1, 1, kBlue);
        EXPECT_EQ(target->Pixel(5, 5), kBlue);
        canvas.SetClip(0, 0, 1, 1);
        canvas.Clear();
    }
    EXPECT_EQ(InkOf(*target).Any(), false);
}

TEST(Canvas, NullPictureDrawsNothing)
{
    const auto target = Filled(3, 3, kBlue);
    Canvas canvas(*target);
    canvas.DrawPicture(nullptr, 0, 0);
    canvas.DrawPicture(nullptr, 0, 0, 3, 3, 0, 0, 1, 1);
    canvas.CopyPicture(nullptr, 0, 0, 0, 0, 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(target->Pixel(x, y), kBlue);
}

TEST(Canvas, PicturesThatCannotBeAreNull)
{
    const std::uint8_t garbage[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(Picture::FromBytes(garbage, sizeof garbage));
    EXPECT_FALSE(Picture::FromBytes(nullptr, 0));
    EXPECT_FALSE(Picture::Create(0, 0));
    EXPECT_FALSE(Picture::Create(1, 0));
    EXPECT_FALSE(Picture::Create(8193, 1));
    const std::uint32_t one = 0xFFFFFFFF;
    EXPECT_FALSE(Picture::FromPixels(1, 1, &one, 2)); // a pitch shorter than a row
    const auto blank = Picture::Create(8192, 1);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->Pixel(8191, 0), 0u);
    EXPECT_EQ(blank->Pixel(8192, 0), 0u);
    EXPECT_EQ(blank->Pixel(-1, 0), 0u);
}

TEST(Canvas, HitMaskHoldsThePicturesVisiblePixels)
{
    std::vector<std::uint32_t> pixels = {0x00000000, 0x00FFFFFF, 0x01000000, 0xFFFFFFFF,
                                         0x00000000, 0x00000000, 0xFF000000, 0x80808080};
    const auto picture = Picture::FromPixels(4, 2, pixels.data(), 16);
    const HitMask mask(*picture);
    EXPECT_FALSE(mask.Empty());
    EXPECT_EQ(mask.Width(), 4);
    EXPECT_EQ(mask.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(mask.Contains(x, y), x >= 2) << x << "," << y;
    EXPECT_FALSE(mask.Contains(4, 0));
    EXPECT_FALSE(mask.Contains(-1, 1));
    EXPECT_FALSE(mask.Contains(2, 2));
    EXPECT_TRUE(HitMask().Empty());
    EXPECT_FALSE(HitMask().Contains(0, 0));
}

// The face's embedded bitmaps are what the small sizes draw: every pixel of
// the text is fully inked or not at all, as in the game's own text.
TEST(CanvasText, SmallSizesDrawTheFacesBitmaps)
{
    for (const int size : {12, 13, 14, 15, 16}) {
        const auto target = Picture::Create(120, 24);
        Canvas canvas(*target);
        canvas.DrawText("\xD6\xD0\xCE\xC4 Text", 2, 2, size, 0xFFFFFFFF);
        const Ink ink = InkOf(*target);
        ASSERT_TRUE(ink.Any()) << size;
        for (int y = 0; y < target->Height(); ++y)
            for (int x = 0; x < target->Width(); ++x) {
                const std::uint32_t a = target->Pixel(x, y) >> 24;
                EXPECT_TRUE(a == 0 || a == 255) << "size " << size << " at " << x << "," << y << ": " << a;
            }
        // Text at a point starts there and stays within its cell's height.
        EXPECT_GE(ink.left, 2);
        EXPECT_LE(ink.left, 4);
        EXPECT_GE(ink.top, 2);
        EXPECT_LE(ink.bottom, 2 + size);
    }
}

TEST(CanvasText, TextIsCentredInItsRectangle)
{
    // Two ideographs, whose ink fills most of their cells, in the notice
    // box's 10 pt and the 12 pt size.
    const std::string text = "\xD6\xD0\xCE\xC4";
    for (const int size : {13, 16}) {
        const auto target = Picture::Create(120, 60);
        Canvas canvas(*target);
        const int x = 9, y = 7, w = 101, h = 46;
        canvas.DrawTextInRect(text, x, y, w, h, size, 0xFFFFFFFF, platform::kTextCenter | platform::kTextVCenter);
        const Ink ink = InkOf(*target);
        ASSERT_TRUE(ink.Any());
        const double inkX = (ink.left + ink.right + 1) / 2.0, inkY = (ink.top + ink.bottom + 1) / 2.0;
        EXPECT_NEAR(inkX, x + w / 2.0, 1.0) << size;
        EXPECT_NEAR(inkY, y + h / 2.0, 1.0) << size;
        EXPECT_NEAR(canvas.TextWidth(text, size), 2 * size, 1) << size;

        // Right alignment ends the text at the rectangle's right edge.
        const auto right = Picture::Create(120, 60);
        Canvas(*right).DrawTextInRect(text, x, y, w, h, size, 0xFFFFFFFF, platform::kTextRight);
        const Ink r = InkOf(*right);
        EXPECT_LE(r.right, x + w - 1);
        EXPECT_GE(r.right, x + w - 3);
        EXPECT_LE(r.top, y + 3);
    }
}

TEST(CanvasText, EllipsisCutsBetweenCharactersAndStaysInside)
{
    // Six ideographs in a rectangle room for about three: the dots follow
    // whole characters, never half a double-byte one.
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += "\xD6\xD0\xCE\xC4";
    const int x = 5, y = 2, w = 60, h = 16, size = 16;
    const auto target = Picture::Create(100, 20);
    Canvas canvas(*target);
    canvas.DrawTextInRect(text, x, y, w, h, size, 0xFFFFFFFF, platform::kTextEllipsis);
    const Ink ink = InkOf(*target);
    ASSERT_TRUE(ink.Any());
    EXPECT_GE(ink.left, x);
    EXPECT_LE(ink.right, x + w - 1);

    // The same as the longest start that fits with its dots, drawn plainly.
    std::string kept;
    for (std::size_t end = 2; end < text.size(); end += 2)
        if (canvas.TextWidth(text.substr(0, end) + "...", size) <= w)
            kept = text.substr(0, end) + "...";
    ASSERT_FALSE(kept.empty());
    const auto expected = Picture::Create(100, 20);
    Canvas(*expected).DrawTextInRect(kept, x, y, w, h, size, 0xFFFFFFFF, platform::kTextLeft);
    EXPECT_TRUE(SamePixels(*target, *expected));

    // Without the flag the text is clipped at the rectangle's edge.
    const auto clipped = Picture::Create(100, 20);
    Canvas(*clipped).DrawTextInRect(text, x, y, w, h, size, 0xFFFFFFFF, platform::kTextLeft);
    EXPECT_LE(InkOf(*clipped).right, x + w - 1);
    EXPECT_FALSE(SamePixels(*clipped, *expected));
}

// The face's small sizes draw Latin letters as narrow as their bitmaps are;
// a blank between words follows them, not the half ideograph the bitmaps
// give it, and the minute and second marks of a song's length stand at the
// digits before and after them, not at the left of an ideograph's cell.
TEST(CanvasText, BlanksAndPrimesAreSetCloseToTheLettersAndDigitsBesideThem)
{
    const std::string minute = "\xA1\xE4", second = "\xA1\xE5";
    for (const int size : {12, 13, 14, 15, 16}) {
        SCOPED_TRACE(size);
        const auto scratch = Picture::Create(8, 8);
        Canvas measure(*scratch);
        const int blank = measure.TextWidth("Sunrise Drive", size) - measure.TextWidth("SunriseDrive", size);
        EXPECT_GE(blank, 2);
        EXPECT_LE(blank, size * 2 / 5);

        const auto inkOf = [size](const std::string& text) {
            const auto target = Picture::Create(120, 24);
            Canvas(*target).DrawText(text, 2, 2, size, 0xFFFFFFFF);
            return InkOf(*target);
        };
        for (const std::string& mark : {minute, second}) {
            const Ink digits = inkOf("01"), marked = inkOf("01" + mark), alone = inkOf(mark);
            ASSERT_TRUE(alone.Any());
            // The mark's ink one or two columns after the digit's.
            EXPECT_LE(marked.right - digits.right, alone.right - alone.left + 1 + 2);
            // The next character's pen one column after the mark's ink.
            EXPECT_LE(2 + measure.TextWidth("01" + mark, size) - (marked.right + 1), 2);
        }
    }
}

