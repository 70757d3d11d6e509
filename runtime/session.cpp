/*
 * Defines the session pointer, null until a SessionScope makes one current.
 */
#include "runtime/session.h"

namespace rt {

namespace detail {
Session* currentSession = nullptr;
}

}  // namespace rt
