#include "host/sdl/window_scaler.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// The colour `weight`/256 of the way from a to b, each channel on its own.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, int weight) {
    if (weight == 0 || a == b) return a;
    const auto w = static_cast<std::uint32_t>(weight), v = 256 - w;
    const std::uint32_t redBlue = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
    const std::uint32_t green = (((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
    return redBlue | green;
}

std::uint32_t* rowOf(const PixelTarget& target, int y) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(target.pixels) +
                                            static_cast<std::ptrdiff_t>(y) * target.pitch);
}

}  // namespace

// The picture is first made `prescale` times larger by repeating pixels, then
// sampled at the centre of each window pixel, between the two nearest
// prescaled pixels. Fixed point, 8 bits of fraction: the same pixels on every
// machine.
std::vector<WindowScaler::Tap> WindowScaler::taps(int placed, int prescale, int picture,
                                                  bool linear) {
    const std::int64_t prescaled = std::int64_t{picture} * prescale;
    std::vector<Tap> out(static_cast<std::size_t>(std::max(placed, 0)));
    for (int d = 0; d < placed; ++d) {
        Tap& tap = out[static_cast<std::size_t>(d)];
        if (!linear || prescaled == placed) {
            tap.a = tap.b = static_cast<int>(d * prescaled / placed) / prescale;
            continue;
        }
        std::int64_t s = (2 * std::int64_t{d} + 1) * prescaled * 256 / (2 * std::int64_t{placed});
        s = std::clamp<std::int64_t>(s - 128, 0, (prescaled - 1) * 256);
        const std::int64_t i = s >> 8;
        tap.a = static_cast<int>(i / prescale);
        tap.b = static_cast<int>(std::min(i + 1, prescaled - 1) / prescale);
        tap.weight = tap.a == tap.b ? 0 : static_cast<int>(s & 255);
    }
    return out;
}

bool WindowScaler::place(Size window, Size picture, bool integerScaling) {
    if (placed_ && window == window_ && picture == picture_ && integerScaling == integerScaling_)
        return false;
    placed_ = true;
    window_ = window;
    picture_ = picture;
    integerScaling_ = integerScaling;
    place_ = placeScreen(window, picture, integerScaling);
    columns_ = taps(place_.width, place_.prescaleX, picture.width, place_.linear);
    rows_ = taps(place_.height, place_.prescaleY, picture.height, place_.linear);
    return true;
}

void WindowScaler::drawRow(const Image& image, int y, const PixelTarget& target) const {
    std::uint32_t* out = rowOf(target, y);
    const int row = y - place_.y;
    if (row < 0 || row >= place_.height) {
        std::fill(out, out + target.width, 0u);
        return;
    }
    const int left = std::clamp(place_.x, 0, target.width);
    const int right = std::clamp(place_.x + place_.width, left, target.width);
    std::fill(out, out + left, 0u);
    std::fill(out + right, out + target.width, 0u);
    const Tap& r = rows_[static_cast<std::size_t>(row)];
    const std::uint32_t* a = &image.rgb[static_cast<std::size_t>(r.a) * image.width];
    const std::uint32_t* b = &image.rgb[static_cast<std::size_t>(r.b) * image.width];
    // The picture at its own width: the row as it is (the common case, the
    // 640-pixel modes in a window of their size).
    if (r.weight == 0 && place_.width == image.width && place_.x >= 0 &&
        right - left == image.width) {
        std::memcpy(out + left, a, static_cast<std::size_t>(image.width) * 4);
        return;
    }
    for (int x = left; x < right; ++x) {
        const Tap& c = columns_[static_cast<std::size_t>(x - place_.x)];
        const std::uint32_t top = mix(a[c.a], a[c.b], c.weight);
        out[x] = r.weight == 0 ? top : mix(top, mix(b[c.a], b[c.b], c.weight), r.weight);
    }
}

// Window rows top to bottom. A row that samples the picture as the one
// above it does (every other row at twice the size) is a copy of that row.
void WindowScaler::drawSpan(const Image& image, int top, int bottom,
                            const PixelTarget& target) const {
    const auto tapOf = [&](int y) -> const Tap* {
        const int row = y - place_.y;
        return row < 0 || row >= place_.height ? nullptr : &rows_[static_cast<std::size_t>(row)];
    };
    for (int y = top; y < bottom; ++y) {
        const Tap* here = tapOf(y);
        const Tap* above = y > top ? tapOf(y - 1) : nullptr;
        if (here != nullptr && above != nullptr && here->a == above->a && here->b == above->b &&
            here->weight == above->weight) {
            std::memcpy(rowOf(target, y), rowOf(target, y - 1),
                        static_cast<std::size_t>(target.width) * 4);
        } else {
            drawRow(image, y, target);
        }
    }
}

void WindowScaler::drawAll(const Image& image, const PixelTarget& target) const {
    drawSpan(image, 0, target.height, target);
}

RowBand WindowScaler::drawRows(const Image& image, int first, int count,
                               const PixelTarget& target) const {
    // Window rows sample picture rows in order, so the ones that touch the
    // band lie together.
    int from = -1, to = -1;
    for (int d = 0; d < place_.height; ++d) {
        const Tap& r = rows_[static_cast<std::size_t>(d)];
        if (r.b < first || r.a >= first + count) continue;
        if (from < 0) from = d;
        to = d + 1;
    }
    if (from < 0) return {};
    const int top = std::clamp(place_.y + from, 0, target.height);
    const int bottom = std::clamp(place_.y + to, top, target.height);
    drawSpan(image, top, bottom, target);
    return {top, bottom - top};
}

}  // namespace host
