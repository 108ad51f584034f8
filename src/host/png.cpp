#include "host/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace host {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by longjmp; this one remembers the message first.
void onPngError(png_structp png, png_const_charp message) {
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    *reason = message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Everything libpng may jump out of, with no C++ object alive in between.
bool writeRows(png_structp png, png_infop info, std::FILE* file, png_uint_32 width,
               png_uint_32 height, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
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
        bytes[3 * i] = static_cast<png_byte>(image.rgb[i] >> 16);
        bytes[3 * i + 1] = static_cast<png_byte>(image.rgb[i] >> 8);
        bytes[3 * i + 2] = static_cast<png_byte>(image.rgb[i]);
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        rows[static_cast<std::size_t>(y)] = &bytes[static_cast<std::size_t>(y) * image.width * 3];
    }
    std::string reason;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) throw std::runtime_error("PNG " + path + ": " + std::strerror(errno));

    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG " + path + ": out of memory");
    }
    const bool failed = !writeRows(png, info, file.get(), static_cast<png_uint_32>(image.width),
                                   static_cast<png_uint_32>(image.height), rows.data());
    png_destroy_write_struct(&png, &info);
    const bool closeFailed = std::fclose(file.release()) != 0;
    if (failed) throw std::runtime_error("PNG " + path + ": " + reason);
    if (closeFailed) throw std::runtime_error("PNG " + path + ": " + std::strerror(errno));
}

}  // namespace host
