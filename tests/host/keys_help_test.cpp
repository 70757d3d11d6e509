// The --keys help, which the README and the man page repeat, names every
// key name the key script takes and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/options.h"
#include "host/keys/pc98_keys.h"

namespace {

// Cuts the list of names out of the help sentence and compares it with the names the key code
// knows.
TEST(KeysHelp, NamesEveryKeyName) {
    std::string help;
    for (const host::OptionInfo& option : host::optionTable()) {
        if (option.name == "keys") help = option.help;
    }
    // The list is found by the words around it, so rewording that sentence in the help means
    // changing these two as well.
    const std::string before = "KEY a character or ", after = ", optionally";
    const std::size_t from = help.find(before);
    ASSERT_NE(from, std::string::npos) << help;
    const std::size_t to = help.find(after, from);
    ASSERT_NE(to, std::string::npos) << help;
    // The added separator ends the last name like the others, so "A, B" is split as "A, B, ".
    const std::string list = help.substr(from + before.size(), to - from - before.size()) + ", ";

    std::vector<std::string> named;
    for (std::size_t at = 0, comma; (comma = list.find(", ", at)) != std::string::npos; at = comma + 2) {
        const std::string name = list.substr(at, comma - at);
        if (name != "F1..F10") {
            named.push_back(name);
            continue;
        }
        // The help shortens the function keys to a range, which stands for ten separate names.
        for (const char* f : {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}) named.push_back(f);
    }
    const std::vector<std::string_view> names = host::keyNames();
    std::vector<std::string> known(names.begin(), names.end());
    // Order does not matter, so both lists are sorted. A name that appears twice in only one of
    // them still fails the comparison.
    std::sort(named.begin(), named.end());
    std::sort(known.begin(), known.end());
    EXPECT_EQ(named, known);
}

}  // namespace
