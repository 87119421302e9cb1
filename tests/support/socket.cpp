#include "tests/support/socket.h"

#include <poll.h>
#include <sys/socket.h>

namespace tvtest {

std::string DrainSocket(int fd, int quiet_ms) {
  std::string got;
  char buf[65536];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, quiet_ms) > 0) {
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace tvtest
