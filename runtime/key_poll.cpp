// pollKey: the program's way of reading a key.
#include "runtime/key_poll.h"
#include "machine/machine.h"
#include "runtime/scheduler/statement_clock.h"
#include "runtime/session.h"
#include "runtime/startup.h"

namespace rt {

namespace {

// Two-byte keys that start with 0x80 and a letter A..Z: the scan codes of
// the letter keys on the IBM keyboard, which the text codes follow.
constexpr std::uint8_t LETTER_CODES[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct TwoByteKey {
    std::uint8_t second;
    std::uint8_t code;
};
// The editing keys, which start with 0xFF.
constexpr TwoByteKey EDITING_CODES[] = {
    {0x02, 115}, {0x05, 117}, {0x06, 116}, {0x0B, 71}, {0x0C, 119}, {0x0E, 79}, {0x12, 82}, {0x18, 81},
    {0x19, 73},  {0x1A, 118}, {0x1C, 77},  {0x1D, 75}, {0x1E, 72},  {0x1F, 80}, {0x7F, 83}, {0xFE, 3},
};

// The code of a two-byte key, or 0 when it has none.
std::uint8_t twoByteCode(std::uint8_t first, std::uint8_t second) {
    if (first == 0x80) {
        if (second >= 0x20 && second <= 0x29) return static_cast<std::uint8_t>(59 + second - 0x20);
        if (second >= 0x2A && second <= 0x33) return static_cast<std::uint8_t>(84 + second - 0x2A);
        if (second >= 'A' && second <= 'Z') return LETTER_CODES[second - 'A'];
        if (second == 0x02) return 115;
        return 0;
    }
    for (const TwoByteKey& key : EDITING_CODES) {
        if (key.second == second) return key.code;
    }
    return 0;
}

Text bytes(std::uint8_t a) { return Text(1, static_cast<char>(a)); }
Text bytes(std::uint8_t a, std::uint8_t b) { return Text{static_cast<char>(a), static_cast<char>(b)}; }

// Standard input is a file or a pipe: one byte, or a Shift-JIS pair. A pipe
// with nothing in it yet gives no key; the poll never waits for it.
Text pollRedirected(KeyPollState& e, machine::Machine& m) {
    if (!e.redirectedLeadRead) {
        std::uint8_t first = 0;
        const machine::InputRead read = m.readHandle0(first);
        if (read == machine::InputRead::End) endProgram();
        if (read == machine::InputRead::NothingYet) return Text();
        // A lone 0xFE reads as the console's 0xFE does.
        if (!machine::isShiftJisLead(first)) return first == 0xFE ? bytes(0, 0) : bytes(first);
        e.redirectedLead = first;
        e.redirectedLeadRead = true;
    }
    std::uint8_t second = 0;
    const machine::InputRead read = m.readHandle0(second);
    if (read == machine::InputRead::End) endProgram();
    if (read == machine::InputRead::NothingYet) return Text();
    e.redirectedLeadRead = false;
    return bytes(e.redirectedLead, second);
}

// Two tries at a console byte; the byte 0 counts as none.
bool readConsoleByte(machine::Machine& m, std::uint8_t& byte) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m.consoleInputNoWait(byte) && byte != 0) return true;
    }
    return false;
}

bool isGraphSwallowed(std::uint8_t byte) { return byte == 0x1B || byte == 0x08 || byte == 0x09 || byte == 0x0D; }

// The console has something: read until a key comes out or nothing is left.
[[gnu::noinline]] Text pollConsole(machine::Machine& m) {
    for (;;) {
        std::uint8_t first = 0;
        if (!readConsoleByte(m, first)) return Text();
        const std::uint8_t shiftState = m.keyboard.shiftState;
        const bool grph = (shiftState & machine::SHIFT_STATE_GRPH) != 0;
        const bool ctrl = (shiftState & machine::SHIFT_STATE_CTRL) != 0;
        if (grph && isGraphSwallowed(first)) continue;
        const bool shiftJis = machine::isShiftJisLead(first);
        if (first != 0x80 && first != 0xFF && !shiftJis) return first == 0xFE ? bytes(0, 0) : bytes(first);

        std::uint8_t second = 0;
        // The second byte is always there already; only a host that can
        // never deliver one leaves the pair unfinished, and it is dropped.
        const bool completed = m.consoleInputWait(second);
        noteClockMovedOn();
        if (!completed) return Text();
        if (first == 0xFF && second == 0x01) second = 0x0E;
        if (first == 0xFF && (grph || ctrl)) continue;
        if (shiftJis) return bytes(first, second);
        if (first == 0xFF && second == 0xFF) return bytes(255);
        if (first == 0x80 && second == 0x80) return bytes(128);
        if (first == 0xFF && second == 0x10) return bytes(254);
        if (const std::uint8_t code = twoByteCode(first, second); code != 0) return bytes(0, code);
        // No such key: dropped.
    }
}

}  // namespace

Text pollKeyReading() {
    Session& s = session();
    machine::Machine& m = s.machine;
    if (s.startup.inputRedirected) return pollRedirected(s.keyPoll, m);
    if (!m.consoleInputWaiting()) return Text();
    return pollConsole(m);
}

}  // namespace rt
