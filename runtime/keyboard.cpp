#include "runtime/keyboard.h"

#include <optional>

#include "machine/key_characters.h"
#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "runtime/key_decision.h"
#include "runtime/scheduler/host_service.h"
#include "runtime/scheduler/statement_clock.h"
#include "runtime/session.h"
#include "runtime/startup.h"

namespace rt {

namespace {

namespace scan = machine::scan;

KeyboardState& keyboardState() { return session().keyboard; }

constexpr std::uint8_t TRAP_READY = KEY_TRAP_DEFINED | KEY_TRAP_ARMED;

// The key event a scan code in the buffer stands for, or 0. The BIOS stores
// f1..f10 with SHIFT or CTRL under codes of their own; they are the same keys.
int trapEventOf(std::uint8_t code) {
    if (code >= scan::F1 && code <= scan::F10) return code - scan::F1 + 1;
    if (code >= scan::SHIFT_F1 && code < scan::SHIFT_F1 + 10) return code - scan::SHIFT_F1 + 1;
    if (code >= scan::CTRL_F1 && code < scan::CTRL_F1 + 10) return code - scan::CTRL_F1 + 1;
    if (code >= scan::UP && code <= scan::DOWN) return code - scan::UP + 11;
    if (code == scan::HELP) return HELP_EVENT;
    return 0;
}

void raiseNews() {
    keyboardState().keyNews.store(1);
    session().events.pollNeeded.store(1);
}

// Take the entry just stored back out of the buffer.
void removeLastKey(machine::Keyboard& keyboard) {
    keyboard.putPosition = (keyboard.putPosition + machine::KEY_BUFFER_ENTRIES - 1) % machine::KEY_BUFFER_ENTRIES;
    --keyboard.count;
}

enum class Report { Nothing, Key, PauseChange };

Report nextReport(int& event) {
    KeyboardState& k = keyboardState();
    if (k.keyNews.exchange(0) == 0) return Report::Nothing;
    for (int n = 1; n <= KEY_EVENT_COUNT; ++n) {
        const std::uint8_t entry = k.keyTraps[n].load();
        if ((entry & (TRAP_READY | KEY_TRAP_LATCHED)) == (TRAP_READY | KEY_TRAP_LATCHED)) {
            k.keyTraps[n].fetch_and(static_cast<std::uint8_t>(~KEY_TRAP_LATCHED));
            k.keyNews.store(1);
            event = n;
            return Report::Key;
        }
    }
    if (k.pauseRequest.exchange(false)) {
        k.paused.store(!k.paused.load());
        k.keyNews.store(1);
        return Report::PauseChange;
    }
    return Report::Nothing;
}

// One step of the pause: time runs on and the host may deliver a key. A run
// that can never get another key (a headless run whose scripted keys are
// spent) would stay frozen for ever; it ends in order instead, as does a
// run whose host asked to quit.
void waitWhilePaused() {
    Session& s = session();
    if (s.startup.terminating) {
        s.keyboard.paused.store(false);
        return;
    }
    syncEmulatedClock();
    if (s.machine.quitRequested() || !s.machine.waitForKeyStep()) {
        // Inside a batch the pause gives way, so that the batch finishes
        // before the run ends.
        endFromOutside(s);
        s.keyboard.paused.store(false);
    }
    noteClockMovedOn();
}

void noteHandlers(KeyboardState& k, machine::Machine& m) {
    if (k.handlersNoted) return;
    k.savedKeyboardHandler = m.vectors.get(machine::VECTOR_KEYBOARD);
    k.savedStopHandler = m.vectors.get(machine::VECTOR_STOP_KEY);
    k.handlersNoted = true;
}

}  // namespace

void armKey(int n) {
    if (n >= 1 && n <= KEY_EVENT_COUNT) keyboardState().keyTraps[n].fetch_or(KEY_TRAP_ARMED);
}

// A press latched while the key was armed is forgotten with the arming, so
// that arming it again later does not report a stale press.
void disarmKey(int n) {
    if (n >= 1 && n <= KEY_EVENT_COUNT) {
        keyboardState().keyTraps[n].fetch_and(static_cast<std::uint8_t>(~(KEY_TRAP_ARMED | KEY_TRAP_LATCHED)));
    }
}

void keyboardPoll() {
    KeyboardState& k = keyboardState();
    for (;;) {
        int event = 0;
        switch (nextReport(event)) {
            case Report::Key: noteOccurrence(static_cast<std::int16_t>(event)); break;
            case Report::PauseChange: break;
            case Report::Nothing:
                if (!k.paused.load()) return;
                waitWhilePaused();
                break;
        }
    }
}

void stopKeyHook(machine::Machine&) {
    KeyboardState& k = keyboardState();
    if (k.paused.load()) {
        k.pauseRequest.store(true);
        raiseNews();
    }
    std::atomic<std::uint8_t>& trap = k.keyTraps[STOP_EVENT];
    if ((trap.load() & TRAP_READY) == TRAP_READY) {
        trap.fetch_or(KEY_TRAP_LATCHED);
        raiseNews();
    }
    // The platform's own STOP handling does not run while the program does.
}

void keyboardHook(machine::Machine& m) {
    KeyboardState& k = keyboardState();
    machine::Keyboard& keyboard = m.keyboard;
    const std::uint8_t shiftState = keyboard.shiftState;
    const int countBefore = keyboard.count;
    if (k.savedKeyboardHandler != nullptr) k.savedKeyboardHandler(m);

    const bool paused = k.paused.load();
    const bool stored = keyboard.count > countBefore;
    std::uint8_t code = 0;
    if (stored) {
        const int last = (keyboard.putPosition + machine::KEY_BUFFER_ENTRIES - 1) % machine::KEY_BUFFER_ENTRIES;
        code = keyboard.buffer[last].scan;
    } else if (paused && countBefore >= machine::KEY_BUFFER_ENTRIES) {
        // The BIOS had no room for the key. SHIFT and CTRL stay in the
        // buffer during a pause, so it can fill with them; the key that
        // would end the pause must end it all the same. It is judged from
        // the keyboard's port as the BIOS would have stored it; there is
        // nothing to take out.
        const std::optional<machine::KeyEntry> entry = machine::biosKeyEntry(keyboard.port, shiftState);
        if (!entry) return;
        code = entry->scan;
    } else {
        return;
    }
    if (paused) code = static_cast<std::uint8_t>(code & 0x7F);

    // The hook claims the key: tell the program side and take it back out.
    const auto claim = [&] {
        raiseNews();
        if (stored) removeLastKey(keyboard);
    };
    if (const int event = trapEventOf(code); event != 0) {
        std::atomic<std::uint8_t>& trap = k.keyTraps[event];
        if ((trap.load() & TRAP_READY) == TRAP_READY) {
            trap.fetch_or(KEY_TRAP_LATCHED);
            return claim();
        }
    }
    switch (decideKey(code, shiftState, paused, k.networkInstalled)) {
        case KeyDecision::Leave: return;
        case KeyDecision::StartPause:
        case KeyDecision::EndPause: k.pauseRequest.store(true); return claim();
        case KeyDecision::Swallow: return claim();
    }
}

void initKeyboard() {
    Session& s = session();
    KeyboardState& k = s.keyboard;
    machine::Machine& m = s.machine;
    s.events.sources[KEYBOARD_SOURCE_SLOT] = keyboardPoll;
    noteHandlers(k, m);
    if (m.dosVersion().major >= 3) k.networkInstalled = m.networkInstalled();
    k.savedFunctionKeys = m.readFunctionKeys();
    k.functionKeysSaved = true;
    m.writeFunctionKeys(RUNTIME_KEY_ASSIGNMENT);
    m.vectors.set(machine::VECTOR_STOP_KEY, stopKeyHook);
}

void resetKeyboard() {
    Session& s = session();
    KeyboardState& k = s.keyboard;
    machine::Machine& m = s.machine;
    if (!k.hooksInstalled) {
        noteHandlers(k, m);
        m.vectors.set(machine::VECTOR_KEYBOARD, keyboardHook);
        m.vectors.set(machine::VECTOR_STOP_KEY, stopKeyHook);
        k.hooksInstalled = true;
    }
    for (int n = KEY_EVENT_COUNT; n >= 1; --n) {
        m.holdInterrupts();
        disarmKey(n);
        m.releaseInterrupts();
    }
}

void restoreKeyboard() {
    Session& s = session();
    KeyboardState& k = s.keyboard;
    machine::Machine& m = s.machine;
    if (k.handlersNoted) {
        m.vectors.set(machine::VECTOR_KEYBOARD, k.savedKeyboardHandler);
        m.vectors.set(machine::VECTOR_STOP_KEY, k.savedStopHandler);
        k.handlersNoted = k.hooksInstalled = false;
    }
    if (k.functionKeysSaved) {
        m.writeFunctionKeys(k.savedFunctionKeys);
        k.functionKeysSaved = false;
    }
    k.paused.store(false);
    detachStatementClock();
}

}  // namespace rt
