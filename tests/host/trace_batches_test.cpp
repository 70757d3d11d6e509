// The binary's own --trace, headless, with statement batches and with a
// hook on every statement: the same file, byte for byte, for keys at frames
// and at emulated times, STOP and a pause among them.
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
#include "runtime/statement_hook.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string traceOf(const std::string& count, const std::string& keys, const std::string& path) {
    const int code = host::runMain({count, "--display=headless", "--clock=10:20:30.40", "--keys=" + keys,
                                    "--trace=" + path},
                                   host::nativeFrontEnds());
    EXPECT_EQ(code, 0);
    std::string trace = readFile(path);
    std::remove(path.c_str());
    return trace;
}

}  // namespace

TEST(TraceBatches, TheTraceIsTheSameWithAHookOnEveryStatement) {
    const std::string path = testing::TempDir() + "trace_batches" + std::to_string(getpid()) + ".csv";
    const std::pair<const char*, const char*> runs[] = {
        {"8", "25:STOP"},
        {"40", "@0.3:CTRL+S,@0.8:a,@1.1:STOP"},
        {"727", "@0.1:x"},
    };
    for (const auto& [count, keys] : runs) {
        const std::string batched = traceOf(count, keys, path);
        std::string hooked;
        {
            const rt::StatementBatchesOff eachHook;
            hooked = traceOf(count, keys, path);
        }
        EXPECT_GT(batched.size(), 1000u) << keys;
        EXPECT_TRUE(batched == hooked) << count << " crawlers, keys " << keys;
    }
}
