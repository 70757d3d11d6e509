// The binary's own --trace, headless, with statement batches and the pumps
// that would find nothing skipped, and with a hook on every statement and a
// pump at every service: the same file, byte for byte, for keys at frames
// and at emulated times, STOP and a pause among them, a run past midnight
// and runs one after another.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "host/native/native_front_ends.h"
#include "host/run/run.h"
#include "runtime/scheduler/scheduler.h"
#include "runtime/statement_hook.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TraceRun {
    const char* count;
    const char* keys;
    const char* clock = "10:20:30.40";
    const char* more = "--speed=max";
};

std::string traceOf(const TraceRun& run, const std::string& path) {
    const int code = host::runMain({run.count, "--display=headless", std::string("--clock=") + run.clock,
                                    std::string("--keys=") + run.keys, run.more, "--trace=" + path},
                                   host::nativeFrontEnds());
    EXPECT_EQ(code, 0);
    std::string trace = readFile(path);
    std::remove(path.c_str());
    return trace;
}

}  // namespace

TEST(TraceBatches, TheTraceIsTheSameWithAHookOnEveryStatement) {
    const std::string path = testing::TempDir() + "trace_batches" + std::to_string(getpid()) + ".csv";
    const TraceRun runs[] = {
        {"8", "25:STOP"},
        {"40", "@0.3:CTRL+S,@0.8:a,@1.1:STOP"},
        {"727", "@0.1:x"},
        // Ended a second after its last key, past midnight.
        {"8", "20:CTRL+S,@9.7:x", "23:59:50.00"},
        {"8", "@10.5:SHIFT,560:SHIFT", "23:59:50.00"},  // the last key after midnight
        // The second run's keys count on from the first's time.
        {"2", "@180.5:CTRL+S,@181:x,@182.5:STOP", "11:00:00.00", "--repeat"},
    };
    for (const TraceRun& run : runs) {
        const std::string batched = traceOf(run, path);
        std::string hooked;
        {
            const rt::StatementBatchesOff eachHook;
            const rt::PumpAtEveryService eachPump;
            hooked = traceOf(run, path);
        }
        EXPECT_GT(batched.size(), 1000u) << run.keys;
        EXPECT_TRUE(batched == hooked) << run.count << " crawlers, keys " << run.keys;
    }
}
