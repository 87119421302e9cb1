// The caller's connection of a host FOSSIL port: parsing an MX_COM setting
// and opening it (standard I/O, an inherited descriptor, a serial line, a
// socket to connect or to listen on), each read and written without
// blocking; used by the host FOSSIL (fossil.cpp); see connection.h.
#include "platform/host/connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/host/restore.h"

namespace platform {
namespace {

// Turns a connection setting into open descriptors that are read and written without blocking.
// FindPortSetting picks the text and ParseConnection makes a ConnectionSetting of it;
// Connection::Open then opens every kind but a listening one, which goes through Listener::Open
// and Accept. Both ways end in Prepare, which notes what is a socket and switches other
// descriptors to non-blocking and terminals to raw mode. What Prepare changes is recorded first,
// and the Connection's destructor puts it back before it closes what it owns.
constexpr std::string_view kLoopback = "127.0.0.1";

// "HOST:PORT", "[V6]:PORT", ":PORT" or "PORT".
bool SplitHostPort(std::string_view s, std::string& host, std::string& port) {
  if (!s.empty() && s.front() == '[') {
    auto close = s.find(']');
    // The brackets keep an IPv6 address's own colons apart from the port's: in "[::1]:23" the
    // bracket closes at index 4, the host is the 3 characters from index 1, and the port starts at
    // index 6.
    if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != ':')
      return false;
    host = std::string(s.substr(1, close - 1));
    port = std::string(s.substr(close + 2));
  } else if (auto colon = s.rfind(':'); colon != std::string_view::npos) {
    // Split at the last colon, so ":23" gives an empty host and port "23". An empty host is
    // accepted, as Resolve fills it in; an empty port is not.
    host = std::string(s.substr(0, colon));
    port = std::string(s.substr(colon + 1));
  } else {
    host.clear();
    port = std::string(s);
  }
  return !port.empty();
}

// Keys and their echoes are single small writes: Nagle's algorithm would
// hold each behind the peer's delayed acknowledgement. Only on sockets the
// door made itself; an inherited socket keeps the options the BBS gave it.
void Interactive(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Reads errno, so it must be called before close() or anything else that may change it.
std::string Reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Frees the address list on every way out of the functions that resolve a name; the list stays
// null when the lookup failed.
struct AddrList {
  addrinfo* list = nullptr;
  ~AddrList() {
    if (list) ::freeaddrinfo(list);
  }
};

bool Resolve(const ConnectionSetting& setting, bool passive, AddrList& out, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (passive) hints.ai_flags = AI_PASSIVE;
  // An empty host means the loopback address for listening too, so "listen:2323" takes callers
  // from this machine only.
  std::string host = setting.host.empty() ? std::string(kLoopback) : setting.host;
  int rc = ::getaddrinfo(host.c_str(), setting.port.c_str(), &hints, &out.list);
  if (rc != 0) {
    if (error) *error = host + ":" + setting.port + ": " + ::gai_strerror(rc);
    return false;
  }
  return true;
}

int ConnectTo(const ConnectionSetting& setting, std::string* error) {
  AddrList addrs;
  if (!Resolve(setting, false, addrs, error)) return -1;
  // A name may resolve to several addresses, IPv6 and IPv4; the first that accepts wins. When all
  // refuse, the error tells of the last one tried.
  for (addrinfo* a = addrs.list; a; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int rc;
    do rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    while (rc < 0 && errno == EINTR);
    if (rc == 0) {
      Interactive(fd);
      return fd;
    }
    if (error) *error = Reason("connect");
    ::close(fd);
  }
  return -1;
}

// "HOST:PORT", or "[HOST]:PORT" for IPv6.
std::string AddressText(const sockaddr* sa) {
  char host[NI_MAXHOST], serv[NI_MAXSERV];
  // The two families' addresses differ in size, and getnameinfo wants the length that belongs to
  // the family.
  socklen_t len = sa->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (::getnameinfo(sa, len, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "?";
  return sa->sa_family == AF_INET6 ? "[" + std::string(host) + "]:" + serv
                                   : std::string(host) + ":" + serv;
}

// A serial device, opened without waiting for DCD and without becoming the
// door's controlling terminal (whose hang-up would be a signal).
int OpenSerial(const std::string& device, std::string* error) {
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = Reason(device.c_str());
    return -1;
  }
  if (!::isatty(fd)) {
    if (error) *error = device + ": not a serial line";
    ::close(fd);
    return -1;
  }
  return fd;
}

bool AllDigits(std::string_view s) {
  // An empty string is refused, so a trailing comma in a setting ends as an unknown option and not
  // as a speed.
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool IsSocket(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool StdioIsSocket() {
  // Both directions must be sockets: with only one redirected, telnet is not assumed for standard
  // I/O.
  return IsSocket(STDIN_FILENO) && IsSocket(STDOUT_FILENO);
}

std::string PortVariable(int port) {
  // Ports count from 0 and the variables from 1: port 0 reads MX_COM1.
  return kAnyPortVariable + std::to_string(port + 1);
}

// The first that is set wins: the connection parameter, which serves any port, then the port's own
// variable, then the one for all ports. The name goes back with the value so that messages can say
// which one was used.
std::optional<PortVariableValue> FindPortSetting(int port, const EnvLookup& env) {
  if (std::optional<std::string> v = env(kConnectionParam))
    return PortVariableValue{kConnectionParam, *v};
  std::string name = PortVariable(port);
  std::optional<std::string> value = env(name);
  // The assignment inside the call keeps name in step with the variable that was really looked up
  // last.
  if (!value) value = env(name = kAnyPortVariable);
  if (!value) return std::nullopt;
  return PortVariableValue{name, *value};
}

// Strips options from the right until no comma is left, then reads the rest as the address.
// "serial:/dev/ttyS0,19200,local" gives up "local", then 19200, and leaves "serial:/dev/ttyS0". A
// device path therefore cannot contain a comma.
std::optional<ConnectionSetting> ParseConnection(std::string_view value, std::string* error) {
  ConnectionSetting setting;
  // Left empty until an option names a protocol, so that each kind of connection can choose its
  // own default below.
  std::optional<bool> telnet;
  bool line_option = false;  // a speed or ",local": for serial lines only
  bool charset = false;      // ",utf8", ",cp437" or ",auto" seen
  auto bad = [&](const std::string& why) -> std::optional<ConnectionSetting> {
    if (error) *error = why;
    return std::nullopt;
  };
  auto take_charset = [&](std::string_view option) {
    if (option != "utf8" && option != "cp437" && option != "auto") return false;
    setting.utf8 = option == "utf8";
    setting.probe = option == "auto";
    return true;
  };
  // Options after the address, each after a comma, in any order.
  for (auto comma = value.rfind(','); comma != std::string_view::npos; comma = value.rfind(',')) {
    std::string_view option = value.substr(comma + 1);
    if (option == "telnet" || option == "raw") {
      if (telnet) return bad("more than one protocol");
      telnet = option == "telnet";
    } else if (take_charset(option)) {
      if (charset) return bad("more than one of utf8, cp437 and auto");
      charset = true;
    } else if (option == "local") {
      setting.serial.local = line_option = true;
    } else if (AllDigits(option)) {
      unsigned bps = 0;
      auto [end, ec] = std::from_chars(option.data(), option.data() + option.size(), bps);
      // The digits are already checked, so from_chars can fail only on a number too large for
      // unsigned; SpeedCode then refuses speeds the line cannot be set to.
      if (ec != std::errc{} || !SpeedCode(bps)) return bad("no line speed " + std::string(option));
      if (setting.serial.speed != 0) return bad("more than one speed");
      setting.serial.speed = bps;
      line_option = true;
    } else {
      return bad("unknown option \"" + std::string(option) + "\"");
    }
    value = value.substr(0, comma);
  }
  // A lone "utf8" has no comma, so the loop never saw it. With a set already taken, as in
  // "utf8,cp437", this is skipped and the value is refused further down as no connection.
  if (!charset && take_charset(value)) {
    // A character set alone: for the connection the port finds by itself.
    setting.kind = ConnectionSetting::Kind::kFound;
    if (telnet || line_option) return bad("a protocol, a speed and \"local\" need a connection");
    return setting;
  }
  if (value == "stdio") {
    setting.kind = ConnectionSetting::Kind::kStdio;
    setting.telnet = telnet.value_or(StdioIsSocket());
  } else if (value.starts_with("fd:")) {
    std::string_view n = value.substr(3);
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), setting.fd);
    // from_chars stops at the first character that is no digit and accepts a minus sign, so "5x"
    // is caught by the end test and "-1" by the range test.
    if (n.empty() || ec != std::errc{} || end != n.data() + n.size() || setting.fd < 0)
      return bad("fd: wants a descriptor number");
    setting.kind = ConnectionSetting::Kind::kFd;
    // The default follows what the descriptor is: telnet on a socket.
    setting.telnet = telnet.value_or(IsSocket(setting.fd));
  } else if (value.starts_with("connect:") || value.starts_with("listen:")) {
    bool listen = value.starts_with("listen:");
    setting.kind = listen ? ConnectionSetting::Kind::kListen : ConnectionSetting::Kind::kConnect;
    // 7 and 8 are the lengths of "listen:" and "connect:".
    if (!SplitHostPort(value.substr(listen ? 7 : 8), setting.host, setting.port))
      return bad("wants HOST:PORT");
    // A telnet client reaches a listen: port; a BBS's bridge back to its
    // caller, which connect: reaches, is raw.
    setting.telnet = telnet.value_or(listen);
  } else if (value.starts_with("serial:")) {
    setting.kind = ConnectionSetting::Kind::kSerial;
    setting.device = std::string(value.substr(7));
    if (setting.device.empty()) return bad("serial: wants a device (serial:/dev/ttyS0)");
    if (telnet.value_or(false)) return bad("no telnet on a serial line");
  } else {
    return bad("not stdio, fd:N, connect:HOST:PORT, listen:HOST:PORT or serial:DEVICE");
  }
  // A descriptor may be an inherited serial line, so fd: may carry these options too.
  if (line_option && setting.kind != ConnectionSetting::Kind::kSerial &&
      setting.kind != ConnectionSetting::Kind::kFd)
    return bad("a speed and \"local\" are for serial lines");
  return setting;
}

bool TalksDirectly(const ConnectionSetting& setting) {
  // Telnet can be forced with ",telnet" on a pipe or terminal, so the setting alone is not enough:
  // the descriptor must also be a socket.
  if (!setting.telnet) return false;
  switch (setting.kind) {
    case ConnectionSetting::Kind::kConnect:
    case ConnectionSetting::Kind::kListen:
      return true;
    case ConnectionSetting::Kind::kFd:
      return IsSocket(setting.fd);
    case ConnectionSetting::Kind::kStdio:
      return StdioIsSocket();
    case ConnectionSetting::Kind::kSerial:
    case ConnectionSetting::Kind::kFound:
      break;
  }
  return false;
}

std::unique_ptr<Connection> Connection::Open(const ConnectionSetting& setting, std::string* error,
                                             const ModemLines& lines) {
  std::unique_ptr<Connection> c(new Connection());
  c->telnet_ = setting.telnet;
  switch (setting.kind) {
    case ConnectionSetting::Kind::kStdio:
      c->in_fd_ = STDIN_FILENO;
      c->out_fd_ = STDOUT_FILENO;
      c->Prepare(STDIN_FILENO);
      c->Prepare(STDOUT_FILENO);
      // Returns before close_fds_ is set: standard input and output are not the connection's to
      // close.
      return c;
    case ConnectionSetting::Kind::kFd:
      if (::fcntl(setting.fd, F_GETFD) < 0) {
        if (error) *error = "descriptor " + std::to_string(setting.fd) + " is not open";
        return nullptr;
      }
      c->in_fd_ = c->out_fd_ = setting.fd;
      break;
    case ConnectionSetting::Kind::kConnect:
      c->in_fd_ = c->out_fd_ = ConnectTo(setting, error);
      break;
    case ConnectionSetting::Kind::kListen:
      if (error) *error = "listen: takes its caller through a Listener";
      return nullptr;
    case ConnectionSetting::Kind::kFound:
      if (error) *error = "a character set alone names no connection";
      return nullptr;
    case ConnectionSetting::Kind::kSerial:
      c->in_fd_ = c->out_fd_ = OpenSerial(setting.device, error);
      break;
  }
  // Must come before close_fds_ is set, or the destructor would close descriptor -1. ConnectTo or
  // OpenSerial has reported the reason.
  if (c->in_fd_ < 0) return nullptr;
  // From here the connection owns the descriptor, an inherited one included, and a failure below
  // closes it through the destructor.
  c->close_fds_ = true;
  ::fcntl(c->in_fd_, F_SETFD, FD_CLOEXEC);
  // Has to run before the serial test, which relies on the in_socket_ it sets.
  c->Prepare(c->in_fd_);
  // A serial line, named or handed over: its own settings and the DCD watch.
  if (setting.kind == ConnectionSetting::Kind::kSerial ||
      (setting.kind == ConnectionSetting::Kind::kFd && !c->in_socket_ &&
       HasModemLines(c->in_fd_, lines))) {
    std::string why;
    c->serial_ = SerialLine::Open(c->in_fd_, setting.serial, lines, &why);
    if (!c->serial_) {
      if (error)
        *error = (setting.kind == ConnectionSetting::Kind::kSerial
                      ? setting.device
                      : "fd:" + std::to_string(setting.fd)) +
                 ": " + why;
      return nullptr;
    }
  }
  return c;
}

// in_fd_ and out_fd_ must be set before this is called, as it compares fd with them to know which
// direction it is preparing.
void Connection::Prepare(int fd) {
  bool socket = IsSocket(fd);
  if (fd == in_fd_) in_socket_ = socket;
  if (fd == out_fd_) out_socket_ = socket;
  if (socket) return;  // per-call flags; the shared status flags stay untouched
  int flags = ::fcntl(fd, F_GETFL);
  // When input and output share one open file, the first call's O_NONBLOCK shows here on the
  // second, and the flags are not recorded again in their changed state.
  if (flags >= 0 && !(flags & O_NONBLOCK)) {
    restore_ids_[restores_++] = RestoreFileFlags(fd, flags);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  struct termios t {};
  if (::isatty(fd) && ::tcgetattr(fd, &t) == 0) {
    // Standard input and output on one terminal: its modes are set once.
    if (fd == out_fd_ && out_fd_ != in_fd_ && ::isatty(in_fd_)) {
      struct stat a {
      }, b{};
      // The same device number means the same terminal, already raw from the input's turn; saving
      // again would record the raw modes as the ones to restore.
      if (::fstat(in_fd_, &a) == 0 && ::fstat(out_fd_, &b) == 0 && a.st_rdev == b.st_rdev) return;
    }
    restore_ids_[restores_++] = RestoreTerminal(fd, t);
    struct termios raw = t;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;  // with O_NONBLOCK: no data is EAGAIN, never a false end of file
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
}

// Undoes the changes last first, and before closing, while the descriptors are still open.
Connection::~Connection() {
  while (restores_ > 0) RestoreNow(restore_ids_[--restores_]);
  if (close_fds_) {
    ::close(in_fd_);
    if (out_fd_ != in_fd_) ::close(out_fd_);
  }
}

// Returns the bytes read, 0 when nothing is there yet, and -1 for an error or the end of the
// connection. A plain read's 0, the peer's close, thus becomes -1.
ssize_t Connection::Read(void* buf, std::size_t n) {
  // A read of no bytes also returns 0, which would be taken below for the end of the connection.
  if (n == 0) return 0;
  ssize_t r = in_socket_ ? ::recv(in_fd_, buf, n, MSG_DONTWAIT) : ::read(in_fd_, buf, n);
  if (r > 0) return r;
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;
}

// May take fewer than n bytes, or 0 when there is no room; the rest is the caller's to offer
// again. MSG_NOSIGNAL makes a vanished peer an error return instead of a SIGPIPE.
ssize_t Connection::Write(const void* buf, std::size_t n) {
  if (n == 0) return 0;
  ssize_t r =
      out_socket_ ? ::send(out_fd_, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(out_fd_, buf, n);
  if (r >= 0) return r;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return -1;
}

std::unique_ptr<Listener> Listener::Open(const ConnectionSetting& setting, std::string* error) {
  AddrList addrs;
  if (!Resolve(setting, true, addrs, error)) return nullptr;
  for (addrinfo* a = addrs.list; a; a = a->ai_next) {
    // Non-blocking, so that Accept returns at once when nobody is calling.
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, kListenBacklog) != 0) {
      if (error) *error = Reason("listen");
      ::close(fd);
      continue;
    }
    std::unique_ptr<Listener> l(new Listener());
    l->fd_ = fd;
    l->telnet_ = setting.telnet;
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // Asked of the socket and not copied from the setting: with port 0 the system picks the port,
    // and only the socket knows it.
    l->address_ = ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) == 0
                      ? AddressText(reinterpret_cast<sockaddr*>(&bound))
                      : "?";
    return l;
  }
  return nullptr;
}

Listener::~Listener() {
  if (fd_ >= 0) ::close(fd_);
}

// A null result with error untouched means no caller yet, so try again later; only a real failure
// fills error. The connection returned has its own descriptor and outlives the Listener.
std::unique_ptr<Connection> Listener::Accept(std::string* peer, std::string* error) {
  sockaddr_storage from{};
  socklen_t len = sizeof from;
  int fd;
  do fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Nothing waiting, or a caller who went away before we took the call.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && error)
      *error = Reason("accept");
    return nullptr;
  }
  Interactive(fd);
  if (peer) *peer = AddressText(reinterpret_cast<sockaddr*>(&from));
  std::unique_ptr<Connection> c(new Connection());
  c->telnet_ = telnet_;
  c->in_fd_ = c->out_fd_ = fd;
  c->close_fds_ = true;
  c->Prepare(fd);
  return c;
}

}  // namespace platform
