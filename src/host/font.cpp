// The console fonts of Debian's console-data package, read when first needed.
// The glyphs stay in the system's files; nothing of them is kept here.
#include "host/font.h"

#if !MARLOVEX_NO_ZLIB
#include <zlib.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/file_path.h"

namespace host {
namespace {

constexpr std::uint8_t kPsf1Magic0 = 0x36;
constexpr std::uint8_t kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Has512 = 0x01;
constexpr std::uint8_t kPsf1HasTable = 0x02;
constexpr std::uint16_t kTableSequence = 0xFFFE;
constexpr std::uint16_t kTableEnd = 0xFFFF;

// The whole file, through the system's own form of its name.
bool readBytes(const std::string& path, std::vector<std::uint8_t>& data, std::string& error) {
    errno = 0;
    std::ifstream in(filePath(path), std::ios::binary);
    if (!in) {
        error = errno != 0 ? std::strerror(errno) : "cannot open";
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read";
        return false;
    }
    return true;
}

#if MARLOVEX_NO_ZLIB
// A build without zlib (the browser's) has the fonts unpacked when it was
// built, under the same names without .gz, and reads them as they are.
bool readWhole(const std::string& path, std::vector<std::uint8_t>& data, std::string& error) {
    std::string plain = path;
    if (plain.ends_with(".gz")) plain.resize(plain.size() - 3);
    return readBytes(plain, data, error);
}
#else
// A gzip file is unpacked; any other is taken as it is (as gzread does).
bool readWhole(const std::string& path, std::vector<std::uint8_t>& data, std::string& error) {
    std::vector<std::uint8_t> packed;
    if (!readBytes(path, packed, error)) return false;
    if (packed.size() < 2 || packed[0] != 0x1F || packed[1] != 0x8B) {
        data = std::move(packed);
        return true;
    }
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        error = "cannot unpack";
        return false;
    }
    z.next_in = packed.data();
    z.avail_in = static_cast<uInt>(packed.size());
    std::uint8_t chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        data.insert(data.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    const bool whole = result == Z_STREAM_END;
    // A file that ends early stops at Z_BUF_ERROR, which zlib gives no message.
    if (!whole) error = z.msg != nullptr ? z.msg : "truncated gzip file";
    inflateEnd(&z);
    return whole;
}
#endif

std::string fontPath(const char* name) {
    return consoleFontDirectory() + "/" + name;
}

[[noreturn]] void missingFont(const std::string& path, const std::string& why) {
    std::fprintf(stderr,
                 "marlovex: cannot read the console font %s (%s); install the package "
                 "console-data\n",
                 path.c_str(), why.c_str());
    std::exit(1);
}

PsfFont loadOrExit(const char* name, int height) {
    const std::string path = fontPath(name);
    PsfFont psf;
    std::string error;
    if (!readPsf1(path, psf, error)) missingFont(path, error);
    if (psf.height != height) missingFont(path, "not an 8 x " + std::to_string(height) + " font");
    return psf;
}

Font firstGlyphs(const PsfFont& psf) {
    Font font;
    font.height = psf.height;
    std::memcpy(font.rows.data(), psf.bitmaps.data(), static_cast<std::size_t>(256 * psf.height));
    return font;
}

int glyphFor(const PsfFont& psf, char32_t code) {
    for (int g = 0; g < static_cast<int>(psf.unicode.size()); ++g) {
        for (char32_t c : psf.unicode[static_cast<std::size_t>(g)]) {
            if (c == code) return g;
        }
    }
    return -1;
}

Font load8x16() {
    // default8x16 holds code page 437 in its own order.
    return firstGlyphs(loadOrExit("default8x16.psf.gz", 16));
}

Font load8x8() {
    // cp865-8x8 is code page 437 but for the three places where code page 865
    // differs; those three come from the package's Latin-1 8 x 8 font, found
    // through its Unicode table.
    Font font = firstGlyphs(loadOrExit("cp865-8x8.psf.gz", 8));
    const PsfFont latin1 = loadOrExit("iso01.f08.psf.gz", 8);
    constexpr struct {
        std::uint8_t code;
        char32_t unicode;
    } kPatches[] = {{155, U'\u00A2'}, {157, U'\u00A5'}, {175, U'\u00BB'}};
    for (const auto& patch : kPatches) {
        const int g = glyphFor(latin1, patch.unicode);
        if (g < 0) missingFont(fontPath("iso01.f08.psf.gz"), "no glyph for a Latin-1 character");
        std::memcpy(&font.rows[static_cast<std::size_t>(patch.code) * 8],
                    &latin1.bitmaps[static_cast<std::size_t>(g) * 8], 8);
    }
    return font;
}

}  // namespace

bool readPsf1(const std::string& path, PsfFont& out, std::string& error) {
    std::vector<std::uint8_t> data;
    if (!readWhole(path, data, error)) return false;
    if (data.size() < 4 || data[0] != kPsf1Magic0 || data[1] != kPsf1Magic1) {
        error = "not a PSF1 font";
        return false;
    }
    const std::uint8_t mode = data[2];
    out.height = data[3];
    out.glyphCount = (mode & kPsf1Has512) ? 512 : 256;
    const std::size_t bitmapBytes = static_cast<std::size_t>(out.glyphCount) * out.height;
    if (out.height == 0 || data.size() < 4 + bitmapBytes) {
        error = "truncated PSF1 font";
        return false;
    }
    out.bitmaps.assign(data.begin() + 4,
                       data.begin() + 4 + static_cast<std::ptrdiff_t>(bitmapBytes));
    out.unicode.clear();
    if (mode & kPsf1HasTable) {
        out.unicode.resize(static_cast<std::size_t>(out.glyphCount));
        std::size_t at = 4 + bitmapBytes;
        for (int g = 0; g < out.glyphCount; ++g) {
            bool sequences = false;
            for (;;) {
                if (at + 2 > data.size()) {
                    error = "truncated Unicode table";
                    return false;
                }
                const auto v = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
                at += 2;
                if (v == kTableEnd) break;
                if (v == kTableSequence) sequences = true;
                // Only single characters are of use; sequences (a character
                // with combining marks) are skipped.
                if (!sequences) out.unicode[static_cast<std::size_t>(g)].push_back(v);
            }
        }
    }
    return true;
}

const Font& font8x16() {
    static const Font font = load8x16();
    return font;
}

const Font& font8x8() {
    static const Font font = load8x8();
    return font;
}

}  // namespace host
