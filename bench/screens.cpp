// The plain process that the door's paging is measured against: for every
// byte that arrives on standard input it writes one screen, the bytes of
// FILE, to standard output, until standard input ends. The same round trips
// as a caller paging through the door, without the door's work.
//
// Usage: screens FILE
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string screen;
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 2;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    screen.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  for (;;) {
    const ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    for (ssize_t k = 0; k < n; ++k) {
      for (std::size_t done = 0; done < screen.size();) {
        const ssize_t w = ::write(1, screen.data() + done, screen.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return 1;
        done += static_cast<std::size_t>(w);
      }
    }
  }
}
