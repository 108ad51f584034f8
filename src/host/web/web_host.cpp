#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "host/audio_render.h"
#include "host/frame.h"
#include "host/render.h"
#include "host/sdl/sdl_pacing.h"
#include "host/web/web_geometry.h"
#include "host/web/web_input.h"
#include "host/web/web_keymap.h"

// The page's side of the host, in web_page.js; each of these only hands over
// to it.
// clang-format off
EM_JS(void, web_set_keys, (const char* codes), {
    Module.web.setKeys(UTF8ToString(codes).split(","));
});
EM_JS(int, web_take_event, (double* out), {
    return Module.web.takeEvent(HEAPF64.subarray(out >> 3, (out >> 3) + 5));
});
EM_JS(void, web_view_size, (int* size), {
    var s = Module.web.viewSize();
    HEAP32[size >> 2] = s[0];
    HEAP32[(size >> 2) + 1] = s[1];
});
// Sleeps until `ms` have passed or a key event comes, whichever is first.
EM_JS(void, web_sleep, (double ms), {
    Asyncify.handleSleep(function(wakeUp) { Module.web.sleep(ms, wakeUp); });
});
EM_JS(int, web_take_resized, (), {
    return Module.web.takeResized();
});
EM_JS(void, web_present, (const unsigned* rgb, int width, int height, int first, int count,
                          const int* place), {
    Module.web.present(HEAPU32.subarray(rgb >> 2, (rgb >> 2) + width * height), width, height,
                       first, count, HEAP32.subarray(place >> 2, (place >> 2) + 7));
});
EM_JS(int, web_may_present, (), {
    return Module.web.mayPresent();
});
EM_JS(void, web_audio_push, (const short* samples, int count, double delayMs), {
    Module.web.audioPush(HEAP16.subarray(samples >> 1, (samples >> 1) + count), delayMs);
});
EM_JS(void, web_paused, (int paused), {
    Module.web.setPaused(paused != 0);
});
EM_JS(void, web_generation, (double generation), {
    Module.web.generation = generation;
});
EM_JS(void, web_final_frame, (), {
    Module.web.finalFrame();
});
EM_JS(void, web_key_delivered, (double realMs), {
    Module.web.keyDelivered(realMs);
});
// clang-format on

namespace host {

namespace {

// A busy game is called back this often (machine time) to pace it, to show
// its picture and to play its sound. The window's 8 ms would do here too, but
// each yield to the page costs a third of a millisecond of the browser's own
// work, and 16 ms halves an idle level's CPU for nothing a player sees: the
// page is drawn at most once a displayed frame (16.7 ms) anyway, and a key
// wakes a sleeping game at once instead of waiting for the next call.
constexpr Nanos kSyncInterval = 16 * kMillisecond;
// The page gets its turn at least this often (real time), even from a game
// that is behind: a browser that never gets its turn shows nothing.
constexpr Nanos kMaxBusy = 12 * kMillisecond;
// A wait sleeps at most this long at a time while the speaker sounds: its
// next stretch must go to the browser before it is due.
constexpr Nanos kMaxRest = 16 * kMillisecond;
// A game that waits with nothing to show and nothing sounding sleeps up to
// its deadline, but at most this long at a time (the score table is looked at
// once a second). A key wakes it at once whatever the length.
constexpr Nanos kIdleRest = 500 * kMillisecond;
// The speaker's filters ring on a little after a tone ends.
constexpr Nanos kToneTail = 10 * kMillisecond;
// The shell's prompt polls at its own pace; only a longer gap (a tab in the
// background) makes machine time stop following real time there.
constexpr Nanos kShellMaxBehind = 1000 * kMillisecond;
// A display frame: faster than real time the picture is drawn at most once
// per frame of machine time.
constexpr Nanos kRefreshInterval = 1'000'000'000 / 60;

// The speaker's samples are made this far behind machine time, so that a key
// stamped a little in the past and the tone it starts are both known by
// then; they are played kAudioDelay behind machine time.
constexpr Nanos kRenderLag = 5 * kMillisecond;
constexpr std::int64_t kMinChunk = kSampleRate / 500;  // 2 ms
constexpr std::int64_t kMaxChunk = kSampleRate / 5;    // 200 ms: longer gaps are skipped

class WebHost final : public Host {
  public:
    explicit WebHost(const WebOptions& options);

    Nanos sync(Nanos now, const Frame& frame, std::vector<KeyEvent>& events) override;
    Nanos wait(Nanos now, Nanos deadline, const Frame& frame,
               std::vector<KeyEvent>& events) override;
    void tone(const ToneSpan& span) override;
    void cut(Nanos at) override;
    Nanos realTimeNow(Nanos now) override;
    void finalFrame(const Frame& frame) override;

  private:
    Nanos realNow() const { return static_cast<Nanos>(emscripten_get_now() * 1e6 * pace_); }
    void sleep(Nanos real);
    void look(const Frame& frame);
    void pump(Nanos now);
    void queue(KeyEvent event, Nanos now, Nanos real);
    void pauseForFocus(Nanos now, Nanos real);
    void deliverDue(Nanos upTo, std::vector<KeyEvent>& events);
    bool presentDue(const Frame& frame) const;
    void presentIfDue(const Frame& frame, Nanos real);
    void present(const Frame& frame);
    void draw(int first, int count);
    void playUpTo(Nanos machine, Nanos real);
    bool sounding() const;

    double pace_;
    bool sound_;
    bool pauseOnFocusLoss_;
    Pacer pacer_;
    Nanos lastYield_ = 0;
    // The machine time the last sync asked to be called again at, and whether
    // the wait since then slept all the way to it: the game is waiting on
    // something further away, and the next sync lets it sleep to that.
    Nanos lastNext_ = 0;
    bool waitingLong_ = false;

    const Frame* frame_ = nullptr;  // the machine's screen, as last handed over
    bool shownPaused_ = false;
    FrameRenderer shown_;
    bool presentedAny_ = false;
    std::uint64_t presentedGeneration_ = 0;
    Nanos nextPresent_ = 0;
    bool needsDraw_ = false;

    std::deque<KeyEvent> pending_;
    std::deque<Nanos> pendingReal_;  // when each pending key was pressed, for the page's figures
    Nanos lastEventTime_ = 0;
    WebInput input_;
    std::vector<KeyEvent> taken_;  // the PC keys of one page input

    AudioRenderer audio_;
    std::int64_t played_ = 0;  // the next sample to hand to the page
    Nanos soundEnd_ = 0;       // machine time at which the last tone so far ends
    std::vector<std::int16_t> samples_;
};

WebHost::WebHost(const WebOptions& options)
    : pace_(options.pace > 0 ? options.pace : 1.0),
      sound_(!options.mute && options.pace == 1.0),
      pauseOnFocusLoss_(options.pauseOnFocusLoss),
      input_(options.keys) {
    web_set_keys(WebInput::inputNames().c_str());
    if (!sound_) audio_.setVolume(0);
}

// ---- pacing ----

void WebHost::sleep(Nanos real) {
    web_sleep(std::max<double>(static_cast<double>(real) / 1e6 / pace_, 0.0));
    lastYield_ = realNow();
}

Nanos WebHost::sync(Nanos now, const Frame& frame, std::vector<KeyEvent>& events) {
    look(frame);
    Nanos real = realNow();
    pacer_.reach(now, real);
    // The sound of the slice goes to the page before the sleep: after it,
    // the first samples would be nearly the speaker's delay old (the title's
    // tone pulses started late).
    playUpTo(now, real);
    Nanos rest = pacer_.sleepBefore(now, real);
    if (rest > 0 || real - lastYield_ > kMaxBusy * static_cast<Nanos>(pace_)) {
        presentIfDue(frame, real);
        if (presentDue(frame)) rest = std::min(rest, std::max<Nanos>(nextPresent_ - real, 0));
        sleep(rest);
        real = realNow();
    }
    pump(now);
    presentIfDue(frame, real);
    deliverDue(now, events);
    // Faster than real time (the tests' pace) the slices grow with the pace:
    // the browser's timers are no finer than a few milliseconds.
    Nanos next = now + kSyncInterval * static_cast<Nanos>(std::max(1.0, pace_));
    // A game that slept through the whole of the last slice is waiting for
    // something further off (a timer tick, a paused game's key): it is let
    // wait for it in one piece. The platform calls sync again when that wait
    // ends, so a busy game never runs on such a slice.
    if (waitingLong_ && events.empty())
        next = now + kIdleRest * static_cast<Nanos>(std::max(1.0, pace_));
    waitingLong_ = false;
    next = pending_.empty() ? next : std::min(next, pending_.front().time);
    lastNext_ = next;
    return next;
}

Nanos WebHost::wait(Nanos now, Nanos deadline, const Frame& frame, std::vector<KeyEvent>& events) {
    look(frame);
    Nanos real = realNow();
    pacer_.reach(now, real);
    auto reached = [&] {
        return deadline != kNever && pacer_.machineAt(real) >= deadline - kMillisecond;
    };
    waitingLong_ = false;
    for (;;) {
        pump(now);
        // The sound up to where the wait ends goes to the page before the
        // game goes on: the next sync may be a whole slice away, and with
        // the render lag that would be more than the speaker's delay (the
        // title's tone pulses, each a wait, started late).
        if (!pending_.empty() && pending_.front().time <= deadline) {
            Nanos at = std::max(now, pending_.front().time);
            deliverDue(at, events);
            playUpTo(at, real);
            return at;
        }
        if (reached()) {
            waitingLong_ = deadline == lastNext_;
            playUpTo(deadline, real);
            return deadline;
        }
        presentIfDue(frame, real);
        playUpTo(std::min(deadline, pacer_.machineAt(real)), real);
        // While the speaker sounds its samples go to the page in short
        // stretches; in silence nothing is due before the deadline.
        const Nanos most = sounding() ? kMaxRest : kIdleRest;
        Nanos rest = deadline == kNever ? most : pacer_.realAt(deadline) - real;
        rest = std::min(rest, most * static_cast<Nanos>(pace_));
        if (presentDue(frame)) rest = std::min(rest, std::max<Nanos>(nextPresent_ - real, 0));
        sleep(rest);
        real = realNow();
    }
}

Nanos WebHost::realTimeNow(Nanos now) {
    Nanos real = realNow();
    pacer_.reach(now, real, kShellMaxBehind);
    return std::max(now, pacer_.machineAt(real));
}

// ---- keys ----

// The machine as it stands: the page says when a pause holds it, and shows
// the tests how far its screen has changed (a hidden tab is drawn nowhere).
void WebHost::look(const Frame& frame) {
    frame_ = &frame;
    web_generation(static_cast<double>(frame.generation));
    if (frame.keyboard.paused == shownPaused_) return;
    shownPaused_ = frame.keyboard.paused;
    web_paused(shownPaused_ ? 1 : 0);
}

void WebHost::pump(Nanos now) {
    double record[5];
    while (web_take_event(record) != 0) {
        const int index = static_cast<int>(record[0]);
        const Nanos real = static_cast<Nanos>(record[2] * 1e6 * pace_);
        taken_.clear();
        if (index < 0) {  // the page lost the keyboard, or the tab was hidden
            input_.releaseAll(taken_);
            for (const KeyEvent& event : taken_) queue(event, now, real);
            if (pauseOnFocusLoss_) pauseForFocus(now, real);
            continue;
        }
        input_.take({.index = index,
                     .down = record[1] != 0,
                     .source = static_cast<InputSource>(static_cast<int>(record[4])),
                     .locks = static_cast<int>(record[3])},
                    taken_);
        for (const KeyEvent& event : taken_) queue(event, now, real);
    }
    if (web_take_resized() != 0) needsDraw_ = true;
}

void WebHost::queue(KeyEvent event, Nanos now, Nanos real) {
    event.time = pacer_.eventTime(real, now, lastEventTime_);
    lastEventTime_ = event.time;
    pending_.push_back(event);
    pendingReal_.push_back(real);
}

// The player went to another window or tab: the game waits for him, as if
// he had pressed Pause, unless it waits so already or the command shell's
// prompt has the keys (a Pause there would only hold the prompt).
void WebHost::pauseForFocus(Nanos now, Nanos real) {
    if (frame_ == nullptr || frame_->keyboard.paused || frame_->keyboard.shell) return;
    for (const KeyEvent& e : pending_)
        if (e.pause) return;  // one on its way already
    if (std::optional<KeyEvent> pause = webKeyEvent("Pause", true, 0)) queue(*pause, now, real);
}

void WebHost::deliverDue(Nanos upTo, std::vector<KeyEvent>& events) {
    while (!pending_.empty() && pending_.front().time <= upTo) {
        if (pending_.front().down)
            web_key_delivered(static_cast<double>(pendingReal_.front()) / 1e6 / pace_);
        events.push_back(pending_.front());
        pending_.pop_front();
        pendingReal_.pop_front();
    }
}

// ---- the picture ----

bool WebHost::presentDue(const Frame& frame) const {
    return !presentedAny_ || frame.generation != presentedGeneration_;
}

void WebHost::presentIfDue(const Frame& frame, Nanos real) {
    if (needsDraw_ && presentedAny_) draw(0, shown_.image().height);
    if (!presentDue(frame) || real < nextPresent_) return;
    // The browser shows the canvas at its next frame, whatever was drawn in
    // it by then: a change is drawn at the first sync after the last drawing
    // was shown, so the picture is at most one sync old when it is shown, and
    // drawn at most once a displayed frame. Faster than real time it is
    // drawn at most once a frame of machine time.
    if (presentedAny_ && web_may_present() == 0) return;
    present(frame);
    nextPresent_ = pace_ > 1 ? real + kRefreshInterval * static_cast<Nanos>(pace_) : real;
}

void WebHost::present(const Frame& frame) {
    const int height = shown_.image().height;
    const FrameRenderer::Rows rows = shown_.update(frame);
    presentedAny_ = true;
    presentedGeneration_ = frame.generation;
    if (shown_.image().height != height) {
        draw(0, shown_.image().height);
    } else if (rows.count > 0) {
        draw(rows.first, rows.count);
    }
}

// The rows [first, first + count) of the picture go to the page, placed sharp
// at 4:3 (placeInPage).
void WebHost::draw(int first, int count) {
    needsDraw_ = false;
    const Image& image = shown_.image();
    if (image.width <= 0 || image.height <= 0) return;
    int view[2] = {0, 0};
    web_view_size(view);
    const Placement place =
        placeInPage({std::max(view[0], 1), std::max(view[1], 1)}, {image.width, image.height});
    const int placed[7] = {place.x,         place.y,         place.width,         place.height,
                           place.prescaleX, place.prescaleY, place.linear ? 1 : 0};
    web_present(image.rgb.data(), image.width, image.height, first, count, placed);
}

void WebHost::finalFrame(const Frame& frame) {
    look(frame);
    present(frame);
    web_final_frame();
    // The closing screen stays until a key.
    for (;;) {
        double record[5];
        while (web_take_event(record) != 0)
            if (record[0] >= 0 && record[1] != 0) return;
        if (web_take_resized() != 0) draw(0, shown_.image().height);
        web_sleep(50);
    }
}

// ---- the speaker ----

void WebHost::tone(const ToneSpan& span) {
    audio_.tone(span);
    if (span.frequency != 0) soundEnd_ = std::max(soundEnd_, span.end);
}

void WebHost::cut(Nanos at) {
    audio_.cut(at);
    soundEnd_ = std::min(soundEnd_, at);
}

// Samples that are not silence are still to go to the page.
bool WebHost::sounding() const {
    return sound_ && sampleAt(soundEnd_ + kToneTail) > played_;
}

// Everything up to kRenderLag behind `machine` goes to the page, to be played
// kAudioDelay behind machine time: the sample of machine time t is heard at
// the real time the machine stood at t, plus the delay.
void WebHost::playUpTo(Nanos machine, Nanos real) {
    if (!sound_) return;
    const std::int64_t target = sampleAt(machine - kRenderLag);
    if (target - played_ < kMinChunk) return;
    if (target - played_ > kMaxChunk) played_ = target - kMaxChunk;
    samples_.resize(static_cast<std::size_t>(target - played_));
    audio_.render(played_, samples_);
    // Silence (or the speaker's last faint tail) is left out: the page then
    // schedules nothing at all.
    const bool silent = std::all_of(samples_.begin(), samples_.end(),
                                    [](std::int16_t v) { return v >= -2 && v <= 2; });
    if (silent) {
        played_ = target;
        return;
    }
    const Nanos firstAt = played_ * 1'000'000'000 / kSampleRate;
    const double delayMs = static_cast<double>(pacer_.realAt(firstAt) + kAudioDelay - real) / 1e6;
    web_audio_push(samples_.data(), static_cast<int>(samples_.size()), delayMs);
    played_ = target;
}

}  // namespace

std::unique_ptr<Host> makeWebHost(const WebOptions& options) {
    return std::make_unique<WebHost>(options);
}

}  // namespace host
