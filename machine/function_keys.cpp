#include "machine/function_keys.h"

#include <initializer_list>

#include "machine/scan_codes.h"

namespace machine {

std::optional<FunctionKeySlot> functionKeySlot(std::uint8_t storedScan) {
    if (storedScan >= scan::F1 && storedScan <= scan::F10) {
        return FunctionKeySlot{(storedScan - scan::F1) * FUNCTION_KEY_ENTRY_BYTES, FUNCTION_KEY_ENTRY_BYTES};
    }
    if (storedScan >= scan::SHIFT_F1 && storedScan < scan::SHIFT_F1 + 10) {
        return FunctionKeySlot{SHIFT_FUNCTION_KEYS_OFFSET + (storedScan - scan::SHIFT_F1) * FUNCTION_KEY_ENTRY_BYTES,
                               FUNCTION_KEY_ENTRY_BYTES};
    }
    // The editing keys' scan codes run in the table's order.
    if (storedScan >= scan::ROLL_UP && storedScan <= scan::HELP) {
        return FunctionKeySlot{EDITING_KEYS_OFFSET + (storedScan - scan::ROLL_UP) * EDITING_KEY_ENTRY_BYTES,
                               EDITING_KEY_ENTRY_BYTES};
    }
    if (storedScan == scan::SHIFT_HOME_CLR) {
        return FunctionKeySlot{EDITING_KEYS_OFFSET + (EDITING_KEY_COUNT - 1) * EDITING_KEY_ENTRY_BYTES,
                               EDITING_KEY_ENTRY_BYTES};
    }
    return std::nullopt;
}

FunctionKeyTable defaultFunctionKeys() {
    FunctionKeyTable table{};
    auto put = [&table](std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) table[offset++] = b;
    };
    // f1..f10 and SHIFT f1..f10: ESC and a letter, as the NEC console
    // gives them to its own programs.
    const std::uint8_t letters[10] = {'S', 'T', 'U', 'V', 'W', 'E', 'J', 'P', 'Q', 'Z'};
    for (std::size_t i = 0; i < 10; ++i) {
        put(i * FUNCTION_KEY_ENTRY_BYTES, {0x1B, letters[i]});
        put(SHIFT_FUNCTION_KEYS_OFFSET + i * FUNCTION_KEY_ENTRY_BYTES, {0x1B, letters[i], '!'});
    }
    // The editing keys: the control codes of the console's line editor.
    const std::uint8_t editing[EDITING_KEY_COUNT] = {0x12, 0x14, 0x10, 0x7F, 0x0B, 0x08, 0x0C, 0x0A, 0x1E, 0x1B, 0x1A};
    for (int i = 0; i < EDITING_KEY_COUNT; ++i) {
        put(EDITING_KEYS_OFFSET + static_cast<std::size_t>(i) * EDITING_KEY_ENTRY_BYTES, {editing[i]});
    }
    return table;
}

}  // namespace machine
