// The few terminal capabilities the host console draws with, read from the
// terminfo entry of the sysop's terminal. A capability the entry lacks, or a
// terminal type terminfo does not know, falls back to the ECMA-48 sequence
// every terminal in use understands.
//
// Terminfo strings may carry delays for slow hardware terminals, written
// $<5> or $<2.5*/>, which tputs turns into pause characters or leaves out.
// The sysop's screen is a terminal emulator, which needs no delays (tputs
// too skips all but the mandatory ones on terminals with XON/XOFF flow
// control), so every capability the console sends has its delays taken out
// and none ever shows on the screen.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct TermCaps {
  std::string clear;  // clear the screen, cursor home
  std::string cup;    // cursor to row, column (parameters from 0)
  std::string sgr0;   // all attributes off
  std::string bold;
  std::string blink;         // empty when the terminal has no blink
  std::string setaf, setab;  // colour by number (parameterised)
  std::string civis, cnorm;  // hide and show the cursor
  std::string smkx, rmkx;    // keypad transmit mode on and off
  std::string bel;
  int colors = 8;
  bool terminfo = false;  // the strings are terminfo's (else printf forms of ECMA-48)

  std::string Cup(int row, int col) const;  // both from 0
  std::string Fore(int n) const;
  std::string Back(int n) const;
};

// `s` without its padding delays; a "$<" that starts none stays.
std::string StripPadding(std::string_view s);

// The capabilities of terminal type `term` (nullptr: $TERM) on descriptor fd.
TermCaps LoadTermCaps(const char* term, int fd);

}  // namespace platform
