// The keyboard BIOS, the console's reading of the key buffer and the
// function-key service.
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "support/keys.h"
#include "support/quiet_host.h"

namespace {

namespace scan = machine::scan;

using testing_support::key;

// Reads through the console and not from the buffer, so a function key comes out as its assigned
// bytes. The loop ends at the first read that has no byte to give, which leaves nothing waiting
// for a later check.
std::vector<std::uint8_t> drainConsole(machine::Machine& m) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t byte = 0;
    while (m.consoleInputNoWait(byte)) bytes.push_back(byte);
    return bytes;
}

struct EntryCase {
    machine::KeyPress press;
    std::uint8_t character;
    std::uint8_t storedScan;
};

TEST(MachineKeyboard, TheBiosStoresCharacterAndScanCode) {
    // CAPS inverts SHIFT for a letter: alone it gives 'A', together with SHIFT it gives 'a' again.
    // The stored scan code stays 0x1D in both.
    machine::KeyPress caps = key(0x1D);
    caps.caps = true;
    machine::KeyPress capsShift = key(0x1D, true);
    capsShift.caps = true;
    // clang-format off
    const EntryCase cases[] = {
        {key(0x1D), 'a', 0x1D},                 {key(0x1D, true), 'A', 0x1D},
        {caps, 'A', 0x1D},                      {capsShift, 'a', 0x1D},
        {key(scan::C, false, true), 0x03, 0x2B}, {key(scan::S, true, true), 0x13, 0x1E},
        {key(scan::AT, false, true), 0x00, 0x1A}, {key(scan::LEFT_BRACKET, false, true), 0x1B, 0x1B},
        {key(scan::ESC), 0x1B, 0x00},           {key(scan::RETURN), 0x0D, 0x1C},
        {key(scan::DIGIT_1, true), '!', 0x01},  {key(scan::PAD_7), '7', 0x42},
        {key(scan::F1), 0x00, 0x62},            {key(scan::F1 + 2, true), 0x00, 0x84},
        {key(scan::F10, false, true), 0x00, 0x9B}, {key(scan::HOME_CLR, true), 0x1A, 0xAE},
        {key(scan::DEL), 0x7F, 0x39},           {key(scan::SHIFT), 0x00, 0x70},
    };
    // clang-format on
    for (const EntryCase& c : cases) {
        // A new machine for each case means the buffer holds one entry at most, so take can only
        // return the press just made.
        machine::Machine m;
        m.pressKey(c.press);
        machine::KeyEntry entry;
        ASSERT_TRUE(m.keyboard.take(entry)) << int(c.press.scan);
        EXPECT_EQ(entry.character, c.character) << int(c.press.scan);
        EXPECT_EQ(entry.scan, c.storedScan) << int(c.press.scan);
    }
}

TEST(MachineKeyboard, StopAndCopyNeverEnterTheBuffer) {
    machine::Machine m;
    m.pressKey(key(scan::STOP));
    m.pressKey(key(scan::COPY));
    EXPECT_TRUE(m.keyboard.empty());
}

TEST(MachineKeyboard, ShiftStateFollowsThePress) {
    machine::Machine m;
    m.pressKey(key(scan::S, false, true, true));
    EXPECT_EQ(m.keyboard.shiftState, machine::SHIFT_STATE_CTRL | machine::SHIFT_STATE_GRPH);
    // A press replaces the whole shift state and does not add to it, so CTRL and GRPH of the press
    // before must be gone.
    m.pressKey(key(scan::S, true));
    EXPECT_EQ(m.keyboard.shiftState, machine::SHIFT_STATE_SHIFT);
}

TEST(MachineKeyboard, AFullBufferDropsFurtherKeys) {
    machine::Machine m;
    // The modulo keeps the codes within 0x10 to 0x19. The last three presses find the buffer full
    // and are lost themselves; they do not push out the oldest key, so 'q' is still in front.
    for (int i = 0; i < machine::KEY_BUFFER_ENTRIES + 3; ++i) m.pressKey(key(static_cast<std::uint8_t>(0x10 + i % 10)));
    EXPECT_EQ(m.keyboard.count, machine::KEY_BUFFER_ENTRIES);
    const std::vector<std::uint8_t> bytes = drainConsole(m);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(machine::KEY_BUFFER_ENTRIES));
    EXPECT_EQ(bytes.front(), 'q');
    EXPECT_EQ(bytes.back(), 'y');  // the 16th key, 0x15
}

TEST(MachineKeyboard, FunctionKeysComeOutAsTheirAssignment) {
    machine::Machine m;
    // Value-initialised to zero, so the entries not filled below are empty. A zero byte also ends
    // a sequence: f1 delivers two bytes, not its whole entry.
    machine::FunctionKeyTable table{};
    table[0] = 0x80;
    table[1] = 0x20;                                                                    // f1
    table[machine::SHIFT_FUNCTION_KEYS_OFFSET] = 'x';                                   // SHIFT f1
    // DEL has the fourth entry of the editing block, hence the offset of three entries.
    table[machine::EDITING_KEYS_OFFSET + 3 * machine::EDITING_KEY_ENTRY_BYTES] = 0xFF;  // DEL
    table[machine::EDITING_KEYS_OFFSET + 3 * machine::EDITING_KEY_ENTRY_BYTES + 1] = 0x7F;
    m.writeFunctionKeys(table);
    EXPECT_EQ(m.readFunctionKeys(), table);

    m.pressKey(key(scan::F1));
    m.pressKey(key(scan::F1, true));
    m.pressKey(key(scan::DEL));
    m.pressKey(key(scan::F1 + 1));  // empty entry and no character: nothing
    m.pressKey(key(scan::UP));      // empty entry: the BIOS's own code
    m.pressKey(key(0x1D));
    EXPECT_EQ(drainConsole(m), (std::vector<std::uint8_t>{0x80, 0x20, 'x', 0xFF, 0x7F, 0x0B, 'a'}));
}

TEST(MachineKeyboard, DefaultAssignmentGivesEveryKeySomething) {
    machine::Machine m;
    for (std::uint8_t code : {scan::F1, scan::F10, scan::ROLL_UP, scan::HELP}) {
        m.pressKey(key(code));
        // Draining here also empties the console, so the bytes of one key cannot satisfy the check
        // for the next.
        EXPECT_FALSE(drainConsole(m).empty()) << int(code);
    }
}

TEST(MachineKeyboard, WaitingReadEndsWhenNoKeyCanCome) {
    machine::Machine m;
    std::uint8_t byte = 0;
    // With no host attached nothing could press a key during the wait, so the read must return
    // false and not block.
    EXPECT_FALSE(m.consoleInputWait(byte));
    m.pressKey(key(0x1D));
    ASSERT_TRUE(m.consoleInputWait(byte));
    EXPECT_EQ(byte, 'a');
}

TEST(MachineKeyboard, HeldInterruptsDeliverTheirKeysAfterwards) {
    machine::Machine m;
    // Holds nest: after two holds the first release delivers nothing, and only the second lets the
    // keys into the buffer, in the order they were pressed.
    m.holdInterrupts();
    m.holdInterrupts();
    m.pressKey(key(0x1D));
    m.pressKey(key(0x1D + 1));
    EXPECT_TRUE(m.keyboard.empty());
    m.releaseInterrupts();
    EXPECT_TRUE(m.keyboard.empty());
    m.releaseInterrupts();
    EXPECT_EQ(drainConsole(m), (std::vector<std::uint8_t>{'a', 's'}));
}

TEST(MachineKeyboard, FlushDropsTheRestOfASequence) {
    // Answers a wait by pressing 'a', so the blocking read below gets its key from the host after
    // a single wait.
    struct OneKeyHost : machine::HostPort {
        void pump(machine::Machine&) override {}
        bool waitForInput(machine::Machine& m, std::int64_t) override {
            m.pressKey(key(0x1D));
            return true;
        }
        void consoleOutput(std::span<const std::uint8_t>) override {}
        machine::InputRead readStandardInput(std::uint8_t&) override { return machine::InputRead::End; }
        // The wall clock stands still, so the emulated time measured below cannot come from it.
        std::int64_t monotonicNs() override { return 0; }
    } host;
    machine::Machine m;
    m.attachHost(&host);
    m.pressKey(key(scan::F1));  // ESC S under the default assignment
    std::uint8_t byte = 0;
    // Takes only the ESC. The S of the same press is still waiting, so the discard has to drop the
    // unread part of a sequence as well as whole keys.
    ASSERT_TRUE(m.consoleInputNoWait(byte));
    m.discardTypeAhead();
    EXPECT_FALSE(m.consoleInputNoWait(byte));
    const std::int64_t before = m.clock.emulatedNs();
    ASSERT_TRUE(m.consoleInputWait(byte));
    EXPECT_EQ(byte, 'a');
    EXPECT_EQ(m.clock.emulatedNs() - before, machine::KEY_WAIT_STEP_NS);  // the wait let time run on
    m.attachHost(nullptr);
}

}  // namespace

namespace {

// A host whose wall clock moves 4 ms each time the machine waits.
struct SlowWallHost : testing_support::QuietHost {
    std::int64_t nowNs = 0;
    bool waitForInput(machine::Machine&, std::int64_t) override {
        nowNs += 4'000'000;
        return true;
    }
    std::int64_t monotonicNs() override { return nowNs; }
};

TEST(MachineKeyboard, WaitingOnTheWallClockRunsEmulatedTimeAtThePace) {
    for (const double factor : {0.0, 1.0, 0.5, 2.0}) {
        SlowWallHost host;
        machine::Machine m;
        m.attachHost(&host);
        // The clock starts from 0, as the host's nowNs does, so the one wait below accounts for
        // the whole reading.
        m.clock.start(machine::Clock::Source::Wall, 0, 0);
        m.clock.setPaceFactor(factor);
        ASSERT_TRUE(m.waitForKeyStep());
        // The 4 ms of one wait are scaled by the factor: 0.5 gives 2 ms and 2.0 gives 8 ms. A
        // factor of 0 still lets time run at the wall clock's own rate, 4 ms.
        EXPECT_EQ(m.clock.emulatedNs(), static_cast<std::int64_t>(4'000'000 * (factor > 0 ? factor : 1.0))) << factor;
        m.attachHost(nullptr);
    }
}

}  // namespace
