/*
 * Works out the slot's trail rows afresh on each call, then steps inline.
 */
#include "app/crawler_step.h"

#include "app/crawler_step_inline.h"

namespace app {

void stepCrawler(std::int16_t crawler, std::int16_t slot) {
    stepCrawlerInline(crawler, slot, detail::trailRows(crawlerState(), slot));
}

}  // namespace app
