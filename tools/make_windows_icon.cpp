// Writes the program's icon for Windows at build time: make_windows_icon
// FILE.ico, the icon's sizes Windows asks for (Explorer, the title bar, the
// task bar), each as a PNG inside the .ico, which Windows reads since Vista.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "icon.h"

namespace {

void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::string pngOf(int size, const std::filesystem::path& scratch) {
    icon::writeRgbaPng(scratch.string(), icon::appIcon(size));
    std::string bytes;
    {
        std::ifstream in(scratch, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }  // closed: Windows removes no file that is open
    std::filesystem::remove(scratch);
    if (bytes.empty()) throw std::runtime_error("cannot read back " + scratch.string());
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_windows_icon FILE.ico\n");
        return 2;
    }
    try {
        constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
        const std::filesystem::path out = argv[1];
        std::vector<std::string> images;
        for (const int size : kSizes) images.push_back(pngOf(size, out.string() + ".part.png"));
        // The icon directory, one entry per image, then the images.
        std::string ico;
        put16(ico, 0);
        put16(ico, 1);
        put16(ico, static_cast<unsigned>(images.size()));
        std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            const int size = kSizes[i];
            ico += static_cast<char>(size >= 256 ? 0 : size);  // 0 stands for 256
            ico += static_cast<char>(size >= 256 ? 0 : size);
            ico += '\0';  // no palette
            ico += '\0';
            put16(ico, 1);   // planes
            put16(ico, 32);  // bits a pixel
            put32(ico, static_cast<std::uint32_t>(images[i].size()));
            put32(ico, offset);
            offset += static_cast<std::uint32_t>(images[i].size());
        }
        for (const std::string& image : images) ico += image;
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file.write(ico.data(), static_cast<std::streamsize>(ico.size()));
        if (!file.flush()) throw std::runtime_error("cannot write " + out.string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_windows_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
