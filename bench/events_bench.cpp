// The statement hook runs before every statement, 5000 times a frame in the
// delay loop alone: what it costs when nothing has happened, and with the
// host served every HOST_SERVICE_STATEMENTS statements.
#include <benchmark/benchmark.h>

#include "machine/machine.h"
#include "runtime/events.h"
#include "runtime/scheduler/batches.h"
#include "runtime/session.h"
#include "runtime/statement_hook.h"

namespace {

// 1000 statements with nothing happening; the countdown is kept far from
// zero, so only the cheap test runs.
void BM_StatementHookNothingHappened(benchmark::State& state) {
    machine::Machine m;
    rt::SessionScope scope(m);
    rt::Scheduler& scheduler = scope.get().scheduler;
    for (auto _ : state) {
        scheduler.statementCountdown = 1'000'000;
        for (int i = 0; i < 1000; ++i) rt::statementHook();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StatementHookNothingHappened);

// As the program runs it: the clock is advanced and the (absent) host
// pumped every millisecond of emulated time.
void BM_StatementHookWithHostService(benchmark::State& state) {
    machine::Machine m;
    rt::SessionScope scope(m);
    rt::resetEvents();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) rt::statementHook();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    m.clock.setPendingSource(nullptr, nullptr);
}
BENCHMARK(BM_StatementHookWithHostService);

// The driver's empty delay loop of 5000 counts as the program runs it: one
// subtraction straight down to each host service, then the service.
void BM_DelayLoopWithHostService(benchmark::State& state) {
    machine::Machine m;
    rt::SessionScope scope(m);
    rt::resetEvents();
    rt::Session& session = scope.get();
    for (auto _ : state) {
        rt::emptyStatements(session, 5000);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 5000);
    m.clock.setPendingSource(nullptr, nullptr);
}
BENCHMARK(BM_DelayLoopWithHostService);

}  // namespace
