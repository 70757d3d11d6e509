#pragma once
// The program's main routine: set-up, the frame loop and the shut-down.

#include <cstdint>

namespace app {

inline constexpr std::int16_t DEFAULT_CRAWLER_COUNT = 8;
inline constexpr double TIME_LIMIT_SECONDS = 180.0;
inline constexpr std::int16_t DELAY_COUNT = 5000;
inline constexpr std::int16_t STOP_VALUE = 9;

// The driver's program-wide variables (the crawler state has its own).
struct DriverState {
    std::int16_t stopFlag = 0;
    std::int32_t startTime = 0;
};

// What asked the frame loop to stop. A key or STOP outranks the time limit
// in the same frame: the user meant it.
enum class StopCause { None, Key, StopKey, TimeLimit };

// Why the last run's frame loop ended (None while running, and for a run
// that ended otherwise: an error, a quit). A host that runs the program
// again after the time limit reads it once the run is over.
StopCause lastStopCause();

// The start-up enters it once; it ends the program itself.
void crawlersMain();

// Bound to the STOP key: asks the frame loop to stop after this frame.
void stopHandler();

// The frame loop, for the run in progress.
void runFrames();

}  // namespace app
