// The serial line under the host FOSSIL: the FOSSIL's speed codes, its
// carrier and set-up logic against a fake modem line, and the whole port on
// a real pseudo-terminal pair (the test holds the master, the caller's side,
// and a descriptor of its own on the slave to read the line's settings).
// Its settings' values are read in host_connection_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>

#include "platform/host/connection.h"
#include "platform/host/fossil.h"
#include "platform/host/serial.h"

namespace {

using platform::HostFossil;
using platform::ModemLines;
using platform::Regs;
using platform::SerialLine;
using platform::SerialOptions;

using namespace std::string_literals;

TEST(HostSerialParse, FossilSpeedCodesAreTheBiosOnesWithTheTwoFastOnes) {
  const std::pair<std::uint8_t, unsigned> cases[] = {
      {0x03, 19200}, {0x23, 38400}, {0x43, 300},  {0x63, 600},
      {0x83, 1200},  {0xA3, 2400},  {0xC3, 4800}, {0xE3, 9600},
  };
  for (auto [al, bps] : cases) EXPECT_EQ(platform::FossilSpeed(al), bps) << int(al);
}

// --- the logic against a fake line -------------------------------------------------

// A line as the seam sees it: its settings, its modem status, what it refuses.
struct FakeLine {
  struct termios t {};
  int status = TIOCM_CAR | TIOCM_DSR | TIOCM_CTS;  // -1: no modem control
  bool keeps_speed = false;                        // takes settings but not a new speed
  int sets = 0;

  FakeLine() {
    // What a BBS might leave: 7E2 at 2400 with a cooked terminal and handshakes.
    t.c_cflag = CS7 | PARENB | CSTOPB | CRTSCTS | HUPCL;
    t.c_iflag = ICRNL | IXON | IXOFF;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ISIG;
    ::cfsetispeed(&t, B2400);
    ::cfsetospeed(&t, B2400);
  }
  ModemLines Ops() {
    ModemLines ops;
    ops.ctx = this;
    ops.status = [](void* ctx, int) { return static_cast<FakeLine*>(ctx)->status; };
    ops.get = [](void* ctx, int, struct termios* out) {
      *out = static_cast<FakeLine*>(ctx)->t;
      return true;
    };
    ops.set = [](void* ctx, int, const struct termios& in) {
      auto* line = static_cast<FakeLine*>(ctx);
      speed_t old = ::cfgetospeed(&line->t);
      line->t = in;
      if (line->keeps_speed) {
        ::cfsetispeed(&line->t, old);
        ::cfsetospeed(&line->t, old);
      }
      ++line->sets;
      return true;
    };
    return ops;
  }
};

TEST(HostSerialLine, SetUpIsRaw8N1WithCarrierLeftToTheDoorAndNoFlowControlYet) {
  for (unsigned speed : {0u, 38400u}) {
    SCOPED_TRACE(speed);
    FakeLine line;
    std::string why;
    auto serial = SerialLine::Open(3, SerialOptions{speed, false}, line.Ops(), &why);
    ASSERT_TRUE(serial) << why;
    const struct termios& t = line.t;
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(::cfgetospeed(&t), speed ? B38400 : B2400);  // no speed: the line's own
    EXPECT_EQ(::cfgetispeed(&t), speed ? B38400 : B2400);
  }
}

TEST(HostSerialLine, ALineThatDoesNotTakeTheSpeedIsRefused) {
  FakeLine line;
  line.keeps_speed = true;
  std::string why;
  EXPECT_FALSE(SerialLine::Open(3, SerialOptions{115200, false}, line.Ops(), &why));
  EXPECT_FALSE(why.empty());
  // Without a speed to set the same line is fine.
  EXPECT_TRUE(SerialLine::Open(3, SerialOptions{}, line.Ops(), &why));
}

TEST(HostSerialLine, DcdIsTheCarrierUnlessTheLineHasNoModemControl) {
  struct Case {
    const char* what;
    int status_at_open;
    bool local;
    int status_later;
    bool modem_control, carrier_later, rts_cts;
  };
  const Case cases[] = {
      {"DCD present", TIOCM_CAR | TIOCM_CTS, false, TIOCM_CAR | TIOCM_CTS, true, true, true},
      {"DCD dropping", TIOCM_CAR | TIOCM_CTS, false, TIOCM_CTS, true, false, true},
      {"status gone (adapter pulled)", TIOCM_CAR, false, -1, true, false, true},
      {"no modem control (pty)", -1, false, -1, false, true, false},
      {"local setting, DCD low", 0, true, 0, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLine line;
    line.status = c.status_at_open;
    std::string why;
    auto serial = SerialLine::Open(3, SerialOptions{0, c.local}, line.Ops(), &why);
    ASSERT_TRUE(serial) << why;
    EXPECT_EQ(serial->modem_control(), c.modem_control);
    EXPECT_TRUE(serial->Carrier());
    line.status = c.status_later;
    EXPECT_EQ(serial->Carrier(), c.carrier_later);
    // The kit's flow-control call: RTS/CTS only where there is a CTS to obey.
    serial->SetFlowControl(0x02);
    EXPECT_EQ((line.t.c_cflag & CRTSCTS) != 0, c.rts_cts);
    EXPECT_EQ(line.t.c_iflag & (IXON | IXOFF), 0u);
  }
}

TEST(HostSerialLine, FlowControlAndSpeedCallsChangeOnlyWhatTheyName) {
  FakeLine line;
  std::string why;
  auto serial = SerialLine::Open(3, SerialOptions{}, line.Ops(), &why);
  ASSERT_TRUE(serial) << why;
  serial->SetFlowControl(0x09);  // XON/XOFF both ways, no RTS/CTS
  EXPECT_EQ(line.t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(line.t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
  serial->SetFlowControl(0x02);
  EXPECT_NE(line.t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(line.t.c_iflag & (IXON | IXOFF), 0u);
  serial->SetFlowControl(0x00);
  EXPECT_EQ(line.t.c_cflag & CRTSCTS, 0u);

  // Function 00h sets the speed and keeps 8N1 whatever format it asks for.
  EXPECT_TRUE(serial->SetFossilSpeed(0xE3));
  EXPECT_EQ(::cfgetospeed(&line.t), B9600);
  EXPECT_TRUE(serial->SetFossilSpeed(0x3E));  // 38400, 7 bits, even parity, two stop bits
  EXPECT_EQ(::cfgetospeed(&line.t), B38400);
  EXPECT_EQ(line.t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));

  // A speed the setting names is locked.
  FakeLine locked;
  auto fixed = SerialLine::Open(3, SerialOptions{57600, false}, locked.Ops(), &why);
  ASSERT_TRUE(fixed) << why;
  EXPECT_TRUE(fixed->SetFossilSpeed(0xE3));
  EXPECT_EQ(::cfgetospeed(&locked.t), B57600);
}

// --- the port on a pseudo-terminal pair ---------------------------------------------

// A fake modem status over the real line settings of the pty: the pty has
// no modem lines of its own.
struct FakeModem {
  int status = TIOCM_CAR;
  ModemLines Ops() {
    ModemLines ops = platform::HostModemLines();
    ops.ctx = this;
    ops.status = [](void* ctx, int) { return static_cast<FakeModem*>(ctx)->status; };
    return ops;
  }
};

class HostSerialPty : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    char name[128];
    ASSERT_EQ(::ptsname_r(master_, name, sizeof name), 0);
    slave_name_ = name;
    watch_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watch_, 0);
    ASSERT_EQ(::tcgetattr(watch_, &before_), 0);
  }
  void TearDown() override {
    fossil_.reset();
    if (watch_ >= 0) ::close(watch_);
    if (master_ >= 0) ::close(master_);
  }

  void Make(const std::string& setting, const ModemLines& lines = platform::HostModemLines()) {
    env_ = {{"MX_COM1", setting}};
    log_.clear();
    fossil_ = std::make_unique<HostFossil>(
        [this](const std::string& n) -> std::optional<std::string> {
          auto it = env_.find(n);
          if (it == env_.end()) return std::nullopt;
          return it->second;
        },
        [this](const std::string& line) { log_ += line + "\n"; }, false, lines);
  }
  Regs Call(std::uint8_t ah, std::uint8_t al = 0, const std::string* block = nullptr) {
    Regs r;
    r.set_ah(ah);
    r.set_al(al);
    r.dx = 0;
    if (block) r.cx = static_cast<std::uint16_t>(block->size());
    fossil_->Int14(r, block ? reinterpret_cast<const std::uint8_t*>(block->data()) : nullptr);
    return r;
  }
  bool Init() { return Call(0x1C).ax == 0x1954; }
  bool Carrier() { return (Call(0x03).al() & 0x80) != 0; }
  // What the caller's side reads until 100 ms pass without a byte.
  std::string CallerReads() {
    if (fossil_) fossil_->Pump();  // what the door's next wait does: gathered output leaves
    std::string got;
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, 100) > 0) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  void CallerTypes(const std::string& s) {
    ASSERT_EQ(::write(master_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  std::string DoorReceives() {
    std::string got;
    for (int i = 0; i < 100; ++i) {
      fossil_->Pump();  // the door's wait reads what has come
      while (Call(0x03).ah() & 0x01) got += static_cast<char>(Call(0x02).al());
      if (!got.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fossil_->Pump();
    while (Call(0x03).ah() & 0x01) got += static_cast<char>(Call(0x02).al());
    return got;
  }
  struct termios Line() {
    struct termios t {};
    EXPECT_EQ(::tcgetattr(watch_, &t), 0);
    return t;
  }

  int master_ = -1, watch_ = -1;
  std::string slave_name_;
  struct termios before_ {};
  std::map<std::string, std::string> env_;
  std::string log_;
  std::unique_ptr<HostFossil> fossil_;
};

TEST_F(HostSerialPty, TheLineIsRawAtItsSpeedCarriesEveryByteAndIsPutBackAfter) {
  Make("serial:" + slave_name_ + ",9600");
  ASSERT_TRUE(Init()) << log_;
  struct termios t = Line();
  EXPECT_EQ(::cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_TRUE(Carrier());  // a pty has no modem lines: carrier always

  // Every byte both ways as it is: no telnet, no line discipline.
  std::string block("\xFF\r\n\0\x1B[0m\x03", 9);
  EXPECT_EQ(Call(0x19, 0, &block).ax, block.size());
  EXPECT_EQ(Call(0x0B, 0x11).ax, 1);
  EXPECT_EQ(CallerReads(), block + "\x11");
  CallerTypes(std::string("a\r\xFF\xFB\x01\x03\x13", 7));
  EXPECT_EQ(DoorReceives(), std::string("a\r\xFF\xFB\x01\x03\x13", 7));

  Call(0x0F, 0x02);  // no CTS on a pty: no RTS/CTS
  EXPECT_EQ(Line().c_cflag & CRTSCTS, 0u);
  Call(0x00, 0xA3);  // the setting's speed is locked
  t = Line();
  EXPECT_EQ(::cfgetospeed(&t), B9600);

  fossil_->Shutdown();
  t = Line();
  EXPECT_EQ(t.c_lflag, before_.c_lflag);
  EXPECT_EQ(t.c_iflag, before_.c_iflag);
  EXPECT_EQ(t.c_oflag, before_.c_oflag);
  EXPECT_EQ(t.c_cflag, before_.c_cflag);
  EXPECT_EQ(::cfgetospeed(&t), ::cfgetospeed(&before_));
}

TEST_F(HostSerialPty, Utf8WorksOnASerialLine) {
  Make("serial:" + slave_name_ + ",utf8");
  ASSERT_TRUE(Init()) << log_;
  std::string block = "\xC9\xCD\xBB";  // a box's top
  EXPECT_EQ(Call(0x19, 0, &block).ax, block.size());
  EXPECT_EQ(CallerReads(), "\u2554\u2550\u2557");
  CallerTypes("\u00e9");
  EXPECT_EQ(DoorReceives(), "\x82");
}

TEST_F(HostSerialPty, DcdIsTheCarrierOfANamedLineAndOfAHandedOverOne) {
  for (bool handed_over : {false, true}) {
    SCOPED_TRACE(handed_over ? "fd:N" : "serial:");
    FakeModem modem;
    int fd = handed_over ? ::open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    Make(handed_over ? "fd:" + std::to_string(fd) : "serial:" + slave_name_, modem.Ops());
    ASSERT_TRUE(Init()) << log_;
    EXPECT_TRUE(Carrier());
    Call(0x0F, 0x02);  // the kit asks for RTS/CTS: a line with modem control gets it
    EXPECT_NE(Line().c_cflag & CRTSCTS, 0u);
    Call(0x00, 0xE3);  // no speed in the setting: function 00h sets it
    struct termios t = Line();
    EXPECT_EQ(::cfgetospeed(&t), B9600);

    modem.status = 0;  // the caller's modem hangs up
    EXPECT_FALSE(Carrier());
    std::string block = "lost";
    EXPECT_EQ(Call(0x19, 0, &block).ax, block.size());  // swallowed: the watch sees the loss
    modem.status = TIOCM_CAR;
    EXPECT_FALSE(Carrier());  // a call once lost stays lost
    fossil_.reset();
    EXPECT_EQ(CallerReads(), "");
    EXPECT_EQ(Line().c_cflag, before_.c_cflag);
  }
}

// DCD has no descriptor event: an idle door on a line with modem control
// must wake to read it, one on a line without it may sleep.
TEST_F(HostSerialPty, AnIdleWaitWakesToReadDcdOnlyWhereThereIsDcd) {
  FakeModem modem;
  Make("serial:" + slave_name_, modem.Ops());
  ASSERT_TRUE(Init()) << log_;
  EXPECT_EQ(fossil_->WakeWithinMs(), platform::kDcdPollMs);
  Make("serial:" + slave_name_ + ",local", modem.Ops());
  ASSERT_TRUE(Init()) << log_;
  EXPECT_EQ(fossil_->WakeWithinMs(), -1);
}

TEST_F(HostSerialPty, WaitingForOutputThatCannotLeaveEndsWhenDcdDrops) {
  FakeModem modem;
  Make("serial:" + slave_name_, modem.Ops());
  ASSERT_TRUE(Init()) << log_;
  // The caller's side reads nothing: the line and the driver's buffer fill.
  std::string block(4096, 'x');
  for (int i = 0; i < 1000 && Call(0x19, 0, &block).ax == block.size(); ++i) {
  }
  ASSERT_EQ(Call(0x03).ah() & 0x40, 0);  // output not empty
  modem.status = 0;
  auto waited = std::async(std::launch::async, [this] { Call(0x08); });
  if (waited.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ::close(master_);  // lets the wait end so the test can
    master_ = -1;
    ADD_FAILURE() << "function 08h kept waiting after DCD dropped";
  }
  waited.get();
  EXPECT_FALSE(Carrier());
}

TEST_F(HostSerialPty, ALocalLineIgnoresDcd) {
  FakeModem modem;
  modem.status = 0;  // a three-wire cable: DCD never comes up
  Make("serial:" + slave_name_ + ",local", modem.Ops());
  ASSERT_TRUE(Init()) << log_;
  EXPECT_TRUE(Carrier());
  Call(0x0F, 0x02);
  EXPECT_EQ(Line().c_cflag & CRTSCTS, 0u);
}

TEST_F(HostSerialPty, AHangUpOnALineWithoutModemControlIsCarrierLoss) {
  Make("serial:" + slave_name_);
  ASSERT_TRUE(Init()) << log_;
  EXPECT_TRUE(Carrier());
  ::close(master_);
  master_ = -1;
  EXPECT_FALSE(Carrier());
}

TEST_F(HostSerialPty, ALineThatCannotBeOpenedAnswersNoFossilAndSaysWhy) {
  for (const char* device : {"/nonexistent/ttyS9", "/dev/null"}) {
    SCOPED_TRACE(device);
    Make("serial:"s + device);
    EXPECT_FALSE(Init());
    EXPECT_NE(log_.find(device), std::string::npos) << log_;
  }
}

}  // namespace
