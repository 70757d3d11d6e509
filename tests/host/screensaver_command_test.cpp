// The screensaver's command line as Windows gives it, and the program's
// arguments made from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/cli/screensaver_command.h"

namespace {

using host::ScreensaverMode;

// Checks both directions of the screensaver's command line: Windows-style arguments parsed into a
// mode and a window, and a command plus saved settings turned into arguments. The second direction
// feeds its result straight to host::parseOptions, so an argument that parser rejects fails the
// test. The last test fixes which count strings the settings accept.
TEST(ScreensaverCommand, WindowsSpellingsOfEachMode) {
    struct Case {
        std::vector<std::string> arguments;
        ScreensaverMode mode;
        std::uintptr_t window;
    };
    // The window number may follow as its own argument or after a colon, and is 0 when none is
    // given. No arguments at all means Configure.
    const Case cases[] = {
        {{}, ScreensaverMode::Configure, 0},
        {{"/s"}, ScreensaverMode::Show, 0},
        {{"/S"}, ScreensaverMode::Show, 0},
        {{"-s"}, ScreensaverMode::Show, 0},
        {{"/p", "1234"}, ScreensaverMode::Preview, 1234},
        {{"/P:65608"}, ScreensaverMode::Preview, 65608},
        {{"/c"}, ScreensaverMode::Configure, 0},
        {{"/c:4242"}, ScreensaverMode::Configure, 4242},
        {{"/C", "77"}, ScreensaverMode::Configure, 77},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto command = host::parseScreensaverCommand(c.arguments, error);
        // The empty case has no arguments[0] to read, so it needs a name of its own.
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments[0];
        ASSERT_TRUE(command.has_value()) << name << ": " << error;
        EXPECT_EQ(command->mode, c.mode) << name;
        EXPECT_EQ(command->window, c.window) << name;
    }
}

TEST(ScreensaverCommand, RefusesWhatWindowsNeverSends) {
    // Preview needs a nonzero, fully numeric window; a mode needs its slash or dash and nothing
    // stuck to its letter.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"/p"}, {"/p", "0"}, {"/p", "12ab"}, {"/x"}, {"s"}, {"/sx"}}) {
        std::string error;
        EXPECT_FALSE(host::parseScreensaverCommand(arguments, error).has_value()) << arguments[0];
        EXPECT_FALSE(error.empty()) << arguments[0];
    }
}

TEST(ScreensaverCommand, RunArgumentsAreTheProgramsOwnOptions) {
    host::ScreensaverSettings settings{std::string("20"), 8, true};
    host::ScreensaverCommand preview{ScreensaverMode::Preview, 65608};
    const host::ParseResult parsed = host::parseOptions(host::screensaverRunArguments(preview, settings));
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    // The window, palette size, aspect and count each have to survive the trip; the settings' true
    // comes back as Aspect::Square.
    EXPECT_EQ(parsed.options.windowId, std::optional<std::uint32_t>(65608));
    EXPECT_EQ(parsed.options.paletteSize, 8);
    EXPECT_EQ(parsed.options.aspect, host::Aspect::Square);
    EXPECT_EQ(parsed.options.count, std::optional<std::string>("20"));

    // A count the settings could not have saved falls back to the default.
    settings.count = std::string("0");
    const host::ParseResult shown =
        host::parseOptions(host::screensaverRunArguments({ScreensaverMode::Show, 0}, settings));
    ASSERT_TRUE(shown.error.empty()) << shown.error;
    EXPECT_TRUE(shown.options.root);
    EXPECT_EQ(shown.options.count, std::optional<std::string>("8"));
}

TEST(ScreensaverCommand, CountsTheSettingsKeep) {
    for (const char* good : {"1", "8", "727"}) EXPECT_TRUE(host::isScreensaverCount(good)) << good;
    // Only whole numbers from 1 to 727 pass, so 728 fails by one and "8 " by its trailing blank.
    for (const char* bad : {"", "0", "728", "-3", "2.5", "8 ", "&H10"})
        EXPECT_FALSE(host::isScreensaverCount(bad)) << bad;
}

}  // namespace
