// The icon's PNG writer on the desktop: libpng.
#include <png.h>

#include <stdexcept>
#include <vector>

#include "icon.h"

namespace icon {

// Unpacks the packed pixels into a byte buffer and has libpng's simplified API write it in one
// call, whose zero return becomes the exception.
void writeRgbaPng(const std::string& path, const RgbaImage& image) {
    std::vector<png_byte> bytes;
    bytes.reserve(image.rgba.size() * 4);
    // Shifting from the top byte down gives the order R, G, B, A on any machine: 0x11223344
    // becomes 11 22 33 44.
    for (std::uint32_t p : image.rgba)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<png_byte>(p >> shift));
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr))
        throw std::runtime_error(path + ": " + png.message);
}

}  // namespace icon
