// The host console on a pseudo-terminal: what it draws (code page 437 as
// UTF-8, colours, only the changed cells), the keys it decodes from the
// terminal's sequences, and the terminal put back at the end. Also the code
// page table and the host's video and multiplex answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/console.h"
#include "platform/host/cp437.h"
#include "platform/host/keys.h"
#include "platform/host/multiplex.h"
#include "platform/host/video.h"

namespace {

using namespace std::string_literals;

std::vector<std::uint8_t> Decode(const char* term, const std::string& bytes, bool timeout = false) {
  platform::KeyDecoder d(term);
  d.Feed(bytes);
  if (timeout) d.Timeout();
  std::vector<std::uint8_t> out;
  while (d.HasKey()) out.push_back(d.TakeByte());
  return out;
}

struct KeyCase {
  const char* term;
  std::string bytes;
  std::vector<std::uint8_t> pc;
};

TEST(HostKeys, TerminalSequencesBecomePcKeys) {
  const KeyCase cases[] = {
      {"xterm", "\x1bOP", {0, 0x3B}},    // F1
      {"xterm", "\x1b[15~", {0, 0x3F}},  // F5
      {"xterm", "\x1b[21~", {0, 0x44}},  // F10
      {"xterm",
       "\x1b"
       "d",
       {0, 0x20}},  // Alt-D
      {"xterm",
       "\x1b"
       "D",
       {0, 0x20}},  // Alt-Shift-D
      {"xterm", "\x1b[A\x1b[B\x1b[D\x1b[C", {0, 0x48, 0, 0x50, 0, 0x4B, 0, 0x4D}},
      {"xterm", "\x1bOA", {0, 0x48}},  // cursor up in keypad mode
      {"xterm",
       "\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
       {0, 0x47, 0, 0x4F, 0, 0x49, 0, 0x51, 0, 0x52, 0, 0x53}},
      {"xterm", "\r", {13}},
      {"xterm", "\x7f", {8}},  // Backspace as DEL
      {"xterm", "\x08", {8}},  // Backspace as BS
      {"xterm", "\t", {9}},
      {"xterm", "\x01\x1a", {1, 26}},  // Ctrl-A, Ctrl-Z
      {"xterm", "aZ 9~", {'a', 'Z', ' ', '9', '~'}},
      {"xterm", "\xc3\xa9\xc2\xa3", {0x82, 0x9C}},  // e acute, pound: code page 437
      {"xterm", "\xe2\x82\xac", {}},                // the euro is not in it
      {"linux", "\x1b[[A\x1b[[E\x1b[21~", {0, 0x3B, 0, 0x3F, 0, 0x44}},
      {"screen",
       "\x1bOP\x1b"
       "d",
       {0, 0x3B, 0, 0x20}},
      {"tmux-256color", "\x1bOQ\x1b[A", {0, 0x3C, 0, 0x48}},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(Decode(c.term, c.bytes), c.pc) << c.term << " " << c.bytes;
}

TEST(HostKeys, ALoneEscapeIsTheEscKeyOnlyAfterTheWait) {
  EXPECT_EQ(Decode("xterm", "\x1b"), std::vector<std::uint8_t>{});
  EXPECT_EQ(Decode("xterm", "\x1b", true), std::vector<std::uint8_t>{27});
  platform::KeyDecoder d("xterm");
  d.Feed("\x1b[");
  EXPECT_TRUE(d.Pending());
  d.Feed("A");  // the rest of the sequence arrives in time
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(d.TakeByte(), 0);
  EXPECT_EQ(d.TakeByte(), 0x48);
}

TEST(HostCp437, GraphicsLinesAndControlsShowAsTheirCharacters) {
  auto utf8 = [](std::uint8_t c) {
    std::string s;
    platform::AppendCp437AsUtf8(c, s);
    return s;
  };
  EXPECT_EQ(utf8('A'), "A");
  EXPECT_EQ(utf8(0x01), "\u263A");
  EXPECT_EQ(utf8(0x1B), "\u2190");  // ESC is an arrow, never a control
  EXPECT_EQ(utf8(0x7F), "\u2302");
  EXPECT_EQ(utf8(0xC9), "\u2554");
  EXPECT_EQ(utf8(0xB0), "\u2591");
  EXPECT_EQ(utf8(0xE1), "\u00DF");
  EXPECT_EQ(utf8(0xFF), "\u00A0");
  EXPECT_EQ(utf8(0x00), " ");
  for (int c = 1; c < 256; ++c) {
    auto back = platform::UnicodeToCp437(platform::Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    ASSERT_TRUE(back.has_value()) << c;
    EXPECT_EQ(*back, c);
    EXPECT_GE(platform::Cp437ToUnicode(static_cast<std::uint8_t>(c)), 0x20u) << c;
  }
}

class HostConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    ::tcgetattr(slave_, &before_);
  }
  void TearDown() override {
    console_.reset();
    ::close(master_);
    ::close(slave_);
  }
  std::string Screen(int ms = 100) {
    std::string got;
    char buf[65536];
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  void Make(const char* term, int key_fd = -1) {
    console_ = std::make_unique<platform::HostConsole>(nullptr, key_fd >= 0 ? key_fd : slave_,
                                                       slave_, term);
  }
  int master_ = -1, slave_ = -1;
  struct termios before_ {};
  std::unique_ptr<platform::HostConsole> console_;
};

TEST_F(HostConsoleTest, DrawsCellsAsUtf8InColourAndThenOnlyWhatChanged) {
  Make("xterm-256color");
  console_->SetTextAttr(0x1E);  // yellow on blue
  console_->Write("\xC9\xCD Hi");
  console_->Render();
  std::string first = Screen();
  EXPECT_NE(first.find("\u2554\u2550 Hi"), std::string::npos);
  EXPECT_NE(first.find("\x1b[93m"), std::string::npos);  // bright yellow of 16 colours
  EXPECT_NE(first.find("\x1b[44m"), std::string::npos);  // blue background

  console_->Render();
  EXPECT_EQ(Screen(50), "");  // nothing changed, nothing sent

  console_->GotoXY(10, 5);
  console_->SetTextAttr(0x8C);  // blinking light red
  console_->Write("!");
  console_->Render();
  std::string next = Screen();
  EXPECT_NE(next.find("\x1b[5;10H"), std::string::npos);
  EXPECT_NE(next.find("!"), std::string::npos);
  EXPECT_EQ(next.find("Hi"), std::string::npos);
  EXPECT_NE(next.find("\x1b[5m"), std::string::npos);  // blink
  EXPECT_LT(next.size(), 80u);
}

TEST_F(HostConsoleTest, EightColourTerminalsShowBrightAsBold) {
  Make("xterm");
  console_->SetTextAttr(0x0E);
  console_->Write("Y");
  console_->Render();
  std::string s = Screen();
  EXPECT_NE(s.find("\x1b[1m"), std::string::npos);
  EXPECT_NE(s.find("\x1b[33m"), std::string::npos);
}

TEST_F(HostConsoleTest, CallerBytesInCellsNeverActOnTheTerminal) {
  Make("xterm");
  console_->Write(
      "\x1b[2J\x1b]0;owned\x07\x9b"
      "31m");
  console_->Render();
  std::string s = Screen();
  EXPECT_EQ(s.find("\x1b]0"), std::string::npos);
  EXPECT_EQ(s.find("\x1b[2J\x1b]"), std::string::npos);
  EXPECT_NE(s.find("\u2190[2J\u2190]0;owned"), std::string::npos);
  EXPECT_EQ(s.find("\xc2\x9b"), std::string::npos);  // CSI in UTF-8 neither
}

TEST_F(HostConsoleTest, KeysFromTheTerminalAndTheModesPutBack) {
  // Keys on another descriptor of the same terminal, as standard input and
  // output are: its modes are saved once, before the change.
  int keys = ::dup(slave_);
  Make("xterm", keys);
  struct termios during {};
  ::tcgetattr(slave_, &during);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_FALSE(console_->KeyPressed());
  ASSERT_EQ(::write(master_,
                    "\x1bOPq\x1b"
                    "d",
                    6),
            6);
  for (int i = 0; i < 50 && !console_->KeyPressed(); ++i) console_->Wait(10, true);
  EXPECT_EQ(console_->ReadKey(), 0);
  EXPECT_EQ(console_->ReadKey(), 0x3B);
  EXPECT_EQ(console_->ReadKey(), 'q');
  EXPECT_EQ(console_->ReadKey(), 0);
  EXPECT_EQ(console_->ReadKey(), 0x20);
  console_->GotoXY(1, 3);
  console_->Write("end");
  console_->Shutdown();
  struct termios after {};
  ::tcgetattr(slave_, &after);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
  std::string s = Screen();
  EXPECT_NE(s.find("end"), std::string::npos);        // the last drawing
  EXPECT_NE(s.find("\x1b[?25h"), std::string::npos);  // the cursor shown again
  ::close(keys);
}

TEST(HostConsoleHeadless, WritesNothingAndHasNoKeys) {
  platform::HostConsole c(nullptr);
  c.Write("text");
  c.Render();
  EXPECT_TRUE(c.headless());
  EXPECT_FALSE(c.KeyPressed());
  EXPECT_EQ(c.RowText(1).substr(0, 4), "text");  // the cells are kept
}

TEST(HostVideoAndMultiplex, AColourVgaAndADos5MachineWithoutExtras) {
  platform::HostConsole c(nullptr);
  platform::HostVideo v(c);
  platform::Regs r;
  r.set_ah(0x0F);
  v.Int10(r);
  EXPECT_EQ(r.al(), 3);
  EXPECT_EQ(r.ah(), 80);
  r = {};
  r.ax = 0x1C00;
  r.cx = 7;
  v.Int10(r);
  EXPECT_EQ(r.al(), 0x1C);
  ASSERT_NE(v.Memory(0xB800, 0, 4000), nullptr);
  EXPECT_EQ(v.Memory(0xB800, 0, 4000), c.cells());
  EXPECT_EQ(v.Memory(0xB000, 0, 2), nullptr);
  EXPECT_EQ(v.Memory(0xB800, 3999, 2), nullptr);

  platform::HostMultiplex m(c);
  for (std::uint16_t ax : {0x1000, 0x160A, 0xD44D}) {
    r = {};
    r.ax = ax;
    m.Int2F(r);
    EXPECT_EQ(r.ax, ax) << std::hex << ax;  // not installed
  }
  r = {};
  r.ax = 0x1680;
  m.Int2F(r);
  EXPECT_EQ(r.al(), 0);
}

}  // namespace
