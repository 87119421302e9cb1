// The caller's connection as the sysop writes it: every form of a setting's
// value read into a ConnectionSetting, or refused with a reason, and which
// of the command line and the variables names a port's connection.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "platform/host/connection.h"
#include "platform/host/launch.h"

namespace {

using platform::ConnectionSetting;

// A setting in one line: its kind and where it leads (fd:N with its
// descriptor), a serial line's speed and "local", the protocol, the
// character set (utf8, auto), and "direct" when the door talks to the
// caller directly (TalksDirectly).
std::string Described(const ConnectionSetting& s) {
  using K = ConnectionSetting::Kind;
  std::string d;
  const std::string host = s.host.find(':') == std::string::npos ? s.host : "[" + s.host + "]";
  switch (s.kind) {
    case K::kStdio:
      d = "stdio";
      break;
    case K::kFd:
      d = "fd:" + std::to_string(s.fd);
      break;
    case K::kConnect:
      d = "connect " + host + ":" + s.port;
      break;
    case K::kListen:
      d = "listen " + host + ":" + s.port;
      break;
    case K::kSerial:
      d = "serial " + s.device;
      break;
    case K::kFound:
      d = "found";
      break;
  }
  if (s.serial.speed != 0) d += " " + std::to_string(s.serial.speed);
  if (s.serial.local) d += " local";
  d += s.telnet ? " telnet" : " raw";
  if (s.utf8) d += " utf8";
  if (s.probe) d += " auto";
  if (platform::TalksDirectly(s)) d += " direct";
  return d;
}

constexpr const char* kRefused = "";

// Standard I/O is no socket here, so "stdio" defaults to raw; fd:N follows
// what the descriptor is.
TEST(HostConnectionParse, ReadsEveryFormAndRefusesTheRest) {
  int sv[2], p[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ASSERT_EQ(::pipe(p), 0);
  const std::string socket = "fd:" + std::to_string(sv[0]), pipe = "fd:" + std::to_string(p[0]);
  const struct {
    std::string value, setting;  // setting: kRefused when the value is refused
  } cases[] = {
      // stdio and fd:N.
      {"stdio", "stdio raw"},
      {"stdio,telnet", "stdio telnet"},
      {socket, socket + " telnet direct"},  // telnet on a socket, raw on anything else
      {pipe, pipe + " raw"},
      {"fd:", kRefused},
      {"fd:x", kRefused},
      {"fd:-1", kRefused},
      // connect: and listen:. A BBS's connect-back bridge is raw: telnet only
      // when asked for.
      {"connect:127.0.0.1:2323", "connect 127.0.0.1:2323 raw"},
      {"connect:localhost:2323,raw", "connect localhost:2323 raw"},
      {"connect:localhost:2323,telnet", "connect localhost:2323 telnet direct"},
      {"listen:0.0.0.0:23", "listen 0.0.0.0:23 telnet direct"},
      {"listen::2323", "listen :2323 telnet direct"},
      {"listen:2323", "listen :2323 telnet direct"},
      {"listen:[::1]:2323", "listen [::1]:2323 telnet direct"},
      {"connect:host:", kRefused},
      // serial: and the line options, which only serial lines and fd:N take.
      {"serial:/dev/ttyS0", "serial /dev/ttyS0 raw"},
      {"serial:/dev/ttyUSB0,115200,local,utf8", "serial /dev/ttyUSB0 115200 local raw utf8"},
      {"serial:/dev/ttyS1,raw,2400", "serial /dev/ttyS1 2400 raw"},
      {pipe + ",38400,local", pipe + " 38400 local raw"},
      {"serial:", kRefused},
      {"serial:/dev/ttyS0,telnet", kRefused},
      {"serial:/dev/ttyS0,12345", kRefused},
      {"serial:/dev/ttyS0,99999999999999", kRefused},
      {"serial:/dev/ttyS0,9600,19200", kRefused},
      {"serial:/dev/ttyS0,locale", kRefused},
      {"stdio,local", kRefused},
      {"listen:2323,9600", kRefused},
      // ,utf8 beside either protocol, in any order; off by default.
      {"listen:127.0.0.1:2323", "listen 127.0.0.1:2323 telnet direct"},
      {"listen:127.0.0.1:2323,utf8", "listen 127.0.0.1:2323 telnet utf8 direct"},
      {"listen:127.0.0.1:2323,utf8,raw", "listen 127.0.0.1:2323 raw utf8"},
      {"listen:127.0.0.1:2323,raw,utf8", "listen 127.0.0.1:2323 raw utf8"},
      {"stdio,utf8", "stdio raw utf8"},
      {"stdio,utf8,telnet", "stdio telnet utf8"},
      {"listen:[::1]:2323,utf8", "listen [::1]:2323 telnet utf8 direct"},
      {"stdio,raw,telnet", kRefused},
      {"stdio,utf-8", kRefused},
      // ,auto asks only a caller the door talks to directly; a character set
      // alone is for the connection the port finds.
      {"listen:127.0.0.1:2323,auto", "listen 127.0.0.1:2323 telnet auto direct"},
      {"listen:127.0.0.1:2323,raw,auto", "listen 127.0.0.1:2323 raw auto"},
      {"connect:127.0.0.1:23,telnet,auto", "connect 127.0.0.1:23 telnet auto direct"},
      {"connect:127.0.0.1:23,auto,raw", "connect 127.0.0.1:23 raw auto"},
      {socket + ",auto", socket + " telnet auto direct"},
      {pipe + ",telnet,auto", pipe + " telnet auto"},  // telnet, but not a socket
      {"stdio,cp437", "stdio raw"},
      {"auto", "found raw auto"},
      {"utf8", "found raw utf8"},
      {"cp437", "found raw"},
      {"stdio,utf8,auto", kRefused},
      {"stdio,auto,auto", kRefused},
      {"stdio,cp437,utf8", kRefused},
      {"auto,telnet", kRefused},
      {"auto,38400", kRefused},
      {"auto,utf8", kRefused},
      {"stdio,AUTO", kRefused},
      // Anything else.
      {"stdio,ssh", kRefused},
      {"COM1", kRefused},
      {"", kRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string why;
    const std::optional<ConnectionSetting> s = platform::ParseConnection(c.value, &why);
    EXPECT_EQ(s ? Described(*s) : kRefused, c.setting);
    EXPECT_EQ(why.empty(), s.has_value()) << why;
  }
  for (int fd : {sv[0], sv[1], p[0], p[1]}) ::close(fd);
}

TEST(HostConnectionParse, TheCommandLinesConnectionWinsOverEveryVariable) {
  std::map<std::string, std::string> env = {{"MX_COM1", "fd:7"}, {"MX_COM", "fd:8"}};
  auto lookup = [&env](const std::string& n) -> std::optional<std::string> {
    auto it = env.find(n);
    return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  EXPECT_EQ(platform::FindPortSetting(0, lookup)->source(), "MX_COM1=fd:7");
  EXPECT_EQ(platform::FindPortSetting(4, lookup)->source(), "MX_COM=fd:8");
  env[platform::kConnectionParam] = "connect:127.0.0.1:4000";
  for (int port : {0, 4})
    EXPECT_EQ(platform::FindPortSetting(port, lookup)->source(), "/Cconnect:127.0.0.1:4000");

  // The last /C (or /c) of the command line counts; others are no concern.
  const char* argv[] = {"tvtag", "/N2", "/Cfd:5", "/DEBUG", "/cstdio,raw", "/Pnode"};
  EXPECT_EQ(platform::ConnectionParam(6, const_cast<char**>(argv)), "stdio,raw");
  EXPECT_EQ(platform::ConnectionParam(2, const_cast<char**>(argv)), std::nullopt);
}

}  // namespace
