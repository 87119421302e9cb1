// The host FOSSIL driver: INT 14h over the caller's connection, one per port
// as the environment names it (MX_COM<n> for COM n, port n - 1; MX_COM for
// every port not named). With no setting at all no driver is loaded and no
// call answers the signature 1954h; a port whose setting is missing or whose
// connection cannot be opened answers its initialise call without it, so the
// kit ends with "no FOSSIL".
//
// The connection opens on the port's initialise call (1Ch or 04h with the
// port in DX), so a "listen:" port waits for its caller there. Every other
// call is non-blocking over two bounded buffers: input read from the
// connection as it arrives, output gathered while the door writes and sent
// when it waits (the idle wait, a pause, a waiting receive, the end) or once
// kFossilFlushAt bytes are waiting, so a screen leaves in one write instead
// of one per piece. The status call that the kit's watch makes before and
// after every piece of output does not read the connection while output is
// being gathered: the wait that sends it reads first. Gathered output counts
// as sent ("output empty") until the connection stops taking it. A call
// that finds the output buffer full waits a few milliseconds for room before
// answering "not taken", so the kit's retry loops do not spin. Carrier is
// "the connection is open"; SIGHUP drops it on every port. At the end
// pending output gets a short time to leave (Shutdown).
//
// Functions: 00h (baud; status only), 01h (transmit, waiting), 02h (receive,
// waiting), 03h (status: AH bit 0 data ready, bit 5 room for output, bit 6
// output empty; AL bit 7 carrier, bit 3 always set), 04h/1Ch (initialise;
// AX = 1954h, BH = revision 5, BL = highest function 1Bh), 05h/1Dh
// (deinitialise: output is sent out, the connection stays for the BBS), 08h
// (wait for the output to leave), 09h and 0Ah (purge output, input), 0Bh
// (transmit without waiting; AX = 1 taken, 0 not), 0Ch (peek; AX = FFFFh when
// empty), 0Fh (flow control; nothing to do on a socket), 19h (block write;
// AX = characters taken). Other functions leave the registers alone.
//
// A ",utf8" port (connection.h) speaks UTF-8 to its caller: bytes 80h-FFh of
// the door's output go out as the UTF-8 form of their code page 437
// character (box strokes, accented letters, shades), while 00h-7Fh pass
// unchanged so controls and ANSI sequences still work. Typed UTF-8 becomes
// the code page 437 byte 80h-FFh of its character; characters the code page
// lacks, the PC's glyphs for control codes (they would arrive as controls),
// overlong forms and malformed bytes are dropped. A sequence split between
// two reads is completed by the next one. Room in the output buffer is
// counted in wire bytes, after the UTF-8 and telnet forms.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/connection.h"
#include "platform/host/telnet.h"
#include "platform/services.h"

namespace platform {

inline constexpr std::size_t kFossilRxCapacity = 64 * 1024;  // bytes read ahead of the door
inline constexpr std::size_t kFossilTxCapacity = 16 * 1024;  // wire bytes waiting to leave
inline constexpr std::size_t kFossilReadChunk = 4096;        // bytes per read call
inline constexpr std::size_t kFossilFlushAt = 4096;          // gathered output sent at once
inline constexpr int kFossilFullWaitMs = 10;                 // wait for room before "not taken"
inline constexpr int kFossilExitFlushMs = 2000;              // output's time to leave at the end
inline constexpr std::uint16_t kFossilAnswer = 0x1954;
inline constexpr std::uint16_t kFossilInfo = 0x051B;  // BH revision 5, BL highest function 1Bh
inline constexpr std::uint16_t kFossilPresenceDx = 0x00FF;

class HostFossil : public Fossil {
 public:
  // The environment, by variable name.
  using Env = std::function<std::optional<std::string>(const std::string&)>;
  // Where diagnostics go (a line without its newline); may be empty.
  using Log = std::function<void(const std::string&)>;

  HostFossil(Env env, Log log);
  ~HostFossil() override;

  void Int14(Regs& r, const std::uint8_t* block = nullptr) override;

  // True when some MX_COM setting exists, i.e. the driver is loaded.
  bool Loaded() const { return loaded_; }
  // The setting of a port's setting (nullopt: none, or not understood).
  std::optional<ConnectionSetting> SettingFor(int port) const;

  // For the idle wait: the descriptors of the open ports with the events
  // worth waking for; then Pump() after the wait. InputWaiting: some open
  // port has input for the door.
  void AddPollFds(std::vector<pollfd>& fds) const;
  void Pump();
  bool InputWaiting() const;
  int Carriers() const;  // open ports that have their carrier
  // Gives pending output up to `ms` to leave, then closes every port.
  void Shutdown(int ms = kFossilExitFlushMs);

 private:
  struct Port {
    std::unique_ptr<Connection> conn;
    std::string rx;  // data for the door
    std::string tx;  // wire bytes for the peer
    std::unique_ptr<TelnetCodec> telnet;
    bool carrier = false;
    bool blocked = false;  // the connection took only part of the last write
    bool utf8 = false;
    std::string utf8_in;  // UTF-8 from the caller not yet decoded (an incomplete tail)
  };

  Port* Opened(int port);  // nullptr unless initialised and open
  bool OpenPort(int port);
  void PumpPort(Port& p);
  void ReadIn(Port& p);
  void FlushOut(Port& p);
  void FlushIfFull(Port& p);
  bool Carrier(const Port& p) const;
  void WaitFor(Port& p, short events, int ms);
  std::size_t Room(const Port& p) const;
  static std::size_t WireSize(const Port& p, std::string_view data);
  void Queue(Port& p, std::string_view data);
  std::uint16_t Status(Port& p);
  void Drain(Port& p, int ms);

  Env env_;
  Log log_;
  bool loaded_ = false;
  std::map<int, Port> ports_;
};

}  // namespace platform
