// The caller's character set as the host FOSSIL driver's call "is the
// caller there" (function E1h, fossil_abi.h) tells it with its yes: which
// characters the port sends its caller, code page 437 or UTF-8, and how that
// was settled; as a record, in registers, and in the words of the logs. The
// host driver (platform/host/fossil.*) and the check's driver answer the
// call; the kit (kit/io/fossil_ext.*) makes it and writes the words to the
// debug log, the host driver to MX_LOG.
//
// E1h: DX = the port, AL = 1 when the caller's terminal takes ANSI (0: a port
// set to ",auto" must not ask it). The call that first finds the caller
// there settles the port's character set, asking the terminal where the
// setting says so; that call and every later one answer AX = 1954h, BX = 1
// and: CL = 1 for UTF-8, 0 for code page 437; CH = how (below); for
// kProbed SI is the cursor's column before the probe, DI its column after
// one UTF-8 character (0: it left the row) and BP the right margin's
// column; for kNoRoom SI and BP are the column and the margin. A driver that
// knows nothing of character sets leaves CX, SI, DI and BP alone, and a
// kit that cleared them reads code page 437 by the setting.
#pragma once

#include <cstdint>
#include <string>

#include "platform/regs.h"

namespace platform {

inline constexpr int kProbeWaitMs = 500;  // the whole probe waits at most this for answers

// How a port's character set was settled (CH of E1h's yes).
enum class CharsetHow : std::uint8_t {
  kBySetting = 0,  // no ",auto": the setting's, code page 437 unless ",utf8"
  kProbed = 1,     // the caller's terminal answered the probe
  kNoAnswer = 2,   // no full answer within kProbeWaitMs
  kRelay = 3,      // not probed: the caller is not on a socket the door speaks telnet on
  kNoAnsi = 4,     // not probed: the caller's terminal takes no ANSI
  kNoRoom = 5,     // not probed: the cursor stood too near the right margin
  kUntried = 6,    // the check's answer: a run would probe (the set is then code page 437)
};

struct CharsetAnswer {
  bool utf8 = false;
  CharsetHow how = CharsetHow::kBySetting;
  std::uint16_t column = 0;  // the cursor's column before the probe (kProbed, kNoRoom)
  std::uint16_t after = 0;   // its column after the character, 0 off the row (kProbed)
  std::uint16_t margin = 0;  // the right margin's column (kProbed, kNoRoom)
};

// Into the registers of E1h's yes (CX, SI, DI, BP; not AX and BX), and back out.
void PutCharsetAnswer(const CharsetAnswer& a, Regs& r);
CharsetAnswer CharsetAnswerOf(const Regs& r);

// The answer for the sysop: "UTF-8: one UTF-8 character moved the caller's
// cursor from column 5 to 6 (right margin 80)".
std::string CharsetWords(const CharsetAnswer& a);

}  // namespace platform
