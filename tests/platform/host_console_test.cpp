// The host console on a pseudo-terminal: what it draws (code page 437 as
// UTF-8 or as ASCII stand-ins, colours, only the changed cells, no terminfo
// delays, the screen placed on terminals of any size), the keys it decodes
// from the terminal's sequences, the terminal put back at the end, and the
// terminal going away. Also the code page table and the host's video and
// multiplex answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/host/console.h"
#include "platform/host/keys.h"
#include "platform/host/multiplex.h"
#include "platform/host/restore.h"
#include "platform/host/terminfo.h"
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

// A CSI dropped from a character's lead byte on: the one-byte CSI after the
// drop is a CSI, not the rest of that character, and reaches libtermkey
// only as the sequence it is (it read out of its tables on this input).
TEST(HostKeys, ACsiAfterADroppedOneIsNoContinuationByte) {
  const std::string bytes =
      "\x1b[15\xcd\xcd\x87\x1bt\x9b,\x0e"
      "D\xcd\xcd~"s;
  EXPECT_EQ(Decode("xterm", bytes), std::vector<std::uint8_t>{'~'});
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

// The locale variables set for one test and put back after it.
class LocaleFor {
 public:
  explicit LocaleFor(const char* lc_all) {
    for (const char* name : kNames) {
      const char* v = ::getenv(name);
      saved_.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(name);
    }
    if (lc_all) ::setenv("LC_ALL", lc_all, 1);
  }
  ~LocaleFor() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        ::setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

class HostConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(25, 80); }
  void Open(int rows, int cols) {
    if (master_ >= 0) TearDown();
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    ::tcgetattr(slave_, &before_);
  }
  void TearDown() override {
    console_.reset();
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
    master_ = slave_ = -1;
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
  LocaleFor utf8_{"C.UTF-8"};  // a terminal that speaks UTF-8, unless a test says otherwise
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

TEST(HostTermCaps, DelaysAreTakenOutAndOtherDollarsStay) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"\x1b[5;10H$<5>", "\x1b[5;10H"},
      {"$<2.5*/>\x1b[m$<2/>\x0f", "\x1b[m\x0f"},
      {"$<.5>a$<10*>b", "ab"},
      {"$5 $<> $<x> $<5 $<5x>", "$5 $<> $<x> $<5 $<5x>"},  // no delay: kept as written
      {"a$", "a$"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(platform::StripPadding(in), out) << in;
}

TEST_F(HostConsoleTest, NoTerminalTypeShowsItsDelays) {
  // vt100 and vt220 carry delays in clear, cup, sgr0, bold and blink; the
  // others none; the last is not known to terminfo.
  for (const char* term : {"vt100", "vt220", "xterm", "xterm-256color", "linux", "screen",
                           "tmux-256color", "ansi", "no-such-terminal"}) {
    SCOPED_TRACE(term);
    Make(term);
    console_->SetTextAttr(0x8E);  // blinking yellow: bold and blink
    console_->GotoXY(10, 5);
    console_->Write("Hi");
    console_->Render();
    console_->Shutdown();
    std::string s = Screen();
    EXPECT_EQ(s.find("$<"), std::string::npos);
    EXPECT_NE(s.find("Hi"), std::string::npos);
    EXPECT_NE(s.find("\x1b[5;12H"), std::string::npos);  // the cursor after the text
    console_.reset();
  }
}

TEST_F(HostConsoleTest, ALocaleWithoutUtf8GetsAsciiStandIns) {
  LocaleFor c_locale("C");
  Make("xterm");
  console_->Write("\xC9\xCD\xBB \xBA\xC4\xB3 \xB0\xDB \x82l\x8Ave \x01");
  console_->Render();
  std::string s = Screen();
  EXPECT_NE(s.find("+=+ |-| ## eleve o"), std::string::npos) << s;
  for (char c : s) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
}

TEST(HostCp437, AsciiStandInsArePrintableAndKeepTheShapes) {
  for (int c = 0; c < 256; ++c) {
    char a = platform::Cp437ToAscii(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << c;
    if (c >= 0x20 && c < 0x7F) {
      EXPECT_EQ(a, c);
    }
  }
  const std::pair<std::uint8_t, char> shapes[] = {
      {0xDA, '+'}, {0xC9, '+'}, {0xD6, '+'}, {0xBC, '+'}, {0xC5, '+'}, {0xC4, '-'},
      {0xCD, '='}, {0xB3, '|'}, {0xBA, '|'}, {0xB1, '#'}, {0xDB, '#'}, {0x81, 'u'},
      {0x9A, 'U'}, {0xA4, 'n'}, {0x00, ' '}, {0xFF, ' '}, {0x1A, '>'}, {0x18, '^'}};
  for (const auto& [cp, ascii] : shapes)
    EXPECT_EQ(platform::Cp437ToAscii(cp), ascii) << std::hex << int{cp};
}

TEST(HostLocale, TheEnvironmentsCharacterSetDecides) {
  struct Case {
    const char *lc_all, *lc_ctype, *lang;
    bool utf8;
  };
  const Case cases[] = {
      {"C.UTF-8", nullptr, nullptr, true},
      {"C", nullptr, "C.UTF-8", false},  // LC_ALL wins over the others
      {nullptr, "C.UTF-8", "C", true},
      {nullptr, nullptr, "C.utf8", true},
      {nullptr, nullptr, nullptr, false},  // no locale at all is "C"
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, "xx_YY.UTF-8", true},  // not installed: its name tells
      {nullptr, nullptr, "xx_YY.ISO-8859-1", false},
  };
  for (const Case& c : cases) {
    LocaleFor none(nullptr);
    if (c.lc_all) ::setenv("LC_ALL", c.lc_all, 1);
    if (c.lc_ctype) ::setenv("LC_CTYPE", c.lc_ctype, 1);
    if (c.lang) ::setenv("LANG", c.lang, 1);
    EXPECT_EQ(platform::LocaleIsUtf8(), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

// The terminal rows from the top that show screen rows, as "first-last" runs
// ("." for a blank row), e.g. "0-22 .x15 23-24".
std::string Placed(int rows, int cols, bool bar, int cursor, int& top) {
  platform::ScreenPlacement p = platform::PlaceScreen(rows, cols, bar, cursor, top);
  if (!p.fits) return "too small";
  std::string out;
  for (std::size_t i = 0; i < p.rows.size();) {
    std::size_t j = i;
    if (p.rows[i] < 0) {
      while (j + 1 < p.rows.size() && p.rows[j + 1] < 0) ++j;
      out += ".x" + std::to_string(j - i + 1);
    } else {
      while (j + 1 < p.rows.size() && p.rows[j + 1] == p.rows[j] + 1) ++j;
      out += std::to_string(p.rows[i]) + "-" + std::to_string(p.rows[j]);
    }
    out += ' ';
    i = j + 1;
  }
  out.pop_back();
  return out;
}

TEST(HostScreenPlacement, TheBarOnTheLastRowsAndTheTextAboveIt) {
  struct Case {
    int rows, cols;
    bool bar;
    int cursor;
    const char* placed;
  };
  const Case cases[] = {
      {25, 80, true, 0, "0-24"},
      {25, 80, false, 24, "0-24"},
      {40, 100, true, 5, "0-22 .x15 23-24"},
      {40, 100, false, 5, "0-24 .x15"},
      {24, 80, true, 0, "0-21 23-24"},   // one text row short: the top 22 ...
      {24, 80, true, 22, "1-24"},        // ... or those down to the cursor
      {24, 80, true, 24, "0-21 23-24"},  // a cursor in the bar moves nothing
      {24, 80, false, 24, "1-24"},       // without the bar all rows are text
      {23, 80, true, 0, "too small"},    // no room for the bar and 22 rows
      {30, 79, false, 0, "too small"},   // nor for 80 columns
      {1000, 1000, true, 0, "0-22 .x975 23-24"},
  };
  for (const Case& c : cases) {
    int top = 0;
    EXPECT_EQ(Placed(c.rows, c.cols, c.bar, c.cursor, top), c.placed)
        << c.rows << "x" << c.cols << " bar " << c.bar << " cursor " << c.cursor;
  }
}

TEST(HostScreenPlacement, TheRowsShownMoveOnlyWhenTheCursorLeavesThem) {
  int top = 0;
  EXPECT_EQ(Placed(24, 80, true, 22, top), "1-24");
  EXPECT_EQ(Placed(24, 80, true, 10, top), "1-24");  // still in view: no jump
  EXPECT_EQ(Placed(24, 80, true, 0, top), "0-21 23-24");
  EXPECT_EQ(Placed(25, 80, true, 0, top), "0-24");  // grown: all fit again
}

TEST_F(HostConsoleTest, ATerminalTooSmallGetsOneLineInsteadOfHalfAScreen) {
  Open(20, 60);
  Make("xterm");
  console_->Write("Door text");
  console_->Render();
  std::string s = Screen();
  EXPECT_NE(s.find("Terminal too small: 60x20, the door's screen needs 80x24"), std::string::npos)
      << s;
  EXPECT_EQ(s.find("Door text"), std::string::npos);
  console_->Write(" and more");
  console_->Render();
  EXPECT_EQ(Screen(50), "");  // the notice stands; nothing else is sent
}

TEST_F(HostConsoleTest, OnAWideTerminalTheBarGoesToTheRightEdge) {
  Open(30, 100);
  Make("xterm");
  std::uint8_t* cells = console_->cells();
  for (int i = 23 * 160; i < 25 * 160; i += 2) cells[i + 1] = platform::kStatusBarAttr;
  cells[24 * 160 + 2] = 'B';  // row 25, column 2
  console_->Render();
  std::string s = Screen();
  // Row 25 of the screen is the terminal's row 30; after its 80 cells, 20 more blanks.
  std::size_t row = s.find("\x1b[30;1H");
  ASSERT_NE(row, std::string::npos) << s;
  EXPECT_NE(s.find(" B" + std::string(78 + 20, ' '), row), std::string::npos);
  EXPECT_EQ(s.find("\x1b[25;1H"), std::string::npos);  // nothing drawn on rows 24-28

  // F10: the rows in the text colour again; the grey beyond column 80 goes too.
  for (int i = 23 * 160; i < 25 * 160; i += 2) cells[i + 1] = 0x07;
  console_->Render();
  EXPECT_NE(Screen().find("\x1b[H\x1b[2J"), std::string::npos);
}

TEST_F(HostConsoleTest, ATerminalThatGoesAwayLeavesTheConsoleHeadless) {
  Make("xterm");
  console_->Write("before");
  console_->Render();
  Screen();
  ::close(master_);  // the window holding the terminal is closed
  master_ = -1;
  console_->Write("after");
  console_->Render();
  EXPECT_TRUE(console_->headless());
  EXPECT_FALSE(console_->KeyPressed());
  console_->Shutdown();  // puts nothing back on the terminal that is gone
}

// With the caller on a port's connection. (A local call's terminal is the
// caller's: its hang-up ends the call, tests/e2e/fault_signals_test.cpp.)
TEST_F(HostConsoleTest, TheSysopsTerminalHangingUpIsNoCarrierLoss) {
  platform::InstallSignalHandlers();
  platform::CallerOnPort();
  Make("xterm");
  ::close(master_);  // the terminal hangs up ...
  master_ = -1;
  ::raise(SIGHUP);  // ... and its SIGHUP arrives
  EXPECT_FALSE(platform::HangupSeen());
  console_->Render();
  EXPECT_TRUE(console_->headless());
  // The shell of the closed window passes its own SIGHUP on to its jobs,
  // after the console has let go of the terminal: still the window's.
  ::raise(SIGHUP);
  EXPECT_FALSE(platform::HangupSeen());
  EXPECT_FALSE(platform::LocalCallLost());
}

// A signal leaves a byte on the wake descriptor that the console's wait
// polls, so one that lands after the wait's last look at the flags and
// before its poll still ends the wait at once instead of at its timeout.
TEST(HostSignalWake, ASignalLeavesTheWaitsPollSomethingToRead) {
  platform::InstallSignalHandlers();
  const int fd = platform::SignalWakeFd();
  ASSERT_GE(fd, 0);
  auto readable = [fd] {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  };
  platform::DrainSignalWake();
  EXPECT_FALSE(readable());
  ::raise(SIGWINCH);
  EXPECT_TRUE(readable());
  platform::DrainSignalWake();
  EXPECT_FALSE(readable());
  EXPECT_TRUE(platform::TakeResize());
}

TEST(HostConsoleHeadless, WritesNothingAndHasNoKeys) {
  platform::HostConsole c(nullptr);
  c.Write("text");
  c.Render();
  EXPECT_TRUE(c.headless());
  EXPECT_FALSE(c.HasTerminal());  // so the kit draws nothing on it
  EXPECT_FALSE(c.KeyPressed());
  EXPECT_EQ(c.RowText(1).substr(0, 4), "text");  // what is written all the same is kept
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
