// The virtual FOSSIL driver: scripted caller input as it falls due, the
// recorded output, the call log and trace lines, and the configurable
// answers of each INT 14h function; see fossil.h.
#include "platform/virtual/fossil.h"

#include <algorithm>
#include <cstdio>

#include "platform/fossil_abi.h"

namespace platform {
namespace {

using namespace fossil_abi;

std::string Hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}
std::string Hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
  return b;
}

}  // namespace

void VirtualFossil::Type(std::string_view bytes) {
  TypeAt(clock_.millis(), bytes);
}

void VirtualFossil::TypeAfter(std::int64_t delay_ms, std::string_view bytes) {
  TypeAt(clock_.millis() + delay_ms, bytes);
}

void VirtualFossil::TypeAt(std::int64_t clock_ms, std::string_view bytes) {
  input_.Add(clock_ms, bytes);
}

void VirtualFossil::DropCarrierAfter(std::int64_t delay_ms) {
  carrier_drop_at = clock_.millis() + delay_ms;
}

void VirtualFossil::RefuseCharsFor(std::int64_t ms) {
  refuse_chars_until = clock_.millis() + ms;
}

bool VirtualFossil::HasCarrier() const {
  return carrier && clock_.millis() < carrier_drop_at && output.size() < carrier_drop_at_output &&
         taken_ < carrier_drop_at_input;
}

void VirtualFossil::SpeakTelnet() {
  telnet_ = std::make_unique<TelnetCodec>(&wire_, &decoded_);
  telnet_->Start();
  output += wire_;
  wire_.clear();
}

void VirtualFossil::Decode() {
  while (input_.DueBy(clock_.millis())) {
    const char c = static_cast<char>(input_.front());
    input_.pop_front();
    telnet_->Receive(std::string_view(&c, 1));
  }
  // Answers to the client's negotiation go out on the wire.
  output += wire_;
  wire_.clear();
}

// With telnet, wire bytes due but not yet decoded count too (they may turn
// out to be a command): each call decodes them first, so its answer is exact.
bool VirtualFossil::DataReady() const {
  const bool due = input_.DueBy(clock_.millis());
  return due || decoded_at_ < decoded_.size();
}

bool VirtualFossil::RefusesChar() const {
  return refuse_chars || clock_.millis() < refuse_chars_until;
}

void VirtualFossil::Log(std::string line) {
  if (trace.size() < kFossilTraceLimit) trace.push_back(std::move(line));
}

void VirtualFossil::Send(std::string_view data) {
  if (!telnet_) {
    output.append(data);
    return;
  }
  telnet_->Send(data);
  output += wire_;
  wire_.clear();
}

std::int64_t VirtualFossil::NextEventAfter(std::int64_t now) const {
  std::int64_t next = input_.NextAfter(now);
  if (carrier && carrier_drop_at > now) next = std::min(next, carrier_drop_at);
  if (refuse_chars_until > now) next = std::min(next, refuse_chars_until);
  if (caller_at > now) next = std::min(next, caller_at);  // a listen: port's caller comes
  return next;
}

int VirtualFossil::FunctionOf(const std::string& line) {
  constexpr std::size_t kAt = 9;  // "INT14 AH=" then two hex digits
  if (line.size() < kAt + 2) return -1;
  return std::stoi(line.substr(kAt, 2), nullptr, 16);
}

std::vector<std::string> VirtualFossil::TraceOf(
    std::initializer_list<std::uint8_t> functions) const {
  std::vector<std::string> out;
  for (const std::string& line : trace)
    if (std::find(functions.begin(), functions.end(), FunctionOf(line)) != functions.end())
      out.push_back(line);
  return out;
}

std::vector<std::string> VirtualFossil::TraceWithoutStatus() const {
  std::vector<std::string> out;
  for (const std::string& line : trace)
    if (FunctionOf(line) != kFnStatus) out.push_back(line);
  return out;
}

void VirtualFossil::Forget() {
  output.clear();
  calls.clear();
  trace.clear();
}

void VirtualFossil::Int14(Regs& r, const std::uint8_t* block) {
  if (recording && calls.size() < kFossilTraceLimit) calls.push_back(r);
  const Regs in = r;
  if (telnet_) Decode();

  bool refused = false;  // the call did not do its work: it costs time
  switch (in.ah()) {
    case kFnReceive:
      Receive(r);
      break;
    case kFnStatus:
      refused = Status(r);
      break;
    case kFnInit:
    case kFnInitExt:
      Initialise(r);
      break;
    case kFnDeinit:
    case kFnDeinitExt:
      break;
    case kFnTransmitNoWait:
      TransmitNoWait(r);
      break;
    case kFnFlowControl:
      ++flow_control_calls;
      flow_control = r.al();
      break;
    case kFnWriteBlock:
      refused = WriteBlock(r, block);
      break;
    case kFnHandOver:
      HandOver(r);
      break;
    case kFnCallerThere:
      r.ax = kSignature;
      r.bx = clock_.millis() >= caller_at ? 1 : 0;
      if (r.bx == 1) PutCharsetAnswer(charset, r);
      break;
    case kFnHasConnection:
      r.ax = kSignature;
      r.bx = port_connection ? 1 : 0;
      break;
    default:
      break;
  }
  if (recording) Log(TraceLine(in, r, block != nullptr));
  clock_.Pass(refused ? std::max(call_ms, kFossilCallMs) : call_ms);
}

// 02h. The real call waits for a character: jump to the next one typed
// (telnet: until the wire has given one), or run away when none will ever
// come.
void VirtualFossil::Receive(Regs& r) {
  for (;;) {
    if (telnet_) Decode();
    if (DataReady()) break;
    if (input_.empty()) {
      if (recording) Log("INT14 AH=02 DX=" + Hex4(r.dx) + " -> waits for ever");
      clock_.Pass(kRunawayMs + 1);
    }
    clock_.Pass(std::max<std::int64_t>(0, input_.front_at() - clock_.millis()));
  }
  if (telnet_) {
    r.ax = static_cast<std::uint8_t>(decoded_[decoded_at_++]);
    if (decoded_at_ == decoded_.size()) {
      decoded_.clear();
      decoded_at_ = 0;
    }
  } else {
    r.ax = input_.front();
    input_.pop_front();
  }
  ++taken_;
}

// 03h. Refused while the output buffer is not empty: the kit is waiting for
// it to drain.
bool VirtualFossil::Status(Regs& r) const {
  std::uint8_t ah = kAhRoom;
  if (DataReady()) ah |= kAhDataReady;
  if (output_empty) ah |= kAhOutputEmpty;
  std::uint8_t al = kAlAlwaysSet;
  if (HasCarrier()) al |= kAlCarrier;
  r.set_ah(ah);
  r.set_al(al);
  return !output_empty;
}

// 04h and 1Ch: the signature from the functions the driver answers.
void VirtualFossil::Initialise(Regs& r) const {
  const bool answers =
      signature == Signature::kOn1C || (signature == Signature::kOnly04 && r.ah() == kFnInit);
  if (!answers) return;
  r.ax = kSignature;
  r.set_bh(kRevision);
  r.set_bl(kHighestFunction);
}

// 0Bh. A character refused waits until the refusal ends, a second at most:
// the kit counts seconds, so its 61-second limit takes 61 tries.
void VirtualFossil::TransmitNoWait(Regs& r) {
  if (RefusesChar()) {
    r.ax = 0;
    std::int64_t wait = kFossilRefusedCharMs;
    if (!refuse_chars) wait = std::min(wait, refuse_chars_until - clock_.millis());
    clock_.Pass(std::max<std::int64_t>(wait, 0));
    return;
  }
  const char c = static_cast<char>(r.al());
  Send(std::string_view(&c, 1));
  r.ax = kCharTaken;
}

// 19h: at most block_limit bytes; refused when it took less than offered.
bool VirtualFossil::WriteBlock(Regs& r, const std::uint8_t* block) {
  const std::size_t take = block ? std::min<std::size_t>(r.cx, block_limit) : 0;
  if (take) Send(std::string_view(reinterpret_cast<const char*>(block), take));
  const bool refused = take < r.cx;
  r.ax = static_cast<std::uint16_t>(take);
  return refused;
}

// E0h: records the handed-over descriptor unless refuse_handles.
void VirtualFossil::HandOver(Regs& r) {
  if (refuse_handles) return;
  handed.push_back(Handed{r.dx, r.al(), static_cast<std::uint32_t>(r.cx) << 16 | r.bx});
  r.ax = kSignature;
}

std::string VirtualFossil::TraceLine(const Regs& in, const Regs& out, bool has_block) {
  const std::uint8_t fn = in.ah();
  const std::string head = "INT14 AH=" + Hex2(fn);
  const std::string dx = " DX=" + Hex4(in.dx);
  const std::string ax = " -> AX=" + Hex4(out.ax);
  switch (fn) {
    case kFnReceive:
    case kFnStatus:
      return head + dx + ax;
    case kFnInit:
    case kFnInitExt:
      return head + " BX=" + Hex4(in.bx) + dx + ax;
    case kFnDeinit:
    case kFnDeinitExt:
      return head + dx;
    case kFnTransmitNoWait:
      return head + " AL=" + Hex2(in.al()) + dx + ax;
    case kFnFlowControl:
      return head + " AL=" + Hex2(in.al()) + dx;
    case kFnWriteBlock:
      return head + " CX=" + Hex4(in.cx) + dx + (has_block ? "" : " (no block)") + ax;
    case kFnHandOver:
      return head + " AL=" + Hex2(in.al()) + " BX=" + Hex4(in.bx) + " CX=" + Hex4(in.cx) + dx + ax;
    case kFnCallerThere:
    case kFnHasConnection:
      return head + dx + ax + " BX=" + Hex4(out.bx);
    default:
      return head + " AL=" + Hex2(in.al()) + " BX=" + Hex4(in.bx) + " CX=" + Hex4(in.cx) + dx +
             " (not supported)";
  }
}

}  // namespace platform
