// What a test's end of a connection can read.
#pragma once

#include <string>

namespace tvtest {

// Everything that arrives on `fd` until `quiet_ms` pass without a byte (or
// the other end closes).
std::string DrainSocket(int fd, int quiet_ms);

}  // namespace tvtest
