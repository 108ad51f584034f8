#include "pilot.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "flow/game_state.h"
#include "host/script.h"
#include "platform/keyboard.h"

namespace testsupport {
namespace {

constexpr Nanos kMs = 1'000'000;
// How often the pilot looks at the game (and the record measures it).
constexpr Nanos kLook = 2 * kMs;
// How much of what it saw it keeps: more than any reaction time.
constexpr Nanos kMemory = 2000 * kMs;
// The keyboard repeats a held key after 500 ms, then about 11 times a second.
constexpr Nanos kRepeatDelay = 500 * kMs;
constexpr Nanos kRepeatPeriod = 92 * kMs;
// A screen that stands still this long is waiting for a key.
constexpr Nanos kStill = 2000 * kMs;
constexpr std::int16_t kStep = 7;  // the ship moves 7 pixels a key
constexpr std::int16_t kTopmost = 44, kLowest = 345;

// The bands in offsetY (playerY - enemyY) in which the weapons hit.
bool inPhaserBand(int offset) {
    return offset >= -18 && offset <= 17;
}
bool inBeamCatchBand(int offset) {
    return offset >= -43 && offset <= 21;
}
// Below the enemy, where neither its beam nor its bolt is fired or hits,
// and the photons still do.
constexpr std::int16_t kShelterOffset = 32;
constexpr float kLowShield = 25.0f;
constexpr float kTransferShield = 60.0f;

host::KeyEvent key(const char* name) {
    std::optional<host::KeyEvent> k = host::keyByName(name);
    if (!k) throw std::logic_error(std::string("no key ") + name);
    return *k;
}

constexpr const char* kName[] = {"p", "i", "l", "o", "t", "b", "o", "t"};

}  // namespace

Pilot::Pilot(const PilotProfile& profile, std::uint32_t seed) : profile_(profile), rng_(seed) {}

Nanos Pilot::next() const {
    Nanos t = std::min(nextAction_, lastLook_ < 0 ? 0 : lastLook_ + kLook);
    if (!pending_.empty()) t = std::min(t, pending_.begin()->first);
    return t;
}

Nanos Pilot::uniform(Nanos low, Nanos high) {
    return std::uniform_int_distribution<Nanos>(low, high)(rng_);
}

bool Pilot::chance(double p) {
    return std::bernoulli_distribution(p)(rng_);
}

Nanos Pilot::pressGap() {
    const double gap = 1e9 / profile_.pressesPerSecond;
    return static_cast<Nanos>(gap) + uniform(0, static_cast<Nanos>(gap / 4));
}

void Pilot::tap(Nanos t, const char* name, Nanos hold) {
    host::KeyEvent e = key(name);
    e.time = t;
    pending_.emplace(t, e);
    e.time = t + hold;
    e.down = false;
    pending_.emplace(t + hold, e);
}

// How far the arrows pressed since the pilot's view of the game will move
// the ship, by the time it sees them.
int Pilot::movesInFlight(Nanos seenAt) {
    while (!moves_.empty() && moves_.front().first < seenAt - kMemory) moves_.pop_front();
    int pixels = 0;
    for (const auto& [at, move] : moves_)
        if (at > seenAt) pixels += move;
    return pixels;
}

void Pilot::observe(Nanos now, const host::Frame& frame) {
    const bool playing = frame.mode == 12 && game.enemyDamageLimit > 0 && !record_.gameOver;
    if (playing && record_.playStart < 0) {
        record_.playStart = now;
        lastLevel_ = game.level;
        lastDamage_ = game.enemyDamage;
    }
    if (record_.playStart >= 0 && !record_.gameOver) {
        // The time since the last look counts as it stands now.
        const Nanos dt = lastLook_ < 0 ? 0 : now - lastLook_;
        if (playing && inPhaserBand(game.playerY - game.enemyY)) record_.inPhaserBand += dt;
        if (game.level != lastLevel_) {
            for (int l = std::max<int>(lastLevel_, 0); l < game.level && l < PilotRecord::kLevels;
                 ++l)
                if (record_.cleared[static_cast<std::size_t>(l)] == 0)
                    record_.cleared[static_cast<std::size_t>(l)] = now;
            lastLevel_ = game.level;
            lastDamage_ = game.enemyDamage;
        } else if (game.enemyDamage > lastDamage_) {
            // A phaser hit does one point, a photon hit two.
            const int gain = game.enemyDamage - lastDamage_;
            record_.phaserHits += gain % 2;
            record_.photonHits += gain / 2;
            lastDamage_ = game.enemyDamage;
        } else {
            lastDamage_ = game.enemyDamage;  // a new ship: the damage starts over
        }
        if (playing) record_.finalLevel = game.level;
        while (playing && record_.minutesSeen < PilotRecord::kMinutes &&
               now - record_.playStart >= record_.minutesSeen * 60'000 * kMs)
            record_.shipsAtMinute[static_cast<std::size_t>(record_.minutesSeen++)] = game.ships;
        if (frame.mode == 13) {
            record_.gameOver = true;
            record_.end = now;
            record_.finalLevel = game.level;
        }
    }
    if (frame.generation != generation_) {
        generation_ = frame.generation;
        stillSince_ = now;
    }
    lastLook_ = now;
    if (seen_.empty() || now - seen_.back().at >= kLook) {
        seen_.push_back(Seen{now, frame.mode, playing, game.playerY, game.enemyY, game.level,
                             game.photons, game.beamReady, game.transfersUsed, game.enemyCloaked,
                             game.shieldPower, game.phaserPower});
        while (seen_.size() > 2 && now - seen_[1].at > kMemory) seen_.pop_front();
    }
}

void Pilot::take(Nanos now, const host::Frame& frame, std::vector<host::KeyEvent>& out) {
    while (next() <= now) {
        const Nanos t = next();
        if (!pending_.empty() && pending_.begin()->first == t) {
            out.push_back(pending_.begin()->second);
            pending_.erase(pending_.begin());
        } else if (t == nextAction_) {
            observe(t, frame);
            act(t);
        } else {
            observe(t, frame);
        }
    }
    if (lastLook_ < now) observe(now, frame);
}

void Pilot::act(Nanos t) {
    // What it sees now is the screen of a reaction time ago.
    const Nanos late = profile_.reaction + uniform(-profile_.jitter, profile_.jitter);
    const Seen* seen = nullptr;
    for (const Seen& s : seen_)
        if (s.at <= t - late) seen = &s;
    nextAction_ = t + 20 * kMs;
    if (seen == nullptr) return;
    if (t < keysBusyUntil_ && !profile_.overlaps) return;

    if (seen->mode == 13 || (!seen->playing && record_.playStart >= 0 && seen->mode == 0)) {
        // The high score screen: the name, then any key.
        tap(t, nameKeys_ < 8 ? kName[nameKeys_] : "Enter", uniform(40, 90) * kMs);
        ++nameKeys_;
        nextAction_ = t + std::max<Nanos>(pressGap(), 250 * kMs);
        return;
    }
    if (!seen->playing) {
        // The opening: it watches, and once the screen has stood still for a
        // while it takes it for "Hit Any Key to Continue..." and presses one.
        if (record_.playStart < 0) {
            nextAction_ = t + 100 * kMs;
            if (t - stillSince_ >= kStill + late) {
                tap(t, "Enter", uniform(60, 120) * kMs);
                nextAction_ = t + 1000 * kMs;
            }
        }
        return;
    }
    if (profile_.pressesPerSecond <= 0) return;  // it only watches
    play(t, *seen);
}

void Pilot::play(Nanos t, const Seen& seen) {
    nextAction_ = t + pressGap();
    const Nanos hold = uniform(40, 90) * kMs;
    if (pairLeft_ > 0) {
        // The second press of a pair: the one on which the weapon fires.
        --pairLeft_;
        tap(t, pairKey_, hold);
        if (pairKey_[1] == 'C') ++record_.ctrlPresses;
        if (pairKey_[1] == 'A') ++record_.altPresses;
        return;
    }
    // A cloaked enemy cannot be seen: the pilot keeps to where it last was.
    if (seen.enemyCloaked == 0) lastEnemyY_ = seen.enemyY;
    int offset = seen.playerY - lastEnemyY_;
    if (profile_.overlaps) offset += movesInFlight(seen.at);
    if (profile_.transfers && seen.level >= 2 && seen.transfersUsed < 3 &&
        seen.shieldPower < kTransferShield && seen.phaserPower > 10.0f) {
        tap(t, "PgDn", hold);
        return;
    }
    if (profile_.beam && seen.beamReady == 1 && inBeamCatchBand(offset)) {
        tap(t, "Space", hold);
        return;
    }
    const bool shelter = seen.shieldPower < kLowShield;
    const int aim = shelter ? kShelterOffset : profile_.aimOffset;
    const int tolerance = shelter ? 6 : profile_.aimTolerance;
    const int off = offset - aim;
    const bool canGoUp = seen.playerY > kTopmost + kStep - 1;
    const bool canGoDown = seen.playerY < kLowest - kStep + 1;
    const bool arrowHeld = profile_.overlaps && t < keysBusyUntil_;
    if (!arrowHeld && ((off > tolerance && canGoUp) || (off < -tolerance && canGoDown))) {
        const char* arrow = off > 0 ? "Left" : "Right";  // Left moves the ship up
        const int steps = (std::abs(off) + kStep / 2) / kStep;
        int moved = 1;
        if (steps >= 5) {
            // Far off: hold the arrow and let the keyboard repeat it.
            const Nanos held = kRepeatDelay + (steps - 2) * kRepeatPeriod;
            tap(t, arrow, held);
            keysBusyUntil_ = t + held + 30 * kMs;
            // Only the one who overlaps presses other keys meanwhile.
            if (!profile_.overlaps) nextAction_ = keysBusyUntil_;
            moved = steps;
        } else {
            tap(t, arrow, hold);
        }
        if (profile_.overlaps) moves_.emplace_back(t, (off > 0 ? -kStep : kStep) * moved);
        return;
    }
    if (arrowHeld && !inPhaserBand(offset)) return;  // on its way: nothing to hit yet
    // A pair of presses fires the weapon once; the one who overlaps fires
    // while its arrow is still held.
    const bool photon = seen.photons > 0 && (shelter || chance(profile_.photonShare));
    pairKey_ = photon ? "LAlt" : "LCtrl";
    pairLeft_ = 1;
    tap(t, pairKey_, hold);
    if (photon)
        ++record_.altPresses;
    else
        ++record_.ctrlPresses;
}

PilotHost::PilotHost(const PilotProfile& profile, std::uint32_t seed, bool stopAtGameOver)
    : pilot_(profile, seed), stopAtGameOver_(stopAtGameOver) {}

Nanos PilotHost::sync(Nanos now, const host::Frame& frame, std::vector<host::KeyEvent>& events) {
    pilot_.take(now, frame, events);
    if (stopAtGameOver_ && pilot_.record().gameOver) throw host::RunEnd{0, "game over"};
    return std::min(pilot_.next(), now + kLook);
}

Nanos PilotHost::wait(Nanos now, Nanos deadline, const host::Frame& frame,
                      std::vector<host::KeyEvent>& events) {
    pilot_.take(now, frame, events);
    if (stopAtGameOver_ && pilot_.record().gameOver) throw host::RunEnd{0, "game over"};
    if (!events.empty()) return now;
    const Nanos t = std::min({deadline, pilot_.next(), now + kLook});
    pilot_.take(t, frame, events);
    return t;
}

}  // namespace testsupport
