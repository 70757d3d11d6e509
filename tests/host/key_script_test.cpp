// Parsing --keys=SPEC and handing out the keys when they are due.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script/key_script.h"
#include "machine/machine.h"
#include "machine/scan_codes.h"

namespace {

namespace scan = machine::scan;

// One spec holding a single key, and what parsing it must give.
struct GoodCase {
    const char* spec;
    bool atFrame;
    // A frame number when atFrame is true, otherwise nanoseconds: "@0.25" becomes 250'000'000.
    std::int64_t at;
    std::uint8_t code;
    bool shift, ctrl, grph;
};

// A capital alone brings SHIFT with it ("12:A"), but after CTRL+ the case does not matter:
// "CTRL+S" and "ctrl+s" both leave shift off. In "CTRL++" the last plus is the key itself, and it
// needs SHIFT.
TEST(KeyScript, GoodSpecs) {
    const GoodCase cases[] = {
        {"1:a", true, 1, 0x1D, false, false, false},
        {"12:A", true, 12, 0x1D, true, false, false},
        {"3:CTRL+S", true, 3, scan::S, false, true, false},
        {"3:ctrl+s", true, 3, scan::S, false, true, false},
        {"3:GRPH+CTRL+S", true, 3, scan::S, false, true, true},
        {"3:SHIFT+F1", true, 3, scan::F1, true, false, false},
        {"3:CTRL+SHIFT+a", true, 3, 0x1D, true, true, false},
        {"@2:STOP", false, 2'000'000'000, scan::STOP, false, false, false},
        {"@0.25:ESC", false, 250'000'000, scan::ESC, false, false, false},
        {"@0:RETURN", false, 0, scan::RETURN, false, false, false},
        {"@1.000000001:SPACE", false, 1'000'000'001, scan::SPACE, false, false, false},
        {"5:F10", true, 5, scan::F10, false, false, false},
        {"5:ROLLDOWN", true, 5, scan::ROLL_DOWN, false, false, false},
        {"5:HOME", true, 5, scan::HOME_CLR, false, false, false},
        {"5:,", true, 5, scan::COMMA, false, false, false},
        {"5::", true, 5, scan::COLON, false, false, false},
        {"5:+", true, 5, 0x26, true, false, false},
        {"5:CTRL++", true, 5, 0x26, true, true, false},
        {"5:@", true, 5, scan::AT, false, false, false},
    };
    for (const GoodCase& c : cases) {
        std::string error;
        const auto script = host::KeyScript::parse(c.spec, error);
        ASSERT_TRUE(script.has_value()) << c.spec << ": " << error;
        // Stops here unless there is exactly one key, since the next line reads the first element.
        ASSERT_EQ(script->keys().size(), 1u) << c.spec;
        const host::ScriptedKey& k = script->keys()[0];
        EXPECT_EQ(k.atFrame, c.atFrame) << c.spec;
        EXPECT_EQ(k.at, c.at) << c.spec;
        EXPECT_EQ(k.press.scan, c.code) << c.spec;
        EXPECT_EQ(k.press.shift, c.shift) << c.spec;
        EXPECT_EQ(k.press.ctrl, c.ctrl) << c.spec;
        EXPECT_EQ(k.press.grph, c.grph) << c.spec;
    }
}

TEST(KeyScript, ListsAndTheEmptySpec) {
    std::string error;
    // An empty spec is a valid script without keys, not an error.
    auto script = host::KeyScript::parse("", error);
    ASSERT_TRUE(script.has_value());
    EXPECT_TRUE(script->keys().empty());
    // A comma right after the colon is the key and the next one separates entries, so this reads
    // as "1:,", then "2:a", then "@3:,".
    script = host::KeyScript::parse("1:,,2:a,@3:,", error);
    ASSERT_TRUE(script.has_value()) << error;
    ASSERT_EQ(script->keys().size(), 3u);
    EXPECT_EQ(script->keys()[0].press.scan, scan::COMMA);
    EXPECT_EQ(script->keys()[1].press.scan, 0x1D);
    EXPECT_EQ(script->keys()[2].press.scan, scan::COMMA);
}

TEST(KeyScript, BadSpecsAreRefusedWithAReason) {
    // Among the refused are frame 0, as frames count from 1, a decimal point with no digits after
    // it, a separator with no entry behind it, and spaces around an entry.
    for (const char* spec : {"a",       "1",          "1:",    ":a",     "0:a",           "-1:a",   "x:a",    "1.5:a",
                             "@:a",     "@1.:a",      "@-1:a", "@1e3:a", "1:a,",          "1:a,,",  "1:ab",   "1:F11",
                             "1:CTRL+", "1:CTRL+F11", "1: a",  " 1:a",   "99999999999:a", "1:\x7F", "1:a;2:b"}) {
        std::string error;
        EXPECT_FALSE(host::KeyScript::parse(spec, error).has_value()) << spec;
        // The reason has to name the option, so the user can tell which argument was refused.
        EXPECT_NE(error.find("--keys"), std::string::npos) << spec;
    }
}

TEST(KeyScript, KeysComeOnceWhenDueInTheOrderWritten) {
    std::string error;
    // Frame keys and time keys are mixed and out of order on purpose, since each kind is handed
    // out by its own call.
    auto script = host::KeyScript::parse("2:b,@1:x,1:a,2:c,@0.5:w,@1:y", error);
    ASSERT_TRUE(script.has_value());
    auto scans = [](const std::vector<machine::KeyPress>& presses) {
        std::vector<std::uint8_t> out;
        for (const auto& p : presses) out.push_back(p.scan);
        return out;
    };
    EXPECT_TRUE(script->timeKeysRemain());
    EXPECT_EQ(scans(script->dueForFrame(1)), (std::vector<std::uint8_t>{0x1D}));
    // A key that was handed out is gone, so asking for the same frame again gives nothing.
    EXPECT_TRUE(script->dueForFrame(1).empty());
    // Frame 5 also gives the keys for frame 2, which was never asked for, so a jump in frame
    // numbers loses no key.
    EXPECT_EQ(scans(script->dueForFrame(5)), (std::vector<std::uint8_t>{0x2D, 0x2B}));  // b, c
    EXPECT_TRUE(script->dueAt(499'999'999).empty());
    // Time decides first: w, due at 0.5 s, precedes x although it was written later. x and y share
    // one moment and keep their written order.
    EXPECT_EQ(scans(script->dueAt(1'000'000'000)), (std::vector<std::uint8_t>{0x11, 0x2A, 0x15}));  // w, x, y
    EXPECT_FALSE(script->timeKeysRemain());
}

// As the host serves the machine: time keys go down at the first service at
// or after their moment, earliest first whatever the order written, and a
// service between two moments presses nothing.
TEST(KeyScript, TimeKeysGoDownAtTheServiceThatFindsThemDue) {
    std::string error;
    auto script = host::KeyScript::parse("@2:y,@0.5:w,3:a,@1:x", error);
    ASSERT_TRUE(script.has_value());
    machine::Machine m;
    // Empties the keyboard, so each service is compared with its own presses alone.
    auto pressedScans = [&] {
        std::vector<std::uint8_t> out;
        for (machine::KeyEntry entry; m.keyboard.take(entry);) out.push_back(entry.scan);
        return out;
    };
    // clang-format off
    const std::pair<std::int64_t, std::vector<std::uint8_t>> services[] = {
        {0, {}}, {499'999'999, {}}, {500'000'000, {0x11}}, {999'999'999, {}}, {2'500'000'000, {0x2A, 0x15}}, {9'000'000'000, {}},
    };
    // clang-format on
    for (const auto& [ns, scans] : services) {
        // The result says whether this service pressed anything. The one at 2.5 s finds both x
        // from 1 s and y from 2 s, and presses them in that order.
        EXPECT_EQ(script->deliverDue(m, ns), !scans.empty()) << ns;
        EXPECT_EQ(pressedScans(), scans) << ns;
    }
    // The key for frame 3 is still waiting here, but only time keys count for this answer.
    EXPECT_FALSE(script->timeKeysRemain());
    // However much time has passed, a frame key goes down only through the call for frames.
    EXPECT_TRUE(script->deliverForFrame(m, 3));
}

}  // namespace
