// The host machine of tvtag --check: services that answer as the run's would
// without opening, waiting or writing (a FOSSIL that knows each port's
// connection, a quiet console and multiplex), and the port and file checks
// the check reports; see check.h.
#include "platform/host/check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/cell_console.h"
#include "platform/fossil_abi.h"
#include "platform/fossil_charset.h"
#include "platform/host/connection.h"
#include "platform/host/dos.h"
#include "platform/host/fossil.h"
#include "platform/host/launch.h"
#include "platform/host/machine.h"
#include "platform/host/no_destructor.h"
#include "platform/host/video.h"
#include "platform/interrupts.h"

namespace platform {
namespace {

using namespace fossil_abi;

constexpr std::uint8_t kAhRoomAndEmpty = kAhRoom | kAhOutputEmpty;
constexpr std::uint8_t kAlWithCarrier = kAlCarrier | kAlAlwaysSet;

// The console of a check: the cell screen and nothing else. No key is ever
// pressed and a pause returns at once; it says whether the run would have a
// terminal for the sysop.
class QuietConsole : public CellConsole {
 public:
  explicit QuietConsole(bool terminal) : terminal_(terminal) {}
  bool KeyPressed() override { return false; }
  std::uint8_t ReadKey() override { return 0; }
  void Delay(std::uint32_t) override {}
  bool HasTerminal() override { return terminal_; }

 private:
  bool terminal_;
};

// INT 2Fh and 15h as the host answers them, without the idle wait.
class QuietMultiplex : public Multiplex {
 public:
  void Int2F(Regs& r) override {
    if (r.ax == kMuxReleaseTimeSlice) r.set_al(0);
  }
  void Int15(Regs&) override {}
};

// The kit's calls answered as the host driver would for the connection each
// port would get (CheckPort), with none of them opened: the caller is there
// at once, the carrier stays, output is taken and goes nowhere, nothing is
// ever received. Handed-over descriptors go to a host driver that is never
// asked to open a port, which checks them as the run's would.
class CheckFossil : public Fossil {
 public:
  explicit CheckFossil(const StdioReading& stdio)
      : host_(SettingsEnv, nullptr, stdio.caller == StdioCaller::kSocket) {
    host_.SetStdioRaw(stdio.caller == StdioCaller::kPipes ||
                      stdio.caller == StdioCaller::kTerminal);
  }

  const HostFossil& host() const { return host_; }

  void Int14(Regs& r, const std::uint8_t* block) override {
    const std::uint8_t fn = r.ah();
    if (fn == kFnHandOver || fn == kFnHasConnection) {
      host_.Int14(r, block);
      return;
    }
    if (fn == kFnInitExt || fn == kFnInit) {
      if (!host_.Loaded()) return;
      if (r.dx == kPresenceDx) {
        r.ax = kSignature;
        r.bx = kInfo;
      } else if (CheckPort(r.dx).connects) {
        r.ax = kSignature;
        r.bx = kInfo;
        open_.push_back(r.dx);
      }
      return;
    }
    bool opened = false;
    for (int p : open_) opened = opened || p == r.dx;
    if (!opened) return;
    switch (fn) {
      case kFnSetSpeed:
      case kFnStatus:
        r.ax = kAhRoomAndEmpty << 8 | kAlWithCarrier;
        break;
      case kFnTransmit:
        r.set_ah(kAhRoomAndEmpty);
        break;
      case kFnReceive:
        r.ax = kReceiveTimedOut;  // nothing comes
        break;
      case kFnTransmitNoWait:
        r.ax = kCharTaken;
        break;
      case kFnPeek:
        r.ax = kPeekEmpty;
        break;
      case kFnWriteBlock:
        r.ax = block ? r.cx : 0;
        break;
      case kFnCallerThere:
        r.ax = kSignature;
        r.bx = 1;
        if (std::optional<ConnectionSetting> s = host_.SettingFor(r.dx)) {
          // The character set a run would settle, its terminal never asked.
          CharsetAnswer a;
          a.how = CharsetHow::kUntried;
          if (std::optional<CharsetAnswer> unasked = CharsetUnasked(*s, r.al() != 0)) a = *unasked;
          PutCharsetAnswer(a, r);
          charsets_[r.dx] = a;
        }
        break;
      default:
        break;
    }
  }

  // The character set the kit was told for `port`, if it asked whether the caller is there.
  std::optional<CharsetAnswer> CharsetOf(int port) const {
    auto it = charsets_.find(port);
    if (it == charsets_.end()) return std::nullopt;
    return it->second;
  }

 private:
  HostFossil host_;
  std::vector<int> open_;  // the ports whose initialise call answered
  std::map<int, CharsetAnswer> charsets_;
};

struct CheckHost {
  StdioReading stdio;
  std::unique_ptr<HostDos> dos;
  std::unique_ptr<CheckFossil> fossil;
  std::unique_ptr<QuietConsole> console;
  std::unique_ptr<HostVideo> video;
  std::unique_ptr<QuietMultiplex> multiplex;
};

// Built on first use and never destroyed, as the host machine's own services
// (machine.cpp says why).
CheckHost& TheCheckHost() {
  static NoDestructor<CheckHost> host;
  return *host;
}

// What descriptor fd is, for the sysop.
std::string KindOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "not open";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (::isatty(fd)) return "a terminal";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISCHR(st.st_mode)) return "a device";
  if (S_ISDIR(st.st_mode)) return "a directory";
  return "a file";
}

std::string Protocol(const ConnectionSetting& s) {
  std::string p = s.telnet ? "telnet" : "raw";
  if (s.utf8) p += ", UTF-8";
  return p;
}

std::string Address(const ConnectionSetting& s) {
  const std::string host = s.host.empty() ? "127.0.0.1" : s.host;
  return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + s.port;
}

// `source`: the setting ("MX_COM1=fd:5"), or where the driver found the
// connection without one.
PortCheck Describe(const ConnectionSetting& s, const std::string& source) {
  using Kind = ConnectionSetting::Kind;
  switch (s.kind) {
    case Kind::kStdio: {
      const std::string stdio = "standard input and output";
      return {true, source + ": " + (source.find(stdio) == std::string::npos ? stdio + ", " : "") +
                        KindOf(STDIN_FILENO) + ", " + Protocol(s)};
    }
    case Kind::kFd: {
      const std::string fd = "descriptor " + std::to_string(s.fd);
      if (::fcntl(s.fd, F_GETFD) < 0) return {false, source + ": " + fd + " is not open"};
      return {true, source + ": " + fd + ", " + KindOf(s.fd) + ", " + Protocol(s)};
    }
    case Kind::kSerial: {
      struct stat st {};
      std::string line = "serial line " + s.device;
      if (::stat(s.device.c_str(), &st) != 0)
        return {false, source + ": " + s.device + ": " + std::strerror(errno)};
      if (!S_ISCHR(st.st_mode)) return {false, source + ": " + s.device + ": not a serial line"};
      if (::access(s.device.c_str(), R_OK | W_OK) != 0)
        return {false, source + ": " + s.device + ": " + std::strerror(errno)};
      if (s.serial.speed) line += " at " + std::to_string(s.serial.speed) + " bps";
      if (s.serial.local) line += ", no modem control";
      if (s.utf8) line += ", UTF-8";
      return {true, source + ": " + line + " (not opened)"};
    }
    case Kind::kConnect:
      return {true, source + ": connects to " + Address(s) + ", " + Protocol(s) + " (not tried)"};
    case Kind::kListen:
      return {true, source + ": waits for a caller on " + Address(s) + ", " + Protocol(s) +
                        " (not opened)"};
    case Kind::kFound:  // SettingFor has put the connection in
      break;
  }
  return {};
}

}  // namespace

void InstallCheckHost(int argc, char** argv) {
  SetLaunchCommandLine(argc, argv);
  CheckHost& host = TheCheckHost();
  host.stdio = ReadStdio();
  host.fossil = std::make_unique<CheckFossil>(host.stdio);
  host.console = std::make_unique<QuietConsole>(SysopTerminalThere(host.stdio));
  host.dos = HostDos::ForProgram(argc, argv, nullptr);
  host.video = std::make_unique<HostVideo>(*host.console);
  host.multiplex = std::make_unique<QuietMultiplex>();
  Install(Machine{host.dos.get(), host.fossil.get(), host.video.get(), host.multiplex.get(),
                  host.console.get()});
}

namespace {

// Where the driver finds a connection without a setting naming one.
std::string FoundSource(const ConnectionSetting& s) {
  if (s.kind == ConnectionSetting::Kind::kFd) return "DOOR32.SYS handle " + std::to_string(s.fd);
  return "standard input and output";
}

// A connection found without a setting naming one; standard I/O with the
// reading that made it the caller's (launch.h).
PortCheck DescribeFound(const ConnectionSetting& s, const std::string& source) {
  PortCheck c = Describe(s, source);
  const StdioReading& stdio = TheCheckHost().stdio;
  if (s.kind == ConnectionSetting::Kind::kStdio && !stdio.why.empty())
    c.what += " (" + stdio.why + ")";
  return c;
}

PortCheck DescribePort(int port) {
  const std::string own = PortVariable(port);
  const std::string nothing = "no DOOR32.SYS handle; " + StdioWords();
  std::optional<ConnectionSetting> found =
      TheCheckHost().fossil ? TheCheckHost().fossil->host().SettingFor(port) : std::nullopt;
  if (std::optional<PortVariableValue> v = FindPortSetting(port, SettingsEnv)) {
    // A setting always wins.
    const std::string source = v->source();
    std::string why;
    std::optional<ConnectionSetting> s = ParseConnection(v->value, &why);
    if (!s) return {false, source + ": not understood (" + why + ")"};
    if (s->kind != ConnectionSetting::Kind::kFound) return Describe(*s, source);
    if (!found) return {false, source + ": a character set with no connection (" + nothing + ")"};
    return DescribeFound(*found, source + " on " + FoundSource(*found));
  }
  if (!found) return {false, "nothing (no /C, " + own + " or MX_COM, " + nothing + ")"};
  return DescribeFound(*found, FoundSource(*found));
}

}  // namespace

std::string StdioWords() {
  const StdioReading& stdio = TheCheckHost().stdio;
  return "standard input and output: " + stdio.what + (stdio.why.empty() ? "" : ", " + stdio.why);
}

PortCheck CheckPort(int port) {
  PortCheck c = DescribePort(port);
  // What the kit's set-up was told of the caller's character set, where
  // asking the terminal came into it.
  std::optional<CharsetAnswer> a =
      TheCheckHost().fossil ? TheCheckHost().fossil->CharsetOf(port) : std::nullopt;
  if (c.connects && a && a->how != CharsetHow::kBySetting) c.what += "; " + CharsetWords(*a);
  return c;
}

std::string PortNotTried(int port) {
  using Kind = ConnectionSetting::Kind;
  if (!CheckPort(port).connects) return {};  // the check has found it wanting
  std::optional<PortVariableValue> v = FindPortSetting(port, SettingsEnv);  // as DescribePort
  std::optional<ConnectionSetting> s = v ? ParseConnection(v->value, nullptr) : std::nullopt;
  if (!s) return {};  // a handed-over descriptor: looked at, as the run takes it
  switch (s->kind) {
    case Kind::kConnect:
      return "connecting to " + Address(*s) + " (30 at once if that fails)";
    case Kind::kListen:
      return "listening on " + Address(*s) +
             " (30 at once if that address cannot be taken; 3 when no caller comes in 1 to 2 "
             "minutes)";
    case Kind::kSerial:
      return "opening " + s->device + " and setting its line (30 at once if that fails" +
             (s->serial.local ? "" : "; 1 at once without the caller's carrier, DCD") + ")";
    case Kind::kStdio:
    case Kind::kFd:
    case Kind::kFound:  // a character set alone: the connection found without a setting
      break;
  }
  return {};
}

std::string WhyNotWritable(const std::string& linux_path) {
  struct stat st {};
  if (::stat(linux_path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return "read-only";
    if (::access(linux_path.c_str(), W_OK) != 0) return std::strerror(errno);
    return {};
  }
  if (errno != ENOENT) return std::strerror(errno);
  const std::size_t slash = linux_path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : linux_path.substr(0, slash);
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return {};
}

}  // namespace platform
