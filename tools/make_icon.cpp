// Writes the program's icon at build time, in every size of the hicolor
// theme: make_icon DIR writes DIR/SIZExSIZE/apps/marlovex.png for each.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon DIR\n");
        return 2;
    }
    try {
        for (const int size : icon::kSizes) {
            const std::string name = std::to_string(size);
            const std::filesystem::path dir =
                std::filesystem::path(argv[1]) / (name + "x" + name) / "apps";
            std::filesystem::create_directories(dir);
            icon::writeRgbaPng(dir / "marlovex.png", icon::appIcon(size));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
