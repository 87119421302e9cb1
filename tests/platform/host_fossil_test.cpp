// The host FOSSIL driver over real descriptors: a socket pair stands for the
// BBS's connection, the test holds the caller's end and checks every byte.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/connection.h"
#include "platform/host/fossil.h"
#include "platform/host/launch.h"
#include "tests/support/socket.h"

namespace {

using platform::HostFossil;
using platform::Regs;

using namespace std::string_literals;

const std::string kNegotiation = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00"s;

// Everything the peer can read within `ms` of quiet.
std::string Drain(int fd, int ms = 200) {
  return tvtest::DrainSocket(fd, ms);
}

class HostFossilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    door_ = sv[0];
    peer_ = sv[1];
  }
  void TearDown() override {
    fossil_.reset();
    if (peer_ >= 0) ::close(peer_);
  }

  void Make(std::map<std::string, std::string> env, bool stdio_socket = false) {
    env_ = std::move(env);
    fossil_ = std::make_unique<HostFossil>(
        [this](const std::string& n) -> std::optional<std::string> {
          auto it = env_.find(n);
          if (it == env_.end()) return std::nullopt;
          return it->second;
        },
        [this](const std::string& line) { log_ += line + "\n"; }, stdio_socket);
    fossil_->SetShow([this](const std::string& line) { shown_ += line + "\n"; });
  }
  Regs Call(std::uint8_t ah, std::uint16_t dx = 0, std::uint8_t al = 0,
            const std::string* block = nullptr, std::uint16_t bx = 0) {
    Regs r;
    r.set_ah(ah);
    r.set_al(al);
    r.bx = bx;
    r.dx = dx;
    if (block) r.cx = static_cast<std::uint16_t>(block->size());
    fossil_->Int14(r, block ? reinterpret_cast<const std::uint8_t*>(block->data()) : nullptr);
    return r;
  }
  bool Init() { return Call(0x1C, 0x00FF).ax == 0x1954 && Call(0x1C, 0).ax == 0x1954; }
  std::string Receive() {
    std::string got;
    for (int i = 0; i < 100 && got.empty(); ++i) {
      while (Call(0x03).ah() & 0x01) got += static_cast<char>(Call(0x02).al());
      if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // And what else is already in.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    while (Call(0x03).ah() & 0x01) got += static_cast<char>(Call(0x02).al());
    return got;
  }
  void Send(const std::string& s) {
    ASSERT_EQ(::send(peer_, s.data(), s.size(), 0), ssize_t(s.size()));
  }
  std::string FdSetting(const char* suffix = "") { return "fd:" + std::to_string(door_) + suffix; }

  // E0h: hands descriptor fd of `kind` to COM1.
  bool HandOver(int fd, std::uint8_t kind) {
    return Call(0xE0, 0, kind, nullptr, static_cast<std::uint16_t>(fd)).ax == 0x1954;
  }
  // E1h on COM1: 1 when the caller is there, 0 while the port waits.
  int CallerThere() {
    Regs r = Call(0xE1);
    EXPECT_EQ(r.ax, 0x1954);
    return r.bx;
  }

  int door_ = -1, peer_ = -1;
  std::map<std::string, std::string> env_;
  std::string log_, shown_;
  std::unique_ptr<HostFossil> fossil_;
};

TEST_F(HostFossilTest, WithoutASettingNoDriverAnswers) {
  Make({});
  EXPECT_NE(Call(0x1C, 0x00FF).ax, 0x1954);
  EXPECT_NE(Call(0x04, 0x00FF).ax, 0x1954);
  EXPECT_NE(Call(0x1C, 0).ax, 0x1954);
  EXPECT_EQ(Call(0x03).al() & 0x80, 0);  // no carrier on a port never opened
  ::close(door_);
}

TEST_F(HostFossilTest, APortWithoutItsOwnSettingOrAWorkingOneDoesNotAnswer) {
  Make({{"MX_COM2", FdSetting()}, {"MX_COM3", "fd:999"}, {"MX_COM4", "modem:1"}});
  EXPECT_EQ(Call(0x1C, 0x00FF).ax, 0x1954);  // the driver is loaded
  EXPECT_NE(Call(0x1C, 0).ax, 0x1954);       // COM1 is not set
  EXPECT_NE(Call(0x1C, 2).ax, 0x1954);       // descriptor 999 is not open
  EXPECT_NE(Call(0x1C, 3).ax, 0x1954);       // not understood
  Regs r = Call(0x1C, 1);
  EXPECT_EQ(r.ax, 0x1954);
  EXPECT_EQ(r.bh(), 5);
  EXPECT_EQ(Call(0x04, 1).ax, 0x1954);  // the old function too
}

TEST_F(HostFossilTest, TelnetNegotiatesStripsCommandsAndTakesCrNulAndCrLfAsCr) {
  Make({{"MX_COM", FdSetting()}});
  ASSERT_TRUE(Init());
  fossil_->Pump();  // what the door's next wait does
  EXPECT_EQ(Drain(peer_), kNegotiation);
  // The client agrees, offers what the door does not want and asks for more.
  Send("\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFD\x00\xFF\xFB\x00"s);
  Send("\xFF\xFB\x1F");  // WILL NAWS
  Send("\xFF\xFD\x18");  // DO TTYPE
  Send("\xFF\xFB\x01");  // WILL ECHO: the door echoes, not the client
  Send("a\xFF\xF1"s + "b\xFF\xFF"s + "c\r\0d\r\ne"s);
  EXPECT_EQ(Receive(),
            "ab\xFF"
            "c\rd\re");
  EXPECT_EQ(Drain(peer_), "\xFF\xFE\x1F\xFF\xFC\x18\xFF\xFE\x01");
}

TEST_F(HostFossilTest, TelnetDoublesFfOnOutputByteForByte) {
  Make({{"MX_COM1", FdSetting()}});
  ASSERT_TRUE(Init());
  fossil_->Pump();
  Drain(peer_);
  std::string block = "x\xFFy\r\n";
  Regs r = Call(0x19, 0, 0, &block);
  EXPECT_EQ(r.ax, block.size());
  EXPECT_EQ(Call(0x0B, 0, 0xFF).ax, 1);
  EXPECT_EQ(Call(0x0B, 0, 'z').ax, 1);
  fossil_->Pump();
  EXPECT_EQ(Drain(peer_), "x\xFF\xFFy\r\n\xFF\xFFz");
}

TEST_F(HostFossilTest, RawPassesEveryByteAsItIs) {
  Make({{"MX_COM1", FdSetting(",raw")}});
  ASSERT_TRUE(Init());
  std::string block("\xFF\r\0\x01", 4);
  EXPECT_EQ(Call(0x19, 0, 0, &block).ax, 4);
  fossil_->Pump();
  EXPECT_EQ(Drain(peer_), block);  // no negotiation, no doubling
  Send(std::string("\xFF\xFB\x01\r\0", 5));
  EXPECT_EQ(Receive(), std::string("\xFF\xFB\x01\r\0", 5));
}

// Output is gathered while the door writes and leaves when it waits, or
// once a few kilobytes are waiting: a screen goes out in one write, not in
// one per piece. Packets show the writes.
TEST_F(HostFossilTest, OutputLeavesInOneWriteWhenTheDoorWaits) {
  ::close(door_);
  ::close(peer_);
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv), 0);
  door_ = sv[0];
  peer_ = sv[1];
  Make({{"MX_COM1", FdSetting(",raw")}});
  ASSERT_TRUE(Init());
  auto packets = [this] {
    std::vector<std::string> got;
    char buf[65536];
    for (ssize_t n; (n = ::recv(peer_, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
      got.emplace_back(buf, static_cast<std::size_t>(n));
    return got;
  };
  std::string screen;
  for (int i = 0; i < 20; ++i) {
    const std::string piece = "\x1B[0;1;3" + std::to_string(i % 8) + "mpiece " + std::to_string(i);
    Call(0x03);
    EXPECT_EQ(Call(0x19, 0, 0, &piece).ax, piece.size());
    EXPECT_NE(Call(0x03).ah() & 0x40, 0);  // gathered output counts as sent
    EXPECT_EQ(Call(0x0B, 0, '\r').ax, 1);
    EXPECT_EQ(Call(0x0B, 0, '\n').ax, 1);
    screen += piece + "\r\n";
  }
  EXPECT_EQ(packets(), std::vector<std::string>{});
  fossil_->Pump();  // the door waits
  EXPECT_EQ(packets(), std::vector<std::string>{screen});

  // A long output does not wait for the door to wait.
  const std::string line(1000, 'L');
  for (int i = 0; i < 4; ++i) Call(0x19, 0, 0, &line);
  EXPECT_EQ(packets(), std::vector<std::string>{});
  Call(0x19, 0, 0, &line);  // past kFossilFlushAt
  EXPECT_EQ(packets(), std::vector<std::string>{line + line + line + line + line});
}

TEST_F(HostFossilTest, StatusBitsFollowTheBuffersAndTheCarrier) {
  Make({{"MX_COM1", FdSetting(",raw")}});
  ASSERT_TRUE(Init());
  Regs s = Call(0x03);
  EXPECT_EQ(s.ah() & 0x01, 0);       // nothing received
  EXPECT_NE(s.ah() & 0x40, 0);       // output empty
  EXPECT_NE(s.al() & 0x80, 0);       // carrier
  EXPECT_EQ(Call(0x0C).ax, 0xFFFF);  // peek: nothing
  Send("k");
  EXPECT_EQ(Receive(), "k");

  // A caller who reads nothing: the output fills up, single characters and
  // blocks are refused, and "output empty" stays off until the caller reads.
  std::string big(4096, 'x');
  std::size_t taken = 0;
  for (int i = 0; i < 1000; ++i) {
    std::uint16_t n = Call(0x19, 0, 0, &big).ax;
    taken += n;
    if (n < big.size()) break;
  }
  EXPECT_EQ(Call(0x0B, 0, 'y').ax, 0);
  EXPECT_EQ(Call(0x03).ah() & 0x40, 0);
  std::size_t read = 0;
  for (int i = 0; i < 1000 && read < taken; ++i) {
    read += Drain(peer_, 20).size();
    Call(0x03);
  }
  EXPECT_EQ(read, taken);
  EXPECT_NE(Call(0x03).ah() & 0x40, 0);

  // Hang-up: carrier gone; output is swallowed so the kit's watch can see it.
  ::close(peer_);
  peer_ = -1;
  EXPECT_EQ(Call(0x03).al() & 0x80, 0);
  EXPECT_EQ(Call(0x0B, 0, 'y').ax, 1);
  EXPECT_EQ(Call(0x19, 0, 0, &big).ax, big.size());
}

TEST_F(HostFossilTest, AnInheritedSocketIsLeftOpenAndItsFlagsAsTheyWere) {
  int bbs_copy = ::dup(door_);  // the BBS keeps its own descriptor
  int flags_before = ::fcntl(door_, F_GETFL);
  Make({{"MX_COM1", FdSetting()}});
  ASSERT_TRUE(Init());
  EXPECT_NE(::fcntl(door_, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(::fcntl(door_, F_GETFL), flags_before);  // per-call non-blocking only
  std::string block = "bye";
  Call(0x19, 0, 0, &block);
  fossil_->Shutdown();
  EXPECT_EQ(::fcntl(door_, F_GETFD), -1);  // our descriptor is closed ...
  EXPECT_EQ(Drain(peer_), kNegotiation + "bye");
  // ... and the connection is not shut down: the BBS goes on with it.
  char c;
  EXPECT_EQ(::recv(peer_, &c, 1, MSG_DONTWAIT), -1);
  ASSERT_EQ(::send(bbs_copy, "+", 1, 0), 1);
  EXPECT_EQ(Drain(peer_), "+");
  ::close(bbs_copy);
}

TEST_F(HostFossilTest, APipeIsNonBlockingOnlyWhileTheDoorRuns) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  // fd:N takes one descriptor for both ways; a pipe's read end is enough to
  // see the flags come back.
  int flags_before = ::fcntl(in[0], F_GETFL);
  Make({{"MX_COM1", "fd:" + std::to_string(in[0])}});
  ASSERT_TRUE(Init());
  EXPECT_NE(::fcntl(in[0], F_GETFL) & O_NONBLOCK, 0);
  ASSERT_EQ(::write(in[1], "p", 1), 1);
  EXPECT_EQ(Receive(), "p");
  int keep = ::dup(in[0]);
  fossil_->Shutdown();
  EXPECT_EQ(::fcntl(keep, F_GETFL), flags_before);
  for (int fd : {keep, in[1], out[0], out[1]}) ::close(fd);
  ::close(door_);
}

// --- a connection without a setting -------------------------------------------

TEST_F(HostFossilTest, AHandedOverSocketIsThePortsConnectionUnlessASettingNamesThePort) {
  // No setting: the socket the BBS handed over, with telnet.
  ::fcntl(door_, F_SETFD, 0);  // inherited, as a BBS passes it
  Make({});
  EXPECT_NE(Call(0x1C, 0x00FF).ax, 0x1954);  // nothing yet: no driver
  ASSERT_TRUE(HandOver(door_, 2));
  ASSERT_TRUE(Init());
  fossil_->Pump();  // what the door's next wait does
  EXPECT_EQ(Drain(peer_), kNegotiation);
  EXPECT_EQ(CallerThere(), 1);
  fossil_.reset();

  // A setting wins: MX_COM1 names another socket, the handed one stays silent.
  int handed[2], named[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, handed), 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, named), 0);
  Make({{"MX_COM1", "fd:" + std::to_string(named[0]) + ",raw"}});
  ASSERT_TRUE(HandOver(handed[0], 2));
  ASSERT_TRUE(Init());
  std::string block = "hi";
  Call(0x19, 0, 0, &block);
  fossil_->Pump();
  EXPECT_EQ(Drain(named[1]), "hi");
  EXPECT_EQ(Drain(handed[1], 50), "");
  fossil_.reset();
  for (int fd : {handed[0], handed[1], named[1]}) ::close(fd);
}

TEST_F(HostFossilTest, APortHasAConnectionOfItsOwnBySettingHandleOrSocketOnStandardIo) {
  auto has = [this](std::uint16_t port) {
    Regs r = Call(0xE2, port);
    EXPECT_EQ(r.ax, 0x1954);
    return r.bx;
  };
  const struct {
    std::map<std::string, std::string> env;
    bool stdio_socket;
    std::uint16_t com1, com2;
  } cases[] = {
      {{}, false, 0, 0},
      {{{"MX_COM1", "stdio"}}, false, 1, 0},
      {{{"MX_COM2", "nonsense"}}, false, 0, 1},  // a setting counts, understood or not
      {{{"MX_COM", "fd:9"}}, false, 1, 1},
      {{}, true, 1, 1},
  };
  for (const auto& c : cases) {
    Make(c.env, c.stdio_socket);
    EXPECT_EQ(has(0), c.com1);
    EXPECT_EQ(has(1), c.com2);
  }
  Make({});
  ::fcntl(door_, F_SETFD, 0);
  ASSERT_TRUE(HandOver(door_, 2));
  EXPECT_EQ(has(0), 1);
  EXPECT_EQ(has(1), 0);
  EXPECT_TRUE(log_.empty()) << log_;  // nothing opened, nothing said
  ::close(door_);
}

TEST_F(HostFossilTest, OnlyOpenDescriptorsOfTheirKindAreTaken) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  Make({});
  EXPECT_FALSE(HandOver(p[0], 2));  // a socket call on a pipe
  EXPECT_FALSE(HandOver(999, 2));   // not open
  EXPECT_FALSE(HandOver(999, 1));
  EXPECT_FALSE(HandOver(door_, 3));  // no such kind
  EXPECT_NE(Call(0x1C, 0x00FF).ax, 0x1954);
  EXPECT_NE(log_.find("COM1: handle 999 is not an open inherited descriptor"), std::string::npos)
      << log_;
  // A serial line's descriptor must be a terminal: an inherited pipe (or
  // FIFO) is never written to or read from.
  ::fcntl(p[0], F_SETFD, 0);
  EXPECT_FALSE(HandOver(p[0], 1));
  EXPECT_NE(log_.find("COM1: handle " + std::to_string(p[0]) + " is not a serial line or terminal"),
            std::string::npos)
      << log_;
  EXPECT_NE(Call(0x1C, 0x00FF).ax, 0x1954);
  // An inherited terminal is taken, raw.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int line = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(line, 0);
  EXPECT_FALSE(HandOver(line, 1));  // close-on-exec: one of the door's own
  ::fcntl(line, F_SETFD, 0);
  EXPECT_TRUE(HandOver(line, 1));
  ASSERT_TRUE(Init());
  ASSERT_EQ(::write(master, "\xFF\xFB\x01", 3), 3);
  EXPECT_EQ(Receive(), "\xFF\xFB\x01");
  fossil_.reset();
  for (int fd : {p[0], p[1], master, line, door_}) ::close(fd);
}

TEST_F(HostFossilTest, WithoutSettingOrHandleASocketOnStandardIoIsTheConnection) {
  using K = platform::ConnectionSetting::Kind;
  ::fcntl(door_, F_SETFD, 0);
  Make({}, /*stdio_socket=*/true);
  EXPECT_EQ(Call(0x1C, 0x00FF).ax, 0x1954);  // the driver is loaded
  auto s = fossil_->SettingFor(2);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->kind, K::kStdio);
  EXPECT_TRUE(s->telnet);
  ASSERT_TRUE(HandOver(door_, 2));  // a handed-over socket comes first ...
  EXPECT_EQ(fossil_->SettingFor(0)->kind, K::kFd);
  EXPECT_EQ(fossil_->SettingFor(1)->kind, K::kStdio);  // ... for its own port
  env_ = {{"MX_COM2", "connect:127.0.0.1:23"}, {"MX_COM3", "nonsense"}};
  EXPECT_EQ(fossil_->SettingFor(1)->kind, K::kConnect);  // a setting before both
  EXPECT_FALSE(fossil_->SettingFor(2).has_value());      // even one not understood
  fossil_.reset();
  ::close(door_);
}

// --- listen: ports --------------------------------------------------------------

// A connection to "127.0.0.1:PORT", or -1 when refused.
int ConnectTo(const std::string& address) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1))));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

class HostListenTest : public HostFossilTest {
 protected:
  void Listen(const char* options = "") {
    ::close(door_);
    ::close(peer_);
    peer_ = -1;
    Make({{"MX_COM1", std::string("listen:127.0.0.1:0") + options}});
    ASSERT_TRUE(Init());  // at once: the port listens
    const std::string head = "Waiting for a caller on 127.0.0.1:";
    ASSERT_EQ(shown_.rfind(head, 0), 0u) << shown_;
    address_ = shown_.substr(0, shown_.size() - 1);
  }
  // Calls E1h until it says the caller is there, at most `ms`.
  bool CallerWithin(int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      if (CallerThere()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string address_;
};

TEST_F(HostListenTest, APortScanIsNotTheCallAndTheRealCallerGetsWhatTheDoorSaid) {
  Listen();
  EXPECT_EQ(CallerThere(), 0);
  Regs s = Call(0x03);
  EXPECT_NE(s.al() & 0x80, 0);  // waiting counts as carrier
  EXPECT_NE(s.ah() & 0x40, 0);  // and nothing waits to leave
  std::string block = "Hello";
  EXPECT_EQ(Call(0x19, 0, 0, &block).ax, 5);  // held for the caller

  // A scan: connected and gone before a byte, once closed and once reset.
  int scan = ConnectTo(address_);
  ASSERT_GE(scan, 0);
  ::close(scan);
  EXPECT_EQ(CallerThere(), 0);
  int reset = ConnectTo(address_);
  ASSERT_GE(reset, 0);
  linger hard{1, 0};
  ::setsockopt(reset, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(reset);
  EXPECT_FALSE(CallerWithin(3 * platform::kListenTrialMs));
  EXPECT_NE(Call(0x03).al() & 0x80, 0);
  EXPECT_NE(log_.find("closed before sending anything; still waiting"), std::string::npos) << log_;

  // The caller: a telnet client answers the negotiation at once.
  peer_ = ConnectTo(address_);
  ASSERT_GE(peer_, 0);
  EXPECT_EQ(CallerThere(), 0);  // taken, and on trial
  EXPECT_EQ(Drain(peer_), kNegotiation);
  Send("\xFF\xFD\x01");
  ASSERT_TRUE(CallerWithin(1000));
  EXPECT_EQ(Drain(peer_), "Hello");
  Send("y");
  EXPECT_EQ(Receive(), "y");
  // One caller per run: nobody else gets in.
  EXPECT_EQ(ConnectTo(address_), -1);
}

TEST_F(HostListenTest, ASilentConnectionIsTheCallAfterItsTrialAndItsHangUpIsCarrierLoss) {
  Listen(",raw");
  peer_ = ConnectTo(address_);
  ASSERT_GE(peer_, 0);
  EXPECT_TRUE(CallerWithin(10 * platform::kListenTrialMs));  // a raw caller who waits
  ::close(peer_);
  peer_ = -1;
  for (int i = 0; i < 100 && (Call(0x03).al() & 0x80); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Call(0x03).al() & 0x80, 0);
}

struct ParseCase {
  const char* value;
  bool ok;
  platform::ConnectionSetting::Kind kind;
  const char* host;
  const char* port;
  bool telnet;
};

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

TEST(HostConnectionParse, ReadsEveryFormAndRefusesTheRest) {
  using K = platform::ConnectionSetting::Kind;
  const ParseCase cases[] = {
      {"stdio", true, K::kStdio, "", "", false},
      {"stdio,telnet", true, K::kStdio, "", "", true},
      // A BBS's connect-back bridge is raw: telnet only when asked for.
      {"connect:127.0.0.1:2323", true, K::kConnect, "127.0.0.1", "2323", false},
      {"connect:localhost:2323,raw", true, K::kConnect, "localhost", "2323", false},
      {"connect:localhost:2323,telnet", true, K::kConnect, "localhost", "2323", true},
      {"listen:0.0.0.0:23", true, K::kListen, "0.0.0.0", "23", true},
      {"listen::2323", true, K::kListen, "", "2323", true},
      {"listen:2323", true, K::kListen, "", "2323", true},
      {"listen:[::1]:2323", true, K::kListen, "::1", "2323", true},
      {"fd:", false, K::kFd, "", "", false},
      {"fd:x", false, K::kFd, "", "", false},
      {"fd:-1", false, K::kFd, "", "", false},
      {"connect:host:", false, K::kConnect, "", "", false},
      {"stdio,ssh", false, K::kStdio, "", "", false},
      {"COM1", false, K::kStdio, "", "", false},
      {"", false, K::kStdio, "", "", false},
  };
  for (const ParseCase& c : cases) {
    std::string why;
    auto setting = platform::ParseConnection(c.value, &why);
    ASSERT_EQ(setting.has_value(), c.ok) << c.value;
    if (!c.ok) {
      EXPECT_FALSE(why.empty()) << c.value;
      continue;
    }
    EXPECT_EQ(setting->kind, c.kind) << c.value;
    EXPECT_EQ(setting->host, c.host) << c.value;
    EXPECT_EQ(setting->port, c.port) << c.value;
    EXPECT_EQ(setting->telnet, c.telnet) << c.value;
  }
  // fd:N defaults to telnet on a socket and to raw on anything else.
  int sv[2], p[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ASSERT_EQ(::pipe(p), 0);
  EXPECT_TRUE(platform::ParseConnection("fd:" + std::to_string(sv[0]), nullptr)->telnet);
  EXPECT_FALSE(platform::ParseConnection("fd:" + std::to_string(p[0]), nullptr)->telnet);
  for (int fd : {sv[0], sv[1], p[0], p[1]}) ::close(fd);
}

}  // namespace
