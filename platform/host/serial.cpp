// A serial line under the host FOSSIL: raw mode and speed, RTS/CTS and
// XON/XOFF flow control, and DCD as the carrier, through termios and the
// modem-control ioctls; see serial.h.
#include "platform/host/serial.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr std::uint8_t kFlowXonXoffOut = 0x01;  // 0Fh AL bit 0: obey XOFF from the caller
constexpr std::uint8_t kFlowRtsCts = 0x02;      // 0Fh AL bit 1
constexpr std::uint8_t kFlowXonXoffIn = 0x08;   // 0Fh AL bit 3: send XOFF when full

struct Speed {
  unsigned bps;
  speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// AL bits 7-5 of function 00h: the PC BIOS codes, with 19200 and 38400 in
// place of its 110 and 150.
constexpr unsigned kFossilSpeeds[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};

int HostStatus(void*, int fd) {
  int bits = 0;
  return ::ioctl(fd, TIOCMGET, &bits) == 0 ? bits : -1;
}

bool HostGet(void*, int fd, struct termios* t) {
  return ::tcgetattr(fd, t) == 0;
}

bool HostSet(void*, int fd, const struct termios& t) {
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

const ModemLines& HostModemLines() {
  static const ModemLines lines{nullptr, HostStatus, HostGet, HostSet};
  return lines;
}

std::optional<speed_t> SpeedCode(unsigned bps) {
  for (const Speed& s : kSpeeds)
    if (s.bps == bps) return s.code;
  return std::nullopt;
}

unsigned FossilSpeed(std::uint8_t al) {
  return kFossilSpeeds[al >> 5];
}

bool HasModemLines(int fd, const ModemLines& lines) {
  struct termios t {};
  return lines.get(lines.ctx, fd, &t) && lines.status(lines.ctx, fd) >= 0;
}

std::unique_ptr<SerialLine> SerialLine::Open(int fd, const SerialOptions& options,
                                             const ModemLines& lines, std::string* error) {
  std::unique_ptr<SerialLine> line(new SerialLine(fd, options, lines));
  struct termios t {};
  if (!lines.get(lines.ctx, fd, &t)) {
    if (error) *error = "not a serial line (no terminal settings)";
    return nullptr;
  }
  line->modem_control_ = !options.local && lines.status(lines.ctx, fd) >= 0;
  ::cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;  // with O_NONBLOCK: no data is EAGAIN, never a false end of file
  t.c_cc[VTIME] = 0;
  speed_t speed = B0;  // B0 here: keep the line's speed
  if (options.speed != 0) {
    std::optional<speed_t> code = SpeedCode(options.speed);
    if (!code) {
      if (error) *error = "no line speed " + std::to_string(options.speed);
      return nullptr;
    }
    speed = *code;
  }
  if (!line->Apply(t, speed, error)) return nullptr;
  return line;
}

bool SerialLine::Apply(const struct termios& settings, speed_t speed, std::string* error) {
  struct termios t = settings;
  if (speed != B0) {
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
  }
  if (!lines_.set(lines_.ctx, fd_, t)) {
    if (error) *error = std::string("line settings refused: ") + std::strerror(errno);
    return false;
  }
  // tcsetattr succeeds when any part was taken: see that the speed was.
  struct termios now {};
  if (speed != B0 && (!lines_.get(lines_.ctx, fd_, &now) || ::cfgetospeed(&now) != speed)) {
    if (error) *error = "the line does not take that speed";
    return false;
  }
  return true;
}

bool SerialLine::Carrier() {
  if (!modem_control_) return true;
  int bits = lines_.status(lines_.ctx, fd_);
  return bits >= 0 && (bits & TIOCM_CAR) != 0;
}

bool SerialLine::SetFossilSpeed(std::uint8_t al) {
  if (options_.speed != 0) return true;  // locked by the setting
  struct termios t {};
  if (!lines_.get(lines_.ctx, fd_, &t)) return false;
  return Apply(t, *SpeedCode(FossilSpeed(al)), nullptr);
}

void SerialLine::SetFlowControl(std::uint8_t al) {
  struct termios t {};
  if (!lines_.get(lines_.ctx, fd_, &t)) return;
  t.c_cflag &= ~CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if ((al & kFlowRtsCts) && modem_control_) t.c_cflag |= CRTSCTS;
  if (al & kFlowXonXoffOut) t.c_iflag |= IXON;
  if (al & kFlowXonXoffIn) t.c_iflag |= IXOFF;
  lines_.set(lines_.ctx, fd_, t);
}

}  // namespace platform
