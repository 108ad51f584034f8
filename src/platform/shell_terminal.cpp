#include "platform/shell_terminal.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/screen.h"

namespace pc {

namespace {

// The game's own text cells go into the emulator as private-use characters,
// one per code page 437 byte, and come back out as that very byte: the box
// and its message survive unchanged however they scroll. Plane 15 is used
// because programs never print it (the private-use block of plane 0 is taken
// by the symbol fonts of fancy prompts).
constexpr std::uint32_t kScreenByteBase = 0xF0000;

// What a character without a code page 437 glyph shows: the small block, the
// nearest the PC has to a modern terminal's box for a missing glyph, and
// unlike '?' it cannot be mistaken for text.
constexpr std::uint8_t kMissingGlyph = 0xFE;

// ANSI colour order (red before blue) and the PC's (blue before red) differ by
// swapping bits 0 and 2; the swap is its own inverse.
constexpr int swapRedBlue(int colour) {
    return (colour & 0x0A) | ((colour & 1) << 2) | ((colour >> 2) & 1);
}

void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The nearest of the 16 text colours of the VGA's palette.
int nearestTextColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        std::uint32_t rgb = paletteRgb(i);
        long dr = static_cast<long>((rgb >> 16) & 0xFF) - r;
        long dg = static_cast<long>((rgb >> 8) & 0xFF) - g;
        long db = static_cast<long>(rgb & 0xFF) - b;
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// The escape sequences that paint `screen`'s text cells into a fresh
// terminal and put its cursor where the screen's cursor stands.
std::string paintScreen(const host::Frame& screen) {
    std::string out;
    int attribute = -1;
    char sequence[32];
    for (int row = 0; row < Terminal::kRows; ++row) {
        std::snprintf(sequence, sizeof sequence, "\x1b[%d;1H", row + 1);
        out += sequence;
        for (int column = 0; column < Terminal::kColumns; ++column) {
            const host::Cell& cell = screen.cells[row * Terminal::kColumns + column];
            if (cell.attribute != attribute) {
                attribute = cell.attribute;
                int fg = attribute & 0x0F, bg = attribute >> 4;
                std::snprintf(sequence, sizeof sequence, "\x1b[0;%d;%dm",
                              (fg < 8 ? 30 : 90) + swapRedBlue(fg & 7),
                              (bg < 8 ? 40 : 100) + swapRedBlue(bg & 7));
                out += sequence;
            }
            if (cell.ch >= 0x20 && cell.ch < 0x7F) {
                out += static_cast<char>(cell.ch);
            } else {
                appendUtf8(out, kScreenByteBase + cell.ch);
            }
        }
    }
    int row = std::clamp(screen.cursorRow, 1, Terminal::kRows);
    int column = std::clamp(screen.cursorColumn, 1, Terminal::kColumns);
    std::snprintf(sequence, sizeof sequence, "\x1b[0m\x1b[%d;%dH", row, column);
    out += sequence;
    return out;
}

// The character a PC key gives with no shift key held, by scan code (main
// keyboard only): what Ctrl and Alt combine with.
char unshiftedCharacter(std::uint8_t scan) {
    static constexpr std::string_view kRowDigits = "1234567890-=";  // 0x02..0x0D
    static constexpr std::string_view kRowQ = "qwertyuiop[]";       // 0x10..0x1B
    static constexpr std::string_view kRowA = "asdfghjkl;'`";       // 0x1E..0x29
    static constexpr std::string_view kRowZ = "\\zxcvbnm,./";       // 0x2B..0x35
    if (scan >= 0x02 && scan <= 0x0D) return kRowDigits[scan - 0x02];
    if (scan >= 0x10 && scan <= 0x1B) return kRowQ[scan - 0x10];
    if (scan >= 0x1E && scan <= 0x29) return kRowA[scan - 0x1E];
    if (scan >= 0x2B && scan <= 0x35) return kRowZ[scan - 0x2B];
    if (scan == 0x39) return ' ';
    return 0;
}

// What Ctrl with that key sends, as a terminal does: Ctrl-A..Ctrl-Z are
// 0x01..0x1A, and a few punctuation keys reach the remaining control codes.
// -1: the key has no control code.
int controlCode(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    switch (c) {
        case ' ':
        case '2':
            return 0x00;
        case '[':
            return 0x1B;
        case '\\':
            return 0x1C;
        case ']':
            return 0x1D;
        case '6':
            return 0x1E;
        case '-':
        case '/':
            return 0x1F;
        default:
            return -1;
    }
}

VTermKey functionKey(int n) {
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + n);
}

// The keys that have names rather than characters: the grey keys, the
// function keys, and the keypad's movement keys while Num Lock is off.
VTermKey namedKey(const RawKeyPress& press) {
    if (press.extended) {
        switch (press.scan) {
            case 0x1C:
                return VTERM_KEY_ENTER;
            case 0x47:
                return VTERM_KEY_HOME;
            case 0x48:
                return VTERM_KEY_UP;
            case 0x49:
                return VTERM_KEY_PAGEUP;
            case 0x4B:
                return VTERM_KEY_LEFT;
            case 0x4D:
                return VTERM_KEY_RIGHT;
            case 0x4F:
                return VTERM_KEY_END;
            case 0x50:
                return VTERM_KEY_DOWN;
            case 0x51:
                return VTERM_KEY_PAGEDOWN;
            case 0x52:
                return VTERM_KEY_INS;
            case 0x53:
                return VTERM_KEY_DEL;
            default:
                return VTERM_KEY_NONE;
        }
    }
    switch (press.scan) {
        case 0x01:
            return VTERM_KEY_ESCAPE;
        case 0x0E:
            return VTERM_KEY_BACKSPACE;
        case 0x0F:
            return VTERM_KEY_TAB;
        case 0x1C:
            return VTERM_KEY_ENTER;
        case 0x57:
            return functionKey(11);
        case 0x58:
            return functionKey(12);
        default:
            break;
    }
    if (press.scan >= 0x3B && press.scan <= 0x44) {
        return functionKey(press.scan - 0x3B + 1);
    }
    // The keypad's digits with Num Lock off (they then give no character).
    if (press.ascii == 0 && press.scan >= 0x47 && press.scan <= 0x53) {
        static constexpr std::array<VTermKey, 13> kKeypad = {
            VTERM_KEY_HOME,     VTERM_KEY_UP,    VTERM_KEY_PAGEUP, VTERM_KEY_NONE, VTERM_KEY_LEFT,
            VTERM_KEY_NONE,     VTERM_KEY_RIGHT, VTERM_KEY_NONE,   VTERM_KEY_END,  VTERM_KEY_DOWN,
            VTERM_KEY_PAGEDOWN, VTERM_KEY_INS,   VTERM_KEY_DEL};
        return kKeypad[press.scan - 0x47];
    }
    return VTERM_KEY_NONE;
}

}  // namespace

struct TerminalCallbacks {
    static int damage(VTermRect rect, void* user) {
        auto* t = static_cast<Terminal*>(user);
        if (t->dirtyTop_ >= t->dirtyBottom_) {
            t->dirtyTop_ = rect.start_row;
            t->dirtyBottom_ = rect.end_row;
            t->dirtyLeft_ = rect.start_col;
            t->dirtyRight_ = rect.end_col;
        } else {
            t->dirtyTop_ = std::min(t->dirtyTop_, rect.start_row);
            t->dirtyBottom_ = std::max(t->dirtyBottom_, rect.end_row);
            t->dirtyLeft_ = std::min(t->dirtyLeft_, rect.start_col);
            t->dirtyRight_ = std::max(t->dirtyRight_, rect.end_col);
        }
        return 1;
    }
    static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            static_cast<Terminal*>(user)->cursorVisible_ = value->boolean != 0;
        }
        return 1;
    }
    static void output(const char* bytes, std::size_t length, void* user) {
        static_cast<Terminal*>(user)->input_.append(bytes, length);
    }
};

namespace {
// Lines scrolled off the top are gone, as on the PC; every other callback
// is left to libvterm's defaults (a moved rectangle is reported as damage).
const VTermScreenCallbacks kScreenCallbacks = {
    .damage = TerminalCallbacks::damage,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = TerminalCallbacks::setTermProp,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};
}  // namespace

Terminal::Terminal(const host::Frame& screen) {
    vt_ = vterm_new(kRows, kColumns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, TerminalCallbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    // Full-screen programs (less, an editor) draw on the alternate screen,
    // and the shell's screen comes back when they end.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    output(paintScreen(screen));
}

Terminal::~Terminal() {
    vterm_free(vt_);
}

void Terminal::output(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

void Terminal::key(const RawKeyPress& press) {
    int mod = (press.shift ? VTERM_MOD_SHIFT : 0) | (press.ctrl ? VTERM_MOD_CTRL : 0) |
              (press.alt ? VTERM_MOD_ALT : 0);
    if (VTermKey named = namedKey(press); named != VTERM_KEY_NONE) {
        vterm_keyboard_key(vt_, named, static_cast<VTermModifier>(mod));
        return;
    }
    char base = press.extended ? 0 : unshiftedCharacter(press.scan);
    if (press.ctrl && base != 0) {
        if (int code = controlCode(base); code >= 0) {
            if (press.alt) input_ += '\x1b';
            input_ += static_cast<char>(code);
            return;
        }
    }
    auto character = static_cast<unsigned char>(press.ascii);
    if (character == 0 && press.alt && base != 0) {
        // Alt with a key gives no character on the PC; a terminal sends the
        // key's character after an Esc.
        bool upper = base >= 'a' && base <= 'z' && (press.shift != press.capsLock);
        character = static_cast<unsigned char>(upper ? base - 'a' + 'A' : base);
    }
    if (character == 0 || character >= 0x80) return;
    if (character < 0x20 || character == 0x7F) {
        if (press.alt) input_ += '\x1b';
        input_ += static_cast<char>(character);
        return;
    }
    vterm_keyboard_unichar(vt_, character, press.alt ? VTERM_MOD_ALT : VTERM_MOD_NONE);
}

std::string Terminal::takeInput() {
    std::string taken;
    taken.swap(input_);
    return taken;
}

std::uint8_t Terminal::glyph(std::uint32_t c) {
    if (c == 0 || c == 0xFFFFFFFF) return ' ';  // blank, or the right half of a wide character
    if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
    if (c >= kScreenByteBase && c < kScreenByteBase + 0x100) {
        return static_cast<std::uint8_t>(c - kScreenByteBase);
    }
    auto found = glyphs_.find(c);
    if (found != glyphs_.end()) return found->second;
    std::string utf8;
    appendUtf8(utf8, c);
    // The code page's own characters, its picture characters for the control
    // codes among them; the rest come back as '?'.
    std::string converted = cp437(utf8);
    std::uint8_t byte = converted.size() == 1 && converted[0] != '?'
                            ? static_cast<std::uint8_t>(converted[0])
                            : kMissingGlyph;
    glyphs_.emplace(c, byte);
    return byte;
}

host::Cell Terminal::cellAt(int row, int column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    auto colour = [this](VTermColor c, int fallback) {
        if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return fallback;
        if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) {
            return (c.indexed.idx & 8) | swapRedBlue(c.indexed.idx & 7);
        }
        vterm_screen_convert_color_to_rgb(screen_, &c);
        return nearestTextColour(c.rgb.red, c.rgb.green, c.rgb.blue);
    };
    // The PC's own text colours where the program asked for none.
    int fg = colour(cell.fg, 7);
    int bg = colour(cell.bg, 0);
    if (cell.attrs.bold) fg |= 8;
    if (cell.attrs.reverse) std::swap(fg, bg);
    return host::Cell{glyph(cell.chars[0]), static_cast<std::uint8_t>(bg << 4 | fg)};
}

bool Terminal::show(host::Frame& screen) {
    bool changed = false;
    for (int row = dirtyTop_; row < dirtyBottom_; ++row) {
        for (int column = dirtyLeft_; column < dirtyRight_; ++column) {
            host::Cell cell = cellAt(row, column);
            host::Cell& shown = screen.cells[row * kColumns + column];
            if (shown.ch != cell.ch || shown.attribute != cell.attribute) {
                shown = cell;
                changed = true;
            }
        }
    }
    dirtyTop_ = dirtyBottom_ = 0;
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    int row = cursor.row + 1, column = std::min(cursor.col, kColumns - 1) + 1;
    if (screen.cursorRow != row || screen.cursorColumn != column ||
        screen.cursorVisible != cursorVisible_) {
        screen.cursorRow = row;
        screen.cursorColumn = column;
        screen.cursorVisible = cursorVisible_;
        changed = true;
    }
    return changed;
}

}  // namespace pc
