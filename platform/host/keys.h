// The sysop's keys: the terminal's byte sequences decoded (libtermkey, with
// the terminal's terminfo entry) into PC keys as the BIOS gives them - a
// character, or 0 and a scan code for an extended key. F1-F10 are 0 and
// 3Bh-44h, Alt-letter 0 and the letter's scan code (Alt-D 0 and 20h), cursor
// and editing keys their scan codes, Enter CR, Backspace 8, Tab 9, Esc 27,
// Ctrl-letter 1-26; a typed character outside ASCII becomes its code page 437
// byte, or nothing when the code page lacks it.
//
// A lone ESC is told from the start of a sequence by time: after the bytes
// stop for the decoder's wait time (EscapeWaitMs) a pending ESC counts as
// the Esc key.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

struct TermKey;

namespace platform {

class KeyDecoder {
 public:
  // `term` is the terminal type (TERM); nullptr or unknown types use the
  // decoder's built-in xterm-style sequences.
  explicit KeyDecoder(const char* term);
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // Bytes read from the terminal.
  void Feed(std::string_view bytes);
  // Called when no byte came for EscapeWaitMs: a pending ESC becomes a key.
  void Timeout();
  bool Pending() const { return partial_; }  // an ESC waits for the rest
  int EscapeWaitMs() const;

  bool HasKey() const { return !keys_.empty(); }
  std::uint8_t TakeByte();  // the next byte of the PC key queue
  std::size_t Queued() const { return keys_.size(); }

 private:
  void Push(std::string_view bytes);  // to libtermkey, draining its keys
  void Drain(bool force);
  TermKey* tk_ = nullptr;
  std::deque<std::uint8_t> keys_;
  bool partial_ = false;
  std::string held_;       // ESC, or ESC [ and parameters, not yet passed on
  bool dropping_ = false;  // inside a CSI sequence libtermkey cannot take
  int utf8_left_ = 0;      // continuation bytes still due in a UTF-8 character
};

}  // namespace platform
