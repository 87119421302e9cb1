// Builds and installs the host machine: picks the sysop's terminal and keeps
// it and standard error off the caller's connection, routes the host's
// diagnostics and the program's lines for the sysop (MX_LOG, standard
// error), and ends the services at exit; see machine.h.
#include "platform/host/machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/console.h"
#include "platform/host/dos.h"
#include "platform/host/fossil.h"
#include "platform/host/launch.h"
#include "platform/host/multiplex.h"
#include "platform/host/no_destructor.h"
#include "platform/host/restore.h"
#include "platform/host/video.h"
#include "platform/services.h"

namespace platform {
namespace {

struct Host {
  std::unique_ptr<HostDos> dos;
  std::unique_ptr<HostFossil> fossil;
  std::unique_ptr<HostConsole> console;
  std::unique_ptr<HostVideo> video;
  std::unique_ptr<HostMultiplex> multiplex;
  std::vector<std::string> diagnostics;  // for standard error once the terminal is back
  bool diagnostics_to_stderr = false;
  bool stderr_is_caller = false;   // standard error is the caller's connection: nothing goes there
  bool stderr_on_console = false;  // standard error shows on the sysop's screen: lines wait
  std::string log_file;
  StdioReading stdio;  // what standard input and output are (launch.h)
};

// The host machine, built on first use. It owns the services that
// InstallHost installs and lives until the process ends, never destroyed:
// files of other units still open at exit (the tagline file after a run-time
// error) close through these services in static destructors, which would
// otherwise run after this one's.
Host& TheHost() {
  static NoDestructor<Host> host;
  return *host;
}
bool g_exit_handler = false;

// Calls `look` with the setting of every port the sysop's variables name.
// SettingFor falls back to MX_COM for ports not named, so port 0 covers it.
template <typename Look>
void ForEachPortSetting(const HostFossil& fossil, Look look) {
  std::vector<int> ports = {0};
  for (std::string_view name : HostEnvNames(kAnyPortVariable)) {
    const std::string_view digits = name.substr(std::string_view(kAnyPortVariable).size());
    int n = 0;
    for (char c : digits) n = c >= '0' && c <= '9' && n <= kSettingPorts ? n * 10 + (c - '0') : -1;
    if (n >= 1 && n <= kSettingPorts && name == PortVariable(n - 1)) ports.push_back(n - 1);
  }
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  for (int p : ports) look(fossil.SettingFor(p));
}

// `fd` is a terminal and `device` names that same terminal.
bool IsDevice(int fd, const std::string& device) {
  struct stat sd {};
  const dev_t d = TerminalDevice(fd);
  return d != 0 && ::stat(device.c_str(), &sd) == 0 && S_ISCHR(sd.st_mode) && sd.st_rdev == d;
}

// Whether some port's caller is on standard input and output or on the
// terminal standard output shows, and whether standard error is the caller's.
// Standard I/O that is the caller's (launch.h) counts whenever some port may
// fall back to it.
void CallerPlace(const HostFossil& fossil, bool& on_stdio, bool& on_terminal,
                 bool& stderr_is_caller) {
  on_stdio = on_terminal = stderr_is_caller = false;
  auto look = [&](const std::optional<ConnectionSetting>& s) {
    if (!s) return;
    if (s->kind == ConnectionSetting::Kind::kStdio) {
      on_stdio = true;
      if (SameFile(STDERR_FILENO, STDIN_FILENO) || SameFile(STDERR_FILENO, STDOUT_FILENO))
        stderr_is_caller = true;
    }
    if (s->kind == ConnectionSetting::Kind::kFd) {
      if (s->fd == STDIN_FILENO || s->fd == STDOUT_FILENO || SameTerminal(s->fd, STDOUT_FILENO))
        on_terminal = true;
      if (s->fd == STDERR_FILENO || SameFile(STDERR_FILENO, s->fd)) stderr_is_caller = true;
    }
    if (s->kind == ConnectionSetting::Kind::kSerial && IsDevice(STDERR_FILENO, s->device))
      stderr_is_caller = true;  // a getty's line: the caller's, standard error too
  };
  ForEachPortSetting(fossil, look);
  // Without MX_COM, every port no MX_COM<n> names falls back to it.
  if (fossil.StdioCaller() && !SettingsEnv(kAnyPortVariable) && !SettingsEnv(kConnectionParam))
    look(ConnectionSetting{});
}

// Standard error goes to MX_LOG or /dev/null, so that nothing can reach the
// caller's stream through it.
void KeepStderrOffCaller() {
  Host& host = TheHost();
  host.stderr_is_caller = true;
  host.diagnostics_to_stderr = false;
  int fd = host.log_file.empty()
               ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
               : ::open(host.log_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
}

// Whether terminal descriptor fd is the caller's: a port's standard I/O,
// inherited descriptor or serial device, or the same terminal as one of
// them, standard I/O read as `stdio`. The settings are read again without
// their diagnostics (CallerPlace has given those).
bool CallersTerminal(int fd, const StdioReading& stdio) {
  HostFossil settings(SettingsEnv, nullptr, stdio.caller == StdioCaller::kSocket);
  settings.SetStdioRaw(stdio.caller == StdioCaller::kPipes ||
                       stdio.caller == StdioCaller::kTerminal);
  bool theirs = false;
  auto look = [&](const std::optional<ConnectionSetting>& s) {
    if (!s) return;
    if (s->kind == ConnectionSetting::Kind::kStdio)
      theirs = theirs || SameTerminal(fd, STDIN_FILENO) || SameTerminal(fd, STDOUT_FILENO);
    if (s->kind == ConnectionSetting::Kind::kFd)
      theirs = theirs || s->fd == fd || SameTerminal(fd, s->fd);
    if (s->kind == ConnectionSetting::Kind::kSerial) theirs = theirs || IsDevice(fd, s->device);
  };
  ForEachPortSetting(settings, look);
  if (settings.StdioCaller() && !SettingsEnv(kAnyPortVariable) && !SettingsEnv(kConnectionParam))
    look(ConnectionSetting{});
  return theirs;
}

// The controlling terminal, opened, when the door runs in its foreground
// (a door in a background process group would be stopped by its first
// terminal call) and it is not the caller's; -1 otherwise.
int OwnTerminal(const StdioReading& stdio) {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::isatty(fd) && ::tcgetpgrp(fd) == ::getpgrp() && !CallersTerminal(fd, stdio)) return fd;
  ::close(fd);
  return -1;
}

// MX_CONSOLE=none: no screen for the sysop, whatever terminal there is.
bool ConsoleWanted() {
  return HostEnv("MX_CONSOLE") != "none";
}

// Standard output is a terminal and not the caller's: the sysop's screen.
bool ScreenOnStdout(const StdioReading& stdio) {
  return ::isatty(STDOUT_FILENO) && !CallersTerminal(STDOUT_FILENO, stdio);
}

// The sysop's terminal: standard output when it is a terminal that is not
// the caller's, with keys from standard input on the same terminal or else
// from the controlling terminal; otherwise the controlling terminal for both.
// screen_fd stays -1 when there is none (headless).
void SysopTerminal(const StdioReading& stdio, int& screen_fd, int& key_fd) {
  if (ScreenOnStdout(stdio)) {
    screen_fd = STDOUT_FILENO;
    key_fd = SameTerminal(STDIN_FILENO, STDOUT_FILENO) ? STDIN_FILENO : OwnTerminal(stdio);
    return;
  }
  screen_fd = key_fd = OwnTerminal(stdio);
}

// The controlling terminal, when the caller is not on it, is the sysop's
// whether or not the console shows on it: its hang-up (the window that
// started the door closed) must not end a call on a connection. Kept open
// for the signal handler to look at.
void WatchOwnTerminal() {
  static int watched = -1;
  if (watched >= 0) return;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  if (CallersTerminal(fd, TheHost().stdio)) {
    ::close(fd);
    return;
  }
  watched = fd;
  WatchControllingTerminal(fd);
}

void AppendToLogFile(const std::string& line) {
  int fd = ::open(TheHost().log_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    std::string l = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(fd, l.data(), l.size());
    ::close(fd);
  }
}

// The driver's diagnostics: MX_LOG, or standard error once the terminal is back.
void Log(const std::string& line) {
  Host& host = TheHost();
  if (!host.log_file.empty()) {
    AppendToLogFile(line);
  } else if (host.diagnostics_to_stderr) {
    host.diagnostics.push_back(line);
  }
}

// The program's lines for the sysop: "tvtag: ..." on standard error at once
// (after the restore when the sysop's screen is on that terminal), never on
// the caller's connection, and in MX_LOG as well.
void StdErrLine(std::string_view text) {
  Host& host = TheHost();
  std::string line = std::string(program_invocation_short_name) + ": " + std::string(text);
  if (!host.log_file.empty()) AppendToLogFile(line);
  if (host.stderr_is_caller) return;
  if (host.stderr_on_console) {
    host.diagnostics.push_back(line);
    return;
  }
  line += '\n';
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

void AtExit() {
  ShutdownHost();
}

}  // namespace

bool SysopTerminalThere(const StdioReading& stdio) {
  if (!ConsoleWanted()) return false;
  if (ScreenOnStdout(stdio)) return true;
  const int fd = OwnTerminal(stdio);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

void ShutdownHost() {
  Host& host = TheHost();
  if (host.console) host.console->Shutdown();
  if (host.fossil) host.fossil->Shutdown();
  RestoreAll();
  for (const std::string& line : host.diagnostics) {
    std::string l = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, l.data(), l.size());
  }
  host.diagnostics.clear();
  // The services stay installed in a harmless state until the process ends:
  // code that runs later (static destructors) must not find them gone.
}

void InstallHost(int argc, char** argv) {
  ShutdownHost();
  ReadHostEnvironment();
  SetLaunchCommandLine(argc, argv);
  InstallSignalHandlers();
  if (!g_exit_handler) {
    g_exit_handler = true;
    std::atexit(AtExit);
  }

  Host& host = TheHost();
  host.log_file = HostEnv("MX_LOG").value_or("");
  host.diagnostics_to_stderr = false;

  host.stdio = ReadStdio();
  auto fossil =
      std::make_unique<HostFossil>(SettingsEnv, Log, host.stdio.caller == StdioCaller::kSocket);
  fossil->SetStdioRaw(host.stdio.caller == StdioCaller::kPipes ||
                      host.stdio.caller == StdioCaller::kTerminal);
  bool on_stdio = false, on_terminal = false;
  CallerPlace(*fossil, on_stdio, on_terminal, host.stderr_is_caller);
  if (host.stderr_is_caller) {
    KeepStderrOffCaller();
  } else {
    host.diagnostics_to_stderr = true;
  }
  // A descriptor from the drop file, known only once the kit has read it.
  fossil->SetOnHandedOver([](int fd) {
    if (!TheHost().stderr_is_caller && SameFile(STDERR_FILENO, fd)) KeepStderrOffCaller();
  });
  // What went right (a terminal's answer to the UTF-8 probe): MX_LOG only.
  fossil->SetNote([](const std::string& line) {
    if (!TheHost().log_file.empty()) AppendToLogFile(line);
  });
  // What a listen: port waits for: on the sysop's screen, or on standard
  // error when there is none.
  fossil->SetShow([](const std::string& line) {
    if (TheHost().console && !TheHost().console->headless()) {
      TheHost().console->Write(line + "\r\n");
    } else {
      StdErrLine(line);
    }
  });

  WatchOwnTerminal();
  int screen_fd = -1, key_fd = -1;
  if (ConsoleWanted()) SysopTerminal(host.stdio, screen_fd, key_fd);
  host.stderr_on_console = screen_fd >= 0 && SameTerminal(STDERR_FILENO, screen_fd);
  std::unique_ptr<HostConsole> console;
  if (screen_fd < 0) {
    console = std::make_unique<HostConsole>(fossil.get());
  } else {
    console = std::make_unique<HostConsole>(fossil.get(), key_fd, screen_fd, nullptr);
  }

  host.console = std::move(console);
  host.fossil = std::move(fossil);
  host.dos = HostDos::ForProgram(argc, argv, StdErrLine);
  host.video = std::make_unique<HostVideo>(*host.console);
  host.multiplex = std::make_unique<HostMultiplex>(*host.console, host.dos->clock_rate());
  Install(Machine{host.dos.get(), host.fossil.get(), host.video.get(), host.multiplex.get(),
                  host.console.get()});
}

}  // namespace platform
