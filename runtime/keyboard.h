#pragma once
// The keyboard's interrupt side: key traps, the pause, and the run time's
// function-key assignment.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "machine/function_keys.h"
#include "machine/interrupts.h"
#include "runtime/events.h"

namespace rt {

// The bits of a keyTraps entry.
inline constexpr std::uint8_t KEY_TRAP_DEFINED = 0x01;  // the key can be trapped
inline constexpr std::uint8_t KEY_TRAP_ARMED = 0x02;
inline constexpr std::uint8_t KEY_TRAP_LATCHED = 0x04;  // pressed, not yet reported

namespace detail {
constexpr machine::FunctionKeyTable makeRuntimeKeyAssignment() {
    machine::FunctionKeyTable table{};
    for (std::size_t i = 0; i < 10; ++i) {
        table[i * machine::FUNCTION_KEY_ENTRY_BYTES] = 0x80;
        table[i * machine::FUNCTION_KEY_ENTRY_BYTES + 1] = static_cast<std::uint8_t>(0x20 + i);
        table[machine::SHIFT_FUNCTION_KEYS_OFFSET + i * machine::FUNCTION_KEY_ENTRY_BYTES] = 0x80;
        table[machine::SHIFT_FUNCTION_KEYS_OFFSET + i * machine::FUNCTION_KEY_ENTRY_BYTES + 1] =
            static_cast<std::uint8_t>(0x2A + i);
    }
    // ROLL UP, ROLL DOWN, INS, DEL, cursor up, left, right, down, HOME/CLR,
    // HELP, SHIFT HOME/CLR.
    constexpr std::uint8_t editing[machine::EDITING_KEY_COUNT] = {0x18, 0x19, 0x12, 0x7F, 0x1E, 0x1D,
                                                                  0x1C, 0x1F, 0x0B, 0x01, 0x0B};
    for (std::size_t i = 0; i < machine::EDITING_KEY_COUNT; ++i) {
        table[machine::EDITING_KEYS_OFFSET + i * machine::EDITING_KEY_ENTRY_BYTES] = 0xFF;
        table[machine::EDITING_KEYS_OFFSET + i * machine::EDITING_KEY_ENTRY_BYTES + 1] = editing[i];
    }
    return table;
}
}  // namespace detail

// What the function and editing keys deliver while the program runs: the
// two-byte sequences that pollKey turns into (0, code).
inline constexpr machine::FunctionKeyTable RUNTIME_KEY_ASSIGNMENT = detail::makeRuntimeKeyAssignment();

struct KeyboardState {
    KeyboardState() {
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 30, 31}) keyTraps[n] = KEY_TRAP_DEFINED;
    }

    // Shared with the interrupt side: each is changed in one indivisible step.
    std::array<std::atomic<std::uint8_t>, KEY_EVENT_COUNT + 1> keyTraps{};  // by key event; [0] unused
    std::atomic<std::uint8_t> keyNews{0};
    std::atomic<bool> pauseRequest{false};
    std::atomic<bool> paused{false};  // changed only by keyboardPoll

    bool networkInstalled = false;
    // What start-up found, so that the end puts exactly that back.
    bool handlersNoted = false;
    machine::InterruptHandler savedKeyboardHandler = nullptr;
    machine::InterruptHandler savedStopHandler = nullptr;
    bool functionKeysSaved = false;
    machine::FunctionKeyTable savedFunctionKeys{};
    bool hooksInstalled = false;
};

void initKeyboard();
void resetKeyboard();
void restoreKeyboard();

// Let the interrupt side latch key event n (1..31), or stop it doing so.
void armKey(int n);
void disarmKey(int n);

// The keyboard's event source: reports latched keys to noteOccurrence and
// holds the program here while it is paused.
void keyboardPoll();

// The interrupt routines on vectors 09h and 06h.
void keyboardHook(machine::Machine& machine);
void stopKeyHook(machine::Machine& machine);

}  // namespace rt
