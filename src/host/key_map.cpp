/*
 * Turns host keys and pad controls into PC keys through two tables, one indexed by KeyMap::index
 * and one by PadControl. The constructor fills only the pad's defaults, add overwrites single
 * entries in either table, and the lookups read them back. A host key without an entry stands for
 * itself, while a pad control without one gives nothing.
 */
#include "host/key_map.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "host/script.h"

namespace host {
namespace {

// Must list the controls in the order of PadControl, with none left out: padControlName uses the
// enum value as an index here.
constexpr std::pair<PadControl, std::string_view> kPadNames[] = {
    {PadControl::A, "PadA"},
    {PadControl::B, "PadB"},
    {PadControl::X, "PadX"},
    {PadControl::Y, "PadY"},
    {PadControl::Back, "PadBack"},
    {PadControl::Guide, "PadGuide"},
    {PadControl::Start, "PadStart"},
    {PadControl::LeftStickButton, "PadLeftStick"},
    {PadControl::RightStickButton, "PadRightStick"},
    {PadControl::LeftShoulder, "PadLB"},
    {PadControl::RightShoulder, "PadRB"},
    {PadControl::Up, "PadUp"},
    {PadControl::Down, "PadDown"},
    {PadControl::Left, "PadLeft"},
    {PadControl::Right, "PadRight"},
    {PadControl::StickUp, "PadStickUp"},
    {PadControl::StickDown, "PadStickDown"},
    {PadControl::StickLeft, "PadStickLeft"},
    {PadControl::StickRight, "PadStickRight"},
    {PadControl::LeftTrigger, "PadLT"},
    {PadControl::RightTrigger, "PadRT"},
};

constexpr std::pair<PadControl, std::string_view> kPadDefaults[] = {
    {PadControl::Up, "Left"},
    {PadControl::StickUp, "Left"},
    {PadControl::Down, "Right"},
    {PadControl::StickDown, "Right"},
    {PadControl::A, "LCtrl"},
    {PadControl::B, "LAlt"},
    {PadControl::X, "Space"},
    {PadControl::Y, "PgDn"},
    {PadControl::RightShoulder, "PgDn"},
    {PadControl::Start, "Esc"},
    {PadControl::Back, "F1"},
};

std::optional<PadControl> padByName(std::string_view name) {
    for (const auto& [control, padName] : kPadNames)
        if (sameNameAnyCase(name, padName)) return control;
    return std::nullopt;
}

std::string_view trimmed(std::string_view s) {
    const std::size_t b = s.find_first_not_of(" \t");
    // A blank string has no first character to start from, and substr at npos would throw
    // std::out_of_range.
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

std::string_view padControlName(PadControl control) {
    return kPadNames[static_cast<std::size_t>(control)].second;
}

std::size_t KeyMap::index(const KeyEvent& key) {
    // Pause is tested first because its scan 0x45 would otherwise share entry 69 with the plain
    // key of that code. Other keys fill 0 to 255: scan 0x1D is 29 plain and 157 after the prefix.
    if (key.pause) return 256;
    return static_cast<std::size_t>((key.scan & 0x7F) | (key.extended ? 0x80 : 0));
}

KeyMap::KeyMap() {
    for (const auto& [control, name] : kPadDefaults)
        pad_[static_cast<std::size_t>(control)] = keyByName(name);
}

// Both names are resolved before anything is stored, so a mapping that throws leaves the tables
// unchanged. "Z = LCtrl" splits at the first '=' and loses its blanks, then the entry of Z gets
// the key event of LCtrl.
void KeyMap::add(std::string_view mapping) {
    const std::size_t eq = mapping.find('=');
    if (eq == std::string_view::npos)
        throw KeyMapError("expected HOST=PC (two key names), not '" + excerpt(mapping) + "'");
    const std::string_view from = trimmed(mapping.substr(0, eq));
    const std::string_view to = trimmed(mapping.substr(eq + 1));
    std::optional<KeyEvent> target;
    // "None" leaves `target` empty, which is stored like a key and later read as giving nothing.
    if (!sameNameAnyCase(to, "None")) {
        target = keyByName(to);
        if (!target) throw KeyMapError("unknown PC key '" + excerpt(to) + "'");
    }
    // Pad names are tried before key names, so a name found in kPadNames never reaches keyByName.
    if (std::optional<PadControl> control = padByName(from)) {
        pad_[static_cast<std::size_t>(*control)] = target;
        return;
    }
    std::optional<KeyEvent> source = keyByName(from);
    if (!source) throw KeyMapError("unknown host key '" + excerpt(from) + "'");
    // `set` is stored even with an empty target; without it key() would take "LAlt=None" for an
    // unmapped key and return left Alt.
    keys_[index(*source)] = {true, target};
}

std::optional<KeyEvent> KeyMap::key(const KeyEvent& key) const {
    const Target& t = keys_[index(key)];
    if (!t.set) {
        // Time and direction are levelled so that a release looks up the same PC key as its press;
        // the caller supplies the real ones.
        KeyEvent same = key;
        same.time = 0;
        same.down = true;
        return same;
    }
    return t.pcKey;
}

bool KeyMap::mapped(const KeyEvent& key) const {
    return keys_[index(key)].set;
}

std::optional<KeyEvent> KeyMap::pad(PadControl control) const {
    return pad_[static_cast<std::size_t>(control)];
}

}  // namespace host
