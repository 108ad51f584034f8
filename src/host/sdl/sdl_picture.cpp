// The window host's picture: the frame drawn sharp at 4:3, full screen and
// screenshots.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "host/frame.h"
#include "host/png.h"
#include "host/render.h"
#include "host/script.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_geometry.h"
#include "host/sdl/sdl_keymap.h"
#include "host/sdl/sdl_pacing.h"
#include "host/sdl/sdl_window.h"
#include "host/stop_signal.h"
#include "host/window_title.h"

namespace host::sdl {

// ---- the picture ----

bool SdlHost::presentDue(const Frame& frame) const {
    return !presentedAny_ || frame.generation != presentedGeneration_;
}

void SdlHost::presentIfDue(const Frame& frame, Nanos real) {
    if (!presentDue(frame) || real < nextPresent_) return;
    const bool first = !presentedAny_;
    present(frame);
    // Keeps the long-run rate at the refresh rate even though the checks come
    // at the machine's pace, and never two presents closer than half a frame.
    // The first picture is as a rule the black of a mode just set: the one
    // after it goes up without waiting.
    nextPresent_ =
        first ? real : std::max(nextPresent_ + refreshInterval_, real + refreshInterval_ / 2);
    // The pads come up once the first picture that shows something is out.
    if (!padsStarted_ && showsSomething()) padsAt_ = real;
}

bool SdlHost::showsSomething() const {
    const std::vector<std::uint32_t>& rgb = shown_.image().rgb;
    return std::any_of(rgb.begin(), rgb.end(), [](std::uint32_t c) { return c != 0; });
}

void SdlHost::present(const Frame& frame) {
    const FrameRenderer::Rows rows = shown_.update(frame);
    const Image& image = shown_.image();
    presentedAny_ = true;
    presentedGeneration_ = frame.generation;
    if (ownPixels_) {
        if (!(Size{image.width, image.height} == scaler_.picture())) {
            draw();
        } else if (rows.count > 0) {
            drawSurface(rows.first, rows.count);
        } else if (needsDraw_) {
            draw();
        }
        return;
    }
    int w = 0, h = 0;
    if (picture_ != nullptr) SDL_QueryTexture(picture_, nullptr, nullptr, &w, &h);
    if (w != image.width || h != image.height) {
        dropTextures();  // draw() makes the texture anew from the whole picture
    } else if (rows.count > 0) {
        const SDL_Rect changed{0, rows.first, image.width, rows.count};
        SDL_UpdateTexture(picture_, &changed,
                          &image.rgb[static_cast<std::size_t>(rows.first) * image.width],
                          image.width * 4);
    } else if (!needsDraw_) {
        return;  // the same picture as on display
    }
    draw();
}

// The picture's rows [first, first + count) into the window's own pixels,
// and only the window rows they give to the display; count 0: all of it.
void SdlHost::drawSurface(int first, int count) {
    const Image& image = shown_.image();
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) throw SdlError("cannot draw in the window");
    // A window of another size (its size event may still be on the way) is
    // drawn whole.
    if (scaler_.place({surface->w, surface->h}, {image.width, image.height},
                      options_.integerScaling))
        count = 0;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const PixelTarget target{static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                             surface->pitch};
    SDL_Rect changed{0, 0, surface->w, surface->h};
    if (count == 0) {
        scaler_.drawAll(image, target);
    } else {
        const RowBand band = scaler_.drawRows(image, first, count, target);
        changed.y = band.first;
        changed.h = band.count;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (changed.h > 0) SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
}

void SdlHost::draw() {
    needsDraw_ = false;
    const Image& image = shown_.image();
    Size picture{image.width, image.height};
    if (picture.width <= 0 || picture.height <= 0) return;  // nothing shown yet
    if (ownPixels_) {
        drawSurface(0, 0);
        return;
    }
    if (picture_ == nullptr) {
        // 0x00RRGGBB in a 32-bit word, as the renderer writes it.
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     picture.width, picture.height);
        if (picture_ == nullptr) throw SdlError("cannot draw in the window");
        SDL_UpdateTexture(picture_, nullptr, image.rgb.data(), image.width * 4);
    }
    Size output;
    SDL_GetRendererOutputSize(renderer_, &output.width, &output.height);
    Placement place = placeScreen(output, picture, options_.integerScaling);
    const SDL_Rect dst{place.x, place.y, place.width, place.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // The black around the picture; a picture that fills the window covers
    // every pixel of the last one.
    const bool border =
        place.x > 0 || place.y > 0 || place.width < output.width || place.height < output.height;
    if (place.prescaleX == 1 && place.prescaleY == 1) {
        // No whole multiple to make first: the picture goes to the window as
        // it is, without the extra copy.
        SDL_SetTextureScaleMode(picture_,
                                place.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        if (border) SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
        SDL_RenderPresent(renderer_);
        return;
    }
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    Size prescaled{picture.width * place.prescaleX, picture.height * place.prescaleY};
    if (prescaled_ != nullptr && !(prescaled == prescaledSize_)) {
        SDL_DestroyTexture(prescaled_);
        prescaled_ = nullptr;
    }
    if (prescaled_ == nullptr) {
        prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                       prescaled.width, prescaled.height);
        if (prescaled_ == nullptr) throw SdlError("cannot draw in the window");
        prescaledSize_ = prescaled;
    }
    SDL_SetTextureScaleMode(prescaled_, place.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_SetRenderTarget(renderer_, prescaled_);
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    if (border) SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, prescaled_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

void SdlHost::dropTextures() {
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    picture_ = prescaled_ = nullptr;
}

void SdlHost::finalFrame(const Frame& frame) {
    frame_ = &frame;
    present(frame);
    SDL_Event event;
    // Woken now and then to see whether a stop signal came.
    while (stopSignal() == 0) {
        if (!SDL_WaitEventTimeout(&event, static_cast<int>(kLongestRest / kMillisecond))) continue;
        switch (event.type) {
            case SDL_QUIT:
                return;
            case SDL_KEYDOWN:
                if (event.key.repeat) break;
                if (event.key.keysym.scancode == SDL_SCANCODE_F11) {
                    toggleFullscreen();
                } else if (event.key.keysym.scancode == SDL_SCANCODE_F12) {
                    screenshot();
                } else {
                    return;
                }
                break;
            case SDL_WINDOWEVENT:
                draw();
                break;
            case SDL_RENDER_DEVICE_RESET:
                dropTextures();
                draw();
                break;
            default:
                break;
        }
    }
}

void SdlHost::toggleFullscreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    needsDraw_ = true;
}

// The screen as it stands, at its own size, into the current directory.
void SdlHost::screenshot() const {
    if (frame_ == nullptr) return;  // before the machine has shown anything
    const std::time_t t = std::time(nullptr);
    // The game's one thread is the only one that asks for the local time.
    const std::tm* local = std::localtime(&t);
    char stamp[32] = "screenshot";
    if (local != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
    std::string name = std::string("marlovex-") + stamp + ".png";
    for (int n = 2; std::filesystem::exists(name); ++n)
        name = std::string("marlovex-") + stamp + "-" + std::to_string(n) + ".png";
    try {
        Image image;
        renderFrame(*frame_, image);
        writePng(name, image);
        std::fprintf(stderr, "marlovex: screenshot %s\n", name.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marlovex: no screenshot: %s\n", e.what());
    }
}

}  // namespace host::sdl
