// Writes the page's icons at build time: make_web_icons DIR SIZE... writes
// DIR/marlovex-SIZE.png for each size, the program's own icon drawn for it.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "icon.h"

// Handles the sizes one after another, each checked, drawn and written before the next is looked
// at, so the icons ahead of a bad size are already on disk when the run ends with status 1.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_web_icons DIR SIZE...\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        for (int i = 2; i < argc; ++i) {
            const std::string given = argv[i];
            // At most four characters, none but digits, reach stoi, so it cannot overflow; "12x"
            // and "10000" become 0, which the range check below refuses.
            const int size =
                given.find_first_not_of("0123456789") == std::string::npos && given.size() <= 4
                    ? std::stoi(given)
                    : 0;
            if (size < 16 || size > 1024)
                throw std::runtime_error("a size is 16 to 1024 pixels, not '" + given + "'");
            const std::filesystem::path file =
                std::filesystem::path(argv[1]) / ("marlovex-" + std::to_string(size) + ".png");
            icon::writeRgbaPng(file.string(), icon::appIcon(size));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_web_icons: %s\n", e.what());
        return 1;
    }
    return 0;
}
