// pollKey through the whole keyboard path: key press, BIOS, the run time's
// keyboard hook and function-key assignment, the console, the translation.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "runtime/events.h"
#include "runtime/key_poll.h"
#include "runtime/keyboard.h"
#include "support/keys.h"
#include "support/program.h"
#include "support/quiet_host.h"

using testing_support::key;
using testing_support::runProgram;

namespace {

namespace scan = machine::scan;

// Builds the text byte by byte because many results start with a zero byte, at which a plain
// string literal would end. Taking int also allows values from 0x80 up without a cast at each use.
rt::Text text(std::initializer_list<int> bytes) {
    rt::Text out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

// The pollKey results for the presses, one poll per press, then one more.
std::vector<rt::Text> pollsAfter(const std::vector<machine::KeyPress>& presses, int polls = -1) {
    machine::Machine m;
    std::vector<rt::Text> results;
    runProgram(m, [&] {
        // The presses are made inside the program, while the run time's key assignment is in
        // force, and before the first poll, so they all go through the type-ahead buffer.
        for (const machine::KeyPress& press : presses) m.pressKey(press);
        // The extra poll by default shows that the presses left nothing behind. A test passes its
        // own count when presses and results do not match one to one.
        const int count = polls < 0 ? static_cast<int>(presses.size()) + 1 : polls;
        for (int i = 0; i < count; ++i) results.push_back(rt::pollKey());
    });
    return results;
}

rt::Text firstPollAfter(const machine::KeyPress& press) { return pollsAfter({press}, 1).at(0); }

TEST(PollKey, NothingWaitingGivesTheEmptyTextEveryTime) {
    EXPECT_EQ(pollsAfter({}, 3), (std::vector<rt::Text>{"", "", ""}));
}

TEST(PollKey, KeysTypedAheadComeOutInOrder) {
    EXPECT_EQ(pollsAfter({key(0x1D), key(0x2D, true), key(scan::DIGIT_1)}), (std::vector<rt::Text>{"a", "B", "1", ""}));
}

// Characters no key types come from an input method as their Shift-JIS
// bytes: a pair for a kanji or kana, one byte for half-width kana.
TEST(PollKey, CharactersFromAnInputMethodGiveTheirShiftJisBytes) {
    using testing_support::typedByte;
    // Four presses give three results, since the first two are the halves of one character. The
    // fourth poll must find nothing.
    EXPECT_EQ(pollsAfter({typedByte(0x82), typedByte(0xA0), typedByte(0xB1), key(0x1D)}, 4),
              (std::vector<rt::Text>{text({0x82, 0xA0}), text({0xB1}), "a", ""}));
}

TEST(PollKey, AFullBufferKeepsTheFirstSixteen) {
    std::vector<machine::KeyPress> presses(20, key(0x1D));
    // Index 15 is the sixteenth press. The different letters on both sides of the limit show which
    // key was kept, which twenty equal ones could not.
    presses[15] = key(0x29);  // z, the last one kept
    presses[16] = key(0x2A);  // x, dropped
    const std::vector<rt::Text> results = pollsAfter(presses, 18);
    EXPECT_EQ(results[15], "z");
    EXPECT_EQ(results[16], "");
}

// One press and the text that the first poll after it must give; an empty text means the key gives
// nothing.
struct KeyCase {
    const char* name;
    machine::KeyPress press;
    rt::Text expected;
};

// The run time's assignment turns every function and editing key into a
// code of its own.
TEST(PollKey, FunctionAndEditingKeysUnderTheRunTimeAssignment) {
    // The results are two bytes, a zero and then a code. The codes of f1 to f10 run from 59 to 68
    // and with SHIFT from 84 to 93, while HOME/CLR gives 71 with or without SHIFT.
    const KeyCase cases[] = {
        {"f1", key(scan::F1), text({0, 59})},
        {"f10", key(scan::F10), text({0, 68})},
        {"SHIFT f1", key(scan::F1, true), text({0, 84})},
        {"SHIFT f10", key(scan::F10, true), text({0, 93})},
        {"ROLL UP", key(scan::ROLL_UP), text({0, 81})},
        {"ROLL DOWN", key(scan::ROLL_DOWN), text({0, 73})},
        {"INS", key(scan::INS), text({0, 82})},
        {"DEL", key(scan::DEL), text({0, 83})},
        {"up", key(scan::UP), text({0, 72})},
        {"left", key(scan::LEFT), text({0, 75})},
        {"right", key(scan::RIGHT), text({0, 77})},
        {"down", key(scan::DOWN), text({0, 80})},
        {"HOME/CLR", key(scan::HOME_CLR), text({0, 71})},
        {"SHIFT HOME/CLR", key(scan::HOME_CLR, true), text({0, 71})},
        {"HELP", key(scan::HELP), text({0, 79})},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(firstPollAfter(c.press), c.expected) << c.name;
}

TEST(PollKey, OrdinaryKeys) {
    // GRPH makes ESC and RETURN give nothing but leaves a letter as it is, and CTRL silences a
    // cursor key. A case that expects the empty text has no other key waiting, so nothing can
    // stand in for it.
    const KeyCase cases[] = {
        {"CTRL+C", key(scan::C, false, true), text({3})},
        {"ESC", key(scan::ESC), text({27})},
        {"RETURN", key(scan::RETURN), text({13})},
        {"SPACE", key(scan::SPACE), text({32})},
        {"SHIFT 2", key(scan::DIGIT_1 + 1, true), text({'"'})},
        {"GRPH+ESC", key(scan::ESC, false, false, true), text({})},
        {"GRPH+RETURN", key(scan::RETURN, false, false, true), text({})},
        {"GRPH+a", key(0x1D, false, false, true), text({'a'})},
        {"CTRL+up", key(scan::UP, false, true), text({})},
        {"SHIFT alone", key(scan::SHIFT), text({})},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(firstPollAfter(c.press), c.expected) << c.name;
}

TEST(PollKey, ModifierKeysDoNotHideTheKeyAfterThem) {
    // SHIFT alone does put an entry into the buffer, but one without a character. A single poll
    // has to pass over it and go on to the 'a'.
    EXPECT_EQ(pollsAfter({key(scan::SHIFT), key(0x1D)}, 1).at(0), "a");
}

// The bytes f1 is made to send and the text the first poll must give. Where that text is 'a', the
// sequence was dropped and the poll went on to the next key.
struct SequenceCase {
    std::vector<std::uint8_t> sequence;
    rt::Text expected;
};

// Sequences the console can deliver (through an assignment a program set),
// then the key 'a': what the first poll gives.
TEST(PollKey, TranslationOfConsoleSequences) {
    // clang-format off
    const SequenceCase cases[] = {
        {{0x80, 0x20}, text({0, 59})},   {{0x80, 0x33}, text({0, 93})},  {{0x80, 'A'}, text({0, 30})},
        {{0x80, 'Z'}, text({0, 44})},    {{0x80, 0x02}, text({0, 115})}, {{0x80, 0x80}, text({128})},
        {{0xFF, 0xFF}, text({255})},     {{0xFF, 0x10}, text({254})},    {{0xFF, 0x01}, text({0, 79})},
        {{0xFF, 0x0E}, text({0, 79})},   {{0xFF, 0xFE}, text({0, 3})},   {{0xFF, 0x0C}, text({0, 119})},
        {{0xFE}, text({0, 0})},          {{0x82, 0xA0}, text({0x82, 0xA0})},
        {{0xFF, 0x40}, text({'a'})},     {{0x80, 0x7A}, text({'a'})},    {{0x00, 0x00}, text({'a'})},
    };
    // clang-format on
    for (const SequenceCase& c : cases) {
        machine::Machine m;
        rt::Text result;
        runProgram(m, [&] {
            // Read and changed inside the program, because the run time puts its own table in
            // place for the run. Only the first entry, that of f1, is replaced.
            machine::FunctionKeyTable table = m.readFunctionKeys();
            for (std::size_t i = 0; i < machine::FUNCTION_KEY_ENTRY_BYTES; ++i) {
                // The rest of the entry is zeroed so that no byte of the old assignment follows a
                // short sequence such as the single 0xFE.
                table[i] = i < c.sequence.size() ? c.sequence[i] : 0;
            }
            m.writeFunctionKeys(table);
            m.pressKey(key(scan::F1));
            // Shows how much of the sequence the poll used up: a sequence that gives no key must
            // not hide this one or end the poll with an empty text.
            m.pressKey(key(0x1D));
            result = rt::pollKey();
        });
        // The bytes are printed as int because a uint8_t would come out as a character, and the
        // size is checked because one sequence has no second byte.
        EXPECT_EQ(result, c.expected) << int(c.sequence[0]) << "," << int(c.sequence.size() > 1 ? c.sequence[1] : 0);
    }
}

TEST(PollKey, ArmedKeysNeverReachIt) {
    machine::Machine m;
    // A start value the poll cannot give here, so an empty result below must come from the poll.
    rt::Text result = "unset";
    runProgram(m, [&] {
        rt::setEventHandler(1, [] { rt::returnFromHandler(); });
        rt::enableEvent(1);
        m.pressKey(key(scan::F1));
        // The trap for event 1 claims f1 with SHIFT as well. No statement boundary is passed
        // before the poll, so both keys are already kept from it at the press, not by a delivery.
        m.pressKey(key(scan::F1, true));
        result = rt::pollKey();
    });
    EXPECT_EQ(result, "");
}

TEST(PollKey, UserAssignmentIsBackAfterTheRun) {
    machine::Machine m;
    // Taken before the run for comparison: the run time swaps in its own table at the start and
    // must put this one back at the end.
    const machine::FunctionKeyTable user = m.readFunctionKeys();
    machine::FunctionKeyTable during{};
    runProgram(m, [&] { during = m.readFunctionKeys(); });
    EXPECT_EQ(during, rt::RUNTIME_KEY_ASSIGNMENT);
    EXPECT_EQ(m.readFunctionKeys(), user);
    m.pressKey(key(scan::F1));
    std::uint8_t byte = 0;
    ASSERT_TRUE(m.consoleInputNoWait(byte));
    EXPECT_EQ(byte, user[0]);
}

TEST(PollKey, TheRuntimeAssignmentLayout) {
    const machine::FunctionKeyTable& t = rt::RUNTIME_KEY_ASSIGNMENT;
    EXPECT_EQ(t[0], 0x80);
    EXPECT_EQ(t[1], 0x20);
    EXPECT_EQ(t[2], 0x00);
    // The entry of SHIFT f10: nine entries of 16 bytes into the SHIFT block, and there its second
    // byte. The pair 0x80 0x33 is the one the poll translates to 0, 93.
    EXPECT_EQ(t[machine::SHIFT_FUNCTION_KEYS_OFFSET + 9 * 16 + 1], 0x33);
    // The last editing entry, counted back from the end of the table.
    EXPECT_EQ(t[machine::FUNCTION_KEY_TABLE_BYTES - 6], 0xFF);  // SHIFT HOME/CLR
    EXPECT_EQ(t[machine::FUNCTION_KEY_TABLE_BYTES - 5], 0x0B);
}

// Gives a machine whose standard input comes from the given bytes and not from the keyboard.
// Iterating over the string converts each char to an unsigned byte, so 0x82 arrives as 0x82.
machine::Machine redirectedMachine(const std::string& input) {
    machine::Machine m;
    m.setDeviceInfo(0, machine::DeviceInfo{false, false, false});
    m.setStandardInputBytes(std::vector<std::uint8_t>(input.begin(), input.end()));
    return m;
}

TEST(PollKey, RedirectedInputGivesItsBytes) {
    machine::Machine m = redirectedMachine("AB\x82\xA0\xFE");
    std::vector<rt::Text> results;
    runProgram(m, [&] {
        m.pressKey(key(0x1D));  // the keyboard is not read
        // Five bytes make four results: the pair 0x82 0xA0 is one character, and a lone 0xFE
        // becomes the two zero bytes.
        for (int i = 0; i < 4; ++i) results.push_back(rt::pollKey());
    });
    EXPECT_EQ(results, (std::vector<rt::Text>{"A", "B", text({0x82, 0xA0}), text({0, 0})}));
}

// A pipe that has sent nothing yet gives no key, and the poll goes on at
// once; a Shift-JIS pair split across the wait is kept whole.
TEST(PollKey, RedirectedInputWithNothingYetGivesNoKey) {
    constexpr int NOTHING_YET = -1;
    struct TricklingHost : testing_support::QuietHost {
        // Traced poll by poll: nothing, 'A', then 0x82 with nothing after it, nothing again, 0xA0
        // completing the pair, nothing. The lead byte has to be kept between polls while they
        // return the empty text.
        std::vector<int> reads{NOTHING_YET, 'A', 0x82, NOTHING_YET, NOTHING_YET, 0xA0, NOTHING_YET};
        std::size_t next = 0;
        machine::InputRead readStandardInput(std::uint8_t& byte) override {
            // Past the script the input is at its end, which is the only way out of the endless
            // polling loop below.
            if (next >= reads.size()) return machine::InputRead::End;
            const int read = reads[next++];
            if (read == NOTHING_YET) return machine::InputRead::NothingYet;
            byte = static_cast<std::uint8_t>(read);
            return machine::InputRead::Byte;
        }
    } host;
    machine::Machine m;
    m.setDeviceInfo(0, machine::DeviceInfo{false, false, false});
    m.attachHost(&host);
    std::vector<rt::Text> results;
    const testing_support::ProgramRun run = runProgram(m, [&] {
        for (;;) results.push_back(rt::pollKey());
    });
    m.attachHost(nullptr);
    EXPECT_EQ(results, (std::vector<rt::Text>{"", "A", "", "", text({0x82, 0xA0}), ""}));
    EXPECT_EQ(run.result.exitCode, 0);  // the end of the input ended it
}

TEST(PollKey, EndOfRedirectedInputEndsTheProgramInOrder) {
    // Two ends of input: no byte at all, and a lead byte whose second half never comes. The lone
    // lead byte is not given as a key either.
    for (const char* input : {"", "\x82"}) {
        machine::Machine m = redirectedMachine(input);
        bool after = false;
        const testing_support::ProgramRun run = runProgram(m, [&] {
            rt::pollKey();
            // Not reached: the poll that meets the end of the input ends the program and does not
            // return.
            after = true;
        });
        EXPECT_FALSE(after);
        EXPECT_EQ(run.result.exitCode, 0);
        EXPECT_EQ(run.result.runtimeErrorCode, 0);
        EXPECT_EQ(run.console.find("module="), std::string::npos);  // no report
    }
}

// The question the program asks before every step, whether the poll's
// answer differs from the empty text, reads the keys the poll reads.
TEST(PollKey, WhetherAKeyCameAnswersAsComparingThePoll) {
    machine::Machine typed;
    std::vector<bool> answers;
    runProgram(typed, [&] {
        typed.pressKey(key(0x1D));
        typed.pressKey(key(scan::F1));
        // The whole two-byte sequence of f1 counts as one key, so two presses give true twice and
        // then false.
        for (int i = 0; i < 3; ++i) answers.push_back(rt::pollKeyGivesAKey(rt::session()));
        typed.pressKey(key(0x2D, true));
        // Asking takes the key away just as a poll does. 'a' and f1 are used up, so this poll gets
        // the new key and not an older one.
        answers.push_back(rt::pollKey() == "B");
    });
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false, true}));

    machine::Machine redirected = redirectedMachine("A\x82\xA0");
    answers.clear();
    bool after = false;
    const testing_support::ProgramRun run = runProgram(redirected, [&] {
        // Three bytes but two keys, since 0x82 0xA0 is one character; a third question therefore
        // meets the end of the input.
        for (int i = 0; i < 2; ++i) answers.push_back(rt::pollKeyGivesAKey(rt::session()));
        rt::pollKeyGivesAKey(rt::session());  // the end of the input ends the program
        after = true;
    });
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_FALSE(after);
    EXPECT_EQ(run.result.exitCode, 0);
}

// The result is exactly -1, 0 or 1. The byte 0x80 must sort after "A", which a comparison of
// signed chars would reverse. Length counts only when one text is the start of the other: 255
// alone is greater than 254, 1. A zero byte does not end a text, so 0, 59 and 0, 60 differ.
TEST(CompareText, OrdersByUnsignedBytesThenLength) {
    struct Case {
        rt::Text a, b;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {"", "", 0},       {"A", "", 1},         {"", "A", -1},         {"A", "AB", -1},
        {"AB", "A", 1},    {"AB", "AB", 0},      {"B", "AB", 1},        {text({0x80}), "A", 1},
        {text({0, 59}), text({0, 60}), -1},      {text({255}), text({254, 1}), 1},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(rt::compareText(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

}  // namespace
