/*
 * Checks how characters and key names become PC-98 scan codes with a shift flag. A table pins
 * chosen scan codes, and a sweep over printable ASCII passes each key found by the host to
 * machine::biosKeyEntry and expects the same character back, so the two sides must agree. What has
 * no key gives an empty optional.
 */
#include <gtest/gtest.h>

#include "host/keys/pc98_keys.h"
#include "machine/key_characters.h"

namespace {

struct CharacterCase {
    char32_t ch;
    std::uint8_t scan;
    bool shift;
};

// The mapping is not one to one: the backslash and the yen sign (U+00A5) both find scan 0x0D
// without shift.
TEST(Pc98Keys, PrintableCharactersFindTheirKey) {
    // clang-format off
    const CharacterCase cases[] = {
        {U'a', 0x1D, false}, {U'A', 0x1D, true}, {U'z', 0x29, false}, {U'1', 0x01, false},
        {U'0', 0x0A, false}, {U'!', 0x01, true}, {U'"', 0x02, true},  {U'=', 0x0B, true},
        {U'`', 0x0C, true},  {U'~', 0x1A, true}, {U'@', 0x1A, false}, {U'+', 0x26, true},
        {U'*', 0x27, true},  {U'_', 0x33, false}, {U'\\', 0x0D, false}, {U'\u00A5', 0x0D, false},
        {U'|', 0x0D, true},  {U' ', 0x34, false}, {U'?', 0x32, true},  {U'}', 0x28, true},
    };
    // clang-format on
    for (const CharacterCase& c : cases) {
        const auto press = host::keyForCharacter(c.ch);
        // Has to stop the test, because the lines after it dereference the optional.
        ASSERT_TRUE(press.has_value()) << static_cast<std::uint32_t>(c.ch);
        EXPECT_EQ(press->scan, c.scan) << static_cast<std::uint32_t>(c.ch);
        EXPECT_EQ(press->shift, c.shift) << static_cast<std::uint32_t>(c.ch);
    }
}

TEST(Pc98Keys, EveryPrintableCharacterTypesItself) {
    for (char32_t ch = 0x20; ch <= 0x7E; ++ch) {
        const auto press = host::keyForCharacter(ch);
        ASSERT_TRUE(press.has_value()) << static_cast<std::uint32_t>(ch);
        // The shift flag becomes the machine's shift state here; 0 means that no modifier is held.
        const auto entry = machine::biosKeyEntry(press->scan, press->shift ? machine::SHIFT_STATE_SHIFT : 0);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->character, ch);
    }
}

TEST(Pc98Keys, NonPrintableCharactersHaveNoKey) {
    // Escape is refused as a character although the key exists; it is found by its name below.
    for (char32_t ch : {U'\0', U'\x1B', U'\r', U'\x7F', U'\u3042', U'\u00E9'}) {
        EXPECT_FALSE(host::keyForCharacter(ch).has_value()) << static_cast<std::uint32_t>(ch);
    }
}

TEST(Pc98Keys, NamedKeys) {
    // Scan code 0 is a real key, so callers must test whether there is a value, not whether it is
    // nonzero.
    EXPECT_EQ(host::scanForKeyName("ESC"), 0x00);
    EXPECT_EQ(host::scanForKeyName("STOP"), 0x60);
    EXPECT_EQ(host::scanForKeyName("F1"), 0x62);
    EXPECT_EQ(host::scanForKeyName("F10"), 0x6B);
    EXPECT_EQ(host::scanForKeyName("HELP"), 0x3F);
    EXPECT_EQ(host::scanForKeyName("ROLLDOWN"), 0x37);
    EXPECT_FALSE(host::scanForKeyName("F11").has_value());
    EXPECT_FALSE(host::scanForKeyName("esc").has_value());
}

}  // namespace
