// The DOS error code an operation throws, for the tests of the DOS services and
// of the modules above them.
#pragma once

#include <functional>

namespace testkit {

// The code of the dos::Error that `operation` throws; 0 when it throws none.
int thrown_code(const std::function<void()>& operation);

}  // namespace testkit
