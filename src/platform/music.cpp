#include "platform/music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "platform/error.h"
#include "platform/numbers.h"

namespace pc {
namespace {

// The twelve semitones of octave 6, C up to B; lower octaves halve them.
constexpr std::array<int, 12> kOctave6 = {4186, 4435, 4699, 4978, 5274, 5588,
                                          5920, 6272, 6645, 7040, 7459, 7902};

// Where each letter A..G stands in its octave.
constexpr std::array<int, 7> kLetterSemitone = {9, 11, 0, 2, 4, 5, 7};

[[noreturn]] void illegal() {
    raiseError(5, "bad music text");
}

// Reads a tune from left to right. Blanks and tabs are skipped wherever they
// stand: between the parts of a command ("O 3", "C # 8 .") and between the
// digits of a number too ("L1 6" is L16). Nothing else is skipped: a character
// the language does not know (">", "<", "N", ";", "MB", a newline ...) is
// error 5.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipBlanks();
        return pos_ == text_.size();
    }

    char next() {
        skipBlanks();
        char c = text_[pos_++];
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }

    bool take(char c) {
        skipBlanks();
        if (pos_ == text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    std::optional<int> number() {
        skipBlanks();
        if (pos_ == text_.size() || !isDigit(text_[pos_])) return std::nullopt;
        int value = 0;
        do {
            // Anything this large is out of every range; stop growing it.
            value = std::min(value * 10 + (text_[pos_] - '0'), 1'000'000);
            ++pos_;
            skipBlanks();
        } while (pos_ < text_.size() && isDigit(text_[pos_]));
        return value;
    }

    int numberIn(int low, int high) {
        std::optional<int> n = number();
        if (!n || *n < low || *n > high) illegal();
        return *n;
    }

    int dots() {
        int count = 0;
        while (take('.')) ++count;
        return count;
    }

  private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

void addNote(std::vector<MusicNote>& notes, int frequency, int units, Articulation articulation) {
    int sounded = units;
    int silence = 0;
    if (articulation == Articulation::normal) {
        sounded = std::max(units * 7 / 8, 1);
        silence = units / 8;
    } else if (articulation == Articulation::staccato) {
        sounded = std::max(units * 3 / 4, 1);
        silence = units / 4;
    }
    notes.push_back({frequency, sounded});
    if (silence > 0) notes.push_back({0, silence});
}

}  // namespace

int notePitch(int octave, int semitone) {
    const int divisor = 1 << (6 - octave);
    // Rounded to the nearest hertz, halves up.
    return (2 * kOctave6[semitone] + divisor) / (2 * divisor);
}

// Dots lengthen a note 1.5, 1.75, 1.875 ... times (each dot adds half of what
// the dot before it added). The factor is taken exactly and the dotted length
// rounded once, halves to even, as every real the machine turns into a whole
// number of sound units: T200 L64 is 7 units, with two dots 12 (12.25).
int noteUnits(int tempo, int n, int dots) {
    const int units = 96000 / (tempo * n);
    const double factor = 2.0 - std::ldexp(1.0, -dots);
    return static_cast<int>(roundHalfEven(units * factor));
}

std::vector<MusicNote> parseMusic(std::string_view text, MusicState& state) {
    MusicState s = state;
    std::vector<MusicNote> notes;
    Reader in(text);
    while (!in.atEnd()) {
        const char c = in.next();
        if (c >= 'A' && c <= 'G') {
            int semitone = kLetterSemitone[c - 'A'];
            if (in.take('#') || in.take('+')) {
                // No semitone above B or E within the octave.
                if (c == 'B' || c == 'E') illegal();
                ++semitone;
            } else if (in.take('-')) {
                if (c == 'C' || c == 'F') illegal();
                --semitone;
            }
            int n = s.length;
            if (std::optional<int> own = in.number()) {
                if (*own < 1 || *own > 64) illegal();
                n = *own;
            }
            addNote(notes, notePitch(s.octave, semitone), noteUnits(s.tempo, n, in.dots()),
                    s.articulation);
        } else if (c == 'L') {
            s.length = in.numberIn(1, 64);
        } else if (c == 'O') {
            s.octave = in.numberIn(0, 6);
        } else if (c == 'P') {
            int n = in.numberIn(0, 64);
            int dots = in.dots();
            if (n > 0) notes.push_back({0, noteUnits(s.tempo, n, dots)});
        } else if (c == 'T') {
            s.tempo = in.numberIn(32, 255);
        } else if (c == 'M') {
            if (in.atEnd()) illegal();
            switch (in.next()) {
                case 'F':
                    s.foreground = true;
                    break;
                case 'L':
                    s.articulation = Articulation::legato;
                    break;
                case 'N':
                    s.articulation = Articulation::normal;
                    break;
                case 'S':
                    s.articulation = Articulation::staccato;
                    break;
                default:  // MB (background music) is not part of this machine's language
                    illegal();
            }
        } else {
            illegal();
        }
    }
    state = s;
    return notes;
}

}  // namespace pc
