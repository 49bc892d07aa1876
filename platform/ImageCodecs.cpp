// PNG through libpng's simplified interface and JPEG through libjpeg, both
// from and to memory.
#include "platform/Image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace platform {

// Reads in two steps: the header first, so that the sides can be refused before memory is
// reserved, then the pixels straight into `out`. `out` is untouched if the header step fails and
// empty if the pixel step does.
bool DecodePng(const std::uint8_t* data, std::size_t size, Image& out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return false;
    // BGRA bytes are the little-endian ARGB values.
    image.format = PNG_FORMAT_BGRA;
    if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide || image.height > kMaxImageSide) {
        // The begin call allocated state inside `image`; leaving before the finish call means it
        // must be freed by hand.
        png_image_free(&image);
        return false;
    }
    out.width = image.width;
    out.height = image.height;
    out.pixels.assign(std::size_t(image.width) * image.height, 0);
    // A row stride of 0 means tightly packed rows, which is how Image stores them. No background
    // is given, so alpha is kept.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        out = Image();
        return false;
    }
    return true;
}

std::vector<std::uint8_t> EncodePng(const Image& source)
{
    if (source.Empty())
        return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = source.width;
    image.height = source.height;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // The first pass only measures. The second compresses again into a buffer of that size and
    // updates `size` to the bytes really written.
    if (!png_image_write_get_memory_size(image, size, 0, source.pixels.data(), 0, nullptr))
        return {};
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, source.pixels.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

namespace {

// The manager must stay the first member: libjpeg hands back a pointer to it, and OnJpegError
// casts that pointer to the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement must not return either, so this one
// jumps back to the setjmp of the running call.
[[noreturn]] void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Replaces the default, which prints to stderr.
void SilentJpegMessage(j_common_ptr) {}

} // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image& out)
{
    if (size < 4)
        return false;
    out = Image();
    // Declared before setjmp, so that a jump back does not skip its destructor.
    std::vector<std::uint32_t> pixels;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.output_message = SilentJpegMessage;
    // Library errors after this point land here. The jump target must be set before the first call
    // that can fail.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > kMaxImageSide || info.image_height > kMaxImageSide) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Must follow jpeg_read_header, which sets the default output format, and precede
    // jpeg_start_decompress, which fixes it. The bytes B, G, R, A form ARGB values on a
    // little-endian machine, with alpha filled in as opaque.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const std::uint32_t w = info.output_width, h = info.output_height;
    pixels.assign(std::size_t(w) * h, 0);
    while (info.output_scanline < h) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + std::size_t(info.output_scanline) * w);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.width = w;
    out.height = h;
    out.pixels = std::move(pixels);
    return true;
}

std::vector<std::uint8_t> EncodeJpeg(const Image& source, int quality)
{
    if (source.Empty())
        return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.output_message = SilentJpegMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    // With a null buffer the library allocates and grows the memory itself; it has to be released
    // with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = source.width;
    info.image_height = source.height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on the input colour space, so that is set first; they also reset the
    // quality, so that is set afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            reinterpret_cast<const JSAMPLE*>(source.pixels.data() + std::size_t(info.next_scanline) * source.width));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copied only after jpeg_finish_compress, which flushes the last bytes and settles `buffer`
    // and `size`.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

} // namespace platform
