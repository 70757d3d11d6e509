#pragma once
// What the key poll keeps between two calls (apart from runtime/key_poll.h,
// which needs the session that holds it).

#include <cstdint>

namespace rt {

// A Shift-JIS first byte read from redirected input whose second byte had
// not come yet; the key is completed at a later poll.
struct KeyPollState {
    bool redirectedLeadRead = false;
    std::uint8_t redirectedLead = 0;
};

}  // namespace rt
