/*
 * Checks the picture made from the machine's screen: colours, text cells, cursor, fonts, PNG
 * output and row-by-row updates. The fixture resets the machine onto a headless host, the tests
 * draw through pc calls into the one frame that pc::frame() gives, and render() turns that frame
 * into a new image to compare. The screen mode is set before drawing because it decides the image
 * size. The font tests use no fixture, but two of them read PSF files from the console font
 * directory and fail without them.
 */
#include "host/render.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "host/font.h"
#include "host/headless/headless_host.h"
#include "host/png.h"
#include "platform/draw.h"
#include "platform/machine.h"
#include "platform/screen.h"

namespace {

class RenderTest : public ::testing::Test {
  protected:
    // The pc calls take no machine argument and work on shared state, so without this reset a test
    // could see the mode or cursor left by the one before.
    void SetUp() override { pc::resetMachine(host); }
    host::Image render() {
        host::Image image;
        host::renderFrame(pc::frame(), image);
        return image;
    }
    host::HeadlessHost host;
};

// Pixels are stored row by row, one 0xRRGGBB value each, and the caller keeps x and y in range. In
// a 320 by 200 image, (319, 199) is index 199 * 320 + 319 = 63999, the last one.
std::uint32_t at(const host::Image& image, int x, int y) {
    return image.rgb[static_cast<std::size_t>(y) * image.width + x];
}

TEST_F(RenderTest, TheSixteenColoursAreTheVgaDefaults) {
    // Colours 8 to 15 are 0 to 7 with 0x55 added to each channel, as 1 (0x0000AA) gives 9
    // (0x5555FF). The exception is 6, a brown with its green at 0x55, so 14 does not follow from
    // it.
    const std::uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    pc::setScreenMode(12);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(pc::paletteRgb(c), expected[c]) << c;
        // Each colour goes to the column of its own number, so one rendered row checks all
        // sixteen.
        pc::setPixel(c, 7, static_cast<std::int16_t>(c));
    }
    const host::Image image = render();
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(at(image, c, 7), expected[c]) << c;
}

TEST_F(RenderTest, The256ColourPaletteHasItsGreysHuesAndBlacks) {
    // 16-31 a grey ramp from black to white.
    for (int c = 17; c < 32; ++c) {
        const std::uint32_t v = pc::paletteRgb(c);
        EXPECT_EQ(v >> 16, v & 0xFF) << c;
        EXPECT_EQ((v >> 8) & 0xFF, v & 0xFF) << c;
        // Each grey must be brighter than the one before, which is why the loop starts at 17:
        // colour 16 has no predecessor in the ramp.
        EXPECT_GT(v & 0xFF, pc::paletteRgb(c - 1) & 0xFF) << c;
    }
    EXPECT_EQ(pc::paletteRgb(16), 0x000000u);
    EXPECT_EQ(pc::paletteRgb(31), 0xFFFFFFu);
    // The bright ring starts at blue and passes magenta, red, yellow, green, cyan.
    const struct {
        int colour;
        // Four colours lead from one named hue to the next. Entries 32, 104 and 176 lie 72 apart
        // and are all pure blue, at 0xFF, 0x71 and 0x41.
        std::uint32_t rgb;
    } hues[] = {{32, 0x0000FF}, {36, 0xFF00FF}, {40, 0xFF0000},  {44, 0xFFFF00},
                {48, 0x00FF00}, {52, 0x00FFFF}, {104, 0x000071}, {176, 0x000041}};
    for (const auto& h : hues) EXPECT_EQ(pc::paletteRgb(h.colour), h.rgb) << h.colour;
    for (int c = 248; c < 256; ++c) EXPECT_EQ(pc::paletteRgb(c), 0u) << c;

    pc::setScreenMode(13);
    pc::setPixel(319, 199, 40);
    const host::Image image = render();
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    EXPECT_EQ(at(image, 319, 199), 0xFF0000u);
}

TEST_F(RenderTest, TextCellsShowTheirGlyphInForegroundOnBackground) {
    // Background 9 is one of the bright colours and must be drawn as itself, not reduced to 1.
    const struct { std::int16_t fg, bg; } cases[] = {{14, 1}, {15, 9}, {0, 7}};
    for (const auto& c : cases) {
        pc::setScreenMode(0);
        pc::setTextColor(c.fg, c.bg);
        // Row and column count from 1, so the 8 by 16 cell at row 3, column 5 starts at pixel x =
        // 4 * 8 = 32 and y = 2 * 16 = 32.
        pc::locateCursor(3, 5);
        pc::printText("A", pc::Ending::None);
        const host::Image image = render();
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 400);
        const std::uint8_t* glyph = host::font8x16().glyph('A');
        for (int r = 0; r < 16; ++r) {
            for (int i = 0; i < 8; ++i) {
                // The highest bit of a glyph row is its leftmost pixel: i = 0 reads bit 7.
                const bool ink = (glyph[r] >> (7 - i)) & 1;
                ASSERT_EQ(at(image, 32 + i, 32 + r), pc::paletteRgb(ink ? c.fg : c.bg))
                    << c.fg << " on " << c.bg << " row " << r;
            }
        }
    }
}

TEST_F(RenderTest, TheCursorIsAnUnderlineWhenVisible) {
    pc::setScreenMode(0);
    pc::setTextColor(7, 1);
    pc::locateCursor(2, 2);
    pc::printText(" ", pc::Ending::None);
    // Printing moved the cursor on, so it is put back on the cell that is sampled below.
    pc::locateCursor(2, 2);
    for (bool visible : {false, true}) {
        pc::frame().cursorVisible = visible;
        const host::Image image = render();
        for (int r = 0; r < 16; ++r) {
            // The cursor fills rows 14 and 15 of the cell in the text's foreground colour. The
            // cell holds a blank, so every other row shows background 1.
            const std::uint32_t want = visible && r >= 14 ? pc::paletteRgb(7) : pc::paletteRgb(1);
            EXPECT_EQ(at(image, 8 + 3, 16 + r), want) << visible << " row " << r;
        }
    }
}

TEST(Fonts, CodePage437GlyphsInBothSizes) {
    for (const host::Font* f : {&host::font8x16(), &host::font8x8()}) {
        for (int r = 0; r < f->height; ++r) {
            EXPECT_EQ(f->glyph(219)[r], 0xFF) << f->height;  // full block
            EXPECT_EQ(f->glyph(' ')[r], 0x00) << f->height;
        }
        EXPECT_NE(std::memcmp(f->glyph('A'), f->glyph('B'), f->height), 0);
    }
}

TEST(Fonts, TheSmallFontTakesItsThreeLatin1GlyphsFromTheLatin1Font) {
    host::PsfFont latin1;
    host::PsfFont cp865;
    std::string error;
    ASSERT_TRUE(host::readPsf1(host::consoleFontDirectory() + "/iso01.f08.psf.gz", latin1, error))
        << error;
    ASSERT_TRUE(host::readPsf1(host::consoleFontDirectory() + "/cp865-8x8.psf.gz", cp865, error))
        << error;
    const host::Font& font = host::font8x8();
    // In Latin-1 order the cent, yen and guillemet are at their code points.
    const struct {
        int cp437;
        int latin1;
    } patches[] = {{155, 0xA2}, {157, 0xA5}, {175, 0xBB}};
    for (const auto& p : patches) {
        // A glyph takes 8 bytes, one per row, so 0xA2 starts at byte 162 * 8 = 1296.
        EXPECT_EQ(std::memcmp(font.glyph(static_cast<std::uint8_t>(p.cp437)),
                              &latin1.bitmaps[static_cast<std::size_t>(p.latin1) * 8], 8),
                  0)
            << p.cp437;
        // Differing from the cp865 glyph at the same code proves that the match above comes from
        // the Latin-1 font, and not from two fonts that happen to agree.
        EXPECT_NE(std::memcmp(font.glyph(static_cast<std::uint8_t>(p.cp437)),
                              &cp865.bitmaps[static_cast<std::size_t>(p.cp437) * 8], 8),
                  0)
            << p.cp437;
    }
}

// Encodes up to three bytes, enough for characters to U+FFFF. U+00A2 takes the middle branch: 0xC0
// | 2 gives 0xC2, and 0x80 | 0x22 gives 0xA2.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The large font's own Unicode table says which character each glyph is:
// every one of them converts to that glyph's code.
TEST(Fonts, TextConversionAgreesWithTheFontsUnicodeTable) {
    host::PsfFont psf;
    std::string error;
    ASSERT_TRUE(host::readPsf1(host::consoleFontDirectory() + "/default8x16.psf.gz", psf, error))
        << error;
    // Stops here if the table has another size, since the loop indexes it up to 255.
    ASSERT_EQ(psf.unicode.size(), 256u);
    int checked = 0;
    for (int c = 1; c < 256; ++c) {
        for (char32_t u : psf.unicode[static_cast<std::size_t>(c)]) {
            EXPECT_EQ(pc::cp437(utf8(u)), std::string(1, static_cast<char>(c)))
                << "glyph " << c << " U+" << std::hex << static_cast<int>(u);
            ++checked;
        }
    }
    // Glyphs with an empty list are passed over silently, so the count guards against a table that
    // tests next to nothing.
    EXPECT_GT(checked, 255);
}

TEST(Fonts, ReadingABadFileSaysWhy) {
    const std::string dir = ::testing::TempDir();
    const std::string junk = dir + "/not-a-font.psf";
    std::ofstream(junk) << "hello";
    const std::string truncated = dir + "/truncated.psf";
    // The length 4 is needed because the header contains a zero byte, at which a plain C string
    // would end. The header is a valid PSF1 one for glyphs 16 bytes high, but only 3 bytes of
    // bitmap follow.
    std::ofstream(truncated) << std::string("\x36\x04\x00\x10", 4) << "abc";
    for (const std::string& path : {dir + "/missing.psf.gz", junk, truncated}) {
        host::PsfFont psf;
        std::string error;
        EXPECT_FALSE(host::readPsf1(path, psf, error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
}

TEST_F(RenderTest, PngHoldsTheRenderedPixels) {
    pc::setScreenMode(13);
    // Column c is filled with colour c from row c % 200 down, so colour 205 starts at row 5.
    // Swapped axes or a shifted row would show up in the comparison.
    for (int c = 0; c < 256; ++c) pc::fillBox(c, c % 200, c, 199, static_cast<std::int16_t>(c));
    const host::Image image = render();
    const std::string path = ::testing::TempDir() + "/screen.png";
    host::writePng(path, image);

    png_image read{};
    // libpng's simplified reader refuses the structure unless the version is set first. The format
    // is set between the two read calls, so that the pixels arrive as three bytes each.
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str())) << read.message;
    read.format = PNG_FORMAT_RGB;
    ASSERT_EQ(read.width, 320u);
    ASSERT_EQ(read.height, 200u);
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, rgb.data(), 0, nullptr)) << read.message;
    for (std::size_t i = 0; i < image.rgb.size(); ++i) {
        const std::uint32_t got =
            static_cast<std::uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
        ASSERT_EQ(got, image.rgb[i]) << i;
    }
    std::filesystem::remove(path);

    EXPECT_THROW(host::writePng(::testing::TempDir() + "/no/such/dir/x.png", image),
                 std::runtime_error);
    // The directory is writable here, so it is the empty image that must be refused.
    EXPECT_THROW(host::writePng(path, host::Image{}), std::runtime_error);
}

// The window keeps its picture up to date row by row; after every kind of
// change it must hold exactly what a whole render gives.
TEST_F(RenderTest, UpdatingRowByRowGivesTheWholeRendersPicture) {
    host::FrameRenderer shown;
    // A failed ASSERT inside the lambda leaves only the lambda, and the later steps still run.
    auto expectWhole = [&](const char* step) {
        const host::Image whole = render();
        ASSERT_EQ(shown.image().width, whole.width) << step;
        ASSERT_EQ(shown.image().height, whole.height) << step;
        EXPECT_TRUE(shown.image().rgb == whole.rgb) << step;
    };
    pc::setScreenMode(12);
    host::FrameRenderer::Rows rows = shown.update(pc::frame());
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.count, 480);
    expectWhole("first update");

    rows = shown.update(pc::frame());
    EXPECT_EQ(rows.count, 0) << "nothing changed";

    pc::setPixel(5, 100, 14);
    pc::setPixel(630, 102, 9);
    rows = shown.update(pc::frame());
    // The changes are reported as one range from the first changed row to the last: pixels in rows
    // 100 and 102 give a count of 3, with the untouched row 101 included.
    EXPECT_EQ(rows.first, 100);
    EXPECT_EQ(rows.count, 3);
    expectWhole("two pixels");

    pc::fillBox(0, 0, 639, 0, 4);      // the first row
    pc::fillBox(0, 479, 639, 479, 2);  // and the last
    rows = shown.update(pc::frame());
    EXPECT_EQ(rows.first, 0);
    // With a single range, changes in rows 0 and 479 take in everything between them.
    EXPECT_EQ(rows.count, 480);
    expectWhole("first and last rows");

    pc::setScreenMode(13);  // another size
    pc::setPixel(319, 199, 200);
    rows = shown.update(pc::frame());
    // A new size makes the whole picture count as changed, though only one pixel was drawn.
    EXPECT_EQ(rows.count, 200);
    expectWhole("mode 13");

    pc::setScreenMode(12);  // back: nothing of the old picture is kept
    rows = shown.update(pc::frame());
    EXPECT_EQ(rows.count, 480);
    expectWhole("mode 12 again");
}

}  // namespace
