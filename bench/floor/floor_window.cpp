// The floor the window benchmarks measure the game against: the least any
// SDL2 game must do to show a 640 x 480 picture that changes. It opens its
// window, and `--changes N` times a second changes a 640 x 480 streaming
// texture, uploads it whole and presents it through SDL's software renderer
// (as on any machine without a GPU); between changes it waits on the
// display. The first picture, not black, goes up at once.
#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    int changes = 30;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--changes") == 0) changes = std::max(1, std::atoi(argv[i + 1]));
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("FLOOR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          640, 480, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                        SDL_TEXTUREACCESS_STREAMING, 640, 480)
                                    : nullptr;
    if (texture == nullptr) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<std::uint32_t> pixels(640 * 480, 0x000000);
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 interval = frequency / static_cast<Uint64>(changes);
    Uint64 next = SDL_GetPerformanceCounter();
    for (int frame = 0;; ++frame) {
        // A band of stars that moves: a picture that is never black.
        for (int y = 0; y < 480; ++y)
            for (int x = (y * 7 + frame) % 61; x < 640; x += 61)
                pixels[static_cast<std::size_t>(y) * 640 + x] ^= 0xFFFFFF;
        SDL_UpdateTexture(texture, nullptr, pixels.data(), 640 * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        next += interval;
        for (;;) {
            SDL_Event event;
            while (SDL_PollEvent(&event))
                if (event.type == SDL_QUIT) return 0;
            const Uint64 now = SDL_GetPerformanceCounter();
            if (now >= next) break;
            SDL_WaitEventTimeout(nullptr, static_cast<int>((next - now) * 1000 / frequency) + 1);
        }
    }
}
