// A real serial line under the host FOSSIL: a modem or null-modem cable on
// /dev/ttyS0, /dev/ttyUSB0 and the like ("serial:DEVICE" in MX_COM<n>), or a
// serial descriptor the BBS handed over ("fd:N" naming a terminal that has
// modem lines).
//
// While the door runs the line is raw, 8 data bits, no parity, one stop bit,
// with its receiver on and CLOCAL set, so the kernel neither waits for nor
// hangs up on the modem lines: the door watches DCD itself and reports it as
// the FOSSIL's carrier, and its loss ends the call as a hang-up does. The
// speed is the setting's when it names one (then locked, as a FOSSIL's
// locked port rate: function 00h leaves it); otherwise function 00h sets it,
// and a line nobody sets keeps the speed it has (the BBS's). Flow control is
// off until function 0Fh asks: AL bit 1 RTS/CTS (CRTSCTS), bit 0 XON/XOFF
// on what the door sends (IXON), bit 3 XON/XOFF on what it receives (IXOFF).
//
// A line without modem control counts as carrier always present and never
// gets RTS/CTS (it has no CTS to wait for): a pseudo-terminal, or any line
// whose modem status cannot be read, is found so by itself; a three-wire
// cable on a real port says so with the ",local" setting.
//
// The settings the line had are put back at the end, on every way out
// (connection.h registers them with restore.h before anything changes). The
// door never drops DTR itself; the line stays up for the BBS.
//
// Every modem-line and line-setting call goes through ModemLines, one record
// of operations, so the logic here can be run against a fake line.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

struct ModemLines {
  void* ctx = nullptr;
  // The modem status bits (TIOCM_CAR, TIOCM_CTS, ...) as TIOCMGET gives
  // them, or -1 when the line has none to give.
  int (*status)(void* ctx, int fd) = nullptr;
  // The line's settings (tcgetattr); false when it has none.
  bool (*get)(void* ctx, int fd, struct termios* t) = nullptr;
  // New settings, at once (tcsetattr TCSANOW); false when refused.
  bool (*set)(void* ctx, int fd, const struct termios& t) = nullptr;
};

// The real calls.
const ModemLines& HostModemLines();

struct SerialOptions {
  unsigned speed = 0;  // bits per second; 0: the line's own, settable by function 00h
  bool local = false;  // no modem control: carrier always present, no RTS/CTS
};

// The termios code of a speed in bits per second, if the system has one.
std::optional<speed_t> SpeedCode(unsigned bps);
// The speed of a FOSSIL function 00h parameter byte (AL bits 7-5).
unsigned FossilSpeed(std::uint8_t al);

// True when `fd` is a terminal whose modem status can be read: a real serial
// line, not a pseudo-terminal.
bool HasModemLines(int fd, const ModemLines& lines = HostModemLines());

class SerialLine {
 public:
  // Takes over the line on `fd` (a terminal) as described above; nullptr
  // with a reason when the line refuses a setting.
  static std::unique_ptr<SerialLine> Open(int fd, const SerialOptions& options,
                                          const ModemLines& lines, std::string* error);

  // The line has modem control (and the setting did not say ",local").
  bool modem_control() const { return modem_control_; }
  // DCD; always true without modem control. A line whose status can no
  // longer be read (an adapter pulled out) has lost its carrier.
  bool Carrier();
  // Function 00h: the speed of AL bits 7-5, unless the setting locked one.
  // The character format stays 8N1. False when the line refused the speed.
  bool SetFossilSpeed(std::uint8_t al);
  // Function 0Fh with its AL.
  void SetFlowControl(std::uint8_t al);

 private:
  SerialLine(int fd, const SerialOptions& options, const ModemLines& lines)
      : fd_(fd), options_(options), lines_(lines) {}
  bool Apply(const struct termios& t, speed_t speed, std::string* error);

  int fd_;
  SerialOptions options_;
  ModemLines lines_;
  bool modem_control_ = false;
};

}  // namespace platform
