/*
 * Turns an Image into a PNG in three stages: the packed pixels become rows of RGB bytes, libpng
 * encodes these into a memory buffer, and the finished buffer goes to disk through an OutputFile.
 * The libpng callbacks work on two objects that writePng owns, the error text and the encoded
 * bytes, and reach them through libpng's error and I/O pointers. An error leaves the encoder by a
 * long jump back into writeRows, and writePng throws only after it has destroyed libpng's
 * structures.
 */
#include "host/png.h"

#include <png.h>

#include <stdexcept>
#include <vector>

#include "host/output_file.h"

namespace host {
namespace {

// libpng reports errors by longjmp; this one remembers the message first.
void onPngError(png_structp png, png_const_charp message) {
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    *reason = message;
    // An error handler must not return to libpng; this lands at the setjmp in writeRows.
    png_longjmp(png, 1);
}

// With a null handler libpng would print its warnings on stderr, so an empty one is given.
void onPngWarning(png_structp, png_const_charp) {}

// The picture is made in memory and written to its file in one go.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<png_byte>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

// Everything libpng may jump out of, with no C++ object alive in between.
bool writeRows(png_structp png, png_infop info, std::vector<png_byte>* out, png_uint_32 width,
               png_uint_32 height, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, appendBytes, flushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

void writePng(const std::string& path, const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height) {
        throw std::runtime_error("PNG " + path + ": no image to write");
    }
    std::vector<png_byte> bytes(static_cast<std::size_t>(image.width) * image.height * 3);
    for (std::size_t i = 0; i < image.rgb.size(); ++i) {
        // The casts keep the low eight bits: 0x112233 becomes the bytes 0x11, 0x22, 0x33.
        bytes[3 * i] = static_cast<png_byte>(image.rgb[i] >> 16);
        bytes[3 * i + 1] = static_cast<png_byte>(image.rgb[i] >> 8);
        bytes[3 * i + 2] = static_cast<png_byte>(image.rgb[i]);
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        rows[static_cast<std::size_t>(y)] = &bytes[static_cast<std::size_t>(y) * image.width * 3];
    }
    std::string reason;
    // Opened before the encoding, so that a path that cannot be written is refused first.
    OutputFile file(path);
    std::vector<png_byte> encoded;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // Accepts a null structure, so this one call serves whichever of the two creations failed.
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG " + path + ": out of memory");
    }
    const bool failed = !writeRows(png, info, &encoded, static_cast<png_uint_32>(image.width),
                                   static_cast<png_uint_32>(image.height), rows.data());
    png_destroy_write_struct(&png, &info);
    if (failed) throw std::runtime_error("PNG " + path + ": " + reason);
    file.write(encoded.data(), encoded.size());
    file.commit();
}

}  // namespace host
