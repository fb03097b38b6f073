/*
 * Fills in an unset TZ; an empty one counts as set.
 */
#include "dos/time_zone.h"

#include <cstdlib>

namespace dos {

void pin_time_zone() {
  if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 0);
}

}  // namespace dos
