/*
 * Sets the starter's value limit and silent code 53 against a back-out utility with neither.
 */
#include "common/runtime.h"

namespace common {

Flavor starter_flavor() { return Flavor{145, true}; }

Flavor backout_flavor() { return Flavor{std::nullopt, false}; }

}  // namespace common
