// The ",auto" connection option at the driver: the question to the caller's
// terminal, asked on the first "is the caller there" (E1h) that finds the
// caller, and what it makes of the answers. The test holds the caller's end
// of a socket pair and has typed the terminal's answers before the door
// asks (they are read in the order they come, wherever they come), then
// checks the answer's registers, every byte the door sent, the keys the
// door still reads and the characters of the door's next output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/fossil_charset.h"
#include "platform/host/connection.h"
#include "platform/host/fossil.h"
#include "tests/support/socket.h"

namespace {

using namespace std::string_literals;
using platform::CharsetAnswer;
using platform::CharsetHow;
using platform::HostFossil;
using platform::Regs;

constexpr int kQuietMs = 100;  // what the peer can read arrives within this
const std::string kNegotiation = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00"s;

// The door's question, as the driver words it for a cursor at row 5, column 10.
const std::string kWhereAndHowFar =
    "\x1B[6n\x1B"
    "7\x1B[999C\x1B[6n\x1B"
    "8";
const std::string kOneCharacter = "\x1B[5;10H\xC2\xA0\x1B[6n";
std::string BlanksBack(int n) {
  return "\x1B[5;10H" + std::string(static_cast<std::size_t>(n), ' ') + "\x1B[5;10H";
}

class ProbePort : public ::testing::Test {
 protected:
  void Open(const std::string& options) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    door_ = sv[0];
    peer_ = sv[1];
    const std::string value = "fd:" + std::to_string(door_) + options;
    fossil_ = std::make_unique<HostFossil>(
        [value](const std::string& n) -> std::optional<std::string> {
          if (n == "MX_COM1") return value;
          return std::nullopt;
        },
        nullptr);
    fossil_->SetNote([this](const std::string& line) { notes_ += line + "\n"; });
    ASSERT_EQ(Call(0x1C).ax, 0x1954);
  }
  void TearDown() override { Close(); }
  void Close() {
    fossil_.reset();  // closes the door's end
    if (peer_ >= 0) ::close(peer_);
    peer_ = -1;
    notes_.clear();
  }
  Regs Call(std::uint8_t ah, std::uint8_t al = 0, const std::string* block = nullptr) {
    Regs r;
    r.set_ah(ah);
    r.set_al(al);
    if (block) r.cx = static_cast<std::uint16_t>(block->size());
    fossil_->Int14(r, block ? reinterpret_cast<const std::uint8_t*>(block->data()) : nullptr);
    return r;
  }
  void Type(const std::string& wire) {
    ASSERT_EQ(::send(peer_, wire.data(), wire.size(), 0), static_cast<ssize_t>(wire.size()));
  }
  std::string PeerReads() {
    fossil_->Pump();
    return tvtest::DrainSocket(peer_, kQuietMs);
  }
  std::string DoorReads() {
    std::string got;
    while (Call(0x03).ah() & 0x01) got += static_cast<char>(Call(0x02).al());
    return got;
  }

  int door_ = -1, peer_ = -1;
  std::string notes_;
  std::unique_ptr<HostFossil> fossil_;
};

TEST_F(ProbePort, TheAnswersDecideAndTheScreenIsPutBack) {
  struct Case {
    const char* name;
    const char* options;
    std::uint8_t ansi;
    std::string typed;  // by the terminal and the caller, before the door asks
    bool utf8;
    CharsetHow how;
    std::uint16_t column, after, margin;
    std::string asked;       // what the door sent after its telnet negotiation
    std::string door_reads;  // the caller's keys, once it has decided
  };
  const std::string at10 = "\x1B[5;10R", margin80 = "\x1B[5;80R";
  const Case cases[] = {
      {"a UTF-8 terminal: one column", ",auto", 1, at10 + margin80 + "\x1B[5;11R", true,
       CharsetHow::kProbed, 10, 11, 80, kWhereAndHowFar + kOneCharacter + BlanksBack(1), ""},
      {"a code page 437 terminal: two glyphs", ",auto", 1, at10 + margin80 + "\x1B[5;12R", false,
       CharsetHow::kProbed, 10, 12, 80, kWhereAndHowFar + kOneCharacter + BlanksBack(2), ""},
      {"keys typed around the answers stay, in order, as UTF-8 once it is", ",auto", 1,
       "y" + at10 + "\xC3\xA9" + margin80 + "\xFF\xFD\x01\x1B[5;11Rn", true, CharsetHow::kProbed,
       10, 11, 80, kWhereAndHowFar + kOneCharacter + BlanksBack(1), "y\x82n"},
      {"keys stay as typed where it is not UTF-8", ",auto", 1,
       "\x1B[A" + at10 + margin80 + "\x1B[5;12R\xC3\xA9", false, CharsetHow::kProbed, 10, 12, 80,
       kWhereAndHowFar + kOneCharacter + BlanksBack(2), "\x1B[A\xC3\xA9"},
      {"the cursor left its row", ",auto", 1, at10 + margin80 + "\x1B[6;2R", false,
       CharsetHow::kProbed, 10, 0, 80, kWhereAndHowFar + kOneCharacter + BlanksBack(2), ""},
      {"a silent terminal", ",auto", 1, "", false, CharsetHow::kNoAnswer, 0, 0, 0, kWhereAndHowFar,
       ""},
      {"one answer of two", ",auto", 1, at10, false, CharsetHow::kNoAnswer, 0, 0, 0,
       kWhereAndHowFar, ""},
      {"no answer after the character: blanks over both its columns", ",auto", 1, at10 + margin80,
       false, CharsetHow::kNoAnswer, 10, 0, 80, kWhereAndHowFar + kOneCharacter + BlanksBack(2),
       ""},
      {"the cursor next to the right margin: nothing written", ",auto", 1, "\x1B[5;79R\x1B[5;80R",
       false, CharsetHow::kNoRoom, 79, 0, 80, kWhereAndHowFar, ""},
      {"a caller without ANSI is not asked", ",auto", 0, "", false, CharsetHow::kNoAnsi, 0, 0, 0,
       "", ""},
      {"raw: a relay is not asked", ",raw,auto", 1, "", false, CharsetHow::kRelay, 0, 0, 0, "", ""},
      {",utf8 asks nothing", ",utf8", 1, "", true, CharsetHow::kBySetting, 0, 0, 0, "", ""},
      {",cp437 asks nothing", ",cp437", 1, "", false, CharsetHow::kBySetting, 0, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.options);
    const bool telnet = std::string(c.options).find("raw") == std::string::npos;
    if (!c.typed.empty()) Type(c.typed);
    const Regs r = Call(0xE1, c.ansi);
    ASSERT_EQ(r.ax, 0x1954);
    EXPECT_EQ(r.bx, 1);
    const CharsetAnswer a = platform::CharsetAnswerOf(r);
    EXPECT_EQ(a.utf8, c.utf8);
    EXPECT_EQ(a.how, c.how);
    EXPECT_EQ(a.column, c.column);
    EXPECT_EQ(a.after, c.after);
    EXPECT_EQ(a.margin, c.margin);
    EXPECT_EQ(PeerReads(), (telnet ? kNegotiation : "") + c.asked);
    // Only an ,auto port notes what came of it, for MX_LOG.
    const bool probe = std::string(c.options).find("auto") != std::string::npos;
    EXPECT_EQ(notes_, probe ? "COM1: " + platform::CharsetWords(a) + "\n" : "");
    EXPECT_EQ(DoorReads(), c.door_reads);
    // Settled once: the next yes tells the same and asks nothing.
    const Regs again = Call(0xE1, c.ansi);
    EXPECT_EQ(platform::CharsetAnswerOf(again).how, c.how);
    const std::string box = "\xC9";
    EXPECT_EQ(Call(0x19, 0, &box).ax, 1);
    EXPECT_EQ(PeerReads(), c.utf8 ? "\u2554" : box);
    Close();
  }
}

TEST_F(ProbePort, AnswersThatComeTooLateAreNoKeys) {
  // A slow line: the terminal's two answers come after the door has stopped
  // waiting for them, among keys; a third report was never asked for.
  Open(",auto");
  EXPECT_EQ(platform::CharsetAnswerOf(Call(0xE1, 1)).how, CharsetHow::kNoAnswer);
  Type("a\x1B[5;10Rb\x1B[5;80Rc\x1B[5;11R");
  std::string got;
  for (int i = 0; i < 50 && got.size() < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    got += DoorReads();
  }
  EXPECT_EQ(got, "abc\x1B[5;11R");
}

// A character set alone takes the connection the port finds by itself.
TEST(AutoOption, AloneKeepsTheConnectionFound) {
  using K = platform::ConnectionSetting::Kind;
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ::fcntl(sv[0], F_SETFD, 0);  // inherited, as a BBS's socket is
  std::string env = "auto";
  HostFossil fossil(
      [&env](const std::string& n) -> std::optional<std::string> {
        if (n == "MX_COM1") return env;
        return std::nullopt;
      },
      nullptr, /*stdio_socket=*/true);
  auto s = fossil.SettingFor(0);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->kind, K::kStdio);  // the socket on standard I/O
  EXPECT_TRUE(s->probe);
  Regs hand;
  hand.set_ah(0xE0);
  hand.set_al(2);
  hand.bx = static_cast<std::uint16_t>(sv[0]);
  fossil.Int14(hand);
  ASSERT_EQ(hand.ax, 0x1954);
  s = fossil.SettingFor(0);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->kind, K::kFd);  // the DOOR32.SYS handle first
  EXPECT_EQ(s->fd, sv[0]);
  EXPECT_TRUE(s->telnet);
  EXPECT_TRUE(s->probe);
  EXPECT_TRUE(platform::TalksDirectly(*s));
  env = "utf8";
  EXPECT_TRUE(fossil.SettingFor(0)->utf8);
  // Nothing found: no connection, and the driver says why.
  std::string log;
  HostFossil alone(
      [](const std::string& n) -> std::optional<std::string> {
        if (n == "MX_COM1") return "auto";
        return std::nullopt;
      },
      [&log](const std::string& line) { log += line + "\n"; });
  EXPECT_FALSE(alone.SettingFor(0).has_value());
  Regs init;
  init.set_ah(0x1C);
  alone.Int14(init);
  EXPECT_NE(init.ax, 0x1954);
  EXPECT_EQ(log,
            "COM1: MX_COM1=auto names no connection, and there is none without it (no DOOR32.SYS "
            "handle, no socket on standard I/O)\n");
  for (int fd : {sv[0], sv[1]}) ::close(fd);
}

}  // namespace
