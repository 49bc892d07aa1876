/*
 * Pictures decoded into 32-bit ARGB pixels (the D3DCOLOR layout: alpha in
 * the top byte), top row first. The decoders read PNG, JPEG, DDS (DXT1, DXT3,
 * DXT5 and the plain mask formats; the top level only), TGA (true colour and
 * grey, plain or run-length) and BMP (1 to 32 bits, BI_RGB and bit fields).
 * Each decoder takes bytes from outside: a short, corrupt or unsupported
 * picture is a false result, never a read past the bytes given. Pictures
 * larger than kMaxImageSide on a side are refused. The savers write BMP (24
 * bit), PNG and JPEG from the same pixels; the alpha byte is dropped where
 * the format has none.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The largest texture side the device takes.
inline constexpr std::uint32_t kMaxImageSide = 4096;

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels; // width * height ARGB values, rows top-down

    bool Empty() const { return width == 0 || height == 0; }
    std::uint32_t At(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

enum class ImageType { Unknown, Png, Jpeg, Dds, Tga, Bmp };

// The type by the file's signature; TGA, which has none, is chosen by a
// plausible header.
ImageType DetectImageType(const std::uint8_t* data, std::size_t size);

bool DecodeImage(const std::uint8_t* data, std::size_t size, Image& out);
bool DecodePng(const std::uint8_t* data, std::size_t size, Image& out);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image& out);
bool DecodeDds(const std::uint8_t* data, std::size_t size, Image& out);
bool DecodeTga(const std::uint8_t* data, std::size_t size, Image& out);
bool DecodeBmp(const std::uint8_t* data, std::size_t size, Image& out);

std::vector<std::uint8_t> EncodeBmp(const Image& image);
// Empty on failure.
std::vector<std::uint8_t> EncodePng(const Image& image);
std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality = 90);

// Decodes a single DXT block (4x4 texels) into `out` (row-major); exposed for
// the tests of the block formats. kind is 1, 3 or 5.
void DecodeDxtBlock(int kind, const std::uint8_t* block, std::uint32_t out[16]);

// A DXT1, DXT3 or DXT5 picture's blocks as a DDS file holds them: every
// level the file has, each pointing into the file's bytes.
struct DxtPicture {
    int kind = 0; // 1, 3 or 5
    std::uint32_t width = 0, height = 0;
    struct Level {
        std::uint32_t width, height;
        const std::uint8_t* blocks; // rows of (width + 3) / 4 blocks
    };
    std::vector<Level> levels;
};
// False for anything but a whole DXT1/3/5 DDS (the premultiplied DXT2 and
// DXT4 included); levels the file claims but does not hold are left out.
bool ReadDxtPicture(const std::uint8_t* data, std::size_t size, DxtPicture& out);

} // namespace platform
