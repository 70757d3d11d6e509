// The screensaver's part of the command line: window ids as X writes them,
// XSCREENSAVER_WINDOW beside --root and --window-id, --count beside COUNT.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/cli/options.h"

namespace {

// The id must fill the whole text and fit in 32 bits without being zero. 4294967295 is 0xFFFFFFFF
// and passes, while 4294967296 is one too many. The value of twenty nines is beyond 64 bits as
// well, so an overflow must be noticed even where a wider integer would wrap.
TEST(WindowId, DecimalOrHexAfter0x) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> id;
    };
    // clang-format off
    const Case cases[] = {
        {"12345", 12345u},      {"0x1a00007", 0x1a00007u}, {"0X1A", 0x1Au},   {"4294967295", 0xFFFFFFFFu},
        {"0xffffffff", 0xFFFFFFFFu}, {"0", std::nullopt},   {"0x0", std::nullopt}, {"0x", std::nullopt},
        {"", std::nullopt},     {"12ab", std::nullopt},    {"0x12g", std::nullopt}, {"-5", std::nullopt},
        {"+5", std::nullopt},   {" 5", std::nullopt},      {"4294967296", std::nullopt},
        {"0x100000000", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(host::parseWindowId(c.text), c.id) << c.text;
}

// For arguments that should parse. A failed EXPECT does not stop the test, so the options come
// back even then; tests of refused arguments call parseOptions directly and look at its error.
host::Options parsed(const std::vector<std::string>& arguments) {
    const host::ParseResult result = host::parseOptions(arguments);
    EXPECT_EQ(result.error, "");
    return result.options;
}

TEST(ScreensaverWindow, WhereTheProgramDraws) {
    struct Case {
        std::vector<std::string> arguments;
        const char* environment;  // XSCREENSAVER_WINDOW, or null
        std::optional<std::uint32_t> id;
        bool screensaver;
        host::DisplayKind display;
    };
    using host::DisplayKind;
    // A null variable and an empty one both count as not set. An id from --window-id wins over the
    // variable, and the variable alone is enough to make a screensaver run. With --root but no
    // variable the run is still a screensaver in a window, only without an id. The last row shows
    // that a variable that does not apply is not even parsed: "junk" gives no error.
    const Case cases[] = {
        {{}, nullptr, std::nullopt, false, DisplayKind::Auto},
        {{}, "", std::nullopt, false, DisplayKind::Auto},
        // xscreensaver starts `crawlers --root` with its window in the variable.
        {{"--root"}, "0x400007", 0x400007u, true, DisplayKind::Window},
        {{"--root"}, nullptr, std::nullopt, true, DisplayKind::Window},
        {{}, "0x400007", 0x400007u, true, DisplayKind::Window},
        {{"--display=window"}, "77", 77u, true, DisplayKind::Window},
        {{"--window-id=0x99"}, "0x400007", 0x99u, true, DisplayKind::Window},
        {{"--window-id", "153"}, nullptr, 153u, true, DisplayKind::Window},
        // Another display asked for: the variable is not for this run.
        {{"--display=headless"}, "0x400007", std::nullopt, false, DisplayKind::Headless},
        {{"--display=terminal"}, "junk", std::nullopt, false, DisplayKind::Terminal},
    };
    for (const Case& c : cases) {
        // Not const, since resolveScreensaverWindow writes the id and the display into it. The
        // variable's value is passed in as an argument, so the cases need not touch the real
        // environment.
        host::Options o = parsed(c.arguments);
        EXPECT_EQ(host::resolveScreensaverWindow(o, c.environment), "") << c.environment;
        EXPECT_EQ(o.windowId, c.id) << (c.environment ? c.environment : "(none)");
        EXPECT_EQ(host::isScreensaver(o), c.screensaver);
        EXPECT_EQ(o.display, c.display);
    }
}

// There are two stages of refusal. Clashes between options, and a bad variable, pass parseOptions
// and are found by resolveScreensaverWindow; a bad value of a single option is already an error of
// parseOptions.
TEST(ScreensaverWindow, RefusesWhatCannotBe) {
    struct Case {
        std::vector<std::string> arguments;
        const char* environment;
        const char* says;
    };
    const Case cases[] = {
        {{"--root", "--display=headless"}, nullptr, "--display=headless"},
        {{"--window-id=5", "--display=terminal"}, nullptr, "--display=terminal"},
        {{}, "0x", "XSCREENSAVER_WINDOW='0x' is not a window id"},
        {{"--root"}, "window", "XSCREENSAVER_WINDOW='window' is not a window id"},
    };
    for (const Case& c : cases) {
        host::Options o = parsed(c.arguments);
        // Looks for a part of the message, so the words around it may change, but the option or
        // variable at fault has to be named.
        EXPECT_NE(host::resolveScreensaverWindow(o, c.environment).find(c.says), std::string::npos) << c.says;
    }
    // Zero is well formed as a number but is no window id, as in the parseWindowId cases above.
    EXPECT_NE(host::parseOptions({"--window-id=0"}).error.find("a window id"), std::string::npos);
    EXPECT_NE(host::parseOptions({"--root=1"}).error.find("takes no value"), std::string::npos);
}

// The value stays text: "3.5" and "&H10" arrive in the tail as typed, just as a bare COUNT would,
// and whoever reads the tail makes a number of it.
TEST(CountOption, IsTheCommandTail) {
    EXPECT_EQ(parsed({"--count=3.5"}).tail, std::vector<std::string>{"3.5"});
    // The option takes exactly one following word; --repeat after it is read as an option again
    // and does not land in the tail.
    EXPECT_EQ(parsed({"--count", "&H10", "--repeat"}).tail, std::vector<std::string>{"&H10"});
    EXPECT_TRUE(parsed({"--repeat"}).repeat);
    // --count and a bare COUNT fill the same place, so giving both is an error and neither
    // silently wins.
    EXPECT_NE(host::parseOptions({"--count=3", "4"}).error.find("given twice"), std::string::npos);
    EXPECT_NE(host::parseOptions({"--count="}).error.find("a number of crawlers"), std::string::npos);
}

TEST(ShortOptions, HelpAndVersionButNotACount) {
    EXPECT_TRUE(parsed({"-h"}).help);
    // An option is still recognised after the count.
    EXPECT_TRUE(parsed({"8", "-V"}).version);
    EXPECT_TRUE(parsed({"-h"}).tail.empty());
    // A word of one hyphen that is no short option, or any word after --,
    // is the count's.
    EXPECT_EQ(parsed({"-1"}).tail, std::vector<std::string>{"-1"});
    // An unknown letter is no error at this stage; it is passed on as the count's text, as a
    // negative number is.
    EXPECT_EQ(parsed({"-x"}).tail, std::vector<std::string>{"-x"});
    // The -- itself is dropped, and -h after it no longer sets help.
    const host::Options after = parsed({"--", "-h"});
    EXPECT_FALSE(after.help);
    EXPECT_EQ(after.tail, std::vector<std::string>{"-h"});
}

}  // namespace
