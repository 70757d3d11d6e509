/*
 * Copies the machine's raw command tail into text, up to the first 0x00 or 0x0D.
 */
#include "runtime/command_tail.h"

#include "runtime/session.h"

namespace rt {

Text commandTail() {
    const std::vector<std::uint8_t>& raw = currentMachine().commandTail();
    Text out;
    std::size_t i = 0;
    while (i < raw.size() && raw[i] == 0x20) ++i;
    for (; i < raw.size(); ++i) {
        const std::uint8_t b = raw[i];
        if (b == 0x00 || b == 0x0D) break;
        // A second byte such as 0x61 looks like a letter, so the pair is copied together; a
        // terminator after a lead is left to stop the loop.
        if (machine::isShiftJisLead(b)) {
            out += static_cast<char>(b);
            if (i + 1 < raw.size() && raw[i + 1] != 0x00 && raw[i + 1] != 0x0D) {
                out += static_cast<char>(raw[++i]);
            }
            continue;
        }
        out += static_cast<char>((b >= 'a' && b <= 'z') ? b - 'a' + 'A' : b);
    }
    return out;
}

}  // namespace rt
