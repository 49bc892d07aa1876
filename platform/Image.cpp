/*
 * Turns DDS, TGA and BMP bytes into ARGB pixels, and writes pixels back out as a 24-bit BMP.
 * DecodeImage is the general way in: DetectImageType picks a format from the leading bytes, one
 * decoder runs, and a failure leaves an empty picture. The decoders here check the header and the
 * side lengths before Allocate sizes the output, then place each texel so that the top row comes
 * first. ReadDxtPicture takes another path: it decodes nothing and hands out pointers to the
 * compressed blocks. No state is kept between calls.
 */
#include "platform/Image.h"

#include "platform/ByteIO.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// The top byte is widened to unsigned before its shift, because a value of 128 or more moved up by
// 24 would not fit a signed int. Reads four bytes, so callers check the size first.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Refusing zero matters as much as the upper limit: the decoders later divide by a row size or a
// width derived from these sides. With both at most 4096, a picture has no more than 16777216
// texels.
bool SizeOk(std::uint32_t w, std::uint32_t h) { return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide; }

// Drops whatever the picture held and fills it with transparent black, so a decoder that stops
// half way leaves zeros, not stale pixels.
void Allocate(Image& out, std::uint32_t w, std::uint32_t h)
{
    out.width = w;
    out.height = h;
    out.pixels.assign(std::size_t(w) * h, 0);
}

// The parts are not masked, so each must already be within 0 to 255; a larger one would spill into
// the channel above it.
std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A channel under `mask`, scaled to 8 bits; `absent` when the mask is 0.
std::uint32_t Channel(std::uint32_t value, std::uint32_t mask, std::uint32_t absent)
{
    if (mask == 0)
        return absent;
    // The lowest set bit of the mask gives the shift, and the shifted mask is the channel's
    // largest value. Adding max / 2 rounds to nearest: mask 0x7C00 and value 0x4000 give shift 10,
    // max 31 and v 16, so (4080 + 15) / 31 = 132.
    const int shift = __builtin_ctz(mask);
    const std::uint32_t max = mask >> shift;
    const std::uint32_t v = (value & mask) >> shift;
    return max == 0 ? absent : (v * 255 + max / 2) / max;
}

// Widens 5-6-5 colour to opaque ARGB by copying each channel's top bits into its empty low bits,
// so the full range is reached: red 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
std::uint32_t Expand565(std::uint16_t c)
{
    const std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return Argb(255, (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

// Blends two ARGB values byte by byte, rounding down; 255 and 0 with weights 2 and 1 over 3 give
// 170. The weights must add up to div, or a byte could exceed 255 and run into its neighbour.
// Alpha is blended too, so two opaque ends stay opaque.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int wa, int wb, int div)
{
    std::uint32_t r = 0;
    for (int s = 0; s < 32; s += 8) {
        const std::uint32_t ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
        r |= ((ca * wa + cb * wb) / div) << s;
    }
    return r;
}

// Decodes the 8-byte colour part shared by the DXT kinds: two 5-6-5 end colours, then sixteen
// 2-bit indices into a table of four colours.
void DecodeColourBlock(const std::uint8_t* p, bool allowTransparent, std::uint32_t out[16])
{
    const std::uint16_t c0 = Le16(p), c1 = Le16(p + 2);
    std::uint32_t colours[4] = {Expand565(c0), Expand565(c1), 0, 0};
    // The order of the raw 16-bit values selects the mode, so they are compared before expansion.
    // Only DXT1 allows the three-colour mode with a transparent entry; for the other kinds four
    // colours are built whatever the order, as their alpha is stored apart.
    if (c0 > c1 || !allowTransparent) {
        colours[2] = Mix(colours[0], colours[1], 2, 1, 3);
        colours[3] = Mix(colours[0], colours[1], 1, 2, 3);
    } else {
        colours[2] = Mix(colours[0], colours[1], 1, 1, 2);
        colours[3] = 0; // transparent black
    }
    // Texel 0 sits in the lowest two bits and the rest follow row by row; texel 5, the second of
    // the second row, uses bits 10 and 11.
    const std::uint32_t bits = Le32(p + 4);
    for (int i = 0; i < 16; ++i)
        out[i] = colours[(bits >> (2 * i)) & 3];
}

// --- DDS -----------------------------------------------------------------

constexpr std::uint32_t kDdpfAlphaPixels = 0x1, kDdpfAlpha = 0x2, kDdpfFourCC = 0x4, kDdpfRgb = 0x40,
                        kDdpfLuminance = 0x20000;

// Packs the first letter into the lowest byte, matching what Le32 reads from the file. The casts
// through uint8_t stop a negative char from setting the higher bits.
constexpr std::uint32_t FourCC(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
           (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}

} // namespace

// Reads 8 bytes for kind 1 and 16 for the others, without a size of its own to check, so the
// caller must have counted the blocks. A kind other than 1 or 3 is taken as 5.
void DecodeDxtBlock(int kind, const std::uint8_t* block, std::uint32_t out[16])
{
    if (kind == 1) {
        DecodeColourBlock(block, true, out);
        return;
    }
    // The alpha half comes first in the block, so the colours start at byte 8. They come out
    // opaque, and the last loop replaces that alpha.
    DecodeColourBlock(block + 8, false, out);
    std::uint32_t alpha[16];
    if (kind == 3) {
        for (int i = 0; i < 16; ++i) {
            // Two texels share a byte, the even one in the low half. Multiplying by 17 spreads 0
            // to 15 over 0 to 255: 8 becomes 136 and 15 becomes 255.
            const std::uint32_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
            alpha[i] = nibble * 17;
        }
    } else {
        const std::uint32_t a0 = block[0], a1 = block[1];
        std::uint32_t table[8] = {a0, a1};
        // The order of the two end values selects the table. With a0 = 255 and a1 = 0 there are
        // six steps between them, the first being 6 * 255 / 7 = 218. With a0 = 0 and a1 = 255
        // there are four, the first being 255 / 5 = 51, and the last two entries are fixed at 0
        // and 255.
        if (a0 > a1) {
            for (int i = 1; i < 7; ++i)
                table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        } else {
            for (int i = 1; i < 5; ++i)
                table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
            table[6] = 0;
            table[7] = 255;
        }
        // The sixteen 3-bit indices fill 48 bits and some straddle two bytes, so the six bytes are
        // joined into one number before any index is taken.
        std::uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= std::uint64_t(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
            alpha[i] = table[(bits >> (3 * i)) & 7];
    }
    for (int i = 0; i < 16; ++i)
        out[i] = (out[i] & 0x00FFFFFF) | (alpha[i] << 24);
}

// Lists the mip levels without copying them: each entry points into `data`, which must therefore
// outlive `out`. `out` is left alone when the header is refused.
bool ReadDxtPicture(const std::uint8_t* data, std::size_t size, DxtPicture& out)
{
    // The size test has to come first, as the tests after it read inside the 128 bytes: the 4-byte
    // signature and the 124-byte header.
    if (size < 128 || std::memcmp(data, "DDS ", 4) != 0 || Le32(data + 4) != 124 || Le32(data + 76) != 32 ||
        !(Le32(data + 80) & kDdpfFourCC))
        return false;
    const std::uint32_t height = Le32(data + 12), width = Le32(data + 16), fourCC = Le32(data + 84);
    if (!SizeOk(width, height))
        return false;
    int kind = 0;
    if (fourCC == FourCC('D', 'X', 'T', '1'))
        kind = 1;
    else if (fourCC == FourCC('D', 'X', 'T', '3'))
        kind = 3;
    else if (fourCC == FourCC('D', 'X', 'T', '5'))
        kind = 5;
    else
        return false;
    constexpr std::uint32_t kDdsdMipMapCount = 0x20000;
    std::uint32_t count = (Le32(data + 8) & kDdsdMipMapCount) ? Le32(data + 28) : 1;
    // A stored count of 0 still means the top level, and the upper bound limits what a header can
    // claim.
    count = std::max(1u, std::min(count, 32u));
    const std::size_t blockBytes = kind == 1 ? 8 : 16;
    out.kind = kind;
    out.width = width;
    out.height = height;
    out.levels.clear();
    std::size_t at = 128;
    std::uint32_t w = width, h = height;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Sides are rounded up to whole blocks, so even a 1x1 level takes one. An 8x8 DXT1 picture
        // has levels of 32, 8, 8 and 8 bytes.
        const std::size_t bytes = std::size_t((w + 3) / 4) * ((h + 3) / 4) * blockBytes;
        // `at` never passes `size`, so the subtraction cannot wrap. A level that is cut short ends
        // the list, since the later ones would lie beyond it.
        if (bytes > size - at)
            break;
        out.levels.push_back({w, h, data + at});
        at += bytes;
        // Without this stop, a count that is too high would add further 1x1 levels from whatever
        // bytes follow.
        if (w == 1 && h == 1)
            break;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    // An empty list means that not even the top level was whole.
    return !out.levels.empty();
}

bool DecodeDds(const std::uint8_t* data, std::size_t size, Image& out)
{
    if (size < 128 || std::memcmp(data, "DDS ", 4) != 0 || Le32(data + 4) != 124 || Le32(data + 76) != 32)
        return false;
    const std::uint32_t height = Le32(data + 12), width = Le32(data + 16);
    if (!SizeOk(width, height))
        return false;
    const std::uint32_t pfFlags = Le32(data + 80), fourCC = Le32(data + 84);
    const std::uint8_t* body = data + 128;
    const std::size_t bodySize = size - 128;
    if (pfFlags & kDdpfFourCC) {
        int kind = 0;
        // DXT2 and DXT4 share the block layouts of DXT3 and DXT5; their colours are passed on as
        // stored.
        if (fourCC == FourCC('D', 'X', 'T', '1'))
            kind = 1;
        else if (fourCC == FourCC('D', 'X', 'T', '2') || fourCC == FourCC('D', 'X', 'T', '3'))
            kind = 3;
        else if (fourCC == FourCC('D', 'X', 'T', '4') || fourCC == FourCC('D', 'X', 'T', '5'))
            kind = 5;
        else
            return false;
        const std::size_t bw = (width + 3) / 4, bh = (height + 3) / 4;
        const std::size_t blockBytes = kind == 1 ? 8 : 16;
        // Dividing the bytes present, rather than multiplying the claimed size, keeps the
        // comparison free of overflow.
        if (bodySize / blockBytes < bw * bh)
            return false;
        Allocate(out, width, height);
        std::uint32_t texels[16];
        for (std::size_t by = 0; by < bh; ++by)
            for (std::size_t bx = 0; bx < bw; ++bx) {
                DecodeDxtBlock(kind, body + (by * bw + bx) * blockBytes, texels);
                for (std::size_t i = 0; i < 16; ++i) {
                    const std::size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // Blocks on the right and bottom edges can reach past the picture. A 6x6
                    // picture uses 2x2 blocks, and the texels in columns and rows 6 and 7 are
                    // dropped here.
                    if (x < width && y < height)
                        out.pixels[y * width + x] = texels[i];
                }
            }
        return true;
    }
    if (!(pfFlags & (kDdpfRgb | kDdpfLuminance | kDdpfAlpha)))
        return false;
    const std::uint32_t bits = Le32(data + 88);
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    const std::uint32_t rMask = Le32(data + 92), gMask = Le32(data + 96), bMask = Le32(data + 100);
    // The alpha mask counts only when a flag announces it; otherwise it stays 0 and Channel
    // answers 255, which makes the picture opaque.
    const std::uint32_t aMask = (pfFlags & (kDdpfAlphaPixels | kDdpfAlpha)) ? Le32(data + 104) : 0;
    const std::size_t bpp = bits / 8;
    const std::size_t pitch = width * bpp;
    if (bodySize / pitch < height)
        return false;
    Allocate(out, width, height);
    const bool luminance = (pfFlags & kDdpfLuminance) != 0;
    const bool alphaOnly = (pfFlags & kDdpfAlpha) && !(pfFlags & (kDdpfRgb | kDdpfLuminance));
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = body + y * pitch + x * bpp;
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < bpp; ++i)
                v |= std::uint32_t(p[i]) << (8 * i);
            const std::uint32_t a = Channel(v, aMask, 255);
            std::uint32_t r, g, b;
            if (alphaOnly) {
                r = g = b = 0;
            } else if (luminance) {
                // Grey is held under the red mask alone and copied to all three channels.
                r = g = b = Channel(v, rMask, 0);
            } else {
                r = Channel(v, rMask, 0);
                g = Channel(v, gMask, 0);
                b = Channel(v, bMask, 0);
            }
            out.pixels[std::size_t(y) * width + x] = Argb(a, r, g, b);
        }
    return true;
}

// --- TGA -----------------------------------------------------------------

namespace {

// Stands in for the signature TGA lacks, and so is used both to detect the format and to guard
// DecodeTga. Types 2 and 3 are plain true colour and grey, 10 and 11 their run-length forms;
// colour-mapped pictures are refused.
bool TgaHeaderPlausible(const std::uint8_t* d, std::size_t size)
{
    if (size < 18)
        return false;
    const std::uint8_t cmapType = d[1], type = d[2], bpp = d[16];
    if (cmapType > 1)
        return false;
    if (type != 2 && type != 3 && type != 10 && type != 11)
        return false;
    if (type == 3 || type == 11)
        return bpp == 8;
    return bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
}

} // namespace

bool DecodeTga(const std::uint8_t* data, std::size_t size, Image& out)
{
    if (!TgaHeaderPlausible(data, size))
        return false;
    const std::uint32_t idLength = data[0], cmapType = data[1], type = data[2];
    const std::uint32_t cmapLength = Le16(data + 5), cmapEntryBits = data[7];
    const std::uint32_t width = Le16(data + 12), height = Le16(data + 14), bpp = data[16];
    const std::uint8_t descriptor = data[17];
    if (!SizeOk(width, height))
        return false;
    // Texels start after the 18-byte header, the identification field and any colour map, whose
    // entries are rounded up to whole bytes: 15 bits take 2.
    std::size_t pos = 18 + idLength;
    if (cmapType == 1)
        pos += std::size_t(cmapLength) * ((cmapEntryBits + 7) / 8); // a map beside true colour is skipped
    if (pos > size)
        return false;
    const std::size_t bytesPer = (bpp + 7) / 8;
    // The low four bits of the descriptor count the alpha bits per texel. When they are 0, the
    // spare bits are ignored and the texel is opaque.
    const bool hasAlpha = (descriptor & 0x0F) != 0;
    const bool topDown = (descriptor & 0x20) != 0;
    const bool rle = type >= 9;
    // A run packet covers at most 128 texels, so a short file cannot claim
    // a large picture.
    if (rle && std::size_t(width) * height / 128 > size - pos)
        return false;
    // Converts one stored texel of bytesPer bytes. Colours lie blue first, and the 16-bit form
    // holds 5-5-5 with its top bit as a one-bit alpha. The caller checks that the bytes are there.
    auto toArgb = [&](const std::uint8_t* p) -> std::uint32_t {
        switch (bytesPer) {
        case 1:
            return Argb(255, p[0], p[0], p[0]);
        case 2: {
            const std::uint16_t v = Le16(p);
            const std::uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            const std::uint32_t a = (hasAlpha && bpp == 16) ? ((v & 0x8000) ? 255 : 0) : 255;
            return Argb(a, (r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
        }
        case 3:
            return Argb(255, p[2], p[1], p[0]);
        default:
            return Argb(hasAlpha ? p[3] : 255, p[2], p[1], p[0]);
        }
    };
    Allocate(out, width, height);
    const std::size_t count = std::size_t(width) * height;
    std::size_t n = 0;
    // Places texels in file order, with n as the shared position. As row and column are worked out
    // from n, a packet may run on from one row into the next. Rows are flipped unless the file is
    // top-down: with a height of 4, the first row stored lands in row 3.
    auto store = [&](std::uint32_t argb) {
        const std::size_t row = n / width, col = n % width;
        const std::size_t y = topDown ? row : height - 1 - row;
        out.pixels[y * width + col] = argb;
        ++n;
    };
    if (!rle) {
        if ((size - pos) / bytesPer < count)
            return false;
        while (n < count)
            store(toArgb(data + pos + n * bytesPer));
        return true;
    }
    while (n < count) {
        if (pos >= size)
            return false;
        const std::uint8_t header = data[pos++];
        // The low seven bits hold the length less one, so 0x83 repeats one texel 4 times and 0x02
        // is followed by 3 separate texels. Clipping to what remains keeps a last packet that is
        // too long from writing past the picture.
        const std::size_t run = std::min<std::size_t>((header & 0x7F) + 1, count - n);
        if (header & 0x80) {
            if (size - pos < bytesPer)
                return false;
            const std::uint32_t argb = toArgb(data + pos);
            pos += bytesPer;
            for (std::size_t i = 0; i < run; ++i)
                store(argb);
        } else {
            if ((size - pos) / bytesPer < run)
                return false;
            for (std::size_t i = 0; i < run; ++i) {
                store(toArgb(data + pos));
                pos += bytesPer;
            }
        }
    }
    return true;
}

// --- BMP -----------------------------------------------------------------

bool DecodeBmp(const std::uint8_t* data, std::size_t size, Image& out)
{
    // 26 bytes are the 14-byte file header and the smallest, 12-byte, information header.
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        return false;
    const std::uint32_t dataOffset = Le32(data + 10);
    const std::uint32_t headerSize = Le32(data + 14);
    if (headerSize < 12 || headerSize > size - 14)
        return false;
    std::int32_t width = 0, height = 0;
    std::uint32_t bpp = 0, compression = 0, colours = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::size_t paletteAt = 14 + headerSize;
    std::size_t paletteEntry = 4;
    // The 12-byte header has 16-bit sides and palette entries of three bytes instead of four.
    if (headerSize == 12) {
        width = Le16(data + 18);
        height = static_cast<std::int16_t>(Le16(data + 20));
        bpp = Le16(data + 24);
        paletteEntry = 3;
    } else {
        if (headerSize < 40)
            return false;
        width = static_cast<std::int32_t>(Le32(data + 18));
        height = static_cast<std::int32_t>(Le32(data + 22));
        bpp = Le16(data + 28);
        compression = Le32(data + 30);
        colours = Le32(data + 46);
        if (compression == 3 || compression == 6) {
            // The masks sit at byte 54 either way: behind a 40-byte header or inside a longer one.
            // When only three are read, the alpha mask stays 0 and the texels come out opaque.
            const std::size_t maskCount = (compression == 6 || headerSize >= 56) ? 4 : 3;
            if (size < 54 + 4 * maskCount)
                return false;
            for (std::size_t i = 0; i < maskCount; ++i)
                masks[i] = Le32(data + 54 + 4 * i);
            // Masks that follow the header push the palette back by their own length.
            if (headerSize == 40)
                paletteAt += compression == 6 ? 16 : 12;
        } else if (compression != 0) {
            return false; // run-length and embedded formats are not read
        }
    }
    const bool topDown = height < 0;
    const std::uint32_t w = static_cast<std::uint32_t>(width);
    // The height is negated as an unsigned number because the lowest 32-bit value has no positive
    // signed counterpart; it becomes 2147483648 and SizeOk refuses it.
    const std::uint32_t h = topDown ? 0u - static_cast<std::uint32_t>(height) : static_cast<std::uint32_t>(height);
    if (width <= 0 || !SizeOk(w, h))
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    std::vector<std::uint32_t> palette;
    if (bpp <= 8) {
        const std::uint32_t maxColours = 1u << bpp;
        const std::uint32_t n = (colours == 0 || colours > maxColours) ? maxColours : colours;
        if (paletteAt > size || (size - paletteAt) / paletteEntry < n)
            return false;
        // The table gets its full size even when the file lists fewer colours, so any index the
        // bits can form is valid. With 10 colours at 4 bits, index 12 gives opaque black.
        palette.resize(maxColours, 0xFF000000);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t* p = data + paletteAt + i * paletteEntry;
            palette[i] = Argb(255, p[2], p[1], p[0]);
        }
    }
    // Without masks, 16-bit texels are 5-5-5.
    if (bpp == 16 && compression == 0) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    // Rows are padded to a multiple of 4 bytes: 5 texels of 24 bits are 120 bits, which round up
    // to 16 bytes.
    const std::size_t stride = ((std::size_t(w) * bpp + 31) / 32) * 4;
    if (dataOffset > size || (size - dataOffset) / stride < h)
        return false;
    Allocate(out, w, h);
    for (std::uint32_t row = 0; row < h; ++row) {
        const std::uint8_t* src = data + dataOffset + std::size_t(row) * stride;
        const std::uint32_t y = topDown ? row : h - 1 - row;
        std::uint32_t* dst = out.pixels.data() + std::size_t(y) * w;
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t argb = 0;
            switch (bpp) {
            case 1:
            case 4:
            case 8: {
                const std::size_t bit = std::size_t(x) * bpp;
                // The leftmost texel is in the highest bits. At 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0; at 8 bits the shift is 0 throughout.
                const std::uint32_t index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                argb = palette[index];
                break;
            }
            case 24:
                argb = Argb(255, src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
                break;
            case 16:
            case 32: {
                const std::uint32_t v = bpp == 16 ? Le16(src + x * 2) : Le32(src + x * 4);
                if (bpp == 32 && compression == 0)
                    argb = 0xFF000000 | (v & 0x00FFFFFF); // the fourth byte is padding
                else
                    argb = Argb(Channel(v, masks[3], 255), Channel(v, masks[0], 0), Channel(v, masks[1], 0),
                                Channel(v, masks[2], 0));
                break;
            }
            }
            dst[x] = argb;
        }
    }
    return true;
}

std::vector<std::uint8_t> EncodeBmp(const Image& image)
{
    // Rounds the row up to a multiple of 4 bytes: 5 texels need 15, stored as 16.
    const std::size_t stride = (std::size_t(image.width) * 3 + 3) & ~std::size_t(3);
    const std::size_t imageBytes = stride * image.height;
    ByteWriter w;
    w.WriteU8('B');
    w.WriteU8('M');
    w.WriteU32(static_cast<std::uint32_t>(54 + imageBytes));
    w.WriteU32(0);
    w.WriteU32(54);
    w.WriteU32(40);
    w.WriteI32(static_cast<std::int32_t>(image.width));
    w.WriteI32(static_cast<std::int32_t>(image.height));
    w.WriteU16(1);
    w.WriteU16(24);
    w.WriteU32(0);
    w.WriteU32(static_cast<std::uint32_t>(imageBytes));
    w.WriteU32(2835);
    w.WriteU32(2835);
    w.WriteU32(0);
    w.WriteU32(0);
    std::vector<std::uint8_t> bytes = w.Take();
    // Growing with zeros leaves the row padding at 0, as the loop writes only texel bytes. An
    // empty picture yields just the 54 header bytes.
    bytes.resize(54 + imageBytes, 0);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // The height was written as a positive number, which means bottom row first, so row 0 goes
        // last.
        std::uint8_t* dst = bytes.data() + 54 + std::size_t(image.height - 1 - y) * stride;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t c = image.At(x, y);
            dst[x * 3] = c & 0xFF;
            dst[x * 3 + 1] = (c >> 8) & 0xFF;
            dst[x * 3 + 2] = (c >> 16) & 0xFF;
        }
    }
    return bytes;
}

// Each test checks the size before it reads, so short input falls through to Unknown. TGA comes
// last because its test only weighs a few header values.
ImageType DetectImageType(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0)
        return ImageType::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageType::Jpeg;
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        return ImageType::Dds;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return ImageType::Bmp;
    if (TgaHeaderPlausible(data, size))
        return ImageType::Tga;
    return ImageType::Unknown;
}

bool DecodeImage(const std::uint8_t* data, std::size_t size, Image& out)
{
    out = Image();
    bool ok = false;
    switch (DetectImageType(data, size)) {
    case ImageType::Png: ok = DecodePng(data, size, out); break;
    case ImageType::Jpeg: ok = DecodeJpeg(data, size, out); break;
    case ImageType::Dds: ok = DecodeDds(data, size, out); break;
    case ImageType::Tga: ok = DecodeTga(data, size, out); break;
    case ImageType::Bmp: ok = DecodeBmp(data, size, out); break;
    case ImageType::Unknown: break;
    }
    // A decoder can fail after it has sized and partly filled the picture, as DecodeTga does when
    // its packets run out, so the remains are cleared here.
    if (!ok)
        out = Image();
    return ok;
}

} // namespace platform
