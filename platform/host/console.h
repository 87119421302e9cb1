// The host console: the sysop's terminal, or nothing (headless).
//
// With a terminal the 80 x 25 cell screen (shared with video memory) is drawn
// on it: code page 437 as UTF-8, attributes as colours (bright foregrounds as
// the terminal's bright colours, or bold where it has only eight; blink as
// blink, or bold where it has none), and only the cells that changed since
// the last drawing are sent. Drawing happens when the door waits - the idle
// wait of the time-slice release, Delay, a key read - at most every
// kRenderIntervalMs while it only polls for keys, and once more at the end.
// Keys come from the terminal through KeyDecoder. The terminal is in raw mode
// while the door runs and is put back on every way out (restore.h): the end
// of the program (Shutdown, run from an exit handler) leaves the last screen
// and the cursor below it, a signal puts the modes back at once. A smaller
// terminal shows the top left part of the screen.
//
// Headless, nothing is written anywhere and no key is ever pressed; the waits
// still keep the caller's connection moving.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/crt.h"
#include "platform/host/keys.h"
#include "platform/host/terminfo.h"

namespace platform {

class HostFossil;

inline constexpr int kIdleWaitMs = 50;        // a release that says no time, at most
inline constexpr int kRenderIntervalMs = 40;  // drawing while the door only polls keys
inline constexpr std::size_t kKeyReadChunk = 256;

class HostConsole : public CellConsole {
 public:
  // Headless.
  explicit HostConsole(HostFossil* fossil);
  // On a terminal: keys from key_fd, drawing to out_fd (often both the same
  // terminal), terminal type `term` (nullptr: $TERM).
  HostConsole(HostFossil* fossil, int key_fd, int out_fd, const char* term);
  ~HostConsole() override;

  bool KeyPressed() override;
  std::uint8_t ReadKey() override;
  void Delay(std::uint32_t ms) override;

  bool headless() const { return out_fd_ < 0; }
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

  HostFossil* fossil_;
  int key_fd_ = -1, out_fd_ = -1;
  TermCaps caps_;
  std::unique_ptr<KeyDecoder> keys_;
  std::array<std::uint8_t, kScreenBytes> drawn_{};
  bool full_ = true;  // the next drawing sends every cell
  int drawn_x_ = -1, drawn_y_ = -1;
  int rows_ = kScreenRows, cols_ = kScreenCols;
  int pending_bells_ = 0;
  Clock::time_point last_render_{};
  Clock::time_point last_key_byte_{};
  int restore_modes_ = -1, restore_reset_ = -1, restore_keys_ = -1;
  bool started_ = false;
};

}  // namespace platform
