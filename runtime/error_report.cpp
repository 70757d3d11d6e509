/*
 * Builds the console report for an error code and ends the program with it. The caller's source
 * location becomes a segment and offset, the code is recorded in the session, and the text is
 * written before termination starts. Low-level failures take a shorter path that carries no
 * location.
 */
#include "runtime/error_report.h"

#include <cstdio>

#include "runtime/error_codes.h"
#include "runtime/messages.h"
#include "runtime/session.h"
#include "runtime/termination.h"

namespace rt {

namespace {

void hex4(Text& out, std::uint16_t value) {
    // Four digits and the closing null fill this exactly; 0x2F gives 002F.
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", value);
    out += digits;
}

}  // namespace

Text errorReport(std::uint16_t code, CodeLocation location) {
    const Text lineEnd = messageText(MESSAGE_LINE_END);
    Text out = lineEnd;
    out += messageText(messageKeyOf(code));
    if (code < STARTUP_FIRST_CODE) {
        out += lineEnd;
        out += messageText(MESSAGE_MODULE);
        out += MODULE_NAME;
        out += messageText(MESSAGE_AT_ADDRESS);
        hex4(out, location.segment);
        out += ':';
        hex4(out, location.offset);
    }
    out += lineEnd;
    return out;
}

void raiseRuntimeErrorAt(std::uint16_t code, CodeLocation location) {
    Session& s = session();
    // Tested before the code is stored, so an error during termination leaves the recorded code as
    // it was.
    if (s.startup.terminating) detail::terminationSequence();  // no second report
    s.startup.runtimeErrorCode = code;
    detail::writeText(errorReport(code, location));
    detail::terminationSequence();
}

void raiseRuntimeError(std::uint16_t code, std::source_location where) {
    raiseRuntimeErrorAt(code, codeLocationOf(where));
}

void lowLevelFailure(std::uint16_t key) {
    session().startup.runtimeErrorCode = key;
    detail::writeText(messageText(MESSAGE_LOW_LEVEL_PREFIX));
    detail::writeText(messageText(key));
    detail::writeText(messageText(MESSAGE_LINE_END));
    detail::terminationSequence(255);  // codes of 0x9800 and above skip the pause
}

}  // namespace rt
