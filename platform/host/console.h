// The host console: the sysop's terminal, or nothing (headless).
//
// With a terminal the 80 x 25 cell screen (shared with video memory) is drawn
// on it: code page 437 as UTF-8 (or as ASCII stand-ins when the locale is
// not UTF-8), attributes as colours (bright foregrounds as the terminal's
// bright colours, or bold where it has only eight; blink as blink, or bold
// where it has none), and only the cells that changed since the last drawing
// are sent. Drawing happens when the door waits - the idle wait of the
// time-slice release, Delay, a key read - at most every kRenderIntervalMs
// while it only polls for keys, and once more at the end. Keys come from the
// terminal through KeyDecoder. The terminal is in raw mode while the door
// runs and is put back on every way out (restore.h): the end of the program
// (Shutdown, run from an exit handler) leaves the last screen and the cursor
// below it, a signal puts the modes back at once.
//
// Any terminal of at least kMinCols x kMinRows shows the screen (PlaceScreen):
// the door's 80 columns at the left; while the kit's status bar is up (rows
// 24 and 25 all black on light grey) the bar sits on the terminal's last two
// rows, drawn across its whole width, with the text rows above it, else the
// 25 rows stand from the top. Where fewer rows fit than the screen has, the
// rows shown follow the cursor. A smaller terminal gets a one-line notice
// instead; a resize (SIGWINCH) draws everything again.
//
// The terminal going away (read or write failing for good, or the SIGHUP of
// its hang-up) makes the console headless: nothing is drawn or read from
// then on, and nothing is restored on it.
//
// Headless, nothing is written anywhere and no key is ever pressed; the waits
// still keep the caller's connection moving. HasTerminal() says so, and the kit
// then spares the cells its drawing: nothing would ever read them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/cell_console.h"
#include "platform/host/keys.h"
#include "platform/host/terminfo.h"

namespace platform {

class HostFossil;

inline constexpr int kIdleWaitMs = 50;        // a release that says no time, at most
inline constexpr int kRenderIntervalMs = 40;  // drawing while the door only polls keys
inline constexpr std::size_t kKeyReadChunk = 256;
inline constexpr int kMinCols = kScreenCols;  // the smallest terminal the screen is drawn on
inline constexpr int kMinRows = 24;
inline constexpr int kStatusRows = 2;                 // the kit's status bar: rows 24 and 25
inline constexpr std::uint8_t kStatusBarAttr = 0x70;  // black on light grey

// Where the screen's rows go on a terminal of term_rows x term_cols.
struct ScreenPlacement {
  bool fits = false;      // false: too small, the notice instead
  std::vector<int> rows;  // for each terminal row the screen row it shows (from 0), -1 none
};
// `status_bar`: rows 24 and 25 hold the kit's bar. `cursor_row` from 0.
// `top` is the first text row shown when not all of them fit; it is kept
// between drawings, so the rows shown move only when the cursor leaves them.
ScreenPlacement PlaceScreen(int term_rows, int term_cols, bool status_bar, int cursor_row,
                            int& top);

// The locale (LC_ALL, LC_CTYPE, LANG) has the UTF-8 character set.
bool LocaleIsUtf8();

class HostConsole : public CellConsole {
 public:
  // Headless.
  explicit HostConsole(HostFossil* fossil);
  // On a terminal: keys from key_fd (-1: none), drawing to out_fd (often both
  // the same terminal), terminal type `term` (nullptr: $TERM), characters as
  // UTF-8 when the locale says so.
  HostConsole(HostFossil* fossil, int key_fd, int out_fd, const char* term);
  ~HostConsole() override;

  bool KeyPressed() override;
  std::uint8_t ReadKey() override;
  void Delay(std::uint32_t ms) override;

  bool headless() const { return out_fd_ < 0; }
  // Headless the console has no keys either (LoseScreen lets both go), so
  // nothing, not even the sysop's window, reads the cells again.
  bool HasTerminal() override { return !headless(); }
  // Draws what changed since the last drawing.
  void Render();
  // Waits up to ms, keeping the connection and the keyboard read; with
  // until_input it returns as soon as a key or caller input is waiting or a
  // caller's connection loses its carrier.
  void Wait(int ms, bool until_input);
  // A key or caller input is waiting to be read.
  bool InputWaiting() const;
  // The last drawing, the cursor below the screen, the terminal as it was.
  void Shutdown();

 protected:
  void Bell() override;

 private:
  using Clock = std::chrono::steady_clock;

  void Start();
  void ReadKeys();
  void Sgr(std::uint8_t attr, std::string& out) const;
  void Put(const std::string& bytes);
  void QuerySize();
  bool StatusBarShown() const;
  int TerminalRowOf(int screen_row) const;  // -1: not shown
  void RenderNotice();
  void TakeBells(std::string& out);
  void CheckHangup();
  void LoseScreen();  // the terminal is gone: headless from now on
  void LoseKeys();

  HostFossil* fossil_;
  int key_fd_ = -1, out_fd_ = -1;
  bool keys_on_screen_ = false;  // keys and screen are one terminal
  bool utf8_ = true;
  TermCaps caps_;
  std::unique_ptr<KeyDecoder> keys_;
  std::array<std::uint8_t, kScreenBytes> drawn_{};
  bool full_ = true;                 // the next drawing sends every cell
  int drawn_x_ = -1, drawn_y_ = -1;  // the terminal cursor after the last drawing
  int term_rows_ = kScreenRows, term_cols_ = kScreenCols;
  std::vector<int> shown_;  // PlaceScreen's rows of the last drawing
  int top_ = 0;
  bool notice_ = false;  // the terminal shows the too-small notice
  bool bar_ = false;     // the last drawing had the status bar
  int pending_bells_ = 0;
  Clock::time_point last_render_{};
  Clock::time_point last_key_byte_{};
  int restore_modes_ = -1, restore_reset_ = -1, restore_keys_ = -1;
  bool started_ = false;
};

}  // namespace platform
