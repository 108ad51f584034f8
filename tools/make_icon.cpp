// Writes the program's icon at build time: make_icon SIZE FILE.png ...
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "icon.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: make_icon SIZE FILE.png [SIZE FILE.png ...]\n");
        return 2;
    }
    try {
        const icon::RgbaImage ship = icon::shipPicture();
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::filesystem::path path = argv[i + 1];
            if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
            icon::writeRgbaPng(path, icon::squareIcon(ship, std::atoi(argv[i])));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
