/*
 * Turns the text of a key script into timed key presses and hands each press to the machine once
 * its moment has come. Parsing builds the list of keys, a parallel list of pressed flags and two
 * cached minima: the next frame key and the next time key. The deliver methods test the matching
 * minimum first and return at once when nothing is due; otherwise the due keys are collected,
 * flagged, sorted and pressed, and both minima are found again. A separate walk over the same list
 * predicts where the script ends the run, without touching the flags.
 */
#include "host/script/key_script.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "host/io/quoted.h"
#include "host/keys/pc98_keys.h"
#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "runtime/key_decision.h"

namespace host {

namespace {

constexpr std::int64_t NS_PER_SECOND = 1'000'000'000;
// At 31,622,400 seconds the limit comes to about 3.2e16 nanoseconds, far inside std::int64_t.
constexpr std::int64_t MAX_SECONDS = 86'400LL * 366;  // a year of emulated time is plenty

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

// Empty text is refused, and so is a sign or a space, so std::stoll in parseAt is only handed
// plain digits.
bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// N or @SECONDS.
bool parseAt(std::string_view text, ScriptedKey& key) {
    if (!text.empty() && text.front() == '@') {
        text.remove_prefix(1);
        const std::size_t dot = text.find('.');
        const std::string_view whole = text.substr(0, dot);
        const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
        // A dot needs digits on both sides: @.5 and @2. are refused.
        if (!allDigits(whole) || (dot != std::string_view::npos && !allDigits(fraction))) return false;
        // Checked before the conversion: eight digits cannot overflow std::stoll, and the ninth
        // fraction digit counts single nanoseconds; a tenth would be multiplied by 0.
        if (whole.size() > 8 || fraction.size() > 9) return false;
        const std::int64_t seconds = std::stoll(std::string(whole));
        if (seconds > MAX_SECONDS) return false;
        std::int64_t ns = 0;
        std::int64_t scale = NS_PER_SECOND / 10;
        // For @1.25 the 2 adds 200,000,000 and the 5 adds 50,000,000, so key.at becomes
        // 1,250,000,000.
        for (char ch : fraction) {
            ns += (ch - '0') * scale;
            scale /= 10;
        }
        key.atFrame = false;
        key.at = seconds * NS_PER_SECOND + ns;
        return true;
    }
    if (!allDigits(text) || text.size() > 10) return false;
    const std::int64_t frame = std::stoll(std::string(text));
    if (frame < 1 || frame > std::numeric_limits<std::int32_t>::max()) return false;
    key.atFrame = true;
    key.at = frame;
    return true;
}

// Matches without regard to case, provided name is in capitals. Something must be left after the
// prefix, and text is shortened only on a match.
bool takeModifier(std::string_view& text, std::string_view name) {
    if (text.size() <= name.size() || upper(text.substr(0, name.size())) != name) return false;
    text.remove_prefix(name.size());
    return true;
}

bool parseKey(std::string_view text, machine::KeyPress& press) {
    bool ctrl = false, shift = false, grph = false;
    // Passes repeat until one takes nothing, which allows any order: GRPH+CTRL+S loses GRPH+ in
    // the first pass and CTRL+ in the second.
    for (bool more = true; more;) {
        more = false;
        if (takeModifier(text, "CTRL+")) more = ctrl = true;
        if (takeModifier(text, "SHIFT+")) more = shift = true;
        if (takeModifier(text, "GRPH+")) more = grph = true;
    }
    const bool modified = ctrl || shift || grph;
    if (text.size() == 1) {
        char ch = text.front();
        if (modified && std::isalpha(static_cast<unsigned char>(ch))) {
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        const std::optional<machine::KeyPress> key = keyForCharacter(static_cast<unsigned char>(ch));
        if (!key) return false;
        press = *key;
    } else {
        const std::optional<std::uint8_t> code = scanForKeyName(upper(text));
        if (!code) return false;
        press = machine::KeyPress{};
        press.scan = *code;
    }
    // ctrl and grph come from the prefixes alone, while a shift that the character itself brings
    // is kept beside SHIFT+.
    press.ctrl = ctrl;
    press.grph = grph;
    press.shift = press.shift || shift;
    return true;
}

}  // namespace

std::optional<KeyScript> KeyScript::parse(std::string_view spec, std::string& error) {
    KeyScript script;
    std::size_t pos = 0;
    while (pos < spec.size()) {
        const std::size_t colon = spec.find(':', pos);
        if (colon == std::string_view::npos) {
            error = "--keys: " + quoteForMessage(spec.substr(pos)) + " is not AT:KEY";
            return std::nullopt;
        }
        ScriptedKey key;
        const std::string_view at = spec.substr(pos, colon - pos);
        if (!parseAt(at, key)) {
            error = "--keys: " + quoteForMessage(at) + " is neither a frame number (1 or more) nor @SECONDS";
            return std::nullopt;
        }
        std::size_t end = spec.find(',', colon + 1);
        // In 3:, the search finds the comma at index 2, right after the colon, so end moves to 3
        // and the name is one character long.
        if (end == colon + 1) ++end;  // the key is the comma itself
        // With no further comma end is npos, cut back here to the end of the spec.
        if (end > spec.size()) end = spec.size();
        const std::string_view name = spec.substr(colon + 1, end - colon - 1);
        if (!parseKey(name, key.press)) {
            error = "--keys: " + quoteForMessage(name) + " is not a key (a printable character, or a name such as " +
                    "ESC, RETURN, STOP, F1, UP, optionally after CTRL+, SHIFT+, GRPH+)";
            return std::nullopt;
        }
        script.keys_.push_back(key);
        pos = end;
        if (pos < spec.size()) {
            if (spec[pos] != ',' || pos + 1 == spec.size()) {
                error = "--keys: a key must follow every ','";
                return std::nullopt;
            }
            ++pos;
        }
    }
    // The flags must exist before findNextKeys reads them.
    script.pressed_.assign(script.keys_.size(), false);
    script.unpressed_ = script.keys_.size();
    script.findNextKeys();
    return script;
}

// Earlier moments first, and keys of one moment in the order written.
std::vector<machine::KeyPress> KeyScript::takeDue(bool atFrame, std::int64_t upTo) {
    std::vector<const ScriptedKey*> due;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (!pressed_[i] && keys_[i].atFrame == atFrame && keys_[i].at <= upTo) {
            pressed_[i] = true;
            --unpressed_;
            due.push_back(&keys_[i]);
        }
    }
    // Stable, since due was filled in written order: with 9:B,5:A,5:C, frame 9 gives A, C, B.
    std::stable_sort(due.begin(), due.end(), [](const ScriptedKey* a, const ScriptedKey* b) { return a->at < b->at; });
    std::vector<machine::KeyPress> presses;
    presses.reserve(due.size());
    for (const ScriptedKey* key : due) presses.push_back(key->press);
    findNextKeys();
    return presses;
}

void KeyScript::findNextKeys() {
    // Both restart at NO_KEY, so a kind with no key left reads as none.
    nextFrameKey_ = nextTimeKeyNs_ = NO_KEY;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (pressed_[i]) continue;
        std::int64_t& next = keys_[i].atFrame ? nextFrameKey_ : nextTimeKeyNs_;
        next = std::min(next, keys_[i].at);
    }
}

std::vector<machine::KeyPress> KeyScript::dueForFrame(std::int64_t frame) { return takeDue(true, frame); }
std::vector<machine::KeyPress> KeyScript::dueAt(std::int64_t emulatedNs) { return takeDue(false, emulatedNs); }

bool KeyScript::deliverForFrame(machine::Machine& machine, std::int64_t frame) {
    // A key whose frame was passed over still goes down at the next call, as takeDue takes every
    // moment up to frame.
    if (frame < nextFrameKey_) return false;
    const std::vector<machine::KeyPress> due = dueForFrame(frame);
    for (const machine::KeyPress& press : due) machine.pressKey(press);
    return !due.empty();
}

bool KeyScript::deliverDue(machine::Machine& machine, std::int64_t emulatedNs) {
    if (emulatedNs < nextTimeKeyNs_) return false;
    const std::vector<machine::KeyPress> due = dueAt(emulatedNs);
    for (const machine::KeyPress& press : due) machine.pressKey(press);
    return !due.empty();
}

bool KeyScript::timeKeysRemain() const { return nextTimeKeyNs_ != NO_KEY; }

bool KeyScript::keysRemain() const { return unpressed_ != 0; }

// Replays the key decisions with paused carried from key to key. It ignores pressed_, so the
// answer is the same before, during and after a run.
ScriptedEnd KeyScript::end() const {
    namespace scan = machine::scan;
    bool paused = false;
    for (const ScriptedKey& key : keys_) {
        const machine::KeyPress& p = key.press;
        const ScriptedEnd here{key.atFrame ? ScriptedEnd::Kind::Frame : ScriptedEnd::Kind::Time, key.at};
        if (p.scan == scan::STOP) return here;
        switch (rt::decideKey(p.scan, machine::shiftStateOf(p), paused, false)) {
            case rt::KeyDecision::StartPause: paused = true; break;
            case rt::KeyDecision::EndPause: paused = false; break;
            case rt::KeyDecision::Swallow: break;
            case rt::KeyDecision::Leave:
                // A shift key alone puts nothing the program reads.
                if (paused || (p.scan >= scan::SHIFT && p.scan <= scan::CTRL)) break;
                return here;
        }
    }
    return {};
}

}  // namespace host
