// The icon's PNG writer in the browser build, whose tools run under Node:
// Node's zlib compresses the rows as libpng would. The file is written beside
// its name and renamed into place, so a failed build leaves no half an icon.
#include <emscripten.h>

#include <stdexcept>
#include <vector>

#include "icon.h"

// clang-format off
EM_JS(int, node_write_png, (const char* path, const unsigned char* rgba, int width, int height), {
    var fs = require("fs");
    var zlib = require("zlib");
    var name = UTF8ToString(path);
    var crcTable = [];
    for (var n = 0; n < 256; ++n) {
        var c = n;
        for (var k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c >>> 0;
    }
    function crc32(bytes) {
        var c = 0xffffffff;
        for (var i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
        return (c ^ 0xffffffff) >>> 0;
    }
    function chunk(type, body) {
        var out = Buffer.alloc(12 + body.length);
        out.writeUInt32BE(body.length, 0);
        out.write(type, 4, "latin1");
        body.copy(out, 8);
        out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
        return out;
    }
    var header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8;   // bits a channel
    header[9] = 6;   // RGBA
    var stride = width * 4;
    var raw = Buffer.alloc((stride + 1) * height);
    var pixels = HEAPU8.subarray(rgba, rgba + stride * height);
    for (var y = 0; y < height; ++y) {
        raw[y * (stride + 1)] = 0;  // no filter
        raw.set(pixels.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
    }
    var png = Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk("IHDR", header),
        chunk("IDAT", zlib.deflateSync(raw, { level: 9 })),
        chunk("IEND", Buffer.alloc(0)),
    ]);
    try {
        fs.writeFileSync(name + ".tmp", png);
        fs.renameSync(name + ".tmp", name);
        return 0;
    } catch (error) {
        console.error("make_web_icons: " + error.message);
        return 1;
    }
});
// clang-format on

namespace icon {

void writeRgbaPng(const std::string& path, const RgbaImage& image) {
    std::vector<unsigned char> bytes;
    bytes.reserve(image.rgba.size() * 4);
    for (std::uint32_t p : image.rgba)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(p >> shift));
    if (node_write_png(path.c_str(), bytes.data(), image.width, image.height) != 0)
        throw std::runtime_error(path + ": cannot write the icon");
}

}  // namespace icon
