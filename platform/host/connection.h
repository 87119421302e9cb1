// The caller's connection under the host FOSSIL: which stream the sysop chose
// for a port (MX_COM<n> or MX_COM) and the open stream itself, read and
// written without ever blocking.
//
// Values: "stdio" (the caller on standard input and output), "fd:N" (an
// inherited socket or terminal), "connect:HOST:PORT" (a socket the BBS
// opened), "listen:HOST:PORT" (wait for one caller on that address; an empty
// HOST, or "listen:PORT", means loopback; see Listener). ",telnet" or ",raw"
// chooses the protocol: sockets the door is handed (fd:N, standard I/O that is
// a socket) and listen: default to telnet; connect: defaults to raw, as every
// BBS bridge a door connects back to is raw; pipes and terminals are raw. ",utf8"
// (alone or beside ",telnet"/",raw", in any order) is for a caller whose
// terminal speaks UTF-8: code page 437 goes out as UTF-8 and typed UTF-8
// comes back as code page 437 (fossil.h). ",cp437" says the default, code
// page 437 as it is. ",auto" asks the caller's terminal once, before the
// first screen, and takes UTF-8 when it answers so (fossil.h, "Asking the
// terminal"); only a caller the door talks to directly is asked, on a socket
// it speaks telnet on (TalksDirectly), anyone else gets code page 437. One of
// the three at most. An IPv6 host goes in brackets ("[::1]:2323").
//
// A character set alone ("auto", "utf8", "cp437") names no connection: the
// port takes the one it finds without a setting (a DOOR32.SYS handle,
// standard I/O that is the caller's; fossil.h) with that character set, so a BBS that
// hands over a new socket for every call can still have its callers asked.
//
// "serial:DEVICE" is a serial line the door opens itself (serial.h), raw and
// never telnet; after it, and after "fd:N" when N is a serial line, a speed
// in bits per second (",38400") and ",local" (a line without modem control:
// no DCD, no RTS/CTS) may follow, e.g. "serial:/dev/ttyUSB0,115200,local".
// An "fd:N" terminal with modem lines gets the same DCD watch as "serial:".
//
// Manners towards a stream someone else handed over: it is never shut down
// (closing our descriptor is enough, and standard input and output are not
// even closed), sockets are read and written with per-call non-blocking
// flags so the shared status flags stay as they were, other descriptors get
// O_NONBLOCK only while the door runs, a terminal is in raw mode only while
// the door runs, and all of it is undone on every way out (restore.h).
// Descriptors we create are close-on-exec, and so is an inherited one.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/serial.h"

namespace platform {

inline constexpr int kListenBacklog = 1;  // one caller

// True when fd is an open socket.
bool IsSocket(int fd);
// Standard input and output are both sockets: a BBS handed the caller over
// on them.
bool StdioIsSocket();

struct ConnectionSetting {
  // kFound: a character set alone; the driver puts in the connection it finds.
  enum class Kind { kStdio, kFd, kConnect, kListen, kSerial, kFound };
  Kind kind = Kind::kStdio;
  int fd = -1;           // kFd
  std::string device;    // kSerial
  SerialOptions serial;  // kSerial, and kFd on a serial line
  std::string host;      // kConnect, kListen; empty = loopback
  std::string port;      // kConnect, kListen: number or service name
  bool telnet = false;
  bool utf8 = false;   // the caller's terminal speaks UTF-8, not code page 437
  bool probe = false;  // ",auto": ask the terminal; utf8 is then false until it answers UTF-8
};

// The door talks to the caller directly: a socket it speaks telnet on (one
// it was handed, standard I/O, listen:, connect: with telnet), not a relay
// (a pseudo-terminal, pipes, a raw bridge) that may re-encode the caller's
// characters. Only such a caller's terminal is asked for UTF-8.
bool TalksDirectly(const ConnectionSetting& setting);

// The setting of a setting's value, or nullopt (with a reason) when it is not
// one of the forms above.
std::optional<ConnectionSetting> ParseConnection(std::string_view value, std::string* error);

// The variables that choose the connections: MX_COM<n> for COM n (port
// n - 1), kAnyPortVariable for every port not named. Scans for settings look
// at the first kSettingPorts of them (the ports a PC has are few). Above them
// all, the command line's "/C<value>" (launch.h) names the connection of
// every port: the lookup answers it under the name kConnectionParam.
inline constexpr char kAnyPortVariable[] = "MX_COM";
inline constexpr char kConnectionParam[] = "/C";
inline constexpr int kSettingPorts = 256;  // MX_COM1 .. MX_COM256
std::string PortVariable(int port);        // "MX_COM1" for port 0

// A port's setting as the sysop wrote it: where it comes from (/C, the
// port's own variable, else MX_COM) and its value; nullopt when none is set.
struct PortVariableValue {
  std::string name, value;
  // As the sysop wrote it: "MX_COM1=stdio", "/Cstdio".
  std::string source() const { return name + (name == kConnectionParam ? "" : "=") + value; }
};
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
std::optional<PortVariableValue> FindPortSetting(int port, const EnvLookup& env);

class Connection {
 public:
  // Opens the stream of a stdio, fd:, connect: or serial: setting; nullptr
  // with a reason when that fails (a listen: setting goes through Listener).
  // `lines` reaches a serial line's modem controls.
  static std::unique_ptr<Connection> Open(const ConnectionSetting& setting, std::string* error,
                                          const ModemLines& lines = HostModemLines());
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Reading: the bytes read (> 0), 0 when nothing is there now, or -1 when
  // the connection has ended (end of file, hang-up, reset).
  ssize_t Read(void* buf, std::size_t n);
  // Writing: the bytes taken (>= 0; 0 when the stream is full now), or -1
  // when the connection has ended.
  ssize_t Write(const void* buf, std::size_t n);

  int in_fd() const { return in_fd_; }
  int out_fd() const { return out_fd_; }
  bool telnet() const { return telnet_; }
  // The serial line under the stream, or nullptr when it is none.
  SerialLine* serial() const { return serial_.get(); }

 private:
  friend class Listener;
  Connection() = default;
  void Prepare(int fd);

  int in_fd_ = -1, out_fd_ = -1;
  bool in_socket_ = false, out_socket_ = false;
  bool close_fds_ = false;  // ours to close (not standard input and output)
  bool telnet_ = false;
  int restore_ids_[4] = {-1, -1, -1, -1};
  int restores_ = 0;
  std::unique_ptr<SerialLine> serial_;
};

// The door's own listening socket of a "listen:" setting. It never blocks:
// Accept takes a caller who is waiting and answers nullptr when none is.
class Listener {
 public:
  // Binds and listens; nullptr with a reason when that fails.
  static std::unique_ptr<Listener> Open(const ConnectionSetting& setting, std::string* error);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int fd() const { return fd_; }
  // The address listened on, as bound: "127.0.0.1:2323", "[::1]:2323".
  const std::string& address() const { return address_; }
  // The next caller waiting, as a connection with the setting's protocol, and
  // the peer's address in *peer; nullptr when none is waiting (or the accept
  // failed: then *error says why).
  std::unique_ptr<Connection> Accept(std::string* peer, std::string* error);

 private:
  Listener() = default;
  int fd_ = -1;
  bool telnet_ = false;
  std::string address_;
};

}  // namespace platform
