// The virtual machine's FOSSIL driver: a scripted caller for tests.
//
// Caller input is scripted with timing: bytes typed now, after a delay or at a
// clock time become readable (status bit "data ready", function 02h) once the
// virtual clock has reached their time. Everything the caller receives (block
// writes 19h and single characters 0Bh) is recorded in `output`. Every call is
// logged twice: its registers as passed (`calls`) and as one trace line
// (`trace`), e.g. "INT14 AH=1C BX=0000 DX=00FF -> AX=1954", so tests can
// compare traces with a short table.
//
// A telnet caller (SpeakTelnet): scripted bytes are then what the client
// puts on the wire, decoded by the host's own telnet codec as they fall due,
// and `output` holds the wire bytes the door sends (0xFF doubled, the
// door's option requests first).
//
// The driver's answers are configurable: which initialise function answers the
// signature 1954h, the carrier (and a time it drops), refusing single
// characters, short block writes and the output-buffer-empty bit.
//
// It also answers the host driver's own functions (platform/host/fossil.h):
// E0h takes a handed-over descriptor (recorded in `handed`, refused with
// refuse_handles), E1h says whether the caller is there, which it is from
// the clock time `caller_at` on (a listen: port whose caller comes then),
// and with its yes the caller's character set, `charset`; E2h says whether
// the port has a connection of its own (port_connection).
//
// Time: a call that does its work costs no virtual time (call_ms, 0 by
// default), so a whole call of the door runs in microseconds. A call that
// refuses moves the clock on, as a driver that keeps refusing keeps the kit
// waiting: 0Bh taking nothing until the refusal ends (a second at most), 19h
// taking less than offered and 03h while the output buffer is not empty by
// kFossilCallMs. The kit's loops over such a driver see the clock move and
// reach their own limits (the 61-second CTS time-out, the carrier, the time
// limit) instead of spinning for ever. Function 02h with nothing typed waits like the real one:
// the clock jumps to the next scripted byte, or runs away (VirtualRunaway)
// when no byte will ever come. Waits elsewhere (the time-slice release) ask
// the driver, as a WakeSource, when its next byte or carrier drop is due.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/fossil_charset.h"
#include "platform/host/telnet.h"
#include "platform/services.h"
#include "platform/virtual/timed_bytes.h"

namespace platform {

inline constexpr std::int64_t kFossilCallMs = 1;             // clock advance per refused call
inline constexpr std::int64_t kFossilRefusedCharMs = 1000;   // 0Bh refused: at most this long
inline constexpr std::size_t kFossilTraceLimit = 1'000'000;  // calls recorded at most
inline constexpr std::int64_t kFossilNever = std::numeric_limits<std::int64_t>::max();

class VirtualFossil : public Fossil, public WakeSource {
 public:
  // Which initialise call answers the signature.
  enum class Signature {
    kOn1C,    // 1Ch and 04h both answer (a revision 5 driver)
    kOnly04,  // only the old function 04h answers
    kNone,    // no driver loaded
  };

  explicit VirtualFossil(VirtualClock& clock) : clock_(clock) {}

  // --- configuration -------------------------------------------------------
  Signature signature = Signature::kOn1C;
  bool carrier = true;  // carrier detect while the clock is before carrier_drop_at
  std::int64_t carrier_drop_at = kFossilNever;  // clock millis at which the carrier goes
  bool refuse_chars = false;                    // 0Bh takes nothing (AX = 0)
  std::int64_t refuse_chars_until = 0;          // 0Bh also refuses while the clock is before this
  std::size_t block_limit = std::numeric_limits<std::size_t>::max();  // 19h takes at most this
  bool output_empty = true;                                           // status AH bit 6
  // Virtual milliseconds an ordinary call takes (0: none; a refused call
  // always takes kFossilCallMs at least).
  std::int64_t call_ms = 0;
  bool refuse_handles = false;   // E0h takes no descriptor
  std::int64_t caller_at = 0;    // E1h: the caller is there from this clock millis on
  CharsetAnswer charset;         // E1h's yes tells this (platform/fossil_charset.h)
  bool port_connection = false;  // E2h: the port has a connection of its own

  // --- scripting the caller -------------------------------------------------
  void Type(std::string_view bytes);                              // readable now
  void TypeAfter(std::int64_t delay_ms, std::string_view bytes);  // clock now + delay
  void TypeAt(std::int64_t clock_ms, std::string_view bytes);     // at that clock millis
  void DropCarrierAfter(std::int64_t delay_ms);  // carrier goes at clock now + delay
  void SpeakTelnet();                            // before the door's first call
  // The carrier goes once the caller has received this many bytes in all
  // (output), or once this many of its bytes have been read (02h): a
  // hang-up at any byte of the call.
  std::size_t carrier_drop_at_output = std::numeric_limits<std::size_t>::max();
  std::uint64_t carrier_drop_at_input = std::numeric_limits<std::uint64_t>::max();
  void RefuseCharsFor(std::int64_t ms);  // 0Bh refuses until clock now + ms

  bool HasCarrier() const;
  std::size_t Pending() const { return input_.size(); }  // scripted bytes not yet read

  // --- WakeSource ------------------------------------------------------------
  bool InputWaiting() const override { return DataReady(); }
  std::uint64_t InputTaken() const override { return taken_; }
  std::int64_t NextEventAfter(std::int64_t now) const override;

  // --- what happened -------------------------------------------------------
  // Off: calls and trace stay empty (a fuzzer's machine makes no strings).
  bool recording = true;
  std::string output;  // every byte the caller received, in order
  // Registers as each call passed them, and one trace line per call; both
  // keep the first kFossilTraceLimit calls, so a test that waits for ever
  // runs into the clock's runaway limit without eating the memory first.
  std::vector<Regs> calls;
  std::vector<std::string> trace;
  std::size_t flow_control_calls = 0;  // 0Fh calls
  std::uint8_t flow_control = 0;       // AL of the last 0Fh call
  struct Handed {
    std::uint16_t port = 0;
    std::uint8_t kind = 0;  // AL: 1 serial line, 2 socket
    std::uint32_t handle = 0;
  };
  std::vector<Handed> handed;  // every E0h the driver took

  // The trace lines of the given functions only, in order.
  std::vector<std::string> TraceOf(std::initializer_list<std::uint8_t> functions) const;
  // Forgets output, calls and trace (the script and settings stay).
  void Forget();
  // The trace without status calls (03h), which the kit makes in every watch.
  std::vector<std::string> TraceWithoutStatus() const;

  void Int14(Regs& r, const std::uint8_t* block = nullptr) override;

 private:
  bool DataReady() const;
  bool RefusesChar() const;
  void Log(std::string line);
  static int FunctionOf(const std::string& line);  // AH of a trace line
  static std::string TraceLine(const Regs& in, const Regs& out, bool has_block);

  // One member per INT 14h service Int14 answers itself; those returning
  // bool say whether the call was refused (and so costs time).
  void Receive(Regs& r);
  bool Status(Regs& r) const;
  void Initialise(Regs& r) const;
  void TransmitNoWait(Regs& r);
  bool WriteBlock(Regs& r, const std::uint8_t* block);
  void HandOver(Regs& r);

  VirtualClock& clock_;
  TimedBytes input_;         // the caller's scripted bytes
  std::uint64_t taken_ = 0;  // bytes read by 02h
  // Telnet: the codec, the data it decoded from the wire bytes due so far,
  // and the wire bytes it produces for the client.
  std::unique_ptr<TelnetCodec> telnet_;
  std::string decoded_, wire_;
  std::size_t decoded_at_ = 0;       // read position in decoded_
  void Decode();                     // feeds the due wire bytes to the codec
  void Send(std::string_view data);  // door data to the caller
};

}  // namespace platform
