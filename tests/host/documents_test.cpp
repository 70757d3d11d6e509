// The man page and the README name every option and every key name the
// program takes: the tables are the truth, the documents must follow.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/cli/options.h"
#include "host/keys/pc98_keys.h"

namespace {

std::string readSource(const std::string& relative) {
    std::ifstream in(std::string(CRAWLERS_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The man page writes a hyphen as "\-".
std::string manSpelling(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '-') out += '\\';
        out += c;
    }
    return out;
}

bool namesKey(const std::string& document, std::string_view name) {
    // F2..F9 stand inside a range written "F1..F10".
    if (name.size() == 2 && name[0] == 'F' && name[1] >= '2' && name[1] <= '9') {
        return document.find("F1..F10") != std::string::npos || document.find("F1\\&..F10") != std::string::npos;
    }
    return document.find(name) != std::string::npos;
}

TEST(Documents, NameEveryOptionAndKeyName) {
    const std::string man = readSource("doc/crawlers.1");
    const std::string readme = readSource("README.md");
    ASSERT_FALSE(man.empty());
    ASSERT_FALSE(readme.empty());
    for (const host::OptionInfo& option : host::optionTable()) {
        const std::string spelled = "--" + std::string(option.name);
        EXPECT_NE(man.find(manSpelling(spelled)), std::string::npos) << "man page lacks " << spelled;
        // In the README as code, as its option table writes it.
        EXPECT_NE(readme.find("`" + spelled), std::string::npos) << "README lacks " << spelled;
    }
    for (const std::string_view name : host::keyNames()) {
        EXPECT_TRUE(namesKey(man, name)) << "man page lacks key " << name;
        EXPECT_TRUE(namesKey(readme, name)) << "README lacks key " << name;
    }
}

}  // namespace
