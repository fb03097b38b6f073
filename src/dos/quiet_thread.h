// Background threads that take no signal: each starts with every signal blocked,
// so that one the main thread holds back (signal_hold.h) is never delivered to a
// background thread instead.
#pragma once

#include <functional>
#include <thread>

namespace dos {

std::thread start_quiet_thread(std::function<void()> body);

}  // namespace dos
