#include "machine/clock.h"

#include <cstdint>

#include "machine/host_port.h"

namespace machine {

void Clock::start(Source source, std::int64_t startOfDayNs, std::int64_t hostMonotonicNs) {
    source_ = source;
    startOfDayNs_ = ((startOfDayNs % NS_PER_DAY) + NS_PER_DAY) % NS_PER_DAY;
    originMonotonicNs_ = hostMonotonicNs;
}

std::int64_t Clock::nowOfDayNs(HostPort* host) const {
    std::int64_t elapsed = emulatedNs();
    if (source_ == Source::Wall && host != nullptr) {
        elapsed = host->monotonicNs() - originMonotonicNs_;
    }
    return (startOfDayNs_ + elapsed) % NS_PER_DAY;
}

namespace {

template <typename Count>
TimeOfDay fromHundredths(Count cs) {
    TimeOfDay t;
    t.hundredths = static_cast<std::uint8_t>(cs % 100);
    cs /= 100;
    t.seconds = static_cast<std::uint8_t>(cs % 60);
    cs /= 60;
    t.minutes = static_cast<std::uint8_t>(cs % 60);
    t.hours = static_cast<std::uint8_t>(cs / 60);
    return t;
}

}  // namespace

TimeOfDay Clock::fromNs(std::int64_t ofDayNs) {
    const std::int64_t cs = ofDayNs / 10'000'000;  // hundredths, as the system clock counts
    // A time of day's hundredths fit in 32 bits, where dividing is cheaper;
    // the program reads the clock every frame.
    if (cs >= 0 && cs <= UINT32_MAX) [[likely]]
        return fromHundredths(static_cast<std::uint32_t>(cs));
    return fromHundredths(cs);
}

TimeOfDay Clock::timeOfDay(HostPort* host) const { return fromNs(nowOfDayNs(host)); }

std::int32_t Clock::hundredthsFromNs(std::int64_t ofDayNs) {
    constexpr std::int64_t HUNDREDTHS_PER_DAY = NS_PER_DAY / 10'000'000;
    const std::int64_t cs = ofDayNs / 10'000'000;
    // Within a day the fields put together give the hundredths back; past
    // it they wrap as bytes, and only the fields say how.
    if (cs >= 0 && cs < HUNDREDTHS_PER_DAY) [[likely]]
        return static_cast<std::int32_t>(cs);
    const TimeOfDay t = fromNs(ofDayNs);
    return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

std::int32_t Clock::hundredthsOfDay(HostPort* host) const { return hundredthsFromNs(nowOfDayNs(host)); }

}  // namespace machine
