// The records of SCORES.DAT: five lines of points and a quoted name, read
// back without trusting a byte of them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "platform/error.h"
#include "scores/score_file.h"
#include "scores/score_file_io.h"

using namespace scorefile;

namespace {

constexpr char kCtrlZ = 26;

// The reader of one file's bytes, field by field.
class RecordReader {
  public:
    explicit RecordReader(std::string_view bytes) : in_(bytes.substr(0, bytes.find(kCtrlZ))) {}

    // Nothing but blanks and line ends is left: a trailing empty line is not
    // a record.
    bool atEnd() const {
        for (std::size_t i = at_; i < in_.size(); ++i) {
            if (!isBlank(in_[i]) && !isLineEnd(in_[i])) return false;
        }
        return true;
    }

    std::int32_t readPoints() {
        // Empty lines between records are skipped with the blanks.
        while (at_ < in_.size() && (isBlank(in_[at_]) || isLineEnd(in_[at_]))) ++at_;
        const std::size_t start = at_;
        while (at_ < in_.size() && in_[at_] != ',' && !isBlank(in_[at_]) && !isLineEnd(in_[at_]))
            ++at_;
        const std::int32_t points = scorePoints(in_.substr(start, at_ - start));
        endField();
        return points;
    }

    std::string readName() {
        skipBlanks();
        if (at_ == in_.size()) pc::raiseError(kInputPastEnd, "a record of scores.dat has no name");
        std::string name;
        if (in_[at_] == '"') {
            const std::size_t close = in_.find('"', at_ + 1);
            if (close == std::string_view::npos)
                pc::raiseError(kInputPastEnd, "scores.dat ends inside a quoted name");
            name = in_.substr(at_ + 1, close - at_ - 1);
            at_ = close + 1;
        } else {
            const std::size_t start = at_;
            while (at_ < in_.size() && in_[at_] != ',' && !isLineEnd(in_[at_])) ++at_;
            name = in_.substr(start, at_ - start);
        }
        endField();
        return name;
    }

  private:
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }
    static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

    void skipBlanks() {
        while (at_ < in_.size() && isBlank(in_[at_])) ++at_;
    }

    // After a field: blanks, then one comma or one line end (CR LF, or a lone
    // CR or LF as other editors write them). Anything else stays for the
    // next field.
    void endField() {
        skipBlanks();
        if (at_ == in_.size()) return;
        if (in_[at_] == ',') {
            ++at_;
        } else if (in_[at_] == '\r') {
            ++at_;
            if (at_ < in_.size() && in_[at_] == '\n') ++at_;
        } else if (in_[at_] == '\n') {
            ++at_;
        }
    }

    std::string_view in_;
    std::size_t at_ = 0;
};

}  // namespace

std::string messageExcerpt(std::string_view text) {
    std::string out;
    for (unsigned char c : text.substr(0, 40)) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    if (text.size() > 40) out += "...";
    return out;
}

std::int32_t scorePoints(std::string_view text) {
    const auto notANumber = [&] {
        pc::raiseError(kPathFileAccessError,
                       "the points of a record are not a number: " + messageExcerpt(text));
    };
    const auto overflow = [&] {
        pc::raiseError(kOverflow, "points too large: " + messageExcerpt(text));
    };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty()) return 0;
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') i = 1;

    // The value is `digits` x 10^`exponent`; `digits` has no leading zeros.
    std::string digits;
    std::int64_t exponent = 0;
    bool anyDigit = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        anyDigit = true;
        if (!digits.empty() || text[i] != '0') digits += text[i];
        // A leading zero of the whole part moves nothing.
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            anyDigit = true;
            if (!digits.empty() || text[i] != '0') digits += text[i];
            --exponent;
        }
    }
    if (!anyDigit) notANumber();
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        ++i;
        const bool down = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        if (i == text.size()) notANumber();
        std::int64_t power = 0;
        for (; i < text.size() && isDigit(text[i]); ++i)
            power = std::min<std::int64_t>(power * 10 + (text[i] - '0'), 1'000'000'000);
        exponent += down ? -power : power;
    }
    if (i != text.size()) notANumber();
    if (digits.empty()) return 0;

    // The whole part has this many digits; 2147483648 has ten.
    const std::int64_t wholeDigits = static_cast<std::int64_t>(digits.size()) + exponent;
    if (wholeDigits > 10) overflow();
    std::int64_t value = 0;
    for (std::int64_t k = 0; k < wholeDigits; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        value = value * 10 + (at < digits.size() ? digits[at] - '0' : 0);
    }
    // Rounded as a real stored into an integer: to the nearest, halves to
    // the even neighbour. Below 0.1 nothing rounds up.
    if (wholeDigits >= 0 && static_cast<std::size_t>(wholeDigits) < digits.size()) {
        const std::size_t at = static_cast<std::size_t>(wholeDigits);
        const char first = digits[at];
        const bool moreAfterIt = digits.find_first_not_of('0', at + 1) != std::string::npos;
        if (first > '5' || (first == '5' && (moreAfterIt || value % 2 == 1))) ++value;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min())
        overflow();
    return static_cast<std::int32_t>(value);
}

std::string formatScoreRecords(const HighScoreTable& slots) {
    std::string out;
    for (const HighScoreEntry& slot : slots) {
        std::string name = slot.name;
        std::replace(name.begin(), name.end(), '"', '\'');
        // Ctrl-Z ends the file for the reader, so a name typed with it would
        // cut the table short: it is written as a blank.
        std::replace(name.begin(), name.end(), kCtrlZ, ' ');
        out += std::to_string(slot.points) + ",\"" + name + "\"\r\n";
    }
    return out;
}

HighScoreTable parseScoreRecords(std::string_view bytes) {
    HighScoreTable slots{};
    RecordReader reader(bytes);
    for (HighScoreEntry& slot : slots) {
        if (reader.atEnd()) break;
        slot.points = reader.readPoints();
        slot.name = reader.readName();
    }
    return slots;
}

void sortScoreSlots(HighScoreTable& slots) {
    for (std::size_t j = 0; j < slots.size(); ++j) {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].points < slots[j].points) std::swap(slots[i], slots[j]);
        }
    }
}
