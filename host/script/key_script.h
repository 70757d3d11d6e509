#pragma once
// Scripted keys (--keys=SPEC): presses at chosen frames or emulated times,
// for tests, recordings and headless runs.
//
// SPEC is a comma-separated list of AT:KEY.
//   AT   a frame number N (1 for the first frame): the key goes down just
//        before that frame's first statement; or @SECONDS (@2, @0.25): the
//        key goes down once the run has spent that much emulated time (set-up
//        included; it takes far less than a frame). With --repeat both count
//        on from the first run.
//   KEY  a printable character, typed as it is (A is SHIFT+a); or a named
//        key: ESC RETURN SPACE TAB BS STOP HELP HOME INS DEL ROLLUP ROLLDOWN
//        UP DOWN LEFT RIGHT F1..F10 COPY XFER NFER CAPS KANA GRPH CTRL SHIFT;
//        optionally after CTRL+, SHIFT+ and GRPH+ in any order (CTRL+S,
//        GRPH+CTRL+S, SHIFT+F1). After a modifier a letter names its key:
//        CTRL+S is CTRL with the S key, no SHIFT. The key "," is written as
//        itself: 3:,
// Keys due at the same moment go down in the order written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard_bios.h"

namespace machine {
class Machine;
}

namespace host {

struct ScriptedKey {
    bool atFrame = true;  // else at an emulated time
    std::int64_t at = 0;  // frame number, or nanoseconds of emulated time
    machine::KeyPress press;
};

// Where the script ends the run, read from the script alone, for a
// progress bar: the first key, in the order written, that the program
// takes for "stop" rather than a pause, its end, or a key the pause swallows
// (STOP always ends it). None when no key does: the time limit ends the run.
struct ScriptedEnd {
    enum class Kind { None, Frame, Time } kind = Kind::None;
    std::int64_t at = 0;  // frame number, or nanoseconds of emulated time
};

class KeyScript {
public:
    KeyScript() = default;

    // The script for SPEC, or nothing with the reason in `error`.
    static std::optional<KeyScript> parse(std::string_view spec, std::string& error);

    const std::vector<ScriptedKey>& keys() const { return keys_; }
    ScriptedEnd end() const;

    // The keys not yet pressed that are due by the start of `frame`, or by
    // emulated time `emulatedNs`, in script order; they count as pressed.
    std::vector<machine::KeyPress> dueForFrame(std::int64_t frame);
    std::vector<machine::KeyPress> dueAt(std::int64_t emulatedNs);

    // Press the due keys on the machine; true when any went down.
    bool deliverForFrame(machine::Machine& machine, std::int64_t frame);
    bool deliverDue(machine::Machine& machine, std::int64_t emulatedNs);

    // Whether a key at an emulated time is still to come (frame keys cannot
    // come while the program waits between two statements).
    bool timeKeysRemain() const;
    // Whether any key, at a frame or a time, is still to come.
    bool keysRemain() const;
    // The emulated time the next key at a time is due, INT64_MAX for none.
    std::int64_t nextTimeKeyNs() const { return nextTimeKeyNs_; }

private:
    std::vector<machine::KeyPress> takeDue(bool atFrame, std::int64_t upTo);
    void findNextKeys();

    static constexpr std::int64_t NO_KEY = INT64_MAX;

    std::vector<ScriptedKey> keys_;
    std::vector<bool> pressed_;
    std::size_t unpressed_ = 0;
    // The earliest moment of a key not yet pressed, of each kind, or NO_KEY:
    // every frame and every host service asks, and almost always the next
    // key is still to come.
    std::int64_t nextFrameKey_ = NO_KEY;
    std::int64_t nextTimeKeyNs_ = NO_KEY;
};

}  // namespace host
