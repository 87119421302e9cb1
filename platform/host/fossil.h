// The host FOSSIL driver: INT 14h over the caller's connection, one per port.
//
// Which connection a port gets, first match wins:
//   1. its setting: the command line's /C for every port, else MX_COM<n> for
//      COM n (port n - 1), else MX_COM; a setting that is not understood
//      leaves the port without a connection;
//   2. a descriptor the BBS handed over for it (function E0h below, from
//      DOOR32.SYS): a socket speaks telnet, anything else is raw;
//   3. standard input and output, when both are sockets (telnet), or when
//      the host machine found them to be the caller's otherwise (pipes, or a
//      terminal a BBS started the door's session on; raw: SetStdioRaw).
// With none of them the port has no connection, and with none for any port
// no driver is loaded and no call answers the signature 1954h; a port whose
// connection is missing or cannot be opened answers its initialise call
// without it, so the kit ends with "no FOSSIL".
//
// The connection opens on the port's initialise call (1Ch or 04h with the
// port in DX). A "listen:" port starts listening there and answers at once;
// its caller comes later (see "Waiting for the caller"). Every other call is
// non-blocking over two bounded buffers: input read from the connection as
// it arrives, output gathered while the door writes and sent when it waits
// (the idle wait, a pause, a waiting receive, the end) or once
// kFossilFlushAt bytes are waiting, so a screen leaves in one write instead
// of one per piece. The status call that the kit's watch makes before and
// after every piece of output does not read the connection while output is
// being gathered: the wait that sends it reads first. Gathered output counts
// as sent ("output empty") until the connection stops taking it. A call
// that finds the output buffer full waits a few milliseconds for room before
// answering "not taken", so the kit's retry loops do not spin. Carrier is
// "the connection is open", and on a serial line with modem control also
// DCD (serial.h); SIGHUP drops it on every port. At the end pending output
// gets a short time to leave (Shutdown).
//
// Functions: 00h (baud: a serial line's speed, then status; on a socket
// status only), 01h (transmit, waiting), 02h (receive,
// waiting), 03h (status: AH bit 0 data ready, bit 5 room for output, bit 6
// output empty; AL bit 7 carrier, bit 3 always set), 04h/1Ch (initialise;
// AX = 1954h, BH = revision 5, BL = highest function 1Bh), 05h/1Dh
// (deinitialise: output is sent out, the connection stays for the BBS), 08h
// (wait for the output to leave), 09h and 0Ah (purge output, input), 0Bh
// (transmit without waiting; AX = 1 taken, 0 not), 0Ch (peek; AX = FFFFh when
// empty), 0Fh (flow control: a serial line's RTS/CTS and XON/XOFF; nothing
// to do on a socket), 19h (block write;
// AX = characters taken). Other functions leave the registers alone.
//
// Functions of this driver's own, far above the FOSSIL set (00h-1Dh,
// 7Eh-7Fh and the external-application range 80h-BFh). A real driver leaves
// AX alone on them, so a kit that finds no 1954h in AX knows they are not
// there:
//   E0h  hand over a descriptor: DX = port, AL = its kind (1 a serial line
//        or terminal, 2 a socket), CX:BX = the descriptor (CX the high
//        word). AX = 1954h when the port takes it: the descriptor is open,
//        inherited (not close-on-exec, so never one of the door's own) and
//        of its kind: a socket for kind 2, a terminal device for kind 1.
//        Call it before the port's initialise call; the port uses it only
//        when no setting names the port.
//   E1h  is the caller there: DX = port, AL = 1 when the caller's terminal
//        takes ANSI. AX = 1954h and BX = 1 when the port's caller is
//        connected, BX = 0 while a listen: port still waits. The first yes
//        settles the caller's character set, asking the terminal for a
//        ",auto" port (below); every yes tells it in CX, SI, DI and BP as
//        platform/fossil_charset.h says.
//   E2h  has the port a connection of its own: DX = port. AX = 1954h and
//        BX = 1 when one of the three choices above gives it one (a setting
//        that names a connection counts even when it is not understood; a
//        character set alone counts when a connection is found for it),
//        BX = 0 when none does. Nothing is opened. The kit asks it for a
//        drop file that says the call is local: a connection all the same
//        takes the call.
//
// Waiting for the caller. A listen: port answers its initialise call as soon
// as it listens, shows "Waiting for a caller on ADDRESS" on the sysop's
// screen (Show) and then takes its caller from the calls that follow, never
// blocking. While it waits the carrier counts as present, its status says
// "output empty", no input comes, and output the door sends is held and goes
// to the caller after the telnet negotiation. An accepted connection is on
// trial until it sends its first byte (a telnet client answers the
// negotiation at once) or kListenTrialMs pass with it open; one that closes
// before that is a port scan, not the call: it is dropped (logged) and the
// port goes on listening. Once the call counts the listening socket closes
// (one caller per run) and E1h answers BX = 1.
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
//
// Asking the terminal. A ",auto" port starts in code page 437 and, on the
// first E1h that finds its caller there, asks the caller's terminal whether
// it shows UTF-8: only with AL = 1 (the terminal takes ANSI) and when the
// door talks to the caller directly (TalksDirectly, connection.h); otherwise
// it stays code page 437 without asking. The question: a cursor-position
// request (ESC [6n), then, with the cursor saved (ESC 7), sent to the right
// margin (ESC [999C), asked for again and put back (ESC 8). When the first
// answer's column is at least two left of the margin's, the driver writes
// one UTF-8 character there, U+00A0 (C2h A0h: a blank to a UTF-8 terminal,
// two glyphs to a code page 437 one), and asks a third time: the cursor one
// column further on its row means UTF-8, anything else code page 437. Then
// blanks go over the columns the character took and the cursor back to
// where the first answer had it, so the screen is as it was. The answers
// have kProbeWaitMs in all; a terminal that does not give all of them in
// time gets code page 437. Answers are taken out of the input wherever they
// come, also after the time is up (a slow line's late answers are no keys);
// keys typed meanwhile stay for the door in the order typed (read as UTF-8
// once the port speaks it). The kit asks for its caller before its
// first screen (kit/io/fossil_ext.h), so no screen waits for the question.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fossil_abi.h"
#include "platform/fossil_charset.h"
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
inline constexpr int kListenTrialMs = 250;  // a silent new connection counts as the call after this
inline constexpr int kDcdPollMs = 250;      // a serial line's DCD is read this often while idle

inline constexpr std::size_t kReportDigits = 4;  // a cursor report's row or column, at most

// Takes the first whole cursor-position report, ESC [ row ; column R with
// numbers of 1 to kReportDigits digits, out of `in` (what the caller typed
// around it stays as it was); nullopt when `in` holds none.
std::optional<std::pair<int, int>> TakeCursorReport(std::string& in);

// How a port of `setting` settles its character set without asking the
// terminal (the setting's own, or code page 437 where it may not ask);
// nullopt when a ",auto" port would ask it (`ansi`: the caller's terminal
// takes ANSI).
std::optional<CharsetAnswer> CharsetUnasked(const ConnectionSetting& setting, bool ansi);

class HostFossil : public Fossil {
 public:
  // The environment, by variable name.
  using Env = EnvLookup;
  // Where diagnostics go (a line without its newline); may be empty.
  using Log = std::function<void(const std::string&)>;

  // `stdio_socket`: whether standard input and output are sockets (the
  // third choice above); the host machine passes StdioIsSocket(). `lines`
  // reaches the modem controls of serial lines (serial.h).
  HostFossil(Env env, Log log, bool stdio_socket = false,
             const ModemLines& lines = HostModemLines());
  ~HostFossil() override;

  void Int14(Regs& r, const std::uint8_t* block = nullptr) override;

  // True when some port may have a connection (a setting, a descriptor
  // handed over, a socket on standard I/O), i.e. the driver is loaded.
  bool Loaded() const { return loaded_; }
  bool StdioSocket() const { return stdio_socket_; }
  // Standard input and output are the caller's, raw (launch.h): the third
  // choice as a socket there is with telnet.
  void SetStdioRaw(bool raw) {
    stdio_raw_ = raw;
    if (raw) loaded_ = true;
  }
  // Some port without a setting or a handle falls back to standard I/O.
  bool StdioCaller() const { return stdio_socket_ || stdio_raw_; }
  // The connection a port gets, as a setting (nullopt: none, or its setting
  // is not understood). A character set alone comes back as the connection
  // found without a setting, with that character set.
  std::optional<ConnectionSetting> SettingFor(int port) const;
  // Whether the port has a connection of its own choosing (E2h).
  bool HasConnection(int port) const;

  // A line for the sysop's screen (what a listen: port waits for).
  void SetShow(Log show) { show_ = std::move(show); }
  // A line for MX_LOG only, where nothing went wrong (what a terminal
  // answered when asked for UTF-8).
  void SetNote(Log note) { note_ = std::move(note); }
  // Called with the descriptor when a port opens on one the BBS handed over
  // (E0h), so the machine can keep its own lines off the caller's stream.
  void SetOnHandedOver(std::function<void(int fd)> f) { on_handed_over_ = std::move(f); }

  // For the idle wait: the descriptors of the open ports with the events
  // worth waking for; then Pump() after the wait. InputWaiting: some open
  // port has input for the door, has just lost its carrier, or a listen:
  // port's call has just begun.
  void AddPollFds(std::vector<pollfd>& fds) const;
  // The longest the idle wait may sleep before Pump() must look again (-1:
  // no limit): a listen: port's connection ends its trial, a serial line's
  // DCD has no descriptor event to wake on.
  int WakeWithinMs() const;
  void Pump();
  bool InputWaiting() const;
  int Carriers() const;  // open ports that have their carrier
  // Gives pending output up to `ms` to leave, then closes every port.
  void Shutdown(int ms = kFossilExitFlushMs);

 private:
  struct Port {
    std::string name;                  // "COM1", for diagnostics
    std::unique_ptr<Connection> conn;  // while listening: the connection on trial, if any
    std::string rx;                    // data for the door
    std::string tx;                    // wire bytes for the peer
    std::unique_ptr<TelnetCodec> telnet;
    bool carrier = false;
    bool blocked = false;  // the connection took only part of the last write
    bool utf8 = false;
    std::string utf8_in;        // UTF-8 from the caller not yet decoded (an incomplete tail)
    ConnectionSetting setting;  // as the port was opened
    bool settled = false;       // E1h has said yes: `charset` holds the character set
    CharsetAnswer charset;
    int reports_due = 0;  // cursor reports asked for that have not come (taken out when they do)
    // A listen: port until its call counts (Waiting).
    std::unique_ptr<Listener> listener;
    std::string held;            // the door's output while waiting, for the caller
    std::uint64_t received = 0;  // bytes read from the connection
    std::chrono::steady_clock::time_point accepted_at{};
    std::string peer;
    bool arrived = false;  // the call has just begun: wakes the idle wait once
  };
  struct Handed {
    int fd = -1;
    std::uint8_t kind = 0;  // fossil_abi::kHandedSerial, kHandedSocket
  };

  // The connection a port finds without a setting: a descriptor handed
  // over, else a socket on standard I/O.
  std::optional<ConnectionSetting> FoundFor(int port) const;
  Port* Opened(int port);  // nullptr unless initialised and open
  bool OpenPort(int port);
  void StartCall(Port& p);  // the protocol's start on a new connection
  static bool Waiting(const Port& p) { return p.listener != nullptr; }
  void Listen(Port& p);
  // The services of Int14, one for each function that needs more than a line.
  void HandOver(Regs& r);
  void Initialise(Regs& r);
  void SetSpeed(Port& p, Regs& r);
  void Transmit(Port& p, Regs& r);
  void Receive(Port& p, Regs& r);
  void TransmitNoWait(Port& p, Regs& r);
  void WriteBlock(Port& p, Regs& r, const std::uint8_t* block);
  void WaitForRoom(Port& p);  // a few milliseconds for the connection to take output
  int PollFd(const Port& p, short events) const;
  void PumpPort(Port& p);
  void WatchDcd(Port& p);  // a serial line's DCD gone: the carrier is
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
  // E1h, and the question its first yes may ask (above, "Asking the terminal").
  void CallerThere(Port& p, Regs& r);
  CharsetAnswer AskTerminal(Port& p);
  // Waits until `want` cursor reports have come, before `deadline`; false
  // when they did not (or the carrier went).
  bool AwaitReports(Port& p, std::vector<std::pair<int, int>>& reports, std::size_t want,
                    std::chrono::steady_clock::time_point deadline);
  void SpeakUtf8(Port& p);

  Env env_;
  Log log_;
  ModemLines lines_;
  Log show_;
  Log note_;
  std::function<void(int)> on_handed_over_;
  bool stdio_socket_ = false;
  bool stdio_raw_ = false;
  bool loaded_ = false;
  std::map<int, Port> ports_;
  int last_port_ = -1;  // the port Opened found last (its node never moves)
  Port* last_ = nullptr;
  std::map<int, Handed> handed_;  // by port
};

}  // namespace platform
