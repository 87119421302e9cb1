// The host FOSSIL driver: each INT 14h function over the port's connection,
// the buffers each way, telnet and UTF-8 on the wire, the listen: port's
// wait for its caller, and the idle wait's part; see fossil.h.
#include "platform/host/fossil.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/host/restore.h"

namespace platform {
namespace {

using namespace fossil_abi;

constexpr std::uint16_t kNoPortStatus = kAhOutputEmpty << 8 | kAlAlwaysSet;  // and no carrier
constexpr int kWaitSliceMs = 50;  // one wait inside a waiting function

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// The door's code page 437 bytes as a UTF-8 caller gets them.
std::string ToUtf8(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (char c : data) {
    auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      out += c;
    } else {
      AppendCp437AsUtf8(b, out);
    }
  }
  return out;
}

// Decodes the complete UTF-8 characters of `in` into code page 437 bytes on
// `out` and leaves an incomplete last character in `in`. Every code page 437
// character has a form of at most three bytes; longer forms are dropped.
void FromUtf8(std::string& in, std::string& out) {
  std::size_t i = 0;
  while (i < in.size()) {
    auto lead = static_cast<std::uint8_t>(in[i]);
    if (lead < 0x80) {
      out += in[i++];
      continue;
    }
    std::size_t len = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : 0;
    if (len == 0) {  // a stray continuation, an overlong lead or beyond what the code page holds
      ++i;
      continue;
    }
    char32_t u = lead & (len == 2 ? 0x1F : 0x0F);
    std::size_t k = 1;
    for (; k < len && i + k < in.size(); ++k) {
      auto b = static_cast<std::uint8_t>(in[i + k]);
      if ((b & 0xC0) != 0x80) break;
      u = u << 6 | (b & 0x3F);
    }
    if (k < len && i + k == in.size()) break;  // the rest comes with the next read
    if (k < len) {                             // malformed: drop the lead, go on after it
      ++i;
      continue;
    }
    i += len;
    if (len == 3 && u < 0x800) continue;  // overlong
    std::optional<std::uint8_t> c = UnicodeToCp437(u);
    if (c && *c >= 0x80) out += static_cast<char>(*c);
  }
  in.erase(0, i);
}

// The question to the caller's terminal (fossil.h, "Asking the terminal").
constexpr std::string_view kAskCursor = "\x1B[6n";
constexpr std::string_view kSaveCursor = "\0337";  // ESC 7
constexpr std::string_view kToRightMargin = "\x1B[999C";
constexpr std::string_view kRestoreCursor = "\0338";      // ESC 8
constexpr std::string_view kProbeCharacter = "\xC2\xA0";  // U+00A0 in UTF-8
constexpr int kProbeColumns = 2;  // the character's columns on a code page 437 terminal

std::string CursorTo(int row, int column) {
  return "\x1B[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Reads up to kReportDigits digits of `in` from `i` on into `n`; false when there are none.
bool ReportNumber(const std::string& in, std::size_t& i, int& n) {
  const std::size_t from = i;
  n = 0;
  while (i < in.size() && i - from < kReportDigits && in[i] >= '0' && in[i] <= '9')
    n = n * 10 + (in[i++] - '0');
  return i > from;
}

}  // namespace

std::optional<std::pair<int, int>> TakeCursorReport(std::string& in) {
  for (std::size_t at = in.find("\x1B["); at != std::string::npos; at = in.find("\x1B[", at + 1)) {
    std::size_t i = at + 2;
    int row = 0, column = 0;
    if (!ReportNumber(in, i, row) || i >= in.size() || in[i++] != ';') continue;
    if (!ReportNumber(in, i, column) || i >= in.size() || in[i++] != 'R') continue;
    in.erase(at, i - at);
    return std::pair{row, column};
  }
  return std::nullopt;
}

HostFossil::HostFossil(Env env, Log log, bool stdio_socket, const ModemLines& lines)
    : env_(std::move(env)), log_(std::move(log)), lines_(lines), stdio_socket_(stdio_socket) {
  if (env_(kConnectionParam) || env_(kAnyPortVariable) || stdio_socket_) {
    loaded_ = true;
  } else {
    // Any MX_COM<n> loads the driver too.
    for (int p = 0; p < kSettingPorts && !loaded_; ++p) loaded_ = env_(PortVariable(p)).has_value();
  }
}

HostFossil::~HostFossil() {
  Shutdown(0);
}

std::optional<ConnectionSetting> HostFossil::SettingFor(int port) const {
  if (std::optional<PortVariableValue> v = FindPortSetting(port, env_)) {
    // A setting always wins, even one that is not understood.
    std::string why;
    std::optional<ConnectionSetting> setting = ParseConnection(v->value, &why);
    if (!setting && log_) log_(v->source() + ": " + why);
    if (!setting || setting->kind != ConnectionSetting::Kind::kFound) return setting;
    // A character set alone, for the connection found without a setting.
    std::optional<ConnectionSetting> found = FoundFor(port);
    if (found) {
      found->utf8 = setting->utf8;
      found->probe = setting->probe;
    }
    return found;
  }
  return FoundFor(port);
}

std::optional<ConnectionSetting> HostFossil::FoundFor(int port) const {
  ConnectionSetting s;
  if (auto h = handed_.find(port); h != handed_.end()) {
    s.kind = ConnectionSetting::Kind::kFd;
    s.fd = h->second.fd;
    s.telnet = IsSocket(s.fd);
    return s;
  }
  if (StdioCaller()) {
    s.kind = ConnectionSetting::Kind::kStdio;
    s.telnet = stdio_socket_;
    return s;
  }
  return std::nullopt;
}

bool HostFossil::HasConnection(int port) const {
  if (std::optional<PortVariableValue> v = FindPortSetting(port, env_)) {
    // A setting that names a connection, understood or not; a character set
    // alone names none.
    std::optional<ConnectionSetting> s = ParseConnection(v->value, nullptr);
    if (!s || s->kind != ConnectionSetting::Kind::kFound) return true;
  }
  return FoundFor(port).has_value();
}

bool HostFossil::OpenPort(int port) {
  if (ports_.count(port)) return true;
  const std::string name = "COM" + std::to_string(port + 1);
  std::optional<ConnectionSetting> setting = SettingFor(port);
  if (!setting) {
    // A character set alone, with no connection found to go with it.
    std::optional<PortVariableValue> v = FindPortSetting(port, env_);
    std::optional<ConnectionSetting> alone = v ? ParseConnection(v->value, nullptr) : std::nullopt;
    if (alone && alone->kind == ConnectionSetting::Kind::kFound && log_)
      log_(name + ": " + v->source() +
           " names no connection, and there is none without it (no DOOR32.SYS handle, no socket "
           "on standard I/O)");
    return false;
  }
  std::string why;
  std::unique_ptr<Listener> listener;
  std::unique_ptr<Connection> conn;
  if (setting->kind == ConnectionSetting::Kind::kListen) {
    listener = Listener::Open(*setting, &why);
  } else {
    conn = Connection::Open(*setting, &why, lines_);
  }
  if (!listener && !conn) {
    if (log_) log_(name + ": " + why);
    return false;
  }
  Port& p = ports_[port];
  p.name = name;
  p.carrier = true;
  CallerOnPort();
  p.utf8 = setting->utf8;
  p.setting = *setting;
  if (listener) {
    p.listener = std::move(listener);
    if (show_) show_("Waiting for a caller on " + p.listener->address());
    return true;
  }
  p.conn = std::move(conn);
  StartCall(p);
  auto h = handed_.find(port);
  if (h != handed_.end() && setting->kind == ConnectionSetting::Kind::kFd &&
      setting->fd == h->second.fd && on_handed_over_)
    on_handed_over_(setting->fd);
  return true;
}

void HostFossil::StartCall(Port& p) {
  p.telnet.reset();
  if (p.conn->telnet()) {
    p.telnet = std::make_unique<TelnetCodec>(&p.tx, p.utf8 ? &p.utf8_in : &p.rx);
    p.telnet->Start();  // its requests leave with the first output
  }
}

void HostFossil::Listen(Port& p) {
  while (Waiting(p)) {
    if (!p.conn) {
      std::string why;
      p.conn = p.listener->Accept(&p.peer, &why);
      if (!p.conn) {
        if (!why.empty() && log_) log_(p.name + ": " + why);
        return;
      }
      p.received = 0;
      p.accepted_at = Clock::now();
      p.rx.clear();
      p.tx.clear();
      p.utf8_in.clear();
      StartCall(p);
    }
    ReadIn(p);
    FlushOut(p);
    if (!p.carrier && p.received == 0) {
      // Gone before a byte: a port scan, not the call.
      if (log_)
        log_(p.name + ": a connection from " + p.peer +
             " closed before sending anything; still waiting");
      p.conn.reset();
      p.telnet.reset();
      p.rx.clear();
      p.tx.clear();
      p.carrier = true;
      continue;
    }
    if (p.carrier && p.received == 0 &&
        Clock::now() - p.accepted_at < std::chrono::milliseconds(kListenTrialMs))
      return;  // still on trial
    // The call: one caller per run; what the door said so far goes to it.
    p.listener.reset();
    p.arrived = true;
    std::string held = std::move(p.held);
    p.held.clear();
    if (p.carrier) Queue(p, held);
    FlushOut(p);
  }
}

HostFossil::Port* HostFossil::Opened(int port) {
  if (port == last_port_) return last_;  // the kit asks after one port, call after call
  auto it = ports_.find(port);
  if (it == ports_.end()) return nullptr;
  last_port_ = port;
  last_ = &it->second;
  return last_;
}

bool HostFossil::Carrier(const Port& p) const {
  return p.carrier && !HangupSeen();
}

std::size_t HostFossil::Room(const Port& p) const {
  const std::size_t used = Waiting(p) ? p.held.size() : p.tx.size();
  return used >= kFossilTxCapacity ? 0 : kFossilTxCapacity - used;
}

std::size_t HostFossil::WireSize(const Port& p, std::string_view data) {
  if (Waiting(p)) return data.size();  // held as the door sent it
  if (!p.utf8) return p.telnet ? TelnetCodec::WireSize(data) : data.size();
  std::string wire = ToUtf8(data);  // UTF-8 never holds 0xFF: telnet adds nothing
  return wire.size();
}

void HostFossil::Queue(Port& p, std::string_view data) {
  if (Waiting(p)) {
    p.held.append(data);
    return;
  }
  std::string utf8;
  if (p.utf8) {
    utf8 = ToUtf8(data);
    data = utf8;
  }
  if (p.telnet) {
    p.telnet->Send(data);
  } else {
    p.tx.append(data);
  }
}

void HostFossil::ReadIn(Port& p) {
  char buf[kFossilReadChunk];
  for (bool more = true; more && p.carrier && p.rx.size() < kFossilRxCapacity;) {
    std::size_t want = std::min(sizeof buf, kFossilRxCapacity - p.rx.size());
    ssize_t n = p.conn->Read(buf, want);
    if (n < 0) {
      p.carrier = false;  // end of file, hang-up or reset
      p.tx.clear();
      return;
    }
    if (n == 0) return;
    // Less than asked for is all there was: the next look reads again, this
    // one need not find that out with a read that brings nothing.
    more = static_cast<std::size_t>(n) == want;
    p.received += static_cast<std::uint64_t>(n);
    std::string_view got(buf, static_cast<std::size_t>(n));
    if (p.telnet) {
      p.telnet->Receive(got);  // data to rx, or to utf8_in on a UTF-8 port
    } else if (p.utf8) {
      p.utf8_in.append(got);
    } else {
      p.rx.append(got);
    }
    if (p.utf8) FromUtf8(p.utf8_in, p.rx);
    // Answers to the terminal's question that came too late are no keys.
    if (p.settled)
      while (p.reports_due > 0 && TakeCursorReport(p.rx)) --p.reports_due;
  }
}

void HostFossil::FlushOut(Port& p) {
  while (p.carrier && !p.tx.empty()) {
    ssize_t n = p.conn->Write(p.tx.data(), p.tx.size());
    if (n < 0) {
      p.carrier = false;
      p.tx.clear();
      break;
    }
    if (n == 0) break;
    p.tx.erase(0, static_cast<std::size_t>(n));
  }
  if (!p.carrier) p.tx.clear();
  p.blocked = !p.tx.empty();
}

void HostFossil::FlushIfFull(Port& p) {
  if (p.tx.size() >= kFossilFlushAt || p.blocked) FlushOut(p);
}

void HostFossil::WatchDcd(Port& p) {
  if (p.carrier && p.conn->serial() && !p.conn->serial()->Carrier()) {
    p.carrier = false;  // DCD dropped: the caller's modem has hung up
    p.tx.clear();
  }
}

void HostFossil::PumpPort(Port& p) {
  if (Waiting(p)) {
    Listen(p);
    if (Waiting(p)) return;
  }
  WatchDcd(p);
  ReadIn(p);
  FlushOut(p);
}

// The descriptor to wait on for `events`: while a port waits for its call,
// its connection on trial or else its listening socket.
int HostFossil::PollFd(const Port& p, short events) const {
  if (!p.conn) return p.listener ? p.listener->fd() : -1;
  return events == POLLOUT ? p.conn->out_fd() : p.conn->in_fd();
}

void HostFossil::WaitFor(Port& p, short events, int ms) {
  if (!p.carrier) return;
  pollfd fd{PollFd(p, events), events, 0};
  if (fd.fd < 0) return;
  if (!p.conn) fd.events = POLLIN;  // a caller to accept
  ::poll(&fd, 1, ms);
}

std::uint16_t HostFossil::Status(Port& p) {
  if (Waiting(p)) Listen(p);
  if (!Waiting(p)) {
    WatchDcd(p);
    // Input still unread says "data ready" by itself; the connection is read
    // again once the door has taken it (a hang-up behind it is seen then).
    if ((p.tx.empty() || p.blocked) && p.rx.empty()) ReadIn(p);
  }
  if (p.blocked && Carrier(p)) {
    FlushOut(p);
    if (p.blocked) {
      WaitFor(p, POLLOUT, kFossilFullWaitMs);  // someone waits for it to run empty
      FlushOut(p);
    }
  }
  std::uint8_t ah = 0, al = kAlAlwaysSet;
  if (!p.rx.empty()) ah |= kAhDataReady;
  if (Room(p) > 0) ah |= kAhRoom;
  // Output held for a caller still to come is parked, not waiting to leave.
  if (!p.blocked || !Carrier(p) || Waiting(p)) ah |= kAhOutputEmpty;
  if (Carrier(p)) al |= kAlCarrier;
  return static_cast<std::uint16_t>(ah << 8 | al);
}

void HostFossil::Drain(Port& p, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  FlushOut(p);
  while (!p.tx.empty() && Carrier(p)) {
    int left = ms < 0 ? kWaitSliceMs : std::min(kWaitSliceMs, MsLeft(deadline));
    if (ms >= 0 && left == 0) return;
    WaitFor(p, POLLOUT, left);
    PumpPort(p);  // a serial line's DCD ends the wait too
  }
}

void HostFossil::HandOver(Regs& r) {
  const std::uint32_t handle = static_cast<std::uint32_t>(r.cx) << 16 | r.bx;
  const std::uint8_t kind = r.al();
  const std::string what = "COM" + std::to_string(r.dx + 1) + ": handle " + std::to_string(handle);
  const int fd = handle <= static_cast<std::uint32_t>(INT32_MAX) ? static_cast<int>(handle) : -1;
  // Inherited: open and not close-on-exec, as the door's own descriptors all are.
  const int flags = fd >= 0 ? ::fcntl(fd, F_GETFD) : -1;
  const bool open = flags >= 0 && !(flags & FD_CLOEXEC);
  bool takes = false;
  if (kind == kHandedSocket) {
    takes = open && IsSocket(fd);
    if (!takes && log_) log_(what + " is not an open socket");
  } else if (kind == kHandedSerial) {
    // A serial line is a terminal device; anything else (a pipe, a FIFO, a
    // file) would get the door's screen written into it and be read as keys.
    takes = open && ::isatty(fd);
    if (!open && log_) log_(what + " is not an open inherited descriptor");
    if (open && !takes && log_) log_(what + " is not a serial line or terminal");
  }
  if (!takes) return;
  handed_[r.dx] = Handed{fd, kind};
  loaded_ = true;
  r.ax = kSignature;
}

void HostFossil::Int14(Regs& r, const std::uint8_t* block) {
  const std::uint8_t fn = r.ah();
  if (fn == kFnHandOver) {
    HandOver(r);
    return;
  }
  if (fn == kFnHasConnection) {
    r.ax = kSignature;
    r.bx = HasConnection(r.dx) ? 1 : 0;
    return;
  }
  if (fn == kFnInitExt || fn == kFnInit) {
    Initialise(r);
    return;
  }
  Port* p = Opened(r.dx);
  if (!p) {
    if (fn == kFnStatus) r.ax = kNoPortStatus;
    return;
  }
  p->arrived = false;  // the door is looking at the port again
  switch (fn) {
    case kFnSetSpeed:
      SetSpeed(*p, r);
      break;
    case kFnStatus:
      r.ax = Status(*p);
      break;
    case kFnTransmit:
      Transmit(*p, r);
      break;
    case kFnReceive:
      Receive(*p, r);
      break;
    case kFnDeinit:
    case kFnDeinitExt:  // the output leaves, the connection stays for the BBS
      Drain(*p, kFossilExitFlushMs);
      break;
    case kFnWaitOutput:
      Drain(*p, -1);
      break;
    case kFnPurgeOutput:
      p->tx.clear();
      p->held.clear();
      break;
    case kFnPurgeInput:
      PumpPort(*p);
      p->rx.clear();
      break;
    case kFnTransmitNoWait:
      TransmitNoWait(*p, r);
      break;
    case kFnPeek:
      PumpPort(*p);
      r.ax = p->rx.empty() ? kPeekEmpty : static_cast<std::uint8_t>(p->rx.front());
      break;
    case kFnFlowControl:  // a serial line's (a socket has its own)
      if (p->conn && p->conn->serial()) p->conn->serial()->SetFlowControl(r.al());
      break;
    case kFnWriteBlock:
      WriteBlock(*p, r, block);
      break;
    case kFnCallerThere:
      CallerThere(*p, r);
      break;
    default:
      break;
  }
}

void HostFossil::Initialise(Regs& r) {
  const int port = r.dx;
  const bool answers = port == kPresenceDx ? loaded_ : loaded_ && OpenPort(port);
  if (answers) {
    r.ax = kSignature;
    r.bx = kInfo;
  }
}

// A serial line's speed (a socket has none), then the status.
void HostFossil::SetSpeed(Port& p, Regs& r) {
  if (p.conn && p.conn->serial()) p.conn->serial()->SetFossilSpeed(r.al());
  r.ax = Status(p);
}

// Waits for room as long as the carrier stays.
void HostFossil::Transmit(Port& p, Regs& r) {
  while (Carrier(p) && Room(p) < 2) {
    WaitFor(p, POLLOUT, kWaitSliceMs);
    PumpPort(p);
  }
  if (Carrier(p)) Queue(p, std::string(1, static_cast<char>(r.al())));
  FlushIfFull(p);
  r.set_ah(Regs::Hi(Status(p)));
}

// Waits for a character as long as the carrier stays.
void HostFossil::Receive(Port& p, Regs& r) {
  // A character already in, with nothing to send, is taken as it is: the
  // connection was read when it came.
  const bool ready = !p.rx.empty() && p.tx.empty();
  while (!ready) {
    PumpPort(p);
    if (!p.rx.empty() || !Carrier(p)) break;
    WaitFor(p, POLLIN, kWaitSliceMs);
  }
  if (p.rx.empty()) {
    r.ax = kReceiveTimedOut;
  } else {
    r.ax = static_cast<std::uint8_t>(p.rx.front());
    p.rx.erase(0, 1);
  }
}

void HostFossil::WaitForRoom(Port& p) {
  FlushOut(p);
  WaitFor(p, POLLOUT, kFossilFullWaitMs);
  FlushOut(p);
}

void HostFossil::TransmitNoWait(Port& p, Regs& r) {
  char c = static_cast<char>(r.al());
  std::string_view one(&c, 1);
  std::size_t wire = WireSize(p, one);
  if (!Carrier(p)) {
    r.ax = kCharTaken;  // a line without carrier swallows it; the watch sees the loss
    return;
  }
  if (Room(p) < wire) WaitForRoom(p);
  if (Room(p) >= wire) {
    Queue(p, one);
    FlushIfFull(p);
    r.ax = kCharTaken;
  } else {
    r.ax = 0;
  }
}

// Takes what fits of the CX characters at `block`, counted in wire bytes.
void HostFossil::WriteBlock(Port& p, Regs& r, const std::uint8_t* block) {
  std::size_t n = block ? r.cx : 0;
  if (!Carrier(p)) {
    r.ax = static_cast<std::uint16_t>(n);
    return;
  }
  if (n > 0 && Room(p) == 0) WaitForRoom(p);
  std::string_view data(reinterpret_cast<const char*>(block), n);
  std::size_t room = Room(p), take = 0, wire = 0;
  if (Waiting(p) || (!p.telnet && !p.utf8)) {
    take = std::min(n, room);
  } else {
    while (take < n) {
      std::size_t w = WireSize(p, data.substr(take, 1));
      if (wire + w > room) break;
      wire += w;
      ++take;
    }
  }
  Queue(p, data.substr(0, take));
  FlushIfFull(p);
  r.ax = static_cast<std::uint16_t>(take);
}

std::optional<CharsetAnswer> CharsetUnasked(const ConnectionSetting& setting, bool ansi) {
  CharsetAnswer a;
  if (!setting.probe) {
    a.utf8 = setting.utf8;
  } else if (!TalksDirectly(setting)) {
    a.how = CharsetHow::kRelay;
  } else if (!ansi) {
    a.how = CharsetHow::kNoAnsi;
  } else {
    return std::nullopt;
  }
  return a;
}

void HostFossil::CallerThere(Port& p, Regs& r) {
  const bool ansi = r.al() != 0;
  PumpPort(p);
  r.ax = kSignature;
  r.bx = Waiting(p) ? 0 : 1;
  if (Waiting(p)) return;
  if (!p.settled) {
    std::optional<CharsetAnswer> unasked = CharsetUnasked(p.setting, ansi);
    p.charset = unasked ? *unasked : AskTerminal(p);
    p.settled = true;
    if (p.charset.utf8 && !p.utf8) SpeakUtf8(p);
    if (p.setting.probe && note_) note_(p.name + ": " + CharsetWords(p.charset));
  }
  PutCharsetAnswer(p.charset, r);
}

CharsetAnswer HostFossil::AskTerminal(Port& p) {
  CharsetAnswer a;
  a.how = CharsetHow::kNoAnswer;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kProbeWaitMs);
  std::vector<std::pair<int, int>> reports;
  // Where the cursor is, and how far right it can go.
  Queue(p, std::string(kAskCursor) + std::string(kSaveCursor) + std::string(kToRightMargin) +
               std::string(kAskCursor) + std::string(kRestoreCursor));
  p.reports_due += 2;
  if (!AwaitReports(p, reports, 2, deadline)) return a;
  const auto [row, column] = reports[0];
  a.column = static_cast<std::uint16_t>(column);
  a.margin = static_cast<std::uint16_t>(reports[1].second);
  if (column + kProbeColumns > a.margin) {
    a.how = CharsetHow::kNoRoom;  // the character could wrap the line, and scroll the screen
    return a;
  }
  // One UTF-8 character where the cursor stands, and where it went.
  const std::string back = CursorTo(row, column);
  Queue(p, back + std::string(kProbeCharacter) + std::string(kAskCursor));
  ++p.reports_due;
  int written = kProbeColumns;
  if (AwaitReports(p, reports, 3, deadline)) {
    const auto [to_row, to_column] = reports[2];
    a.how = CharsetHow::kProbed;
    a.after = static_cast<std::uint16_t>(to_row == row ? to_column : 0);
    a.utf8 = to_row == row && to_column == column + 1;
    if (to_row == row && to_column > column) written = to_column - column;
  }
  // Blanks over what it wrote, and the cursor back.
  Queue(p, back + std::string(static_cast<std::size_t>(written), ' ') + back);
  FlushOut(p);
  return a;
}

bool HostFossil::AwaitReports(Port& p, std::vector<std::pair<int, int>>& reports, std::size_t want,
                              Clock::time_point deadline) {
  for (;;) {
    FlushOut(p);
    ReadIn(p);
    while (reports.size() < want) {
      std::optional<std::pair<int, int>> report = TakeCursorReport(p.rx);
      if (!report) break;
      reports.push_back(*report);
      --p.reports_due;
    }
    if (reports.size() >= want) return true;
    const int left = MsLeft(deadline);
    if (!Carrier(p) || left == 0) return false;
    std::vector<pollfd> fds = {{p.conn->in_fd(), POLLIN, 0}};
    if (!p.tx.empty()) fds.push_back({p.conn->out_fd(), POLLOUT, 0});
    ::poll(fds.data(), fds.size(), left);
  }
}

// From now on the port speaks UTF-8; what the caller typed so far is read as UTF-8 too.
void HostFossil::SpeakUtf8(Port& p) {
  p.utf8 = true;
  if (p.telnet) p.telnet->SetData(&p.utf8_in);
  p.utf8_in.insert(0, p.rx);
  p.rx.clear();
  FromUtf8(p.utf8_in, p.rx);
}

void HostFossil::AddPollFds(std::vector<pollfd>& fds) const {
  for (const auto& [n, p] : ports_) {
    if (!Carrier(p)) continue;
    if (Waiting(p)) {  // a caller to accept, or the one on trial to hear from
      fds.push_back({PollFd(p, POLLIN), POLLIN, 0});
      if (p.conn && !p.tx.empty()) fds.push_back({p.conn->out_fd(), POLLOUT, 0});
      continue;
    }
    if (p.rx.size() < kFossilRxCapacity) fds.push_back({p.conn->in_fd(), POLLIN, 0});
    if (!p.tx.empty()) fds.push_back({p.conn->out_fd(), POLLOUT, 0});
  }
}

int HostFossil::WakeWithinMs() const {
  int ms = -1;
  auto sooner = [&ms](int m) { ms = ms < 0 ? m : std::min(ms, m); };
  for (const auto& [n, p] : ports_) {
    if (!Carrier(p) || !p.conn) continue;
    if (Waiting(p)) {
      const auto since =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - p.accepted_at);
      sooner(std::max<int>(0, kListenTrialMs - static_cast<int>(since.count())));
    } else if (p.conn->serial() && p.conn->serial()->modem_control()) {
      sooner(kDcdPollMs);
    }
  }
  return ms;
}

void HostFossil::Pump() {
  for (auto& [n, p] : ports_) PumpPort(p);
}

bool HostFossil::InputWaiting() const {
  for (const auto& [n, p] : ports_)
    if (!p.rx.empty() || p.arrived) return true;
  return false;
}

int HostFossil::Carriers() const {
  int n = 0;
  for (const auto& [port, p] : ports_) n += Carrier(p) ? 1 : 0;
  return n;
}

void HostFossil::Shutdown(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    std::vector<pollfd> fds;
    for (auto& [n, p] : ports_) {
      FlushOut(p);
      if (!p.tx.empty() && Carrier(p)) fds.push_back({p.conn->out_fd(), POLLOUT, 0});
    }
    int left = MsLeft(deadline);
    if (fds.empty() || left == 0) break;
    ::poll(fds.data(), fds.size(), left);
  }
  ports_.clear();
  last_port_ = -1;
  last_ = nullptr;
}

}  // namespace platform
