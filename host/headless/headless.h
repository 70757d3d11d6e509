#pragma once
// The headless front end: nothing is shown; time is emulated.

#include <cstdint>
#include <string>

#include "host/front_end/front_end.h"

namespace host {

// No picture at all: the machine's VRAM and text cells are there for tests
// and screenshots; time is emulated and nothing ever sleeps.
// Far more than the program needs to take a key (a frame is about 20 ms).
inline constexpr std::int64_t KEY_TAKEN_WITHIN_NS = 1'000'000'000;
// Between scripted keys the run time skips the pumps that would find
// nothing, but a signal is still seen within this much emulated time (a
// few frames; a headless run goes far faster than the wall clock).
inline constexpr std::int64_t SIGNAL_SEEN_WITHIN_NS = 50'000'000;

class HeadlessFrontEnd : public FrontEnd {
public:
    using FrontEnd::FrontEnd;
    bool usesWallClock() const override { return false; }
    std::int64_t quietUntilNs(const machine::Machine& machine) override;
    std::string endReason() const override { return endReason_; }

private:
    bool onOpen(machine::Machine&, std::string&) override { return true; }
    void onClose(machine::Machine&) override {}
    void onPump(machine::Machine& machine) override;
    bool onWaited(machine::Machine& machine, bool keysWentDown) override;
    bool showsRecordingProgress() const override { return true; }

    // Ends a run that nothing could end any more, saying why on stderr.
    void endForWantOfKeys(machine::Machine& machine, const char* why);

    // The emulated time (this run's) from which pump() ends a run that
    // nothing could end any more, should no scripted key be left.
    std::int64_t endWithoutKeysNs(const machine::Machine& machine) const;

    std::string endReason_;
};

}  // namespace host
