// The command line's connection (/C), the settings' lookup that adds it to
// the environment, and the reading of standard input and output; see
// launch.h.
#include "platform/host/launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/host/connection.h"
#include "platform/host/dos.h"
#include "platform/host/no_destructor.h"

namespace platform {
namespace {

// Stays empty until SetLaunchCommandLine fills it. AnyConnectionSetting and SettingsEnv read it,
// so they must run after that call.
std::optional<std::string>& KeptParam() {
  static NoDestructor<std::optional<std::string>> param;
  return *param;
}

// The device number of the process's controlling terminal (0: none), from
// /proc/self/stat's tty_nr.
dev_t ControllingTerminal() {
  char buf[1024];
  int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  buf[n] = '\0';
  const char* p = std::strrchr(buf, ')');  // after the command name, which may hold anything
  char state = 0;
  long ppid = 0, pgrp = 0, session = 0;
  unsigned long tty = 0;
  // tty_nr is the fifth field after the name, so the four before it are read only to reach it. A
  // short or malformed line counts as no terminal.
  if (!p || std::sscanf(p + 1, " %c %ld %ld %ld %lu", &state, &ppid, &pgrp, &session, &tty) != 5)
    return 0;
  // tty_nr keeps the minor's low byte in bits 0-7, the major in bits 8-19 and the rest of the
  // minor from bit 20 up. 34819 is 8803h: major 88h (136), minor 3, which is /dev/pts/3.
  return makedev((tty >> 8) & 0xFFF, (tty & 0xFF) | ((tty >> 12) & 0xFFF00));
}

// A closed descriptor fails fstat and so counts as no pipe.
bool IsPipe(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

bool IsSocketFd(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

bool SameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

dev_t TerminalDevice(int fd) {
  struct stat st {};
  if (!::isatty(fd) || ::fstat(fd, &st) != 0) return 0;
  // /dev/tty is device 5,0 and fstat reports that number, not the terminal behind it.
  // Untranslated, it would never match a descriptor opened on the same terminal by its own name.
  if (st.st_rdev == makedev(5, 0)) return ControllingTerminal();
  return st.st_rdev;
}

bool SameTerminal(int a, int b) {
  const dev_t da = TerminalDevice(a);
  // Two descriptors that are not terminals both give 0; without the first test they would count as
  // one terminal.
  return da != 0 && da == TerminalDevice(b);
}

bool AnyConnectionSetting() {
  // A character set alone ("auto", "utf8") names no connection.
  auto names_one = [](const std::optional<std::string>& value) {
    if (!value) return false;
    const std::optional<ConnectionSetting> s = ParseConnection(*value, nullptr);
    // A value ParseConnection gives no result for still counts as naming a connection, so standard
    // pipes or a terminal are not then taken for the caller's.
    return !s || s->kind != ConnectionSetting::Kind::kFound;
  };
  if (names_one(KeptParam())) return true;
  const std::string_view any = kAnyPortVariable;
  for (std::string_view name : HostEnvNames(any)) {
    const std::string_view digits = name.substr(any.size());
    // No digits at all passes too, so the bare variable is looked at along with the numbered ones;
    // a name with other characters after the prefix is skipped.
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
    if (names_one(HostEnv(name))) return true;
  }
  return false;
}

StdioReading ReadStdio() {
  StdioReading r;
  const bool in_socket = IsSocketFd(STDIN_FILENO), out_socket = IsSocketFd(STDOUT_FILENO);
  if (in_socket && out_socket) {
    r.caller = StdioCaller::kSocket;
    r.what = "a socket";
    return r;
  }
  // Pipes and terminals are the caller's only where no setting says where
  // callers are: a BBS that names connections names its callers' all.
  const bool named = AnyConnectionSetting();
  const bool in_pipe = IsPipe(STDIN_FILENO), out_pipe = IsPipe(STDOUT_FILENO);
  // A pipe on one side and a socket on the other reads as pipes; two sockets have already returned
  // above.
  if ((in_pipe || in_socket) && (out_pipe || out_socket)) {
    r.what = "pipes";
    if (named) {
      r.why = "not the caller's: a setting names the caller's connection";
      return r;
    }
    r.caller = StdioCaller::kPipes;
    r.why = "the caller's: only a program, the BBS, writes and reads pipes";
    return r;
  }
  if (!SameTerminal(STDIN_FILENO, STDOUT_FILENO)) {
    r.what = "not one terminal, pipes or a socket";
    return r;
  }
  r.what = "a terminal";
  const bool controlling = TerminalDevice(STDIN_FILENO) == ControllingTerminal();
  // A job-control shell gives each job its own process group: shell session 500, door group 612,
  // so the sysop's. A door started by forkpty() leads its session, and both numbers are equal.
  // This comes before the settings test, so sysops_terminal is set even when a connection is
  // named.
  if (controlling && ::getpgrp() != ::getsid(0)) {
    r.sysops_terminal = true;
    r.why = "the sysop's: the door runs on it as a job of a shell";
    return r;
  }
  if (named) {
    r.why = "not the caller's: a setting names the caller's connection";
    return r;
  }
  r.caller = StdioCaller::kTerminal;
  r.why = controlling ? "the caller's: the door's session was started on it for the door, as a "
                        "BBS starts a door, not as a job of a shell"
                      : "the caller's: it is not the door's controlling terminal";
  return r;
}

std::optional<std::string> ConnectionParam(int argc, char** argv) {
  std::optional<std::string> value;
  for (int i = 1; i < argc; ++i) {
    const std::string_view p = argv[i];
    // "/Cfd:3" gives "fd:3". Each match overwrites the one before.
    if (p.starts_with("/C") || p.starts_with("/c")) value = std::string(p.substr(2));
  }
  return value;
}

void SetLaunchCommandLine(int argc, char** argv) {
  // The whole optional is replaced, so a command line without /C also clears a value kept earlier.
  KeptParam() = ConnectionParam(argc, argv);
}

std::optional<std::string> SettingsEnv(const std::string& name) {
  if (name == kConnectionParam) return KeptParam();
  return HostEnv(name);
}

}  // namespace platform
