#pragma once
// A host whose keys come from a small key script, as in a headless run: keys
// at emulated times go down when the machine pumps or waits, frame keys when
// the program says a frame starts.
//
// The script is "AT:KEY,..." with AT a frame number or @SECONDS and KEY a
// lower-case letter, a digit or one of the names below, optionally after
// CTRL+. It is a model of the host's key script, kept apart so that the
// tests of the lower layers need no host code.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard_bios.h"
#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "support/keys.h"
#include "support/program.h"

namespace testing_support {

// The scan code of a lower-case letter or digit on the PC-9801 keyboard.
inline std::uint8_t scanOfCharacter(char c) {
    static constexpr std::string_view ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr std::uint8_t ROW_STARTS[] = {machine::scan::Q, machine::scan::A, machine::scan::Z};
    for (int row = 0; row < 3; ++row) {
        if (const auto at = ROWS[row].find(c); at != std::string_view::npos) {
            return static_cast<std::uint8_t>(ROW_STARTS[row] + at);
        }
    }
    if (c == '0') return machine::scan::DIGIT_0;
    if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(machine::scan::DIGIT_1 + (c - '1'));
    throw std::invalid_argument(std::string("no test key for ") + c);
}

inline machine::KeyPress namedTestKey(std::string_view name) {
    namespace scan = machine::scan;
    bool ctrl = false;
    if (name.starts_with("CTRL+")) {
        ctrl = true;
        name.remove_prefix(5);
    }
    struct Named {
        std::string_view name;
        std::uint8_t scan;
    };
    // clang-format off
    static constexpr Named NAMES[] = {
        {"STOP", scan::STOP}, {"INS", scan::INS},   {"CAPS", scan::CAPS},   {"KANA", scan::KANA},
        {"GRPH", scan::GRPH}, {"SHIFT", scan::SHIFT}, {"CTRL", scan::CTRL}, {"ESC", scan::ESC},
    };
    // clang-format on
    for (const Named& n : NAMES) {
        if (n.name == name) return key(n.scan, false, ctrl);
    }
    if (name.size() >= 2 && name[0] == 'F') {
        const int number = std::atoi(std::string(name.substr(1)).c_str());
        if (number >= 1 && number <= 10) return key(static_cast<std::uint8_t>(scan::F1 + number - 1), false, ctrl);
    }
    if (name.size() == 1) {
        const char c = name[0] >= 'A' && name[0] <= 'Z' ? static_cast<char>(name[0] - 'A' + 'a') : name[0];
        return key(scanOfCharacter(c), false, ctrl);
    }
    throw std::invalid_argument("no test key named " + std::string(name));
}

class ScriptedHost : public QuietHost {
public:
    explicit ScriptedHost(std::string_view spec = "") {
        while (!spec.empty()) {
            const auto comma = spec.find(',');
            const std::string_view item = spec.substr(0, comma);
            spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
            const auto colon = item.find(':');
            if (colon == std::string_view::npos) throw std::invalid_argument("no ':' in " + std::string(item));
            Entry e;
            std::string at(item.substr(0, colon));
            if (at.starts_with('@')) {
                e.atFrame = false;
                e.at = static_cast<std::int64_t>(std::strtod(at.c_str() + 1, nullptr) * 1e9 + 0.5);
            } else {
                e.at = std::atoll(at.c_str());
            }
            e.press = namedTestKey(item.substr(colon + 1));
            entries_.push_back(e);
        }
    }

    int pumps = 0;
    int waits = 0;
    int keysPressed = 0;

    void pump(machine::Machine& m) override {
        ++pumps;
        deliver(m, false, m.clock.emulatedNs());
    }
    // Nothing comes before the next key at a time.
    std::int64_t quietUntilNs(const machine::Machine&) override {
        std::int64_t next = INT64_MAX;
        for (const Entry& e : entries_) {
            if (!e.atFrame && !e.pressed) next = std::min(next, e.at);
        }
        return next;
    }
    bool waitForInput(machine::Machine& m, std::int64_t) override {
        ++waits;
        const bool delivered = deliver(m, false, m.clock.emulatedNs());
        bool remain = false;
        for (const Entry& e : entries_) remain = remain || (!e.atFrame && !e.pressed);
        return delivered || remain;
    }
    void frameStarting(machine::Machine& m, std::int32_t frame) override { deliver(m, true, frame); }

private:
    struct Entry {
        bool atFrame = true;
        std::int64_t at = 0;
        machine::KeyPress press;
        bool pressed = false;
    };

    bool deliver(machine::Machine& m, bool frames, std::int64_t upTo) {
        bool any = false;
        for (Entry& e : entries_) {
            if (e.pressed || e.atFrame != frames || e.at > upTo) continue;
            e.pressed = true;
            m.pressKey(e.press);
            ++keysPressed;
            any = true;
        }
        return any;
    }

    std::vector<Entry> entries_;
};

}  // namespace testing_support
