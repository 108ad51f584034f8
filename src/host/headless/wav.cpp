/*
 * Renders tone spans to samples and writes them behind a fixed header, one chunk at a time, so
 * memory use does not grow with the length of the recording. The sample count is settled first,
 * because the header carries the data size and goes out before the sound.
 */
#include "host/headless/wav.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "host/audio_render.h"
#include "host/output_file.h"

namespace host {
namespace {

// The 44 bytes of a canonical PCM header, little-endian.
class Header {
  public:
    explicit Header(std::uint32_t dataBytes) {
        tag("RIFF");
        // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
        put32(36 + dataBytes);
        tag("WAVE");
        tag("fmt ");
        put32(16);
        put16(1);  // PCM
        put16(1);  // mono
        put32(kSampleRate);
        put32(kSampleRate * 2);  // bytes a second
        put16(2);                // bytes a frame
        put16(16);               // bits a sample
        tag("data");
        put32(dataBytes);
    }
    const unsigned char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

  private:
    void put16(std::uint32_t v) {
        bytes_[at_++] = static_cast<unsigned char>(v & 0xff);
        bytes_[at_++] = static_cast<unsigned char>((v >> 8) & 0xff);
    }
    void put32(std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    }
    void tag(const char* t) {
        for (int i = 0; i < 4; ++i) bytes_[at_++] = static_cast<unsigned char>(t[i]);
    }

    std::array<unsigned char, 44> bytes_{};
    std::size_t at_ = 0;
};

}  // namespace

void writeWav(const std::string& path, const std::vector<ToneSpan>& spans, Nanos end) {
    // An `end` that gives no samples still makes a valid file: the header alone, with a data size
    // of 0.
    const std::int64_t samples = std::max<std::int64_t>(sampleAt(end), 0);
    // The largest data size for which 36 + dataBytes still fits the header's 32-bit field. The
    // check comes before OutputFile is made, so a refused length creates no temporary file.
    constexpr std::int64_t kMaxDataBytes = 0xffffffffLL - 36;
    if (samples * 2 > kMaxDataBytes) {
        throw std::runtime_error("cannot write " + path + ": too long for a WAV file");
    }

    AudioRenderer renderer;
    for (const ToneSpan& span : spans) renderer.tone(span);

    OutputFile file(path);
    const Header head(static_cast<std::uint32_t>(samples * 2));
    file.write(head.data(), head.size());

    std::vector<std::int16_t> chunk(1 << 16);
    std::vector<unsigned char> bytes(chunk.size() * 2);
    for (std::int64_t first = 0; first < samples;
         first += static_cast<std::int64_t>(chunk.size())) {
        // Only the last chunk is shorter: 70000 samples go out as 65536 and then 4464. The loop
        // steps by the resized length, so `first` lands exactly on `samples`.
        chunk.resize(static_cast<std::size_t>(std::min<std::int64_t>(samples - first, 1 << 16)));
        renderer.render(first, chunk);
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            const auto v = static_cast<std::uint16_t>(chunk[i]);
            // Low byte first by hand, so the file is little-endian whatever the machine's own byte
            // order.
            bytes[2 * i] = static_cast<unsigned char>(v & 0xff);
            bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
        }
        file.write(bytes.data(), chunk.size() * 2);
    }
    // The target is replaced only here; an exception before this leaves it as it was.
    file.commit();
}

}  // namespace host
