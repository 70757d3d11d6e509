// Start-up, termination, the error report and the command tail.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/scan_codes.h"
#include "runtime/error_codes.h"
#include "runtime/messages.h"
#include "runtime/session.h"
#include "runtime/startup.h"
#include "support/keys.h"
#include "support/program.h"
#include "support/sjis.h"

using testing_support::key;
using testing_support::ProgramRun;
using testing_support::runProgram;
using testing_support::sjis;

namespace {

// A host that types one key as soon as the machine waits for one.
class KeyTypingHost : public testing_support::QuietHost {
public:
    // Counts how often the machine had to wait, which tells whether the prompt asked for a key at
    // all.
    int waits = 0;
    bool waitForInput(machine::Machine& m, std::int64_t) override {
        ++waits;
        // Stores the key straight into the buffer and returns true to report that input has come,
        // so one wait is enough to end the prompt.
        m.keyboard.store({'a', 0x1D});
        return true;
    }
};

// A fixed location, so the module line can be compared as exact text: it prints as 1234:00AB.
const rt::CodeLocation SOMEWHERE{0x1234, 0x00AB};

}  // namespace

// A normal end prints no module line; that line belongs to the error report.
TEST(StartUp, NormalEndRunsTheMainRoutineAndExitsZero) {
    machine::Machine m;
    bool ran = false;
    const ProgramRun run = runProgram(m, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(run.result.runtimeErrorCode, 0);
    EXPECT_EQ(run.console.find("module="), std::string::npos);
}

// Each round ends in an error, so anything a broken-off run left in the process-wide session would
// disturb the next start.
TEST(StartUp, RunsAgainAndAgainInOneProcess) {
    for (int i = 0; i < 3; ++i) {
        machine::Machine m;
        const ProgramRun run = runProgram(m, [] { rt::raiseRuntimeError(7); });
        EXPECT_EQ(run.result.exitCode, 0);
        EXPECT_EQ(run.result.runtimeErrorCode, 7);
    }
}

// The completely empty console shows that the version check comes before any screen escape or
// message is written.
TEST(StartUp, VersionBelowTwoEndsSilently) {
    machine::MachineConfig config;
    config.version = {1, 25};
    machine::Machine m(config);
    bool ran = false;
    const ProgramRun run = runProgram(m, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_TRUE(run.console.empty());
}

// Version 2.0 gets a message where 1.25 gets none. The console text is compared with its escapes
// left in, so start-up must fail before it takes the display over.
TEST(StartUp, VersionBelowTwoTenReportsOnlyTheMessage) {
    machine::MachineConfig config;
    config.version = {2, 0};
    machine::Machine m(config);
    bool ran = false;
    const ProgramRun run = runProgram(m, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(run.result.runtimeErrorCode, 0x9800);
    // The message between two line ends; no module line and no prompt.
    EXPECT_EQ(run.console, "\r\n" + sjis("MS-DOS 2.10 以降が必要です") + "\r\n");
}

// The lowest accepted version: the limit itself belongs to the allowed range.
TEST(StartUp, VersionTwoTenIsEnough) {
    machine::MachineConfig config;
    config.version = {2, 10};
    machine::Machine m(config);
    bool ran = false;
    runProgram(m, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(StartUp, DamagedMemoryChainIsAStartUpFailure) {
    machine::Machine broken;
    // Has to be set before runProgram, since the chain is examined during start-up, ahead of the
    // main routine.
    broken.memory().chainDamaged = true;
    bool ran = false;
    const ProgramRun run = runProgram(broken, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(run.result.runtimeErrorCode, 0x9803);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(run.console, "\r\n" + sjis("メモリにエラーが発生しました") + "\r\n");
}

// Start-up replaces the divide handler and turns Ctrl-Break checking off; termination must return
// both to what the user had.
TEST(StartUp, TakesAndGivesBackTrapVectorsAndCtrlBreak) {
    machine::Machine m;
    auto userHandler = [](machine::Machine&) {};
    // A handler and a setting that differ from those used while running, so that giving them back
    // can be told from leaving them as they are.
    m.vectors.set(machine::VECTOR_DIVIDE_ERROR, userHandler);
    m.setCtrlBreakChecking(true);
    bool sawOwnTrap = false;
    bool ctrlBreakOff = false;
    // The body just notes what it sees, because the borrowed state is visible only until the
    // program ends.
    runProgram(m, [&] {
        sawOwnTrap = m.vectors.get(machine::VECTOR_DIVIDE_ERROR) != userHandler;
        ctrlBreakOff = !m.ctrlBreakChecking();
    });
    EXPECT_TRUE(sawOwnTrap);
    EXPECT_TRUE(ctrlBreakOff);
    EXPECT_EQ(m.vectors.get(machine::VECTOR_DIVIDE_ERROR), userHandler);
    EXPECT_TRUE(m.ctrlBreakChecking());
}

// The interrupt goes through the vectors that start-up has filled, and the trap turns it into an
// ordinary run-time error with exit code 0.
TEST(StartUp, DivideTrapRaisesError11AndOverflowTrapError6) {
    for (const auto& trap : {std::pair{machine::VECTOR_DIVIDE_ERROR, 11}, {machine::VECTOR_OVERFLOW, 6}}) {
        const auto [vector, code] = trap;
        const std::uint8_t raised = vector;  // clang 14 cannot capture a structured binding
        machine::Machine m;
        const ProgramRun run = runProgram(m, [&] { m.raiseInterrupt(raised); });
        EXPECT_EQ(run.result.runtimeErrorCode, code);
        EXPECT_EQ(run.result.exitCode, 0);
    }
}

// The capacity follows the memory the machine has at start-up and is not a fixed size.
TEST(StartUp, TableStorageIsWhatMemoryOffers) {
    machine::Machine m;
    std::size_t capacity = 0;
    runProgram(m, [&] { capacity = rt::session().tables.capacity(); });
    // A 640 KB machine leaves room for the largest crawler tables.
    EXPECT_GT(capacity, 3u * 65520 + 728 * 6);

    machine::Machine small;
    // Must precede the run. The same variable is used again, so the large capacity left from the
    // first run would fail the upper bound if this run did not set it.
    small.setAvailableMemory(100 * 1024);
    runProgram(small, [&] { capacity = rt::session().tables.capacity(); });
    EXPECT_LT(capacity, 100u * 1024);
    EXPECT_GT(capacity, 0u);
}

// Covers the full report with both handles on the console: message, module line, then the prompt,
// which waits once.
TEST(ErrorReport, InteractiveConsoleShowsReportModuleLineAndPrompt) {
    machine::Machine m;
    KeyTypingHost host;
    m.attachHost(&host);
    const ProgramRun run = runProgram(m, [] { rt::raiseRuntimeErrorAt(7, SOMEWHERE); });
    EXPECT_EQ(run.result.exitCode, 0);
    // The escapes that hide and show the function key line are mixed into the console text and
    // have to be taken out before an exact comparison.
    EXPECT_EQ(testing_support::withoutEscapes(run.console), "\r\n" + sjis("メモリが足りません(ERR=7)") +
                                                                "\r\nmodule=KELWIN_5 at address 1234:00AB\r\n" +
                                                                "\r\n" + sjis("何かキーを押してください") + "\r\n");
    EXPECT_EQ(host.waits, 1);
}

TEST(ErrorReport, RedirectedHandleSkipsThePrompt) {
    // Each handle is redirected alone, so either one is enough to drop the prompt. The message and
    // the module line are still written.
    for (int handle : {0, 1}) {
        machine::Machine m;
        m.setDeviceInfo(handle, machine::DeviceInfo{false, false, false});
        KeyTypingHost host;
        m.attachHost(&host);
        const ProgramRun run = runProgram(m, [] { rt::raiseRuntimeErrorAt(9, SOMEWHERE); });
        EXPECT_EQ(testing_support::withoutEscapes(run.console),
                  "\r\n" + sjis("配列の添字が許される範囲にありません(ERR=9)") +
                      "\r\nmodule=KELWIN_5 at address 1234:00AB\r\n")
            << "handle " << handle;
        EXPECT_EQ(host.waits, 0);
    }
}

TEST(ErrorReport, ADeviceThatIsNeitherConsoleCountsAsRedirected) {
    machine::Machine m;
    // Handle 1 is a device here but not a console. Being a device is not enough for the prompt to
    // appear.
    m.setDeviceInfo(1, machine::DeviceInfo{true, false, false});
    KeyTypingHost host;
    m.attachHost(&host);
    runProgram(m, [] { rt::raiseRuntimeError(5); });
    EXPECT_EQ(host.waits, 0);
}

TEST(ErrorReport, KeysTypedBeforeThePromptAreDiscarded) {
    machine::Machine m;
    KeyTypingHost host;
    m.attachHost(&host);
    const ProgramRun run = runProgram(m, [&] {
        // Two keys are waiting before the error. If the prompt accepted one of them, the host
        // would not be asked and waits would stay 0.
        m.keyboard.store({'x', 0x29});
        m.keyboard.store({'y', 0x15});
        rt::raiseRuntimeError(6);
    });
    // Both waiting keys were thrown away; the prompt still waited for a new one.
    EXPECT_EQ(host.waits, 1);
    // The key that answered the prompt is taken out of the buffer as well, not just looked at.
    EXPECT_TRUE(m.keyboard.empty());
    EXPECT_EQ(run.result.exitCode, 0);
}

// The prompt waits for a key: SHIFT, CTRL and the lock keys alone are no
// key, nor is CTRL+S; a function key is one.
TEST(ErrorReport, ThePromptWaitsForARealKey) {
    namespace scan = machine::scan;
    struct Case {
        const char* what;
        std::vector<machine::KeyPress> presses;  // one each time the machine waits
    };
    // In each list the last press is the one that should end the prompt. F1 and CTRL+C stand alone
    // because they are enough by themselves.
    const Case cases[] = {
        {"SHIFT", {key(scan::SHIFT, true), key(scan::A)}},
        {"CTRL", {key(scan::CTRL, false, true), key(scan::A)}},
        {"GRPH, CAPS, KANA", {key(scan::GRPH, false, false, true), key(scan::CAPS), key(scan::KANA), key(scan::A)}},
        {"CTRL+S", {key(scan::S, false, true), key(scan::A)}},
        {"f1", {key(scan::F1)}},
        {"CTRL+C", {key(scan::C, false, true)}},
    };
    for (const Case& c : cases) {
        struct PressingHost : testing_support::QuietHost {
            std::vector<machine::KeyPress> presses;
            std::size_t waits = 0;
            bool waitForInput(machine::Machine& m, std::int64_t) override {
                // With the list used up no more input can come, which false reports; a prompt
                // still waiting then is not fed further keys.
                if (waits >= presses.size()) return false;
                // Goes through pressKey and not straight into the buffer, so that shift and lock
                // keys and CTRL+S get the treatment of real key presses.
                m.pressKey(presses[waits++]);
                return true;
            }
        } host;
        host.presses = c.presses;
        machine::Machine m;
        m.attachHost(&host);
        const ProgramRun run = runProgram(m, [] { rt::raiseRuntimeErrorAt(7, SOMEWHERE); });
        m.attachHost(nullptr);
        // A smaller count would mean that a press which is no key had ended the prompt: the GRPH,
        // CAPS, KANA case needs all four.
        EXPECT_EQ(host.waits, c.presses.size()) << c.what;
        EXPECT_EQ(run.result.exitCode, 0) << c.what;
    }
}

TEST(ErrorReport, NumberWithoutEntryUsesTheUndefinedText) {
    EXPECT_EQ(rt::messageText(rt::messageKeyOf(200)), sjis("未定義のエラーが発生しました(ERR=?\?)"));
    EXPECT_EQ(rt::messageText(rt::messageKeyOf(7)), sjis("メモリが足りません(ERR=7)"));
    // A number that is already a message key passes through unchanged, while a small one such as 7
    // is mapped to its entry.
    EXPECT_EQ(rt::messageKeyOf(0x9007), 0x9007);
}

TEST(ErrorReport, MessageTableTextsAreExact) {
    // For the run-time errors the low byte of the key is the number shown in the text: 0x100B
    // holds ERR=11. 0x10FF is the text for numbers without an entry.
    const std::pair<std::uint16_t, const char*> table[] = {
        {0x1002, "構文に誤りがあります(ERR=2)"},
        {0x1005, "引数が許される範囲ではありません(ERR=5)"},
        {0x1006, "計算結果がオーバーフローしました(ERR=6)"},
        {0x1007, "メモリが足りません(ERR=7)"},
        {0x1009, "配列の添字が許される範囲にありません(ERR=9)"},
        {0x100B, "0 で除算しました(ERR=11)"},
        {0x100D, "変数,式の型が一致しません(ERR=13)"},
        {0x100E, "文字領域が足りません(ERR=14)"},
        {0x1010, "文字式が複雑すぎます(ERR=16)"},
        {0x10FF, "未定義のエラーが発生しました(ERR=?\?)"},
        {0x8007, "何かキーを押してください"},
        {0x8008, "\r\n"},
        {0x800B, "module="},
        {0x800C, " at address "},
        {0x9007, "スタック領域が足りません"},
        {0x9800, "MS-DOS 2.10 以降が必要です"},
        {0x9802, "メモリが足りません"},
        {0x9803, "メモリにエラーが発生しました"},
        {0x9804, "ヒープ領域が不正です"},
    };
    for (const auto& [key, text] : table) {
        // Asked separately because messageText gives the undefined-error text for a missing key
        // and so does not report that the entry is absent.
        EXPECT_TRUE(rt::hasMessage(key)) << std::hex << key;
        EXPECT_EQ(rt::messageText(key), sjis(text)) << std::hex << key;
    }
}

// The same error raised at two places must report two addresses. Keep the calls on separate lines,
// as the address is formed from the line of the call.
TEST(ErrorReport, AddressComesFromTheFailingCallSite) {
    machine::Machine a, b;
    const ProgramRun first = runProgram(a, [] { rt::raiseRuntimeError(7); });
    const ProgramRun second = runProgram(b, [] { rt::raiseRuntimeError(7); });
    const auto addressOf = [](const std::string& console) {
        const auto at = console.find(" at address ");
        // " at address " is 12 characters long; the 9 after it are four digits, a colon and four
        // digits.
        return console.substr(at + 12, 9);
    };
    const std::string one = addressOf(first.console), two = addressOf(second.console);
    EXPECT_NE(one, two);
    for (const std::string& address : {one, two}) {
        // Stops before the indexing below if the text is shorter than expected.
        ASSERT_EQ(address.size(), 9u);
        EXPECT_EQ(address[4], ':');
        // Position 4 is left out because it holds the colon. Letters must be upper case; digits
        // pass since they are not lower case.
        for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_TRUE(std::isxdigit(address[i]) && !std::islower(address[i]));
    }
}

// This path differs from a run-time error: exit code 255 instead of 0, a text of its own, and
// neither module line nor prompt.
TEST(ErrorReport, LowLevelFailureExits255) {
    machine::Machine m;
    const ProgramRun run = runProgram(m, [] { rt::lowLevelFailure(0x9A02); });
    EXPECT_EQ(run.result.exitCode, 255);
    EXPECT_EQ(testing_support::withoutEscapes(run.console),
              "\r\nrun-time error R6002\r\n- floating point not loaded\r\n");
}

// Some literals are split on purpose. "\0" "2" would otherwise be read as the single octal escape
// \02, and "\x83" "a" "b" as one long hexadecimal escape. The explicit length 3 keeps the NUL and
// the byte after it in the string.
TEST(CommandTail, PreparesTheTextAsTheProgramReadsIt) {
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"   12  ", "12  "},                 // leading blanks go, trailing stay
        {"abc", "ABC"},                      // upper-cased
        {"\t12", "\t12"},                    // a tab is not a blank here
        {"", ""},
        {"12\r34", "12"},                    // the carriage return ends it
        {std::string("1\0" "2", 3), "1"},    // so does a NUL
        {"\x83" "a" "b", "\x83" "aB"},        // a Shift-JIS second byte stays lower-case
        {"x\x82\x50y", "X\x82\x50Y"},
    };
    // clang-format on
    for (const auto& [raw, expected] : cases) {
        machine::Machine m;
        // Copied by iterators, so that a NUL inside the text reaches the machine and it is left to
        // the program to stop there.
        m.setCommandTail(std::vector<std::uint8_t>(raw.begin(), raw.end()));
        rt::Text tail;
        runProgram(m, [&] { tail = rt::commandTail(); });
        EXPECT_EQ(tail, expected) << '"' << raw << '"';
    }
}

// Every code the program can raise reports a text of its own, except error 3,
// which the table leaves to the undefined-error text.
TEST(ErrorReport, EveryRaisedCodeHasAMessage) {
    // Walks the list of raisable codes, so a code added to it without a message fails here.
    for (const std::uint16_t code : rt::RAISED_CODES) {
        const std::uint16_t key = rt::messageKeyOf(code);
        if (code == rt::ERROR_NO_HANDLER_ACTIVE) {
            // The missing entry is required, not just tolerated: giving error 3 a text of its own
            // would change what is reported and fail this check.
            EXPECT_FALSE(rt::hasMessage(key));
            EXPECT_EQ(rt::messageText(key), rt::messageText(rt::MESSAGE_UNDEFINED_ERROR));
        } else {
            EXPECT_TRUE(rt::hasMessage(key)) << std::hex << code;
            EXPECT_FALSE(rt::messageText(key).empty()) << std::hex << code;
        }
    }
}
