// The ",utf8" connection option at the driver: a caller whose terminal speaks
// UTF-8 gets the door's code page 437 as UTF-8 and types UTF-8 that arrives
// as code page 437. The test holds the caller's end of a socket pair and
// drives the host FOSSIL by its INT 14h calls, as the kit does.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/host/connection.h"
#include "platform/host/fossil.h"
#include "tests/support/socket.h"

namespace {

using namespace std::string_literals;
using platform::HostFossil;
using platform::Regs;

constexpr int kQuietMs = 100;    // what the peer can read arrives within this
constexpr int kReadTries = 100;  // 5 ms apart
const std::string kNegotiation = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00"s;

std::string PeerReads(int fd) {
  return tvtest::DrainSocket(fd, kQuietMs);
}

class Utf8Port : public ::testing::Test {
 protected:
  void Open(const std::string& options) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    peer_ = sv[1];
    const std::string value = "fd:" + std::to_string(sv[0]) + options;
    fossil_ = std::make_unique<HostFossil>(
        [value](const std::string& n) -> std::optional<std::string> {
          if (n == "MX_COM1") return value;
          return std::nullopt;
        },
        nullptr);
    ASSERT_EQ(Call(0x1C).ax, 0x1954);
  }
  ~Utf8Port() override {
    fossil_.reset();
    if (peer_ >= 0) ::close(peer_);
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
  // The door sends `bytes` as one block; the count it was told was taken.
  std::uint16_t Send(const std::string& bytes) { return Call(0x19, 0, &bytes).ax; }
  // What the peer reads once the door waits, as it does after its output.
  std::string Sent() {
    fossil_->Pump();
    return PeerReads(peer_);
  }
  // What the door can read after the peer typed `wire`.
  std::string Typed(const std::string& wire) {
    EXPECT_EQ(::send(peer_, wire.data(), wire.size(), 0), static_cast<ssize_t>(wire.size()));
    std::string got;
    for (int i = 0; i < kReadTries; ++i) {
      while (Call(0x03).ah() & 0x01) got += static_cast<char>(Call(0x02).al());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (!got.empty() && i > 4) break;
    }
    return got;
  }

  std::unique_ptr<HostFossil> fossil_;
  int peer_ = -1;
};

TEST_F(Utf8Port, BoxesAndAccentsGoOutAsUtf8AndControlsStayControls) {
  Open(",raw,utf8");
  // A box top, an accented word, a shade, ESC [ sequence, CR LF, and 0xFF
  // (no-break space in the code page).
  const std::string door = "\x1B[1;1H\xD6\xC4\xB7 caf\x82 \xB1\r\n\xFF"s;
  EXPECT_EQ(Send(door), door.size());
  EXPECT_EQ(Sent(), "\x1B[1;1H\u2553\u2500\u2556 caf\u00E9 \u2592\r\n\u00A0");
}

TEST_F(Utf8Port, TelnetAndUtf8TogetherInEitherOrder) {
  Open(",utf8,telnet");
  EXPECT_EQ(Sent(), kNegotiation);
  const std::string door = "\xBA\xFF"s;  // no 0xFF doubling: UTF-8 never holds 0xFF
  EXPECT_EQ(Send(door), 2u);
  EXPECT_EQ(Sent(), "\u2551\u00A0");
  // IAC commands are stripped before the UTF-8 is decoded; CR NUL is CR.
  EXPECT_EQ(Typed("\xFF\xFD\x01\xC3\xA9\r\0"s), "\x82\r");
}

TEST_F(Utf8Port, TypedUtf8BecomesCodePage437OrIsDropped) {
  Open(",utf8");  // a socket: telnet by default
  ASSERT_EQ(Sent(), kNegotiation);
  struct Case {
    std::string typed, door_reads;
  };
  const Case cases[] = {
      {"abc\r", "abc\r"},
      {"\u00E9\u00C7\u00FC\u00DF", "\x82\x80\x81\xE1"},  // accented letters, sharp s
      {"\u2554\u2550\u2557", "\xC9\xCD\xBB"},            // box strokes
      {"x\u20ACy", "xy"},                                // the euro: not in the code page
      {"x\U0001F600y", "xy"},                            // beyond the code page's reach
      {"x\u2190\u263Ay", "xy"},  // glyphs of ESC and Ctrl-A: no controls from pictures
      {"x\x80\xBFy", "xy"},      // stray continuation bytes
      {"x\xC3y", "xy"},          // a lead without its continuation
      {"x\xC0\x8Dy", "xy"},      // overlong CR
      {"x\xE0\x81\x8Dy", "xy"},  // overlong CR in three bytes
  };
  for (const Case& c : cases) EXPECT_EQ(Typed(c.typed), c.door_reads) << c.typed;
}

TEST_F(Utf8Port, ACharacterSplitBetweenReadsArrivesWhole) {
  Open(",raw,utf8");
  EXPECT_EQ(Typed("a\xE2\x95"), "a");
  EXPECT_EQ(Typed("\x94z"), "\xC9z");  // U+2554, double down and right
}

TEST_F(Utf8Port, FullBufferCountsWireBytes) {
  // Three wire bytes for each box stroke: a block never takes more door
  // bytes than the room left holds in UTF-8.
  Open(",raw,utf8");
  std::string block(platform::kFossilTxCapacity, '\xC4');
  std::size_t taken = Send(block);
  EXPECT_LE(taken * 3, platform::kFossilTxCapacity + 0u);
  EXPECT_GT(taken, 0u);
  std::string got = Sent();
  while (got.size() < taken * 3) {
    std::string more = Sent();
    if (more.empty()) break;
    got += more;
  }
  EXPECT_EQ(got.size(), taken * 3);
}

}  // namespace
