#include "platform/Image.h"

#include <gtest/gtest.h>

#include <cstring>

using platform::Image;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}

// A DDS header for a width x height picture with the given pixel format.
Bytes DdsHeader(std::uint32_t w, std::uint32_t h, std::uint32_t pfFlags, const char* fourCC, std::uint32_t bits,
                std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    Bytes d(128, 0);
    std::memcpy(d.data(), "DDS ", 4);
    Put32(d, 4, 124);
    Put32(d, 8, 0x1007);
    Put32(d, 12, h);
    Put32(d, 16, w);
    Put32(d, 76, 32);
    Put32(d, 80, pfFlags);
    if (fourCC)
        std::memcpy(d.data() + 84, fourCC, 4);
    Put32(d, 88, bits);
    Put32(d, 92, r);
    Put32(d, 96, g);
    Put32(d, 100, b);
    Put32(d, 104, a);
    return d;
}

bool Decode(const Bytes& b, Image& out) { return platform::DecodeImage(b.data(), b.size(), out); }

} // namespace

TEST(Image, DxtBlocksDecodeToTheirPalettes)
{
    // Red and blue end points; each row's indices are 0, 1, 2, 3.
    const std::uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    std::uint32_t t[16];
    platform::DecodeDxtBlock(1, dxt1, t);
    EXPECT_EQ(t[0], 0xFFFF0000u);
    EXPECT_EQ(t[1], 0xFF0000FFu);
    EXPECT_EQ(t[2], 0xFFAA0055u); // two thirds red
    EXPECT_EQ(t[3], 0xFF5500AAu);
    EXPECT_EQ(t[15], 0xFF5500AAu);

    // colour0 <= colour1: index 2 is the average, index 3 transparent black.
    const std::uint8_t dxt1a[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    platform::DecodeDxtBlock(1, dxt1a, t);
    EXPECT_EQ(t[2], 0xFF7F007Fu);
    EXPECT_EQ(t[3], 0x00000000u);

    // DXT3: explicit 4-bit alpha, low nibble first: texel 0 = 0x1 -> 17.
    std::uint8_t dxt3[16] = {0x21, 0xF0, 0, 0, 0, 0, 0, 0};
    std::memcpy(dxt3 + 8, dxt1a, 8); // DXT3 colour is always the four-colour mode
    platform::DecodeDxtBlock(3, dxt3, t);
    EXPECT_EQ(t[0] >> 24, 17u);
    EXPECT_EQ(t[1] >> 24, 34u);
    EXPECT_EQ(t[3] >> 24, 255u);
    EXPECT_EQ(t[3] & 0xFFFFFF, 0xAA0055u); // not transparent black

    // DXT5: alpha 255..0 in eight steps; texel 0 index 0, texel 1 index 2
    // (6*255/7 = 218), texel 2 index 1.
    std::uint8_t dxt5[16] = {255, 0, 0x50, 0x00, 0, 0, 0, 0};
    std::memcpy(dxt5 + 8, dxt1, 8);
    platform::DecodeDxtBlock(5, dxt5, t);
    EXPECT_EQ(t[0] >> 24, 255u);
    EXPECT_EQ(t[1] >> 24, 218u);
    EXPECT_EQ(t[2] >> 24, 0u);
    // a0 <= a1: six steps, then 0 and 255 for indices 6 and 7.
    std::uint8_t dxt5b[16] = {0, 100, 0xF6, 0, 0, 0, 0, 0}; // texel 0 index 6, texel 1 index 6 (bits 3-5 = 6)
    std::memcpy(dxt5b + 8, dxt1, 8);
    platform::DecodeDxtBlock(5, dxt5b, t);
    EXPECT_EQ(t[0] >> 24, 0u);
    dxt5b[2] = 0x07; // texel 0 index 7
    platform::DecodeDxtBlock(5, dxt5b, t);
    EXPECT_EQ(t[0] >> 24, 255u);
}

TEST(Image, DdsFilesCompressedAndPlain)
{
    Image img;
    // A 4x4 DXT1 picture of one block.
    Bytes dxt = DdsHeader(4, 4, 0x4, "DXT1", 0, 0, 0, 0, 0);
    const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    dxt.insert(dxt.end(), block, block + 8);
    ASSERT_TRUE(Decode(dxt, img));
    EXPECT_EQ(img.width, 4u);
    EXPECT_EQ(img.At(1, 3), 0xFF0000FFu);

    // A picture smaller than its block keeps its own size.
    Bytes small = DdsHeader(2, 3, 0x4, "DXT1", 0, 0, 0, 0, 0);
    small.insert(small.end(), block, block + 8);
    ASSERT_TRUE(Decode(small, img));
    EXPECT_EQ(img.width, 2u);
    EXPECT_EQ(img.height, 3u);

    // 2x1 A8R8G8B8 and R5G6B5.
    Bytes argb = DdsHeader(2, 1, 0x41, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    const std::uint8_t texels[8] = {0x33, 0x22, 0x11, 0x80, 0x00, 0x00, 0xFF, 0xFF};
    argb.insert(argb.end(), texels, texels + 8);
    ASSERT_TRUE(Decode(argb, img));
    EXPECT_EQ(img.At(0, 0), 0x80112233u);
    EXPECT_EQ(img.At(1, 0), 0xFFFF0000u);
    Bytes rgb565 = DdsHeader(1, 1, 0x40, nullptr, 16, 0xF800, 0x07E0, 0x1F, 0);
    rgb565.push_back(0xE0);
    rgb565.push_back(0x07);
    ASSERT_TRUE(Decode(rgb565, img));
    EXPECT_EQ(img.At(0, 0), 0xFF00FF00u);

    // Faults: a wrong header size, an unknown four-character code, a body
    // cut short, a side of zero.
    Bytes bad = dxt;
    Put32(bad, 4, 100);
    EXPECT_FALSE(Decode(bad, img));
    bad = dxt;
    std::memcpy(bad.data() + 84, "ATI2", 4);
    EXPECT_FALSE(Decode(bad, img));
    bad = dxt;
    bad.resize(bad.size() - 1);
    EXPECT_FALSE(Decode(bad, img));
    EXPECT_TRUE(img.Empty());
    bad = dxt;
    Put32(bad, 12, 0);
    EXPECT_FALSE(Decode(bad, img));
    bad.assign(dxt.begin(), dxt.begin() + 60);
    EXPECT_FALSE(Decode(bad, img));
}

TEST(Image, TgaPlainAndRunLength)
{
    Image img;
    // 2x2, 24 bits, bottom row first: blue green / red white (top row).
    Bytes plain = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
                   0xFF, 0, 0, 0, 0xFF, 0, // bottom: blue, green
                   0, 0, 0xFF, 0xFF, 0xFF, 0xFF}; // top: red, white
    ASSERT_TRUE(Decode(plain, img));
    EXPECT_EQ(img.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(img.At(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img.At(0, 1), 0xFF0000FFu);
    EXPECT_EQ(img.At(1, 1), 0xFF00FF00u);

    // 3x1 run-length, 32 bits with 8 alpha bits, top-down: a run of two,
    // then one raw texel.
    Bytes rle = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 32, 0x28,
                 0x81, 1, 2, 3, 0x40, // run of 2
                 0x00, 9, 8, 7, 0xFF}; // 1 raw
    ASSERT_TRUE(Decode(rle, img));
    EXPECT_EQ(img.At(0, 0), 0x40030201u);
    EXPECT_EQ(img.At(1, 0), 0x40030201u);
    EXPECT_EQ(img.At(2, 0), 0xFF070809u);

    // Without alpha bits in the descriptor a 32-bit picture is opaque.
    rle[17] = 0x20;
    ASSERT_TRUE(Decode(rle, img));
    EXPECT_EQ(img.At(0, 0), 0xFF030201u);

    Bytes cut = rle;
    cut.resize(cut.size() - 2);
    EXPECT_FALSE(platform::DecodeTga(cut.data(), cut.size(), img));
    Bytes cutPlain = plain;
    cutPlain.pop_back();
    EXPECT_FALSE(platform::DecodeTga(cutPlain.data(), cutPlain.size(), img));
    // A run longer than the picture stops at its end.
    Bytes longRun = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0x20, 0xFF, 1, 2, 3};
    ASSERT_TRUE(platform::DecodeTga(longRun.data(), longRun.size(), img));
    EXPECT_EQ(img.At(0, 0), 0xFF030201u);
}

TEST(Image, BmpDepthsAndOrientation)
{
    Image img;
    // 2x2, 24 bits, rows padded to 8 bytes, bottom-up.
    Bytes b24 = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,
                 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 0xFF, 0, 0, 0, 0xFF, 0, 0, 0,        // bottom row: blue, green
                 0, 0, 0xFF, 0x10, 0x20, 0x30, 0, 0}; // top row: red, (0x30,0x20,0x10)
    ASSERT_TRUE(Decode(b24, img));
    EXPECT_EQ(img.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(img.At(1, 0), 0xFF302010u);
    EXPECT_EQ(img.At(0, 1), 0xFF0000FFu);

    // 8-bit palette of two colours, 3x1 (row padded to 4 bytes).
    Bytes b8 = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0,
                0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                0x10, 0x20, 0x30, 0, 0xAA, 0xBB, 0xCC, 0, // palette
                1, 0, 1, 0};
    ASSERT_TRUE(Decode(b8, img));
    EXPECT_EQ(img.At(0, 0), 0xFFCCBBAAu);
    EXPECT_EQ(img.At(1, 0), 0xFF302010u);
    // An index beyond the colours in use stays inside the 256-entry palette.
    b8[62] = 200;
    ASSERT_TRUE(Decode(b8, img));
    EXPECT_EQ(img.At(0, 0), 0xFF000000u);

    // 32 bits, top-down (negative height): the fourth byte is padding.
    Bytes b32 = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0,
                 32, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 1, 2, 3, 0, 4, 5, 6, 0};
    ASSERT_TRUE(Decode(b32, img));
    EXPECT_EQ(img.At(0, 0), 0xFF030201u);
    EXPECT_EQ(img.At(0, 1), 0xFF060504u);

    // Faults: pixel data cut short, a run-length compression, an offset
    // beyond the file.
    Bytes cut = b24;
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(Decode(cut, img));
    Bytes rle = b24;
    rle[30] = 1;
    EXPECT_FALSE(Decode(rle, img));
    Bytes far = b24;
    far[10] = 0xFF;
    far[11] = 0xFF;
    EXPECT_FALSE(Decode(far, img));
}

TEST(Image, BmpEncoderWritesTheHandWorkedBytes)
{
    Image img;
    img.width = 1;
    img.height = 1;
    img.pixels = {0x80112233};
    const Bytes want = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                        24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0x33, 0x22, 0x11, 0};
    EXPECT_EQ(platform::EncodeBmp(img), want);
}

TEST(Image, PngAndJpegRoundTripsAndBrokenFiles)
{
    Image src;
    src.width = 16;
    src.height = 8;
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            src.pixels.push_back((std::uint32_t(x * 16) << 24) | (x * 16 << 16) | (y * 32 << 8) | 0x40);
    const Bytes png = platform::EncodePng(src);
    ASSERT_FALSE(png.empty());
    Image img;
    ASSERT_TRUE(Decode(png, img));
    EXPECT_EQ(img.pixels, src.pixels);

    Bytes half(png.begin(), png.begin() + png.size() / 2);
    EXPECT_FALSE(Decode(half, img));
    EXPECT_TRUE(img.Empty());

    // Opaque colour steps survive JPEG (with its halved chroma) within 24 levels.
    for (auto& p : src.pixels)
        p |= 0xFF000000;
    const Bytes jpg = platform::EncodeJpeg(src, 95);
    ASSERT_FALSE(jpg.empty());
    ASSERT_TRUE(Decode(jpg, img));
    ASSERT_EQ(img.width, 16u);
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
        for (int s = 0; s < 32; s += 8) {
            const int a = (img.pixels[i] >> s) & 0xFF, b = (src.pixels[i] >> s) & 0xFF;
            EXPECT_LE(std::abs(a - b), 24) << i;
        }
    }
    EXPECT_FALSE(platform::DecodeJpeg(jpg.data(), 0, img));
    const Bytes jpgHead(jpg.begin(), jpg.begin() + 20);
    EXPECT_FALSE(Decode(jpgHead, img));
    // A JPEG cut in half decodes what it has or fails; it never reads on.
    const Bytes jpgHalf(jpg.begin(), jpg.begin() + jpg.size() / 2);
    Decode(jpgHalf, img);

    EXPECT_FALSE(Decode(Bytes{}, img));
    EXPECT_FALSE(Decode(Bytes{1, 2, 3}, img));
}

// The blocks of a DXT file by level, pointing into the file; a level the
// file claims but does not hold is left out, and only DXT1/3/5 are taken.
TEST(Image, DxtPictureLevelsFromTheFile)
{
    // 8x8 DXT1 claiming four levels (flag 0x20000, count at 28): 32 bytes,
    // then 8 for 4x4, then 8 for 2x2; the 1x1 level is missing.
    Bytes dds = DdsHeader(8, 8, 0x4, "DXT1", 0, 0, 0, 0, 0);
    Put32(dds, 8, 0x1007 | 0x20000);
    Put32(dds, 28, 4);
    for (int i = 0; i < 48; ++i)
        dds.push_back(std::uint8_t(i));
    platform::DxtPicture picture;
    ASSERT_TRUE(platform::ReadDxtPicture(dds.data(), dds.size(), picture));
    EXPECT_EQ(picture.kind, 1);
    EXPECT_EQ(picture.width, 8u);
    ASSERT_EQ(picture.levels.size(), 3u);
    EXPECT_EQ(picture.levels[0].blocks, dds.data() + 128);
    EXPECT_EQ(picture.levels[1].width, 4u);
    EXPECT_EQ(picture.levels[1].blocks, dds.data() + 160);
    EXPECT_EQ(picture.levels[2].height, 2u);
    EXPECT_EQ(picture.levels[2].blocks, dds.data() + 168);

    // Without the count flag a file has one level; DXT5 blocks are 16 bytes.
    Bytes five = DdsHeader(4, 8, 0x4, "DXT5", 0, 0, 0, 0, 0);
    five.resize(128 + 32);
    ASSERT_TRUE(platform::ReadDxtPicture(five.data(), five.size(), picture));
    EXPECT_EQ(picture.kind, 5);
    EXPECT_EQ(picture.levels.size(), 1u);

    const struct {
        const char* what;
        Bytes bytes;
    } refused[] = {
        {"premultiplied DXT2", [] { Bytes b = DdsHeader(4, 4, 0x4, "DXT2", 0, 0, 0, 0, 0); b.resize(144); return b; }()},
        {"plain ARGB", [] { Bytes b = DdsHeader(1, 1, 0x41, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); b.resize(132); return b; }()},
        {"short of its first level", [] { Bytes b = DdsHeader(8, 4, 0x4, "DXT1", 0, 0, 0, 0, 0); b.resize(128 + 15); return b; }()},
        {"short of its header", Bytes(100, 0)},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(platform::ReadDxtPicture(r.bytes.data(), r.bytes.size(), picture)) << r.what;
}
