#include "app/driver.h"

#include "app/crawler_observer.h"
#include "app/crawler_state.h"
#include "app/crawler_step.h"
#include "app/crawler_step_inline.h"
#include "runtime/current_scope.h"
#include "runtime/events.h"
#include "runtime/key_poll.h"
#include "runtime/numbers.h"
#include "runtime/scheduler/batches.h"
#include "runtime/scheduler/host_service.h"
#include "runtime/screen.h"
#include "runtime/session.h"
#include "runtime/startup.h"
#include "runtime/statement_hook.h"

namespace app {
namespace {

DriverState* currentDriver = nullptr;
StopCause stopCause = StopCause::None;

void noteStop(StopCause cause) {
    if (cause != StopCause::TimeLimit || stopCause == StopCause::None) stopCause = cause;
}

// Keeps the current-state pointer right however the run ends (the end of the
// program unwinds through here).
class DriverScope : public rt::OwnedCurrentScope<DriverState> {
public:
    DriverScope() : OwnedCurrentScope(currentDriver) {}
};

// Scripted keys for the frame are pressed, and the trace learns the frame,
// just before the frame's first statement.
void frameStarting(std::uint32_t frame) {
    rt::noteFrameStart(static_cast<std::int32_t>(frame));
    if (CrawlerObserver* observer = crawlerObserver()) observer->frameStarting(frame);
}

}  // namespace

StopCause lastStopCause() { return stopCause; }

void stopHandler() {
    rt::statementHook();
    currentDriver->stopFlag = STOP_VALUE;
    noteStop(StopCause::StopKey);
    rt::statementHook();
    rt::returnFromHandler();
}

void runFrames() {
    using rt::statementHook;
    CrawlerState& state = crawlerState();
    DriverState& driver = *currentDriver;
    rt::Session& session = rt::session();
    std::uint32_t frame = 0;
    do {
        frameStarting(++frame);
        // 12. Advance the head entry of every trail.
        statementHook(session);
        state.slot = static_cast<std::int16_t>(state.slot + 1);
        statementHook(session);
        state.slot = static_cast<std::int16_t>(state.slot % TRAIL_SLOTS);
        // 13. Step each crawler unless a key waits.
        statementHook(session);
        const std::int16_t lastCrawler = state.crawlerCount;
        // Nothing in the loop moves the slot: where its steps find their
        // entries is worked out once.
        const std::int16_t slot = state.slot;
        const detail::TrailRows rows = detail::trailRows(state, slot);
        for (std::int16_t crawler = 1; crawler <= lastCrawler; ++crawler) {
            statementHook(session);
            // The poll's answer compared with the empty text.
            if (rt::pollKeyGivesAKey(session)) {
                statementHook(session);
                driver.stopFlag = STOP_VALUE;
                noteStop(StopCause::Key);
                break;
            }
            statementHook(session);
            stepCrawlerInline(crawler, slot, rows);
        }
        // 14. The empty counting loop.
        rt::emptyStatements(session, DELAY_COUNT);
        // 15. The time limit.
        statementHook(session);
        const float elapsed = rt::subtractSingle(rt::clockSeconds(), static_cast<float>(driver.startTime));
        if (static_cast<double>(elapsed) > TIME_LIMIT_SECONDS) {
            statementHook(session);
            driver.stopFlag = STOP_VALUE;
            noteStop(StopCause::TimeLimit);
        }
        // 16.
        statementHook(session);
    } while (driver.stopFlag != STOP_VALUE);
}

void crawlersMain() {
    using rt::statementHook;
    DriverScope driverScope;
    CrawlerStateScope stateScope;
    CrawlerState& state = stateScope.get();
    DriverState& driver = *currentDriver;
    stopCause = StopCause::None;
    rt::resetEvents();  // as the driver's module does when it is entered

    // Set-up.
    statementHook();
    rt::seedRandom(static_cast<double>(rt::clockSeconds()));
    statementHook();
    state.crawlerCount = rt::roundToInt(rt::parseNumber(rt::commandTail()));
    statementHook();
    if (state.crawlerCount == 0) {
        statementHook();
        state.crawlerCount = DEFAULT_CRAWLER_COUNT;
    }
    statementHook();
    createCrawlerState();
    statementHook();
    rt::openGraphicsScreen(0);
    statementHook();
    rt::clearScreen(0);
    statementHook();
    placeCrawlers();
    statementHook();
    colourCrawlers();
    statementHook();
    rt::setEventHandler(rt::STOP_EVENT, stopHandler);
    statementHook();
    rt::enableEvent(rt::STOP_EVENT);
    statementHook();
    driver.startTime = rt::roundToLong(rt::clockSeconds());

    runFrames();

    // Shut-down.
    statementHook();
    rt::setForegroundColour(7);
    statementHook();
    rt::clearScreen(0);
    statementHook();
    rt::disableEvent(rt::STOP_EVENT);
    statementHook();
    rt::endProgram();
}

}  // namespace app
