#pragma once
// A window onto the crawler state for tracing and tests: told after the
// placement, after the colouring and after every crawler step. Observing
// never changes the program: an observer gets the state read-only, and with
// no observer set each point costs one null test.

#include <cstdint>

#include "app/crawler_state.h"
#include "runtime/current_scope.h"

namespace app {

class CrawlerObserver {
public:
    virtual ~CrawlerObserver() = default;
    virtual void placed(const CrawlerState&) {}
    virtual void coloured(const CrawlerState&) {}
    // Just before the first statement of frame `frame` (counted from 1).
    virtual void frameStarting(std::uint32_t /*frame*/) {}
    // After stepCrawler(crawler, slot) has drawn the new head.
    virtual void stepped(const CrawlerState&, std::int16_t /*crawler*/, std::int16_t /*slot*/) {}
};

namespace detail {
inline CrawlerObserver* currentCrawlerObserver = nullptr;
}

// Process-wide, set by the host before the program starts (it outlives any
// one run's state); nullptr for none.
inline CrawlerObserver* crawlerObserver() { return detail::currentCrawlerObserver; }

// Sets an observer for its lifetime and puts the previous one back.
class CrawlerObserverScope : public rt::CurrentScope<CrawlerObserver> {
public:
    explicit CrawlerObserverScope(CrawlerObserver& observer) : CurrentScope(detail::currentCrawlerObserver, observer) {}
};

}  // namespace app
