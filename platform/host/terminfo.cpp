// terminfo's header defines a macro for every capability name, so it is
// included here only, after everything else.
#include "platform/host/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstdio>

namespace platform {
namespace {

std::string Cap(const char* name, const char* fallback) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return fallback;
  return StripPadding(s);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The length of the padding delay at the start of `s` ("$<" digits,
// an optional "." and digit, then "*" and "/" in any order, then ">"), or 0.
std::size_t DelayLength(std::string_view s) {
  if (s.size() < 3 || s[0] != '$' || s[1] != '<') return 0;
  std::size_t i = 2;
  if (!IsDigit(s[i]) && s[i] != '.') return 0;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  while (i < s.size() && (s[i] == '*' || s[i] == '/')) ++i;
  return i < s.size() && s[i] == '>' ? i + 1 : 0;
}

std::string Param(const std::string& cap, int a, int b, bool loaded) {
  if (loaded) {
    // Delays may also follow the parameters' output.
    char* s = tiparm(cap.c_str(), a, b);
    return s ? StripPadding(s) : "";
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, cap.c_str(), a, b);
  return buf;
}

}  // namespace

std::string StripPadding(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = DelayLength(s.substr(i));
    if (n > 0) {
      i += n;
    } else {
      out += s[i++];
    }
  }
  return out;
}

std::string TermCaps::Cup(int row, int col) const {
  return terminfo ? Param(cup, row, col, true) : Param(cup, row + 1, col + 1, false);
}
std::string TermCaps::Fore(int n) const {
  return Param(setaf, n, 0, terminfo);
}
std::string TermCaps::Back(int n) const {
  return Param(setab, n, 0, terminfo);
}

TermCaps LoadTermCaps(const char* term, int fd) {
  TermCaps c;
  int err = 0;
  c.terminfo = setupterm(term, fd, &err) == OK;
  if (!c.terminfo) {
    // printf forms of the ECMA-48 sequences.
    c.clear = "\x1b[H\x1b[2J";
    c.cup = "\x1b[%d;%dH";
    c.sgr0 = "\x1b[0m";
    c.bold = "\x1b[1m";
    c.blink = "\x1b[5m";
    c.setaf = "\x1b[3%dm";
    c.setab = "\x1b[4%dm";
    c.civis = "\x1b[?25l";
    c.cnorm = "\x1b[?25h";
    c.bel = "\a";
    return c;
  }
  c.clear = Cap("clear", "\x1b[H\x1b[2J");
  c.cup = Cap("cup", "\x1b[%i%p1%d;%p2%dH");
  c.sgr0 = Cap("sgr0", "\x1b[0m");
  c.bold = Cap("bold", "\x1b[1m");
  c.blink = Cap("blink", "");
  c.setaf = Cap("setaf", "\x1b[3%p1%dm");
  c.setab = Cap("setab", "\x1b[4%p1%dm");
  c.civis = Cap("civis", "");
  c.cnorm = Cap("cnorm", "");
  c.smkx = Cap("smkx", "");
  c.rmkx = Cap("rmkx", "");
  c.bel = Cap("bel", "\a");
  int n = tigetnum("colors");
  c.colors = n > 0 ? n : 8;
  // The strings are copied out; the entry itself is not needed any more
  // (tiparm works on the strings alone).
  del_curterm(set_curterm(nullptr));
  return c;
}

}  // namespace platform
