// The local time zone, read once for the whole run. While TZ is unset, the C
// library looks at the system's zone file again at every conversion of a local
// time, and libzip converts one for every entry of an archive it opens: tens of
// thousands of looks in one switch of a large drive. Naming that same file in TZ
// (":/etc/localtime") keeps every time as it was and has the file read once. A
// TZ already set is left as it is. Call it first in main, before any thread.
#pragma once

namespace dos {

void pin_time_zone();

}  // namespace dos
