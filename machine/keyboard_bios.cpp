/*
 * Keeps typed keys in a ring whose read position is derived from putPosition and count.
 */
#include "machine/keyboard_bios.h"

namespace machine {

bool Keyboard::store(KeyEntry entry) {
    if (count >= KEY_BUFFER_ENTRIES) return false;
    buffer[putPosition] = entry;
    putPosition = (putPosition + 1) % KEY_BUFFER_ENTRIES;
    ++count;
    return true;
}

bool Keyboard::take(KeyEntry& entry) {
    if (count == 0) return false;
    // With putPosition 2 and count 5 this gives 13.
    const int get = (putPosition - count + KEY_BUFFER_ENTRIES) % KEY_BUFFER_ENTRIES;
    entry = buffer[get];
    --count;
    return true;
}

}  // namespace machine
