#pragma once
// The machine's time of day. Two sources stand behind it: an emulated clock
// that advances only with the work the program does (headless runs, tests),
// and the host's wall clock (window, terminal). Either starts at a chosen
// time of day.

#include <cstdint>

namespace machine {

class HostPort;

struct TimeOfDay {
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint8_t hundredths = 0;
};

inline constexpr std::int64_t NS_PER_DAY = 86'400LL * 1'000'000'000LL;

class Clock {
public:
    enum class Source { Emulated, Wall };

    Source source() const { return source_; }
    // The time of day the clock started at, nanoseconds since midnight.
    std::int64_t startOfDayNs() const { return startOfDayNs_; }
    // Start the day at startOfDayNs (nanoseconds since midnight). For the wall
    // source the host's monotonic reading at this moment is the origin.
    void start(Source source, std::int64_t startOfDayNs, std::int64_t hostMonotonicNs = 0);

    // Emulated time spent by the program so far.
    std::int64_t emulatedNs() const { return emulatedNs_ + (pending_ ? pending_(pendingContext_) : 0); }
    void advance(std::int64_t ns) { emulatedNs_ += ns; }
    // The emulated time added so far, without the pending work: the time
    // itself right after the pending work was added.
    std::int64_t advancedNs() const { return emulatedNs_; }

    // Work already done but added to the emulated time only in batches (the
    // run time counts statements cheaply and adds them up now and then).
    // Every reading of the clock counts it, so time is exact to the step.
    using PendingNs = std::int64_t (*)(const void* context);
    void setPendingSource(PendingNs pending, const void* context) {
        pending_ = pending;
        pendingContext_ = context;
    }

    // How fast the program may run against the host's monotonic clock:
    // emulated time is held back to `factor` times the wall time; 0 means
    // unpaced (as fast as the host goes). Only paced front ends use it.
    double paceFactor() const { return paceFactor_; }
    void setPaceFactor(double factor) { paceFactor_ = factor; }

    // Nanoseconds since midnight now, wrapped at midnight.
    std::int64_t nowOfDayNs(HostPort* host) const;
    TimeOfDay timeOfDay(HostPort* host) const;
    // The same reading as ((hours * 60 + minutes) * 60 + seconds) * 100 +
    // hundredths of timeOfDay(), without splitting it into fields first: a
    // program that reads the clock every frame only puts them together again.
    std::int32_t hundredthsOfDay(HostPort* host) const;

    static TimeOfDay fromNs(std::int64_t ofDayNs);
    static std::int32_t hundredthsFromNs(std::int64_t ofDayNs);

private:
    Source source_ = Source::Emulated;
    std::int64_t startOfDayNs_ = 0;
    std::int64_t originMonotonicNs_ = 0;
    std::int64_t emulatedNs_ = 0;
    double paceFactor_ = 0.0;
    PendingNs pending_ = nullptr;
    const void* pendingContext_ = nullptr;
};

}  // namespace machine
