// One whole call on a fresh virtual machine and the checks after it
// (call.h).
#include "fuzz/support/call.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "app/door.h"
#include "app/state.h"
#include "fuzz/support/fuzz_vm.h"
#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "platform/cp437.h"

namespace tvfuzz {
namespace {

constexpr std::string_view kSignature = "[+] Tessaravolin Tag v1.01";
constexpr std::size_t kTagWidth = 70;
constexpr std::string_view kTagPrefix = "... ";
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::size_t kCtrlZWindow = 128;
constexpr std::int64_t kMaxGapMs = 2000;
constexpr std::int64_t kMaxRefuseMs = 120'000;
constexpr std::int64_t kMaxPaceMs = 10;
constexpr std::int64_t kMaxOtherDoorMs = 20'000;  // past the door's wait for the lock
constexpr std::string_view kOtherDoorsTag = "Another caller's tagline";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The exit codes a call may end with: the door's own reasons, and the
// run-time errors' codes of the DOS and I/O errors its disk can give and the
// critical errors the faults inject, which are never a reason's.
constexpr int kReasonCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 30, 31, 32, 34, 35};
constexpr std::uint16_t kRunTimeErrors[] = {2, 3, 4, 5, 6, 12, 100, 101, 103, 154, 160, 161, 162};
// What an injected error is, by the number the input gives.
constexpr std::uint16_t kFaultCodes[] = {5, 2, 3, 101, 160, 161, 162, 6, 100, 154, 4};

// Used when the input has no second part. A part that is there but empty gives an empty
// TAGLINES.TXT instead.
std::string DefaultTaglines() {
  std::string t;
  for (int i = 1; i <= 30; ++i) t += "Tagline number " + std::to_string(i) + " of the file\r\n";
  return t;
}

// The same bytes as Dorinfo(1, true) writes. They are used whatever file name the drop option
// chose.
std::string DefaultDrop() {
  return "FUZZ BBS\r\nSYSOP\r\nPERSON\r\nCOM1\r\n38400 BAUD,N,8,1\r\n 0\r\nJANE\r\nCALLER\r\n"
         "Testville\r\n1\r\n100\r\n60\r\n";
}

// True only when the whole text is one number: "12x", " 12", "+12" and "" all fail. Callers give
// `out` its start value, because from_chars leaves it alone when nothing can be read or the number
// overflows; for "12x" it still stores 12.
bool Number(std::string_view s, std::int64_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

std::int64_t Clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return std::max(lo, std::min(hi, v));
}

// The DOS name of what a vanish fault takes away.
std::string VanishPath(std::string_view what, const CallSetup& c) {
  if (what == "msgtmp") return "C:\\NODE\\MSGTMP";
  if (what == "taglines") return "C:\\DOOR\\TAGLINES.TXT";
  if (what == "ffilter") return "C:\\DOOR\\FFILTER.TXT";
  if (what == "pfilter") return "C:\\DOOR\\PFILTER.TXT";
  if (what == "log") return "C:\\NODE\\DYRA-ERR.LOG";
  if (what == "drop") return "C:\\NODE\\" + c.drop_name;
  if (what == "door") return "C:\\DOOR";
  // Any unknown or empty name ends here and takes the node directory, which Vanishes counts as
  // taking MSGTMP along.
  return "C:\\NODE";
}

// fault=KIND:CALL[:ARG]
void ParseFault(std::string_view v, CallSetup& c) {
  std::vector<std::string_view> f;
  while (!v.empty()) {
    std::size_t colon = v.find(':');
    f.push_back(v.substr(0, colon));
    v = colon == std::string_view::npos ? std::string_view() : v.substr(colon + 1);
  }
  std::int64_t call = 0, arg = 0;
  if (f.size() < 2 || !Number(f[1], call) || call < 1) return;
  if (f.size() > 2) Number(f[2], arg);
  const auto at = static_cast<std::uint64_t>(call);
  if (f[0] == "err") {
    std::size_t i = static_cast<std::size_t>(std::abs(arg)) % std::size(kFaultCodes);
    c.faults.push_back(platform::DosFault::Error(at, kFaultCodes[i]));
  } else if (f[0] == "short") {
    c.faults.push_back(
        platform::DosFault::ShortWrite(at, static_cast<std::size_t>(Clamp(arg, 0, 1 << 20))));
  } else if (f[0] == "vanish") {
    c.faults.push_back(platform::DosFault::Vanish(at, VanishPath(f.size() > 2 ? f[2] : "", c)));
  } else if (f[0] == "untold") {
    c.faults.push_back(platform::DosFault::UntoldDir(at));
  } else if (f[0] == "kill") {
    c.faults.push_back(platform::DosFault::Kill(at));
  }
}

void ParseOption(std::string_view token, CallSetup& c) {
  std::size_t eq = token.find('=');
  std::string_view key = token.substr(0, eq);
  std::string_view value = eq == std::string_view::npos ? "" : token.substr(eq + 1);
  std::int64_t n = 0;
  const bool num = Number(value, n);
  if (key == "drop") {
    c.drop_name = value == "door32"    ? "DOOR32.SYS"
                  : value == "doorsys" ? "DOOR.SYS"
                                       : "DORINFO1.DEF";
  } else if (key == "telnet") {
    c.telnet = true;
  } else if (key == "console") {
    c.on_console = true;
  } else if (key == "at" && value.size() >= 8) {
    std::int64_t h = 0, m = 0, s = 0, cc = 0;
    Number(value.substr(0, 2), h);
    Number(value.substr(3, 2), m);
    Number(value.substr(6, 2), s);
    if (value.size() >= 11) Number(value.substr(9, 2), cc);
    c.hour = static_cast<int>(Clamp(h, 0, 23));
    c.minute = static_cast<int>(Clamp(m, 0, 59));
    c.second = static_cast<int>(Clamp(s, 0, 59));
    c.hundredths = static_cast<int>(Clamp(cc, 0, 99));
  } else if (key == "pace" && num) {
    c.pace_ms = Clamp(n, 0, kMaxPaceMs);
  } else if (key == "gap" && num) {
    c.gap_ms = Clamp(n, 0, kMaxGapMs);
  } else if (key == "hangup") {
    c.hang_up_after_ms = num ? Clamp(n, 0, kMaxGapMs * 100) : -1;
  } else if (key == "hangin" && num && n >= 0) {
    c.hang_up_at_input = static_cast<std::uint64_t>(n);
  } else if (key == "hangout" && num && n >= 0) {
    c.hang_up_at_output = static_cast<std::uint64_t>(n);
  } else if (key == "refuse" && num) {
    c.refuse_chars_ms = Clamp(n, 0, kMaxRefuseMs);
  } else if (key == "block" && num && n > 0) {
    c.block_limit = static_cast<std::size_t>(n);
  } else if (key == "debug") {
    c.params.push_back("/DEBUG");
  } else if (key == "node") {
    // What a BBS puts there: printable characters (a control character would
    // reach the log lines as it is).
    std::string node;
    for (char ch : value)
      if (ch > ' ' && ch < 0x7F) node += ch;
    c.params.push_back("/N" + node);
  } else if (key == "rasem") {
    c.env["RASEM"] = value == "missing" ? "C:\\NOSEM" : "C:\\SEM.";
    c.dirs.push_back("SEM.");
  } else if (key == "limit" && num && n >= 0) {
    c.write_limit = static_cast<std::uint64_t>(n);
  } else if (key == "fault") {
    ParseFault(value, c);
  } else if (key == "standin" && value == "no") {
    c.stand_in_refused = true;
  } else if (key == "twodoor") {
    std::int64_t ms = 0;
    const std::string_view v = value.substr(0, value.find(':'));
    if (Number(v, ms)) c.other_door_ms = Clamp(ms, 0, kMaxOtherDoorMs);
    c.other_door_replaces = value.ends_with(":mv");
  }
}

// The message as the append leaves it before its lines: cut at the first
// Ctrl-Z among its last 128 bytes.
std::string CutAtCtrlZ(const std::string& m) {
  // For a message of 300 bytes the search starts at 172: a Ctrl-Z at 100 stays as text, one at 200
  // cuts the message to 200 bytes.
  const std::size_t from = m.size() > kCtrlZWindow ? m.size() - kCtrlZWindow : 0;
  const std::size_t z = m.find(static_cast<char>(kCtrlZ), from);
  return z == std::string::npos ? m : m.substr(0, z);
}

// The line ends the message may take for the two lines: CR LF always; LF
// alone when the message ends its lines that way.
std::vector<std::string> LineEnds(const std::string& kept) {
  std::vector<std::string> ends{"\r\n"};
  // One lone LF anywhere is enough to allow the second line end: "a\r\nb\n" may take either,
  // "a\r\nb\r\n" only CR LF.
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (kept[i] == '\n' && (i == 0 || kept[i - 1] != '\r')) {
      ends.push_back("\n");
      break;
    }
  return ends;
}

// Text whose last line has no line end (the lines then start their own).
bool Unended(const std::string& kept) {
  return !kept.empty() && kept.back() != '\r' && kept.back() != '\n' && kept != kByteOrderMark;
}

bool ValidUtf8(std::string_view s) {
  platform::Utf8Check check;
  check.Feed(s);
  return check.valid();
}

// A message in UTF-8: the byte order mark, or high bytes that all form UTF-8.
bool Utf8Message(const std::string& kept) {
  const bool high = std::any_of(kept.begin(), kept.end(),
                                [](char c) { return static_cast<std::uint8_t>(c) >= 0x80; });
  return kept.starts_with(kByteOrderMark) || (high && ValidUtf8(kept));
}

std::size_t Characters(std::string_view s, bool utf8) {
  if (!utf8) return s.size();
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<std::uint8_t>(c) & 0xC0) != 0x80; }));
}

// True when `after` is `kept` and exactly the two lines (after a line end of
// their own where the last line of `kept` has none), in the message's own
// line ends and encoding.
bool AppendedTwoLines(const std::string& kept, const std::string& after, std::string* why) {
  if (after.compare(0, kept.size(), kept) != 0 || after.size() <= kept.size()) {
    *why = "the message text is not kept in front";
    return false;
  }
  const bool utf8 = Utf8Message(kept);
  for (const std::string& end : LineEnds(kept)) {
    const std::string base = Unended(kept) ? kept + end : kept;
    if (after.compare(0, base.size(), base) != 0) continue;
    const std::string added = after.substr(base.size());
    const std::string sig = std::string(kSignature) + end;
    if (added.size() < sig.size() || added.compare(added.size() - sig.size(), sig.size(), sig) != 0)
      continue;
    std::string tag = added.substr(0, added.size() - sig.size());
    if (tag.size() < end.size() || tag.compare(tag.size() - end.size(), end.size(), end) != 0)
      continue;
    tag.resize(tag.size() - end.size());
    // The filters mask with asterisks wherever they match, the prefix and
    // the closing blank included.
    auto as_prepared = [&](std::size_t i, char want) { return tag[i] == want || tag[i] == '*'; };
    bool prefix = tag.size() >= kTagPrefix.size();
    for (std::size_t i = 0; prefix && i < kTagPrefix.size(); ++i)
      prefix = as_prepared(i, kTagPrefix[i]);
    if (!prefix) {
      *why = "the tagline line lacks its prefix";
      return false;
    }
    if (utf8 && !ValidUtf8(added)) {
      *why = "lines that are not UTF-8 in a UTF-8 message";
      return false;
    }
    const std::size_t width = Characters(tag, utf8);
    if (width > kTagWidth) {
      *why = "the tagline line is longer than 70";
      return false;
    }
    if (width < kTagWidth && !as_prepared(tag.size() - 1, ' ')) {
      *why = "the tagline line is cut short";
      return false;
    }
    if (std::any_of(tag.begin(), tag.end(), [](char c) {
          const auto b = static_cast<std::uint8_t>(c);
          return b < 0x20 || b == 0x7F;
        })) {
      *why = "the tagline line holds a control code (a line end, a Ctrl-Z, an escape...)";
      return false;
    }
    return true;
  }
  *why = "not exactly a tagline line and the signature line more";
  return false;
}

// CheckCall rejects both kCutShort and kBroken; they are kept apart so that the report tells an
// unfinished last entry from a malformed one.
enum class LogState { kWhole, kCutShort, kBroken };

// Every entry of DYRA-ERR.LOG whole: an optional header at the start, then
// entries of a date line, "Program Termination", the node and one reason, or
// of a date line, "Run-time error occurred", the node, the code, its class,
// "Address of error:" and the two address lines; each ends with an empty
// line. kCutShort: all is whole but the last entry (or the header), which
// stops short as the file ends.
LogState CheckLog(const std::string& log, std::string* why) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  bool cut_line = false;  // the last line has no line end
  // A log that ends in CR LF gives no extra empty line, because `at` then equals the size.
  // "A\r\nB" gives "A" and "B" with cut_line set. A lone LF does not split a line.
  while (at < log.size()) {
    std::size_t end = log.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(log.substr(at));
      cut_line = true;
      break;
    }
    lines.push_back(log.substr(at, end - at));
    at = end + 2;
  }
  // Static, so the patterns are compiled once and not for every log. Only the digits and their
  // places are checked, not whether the date exists.
  static const std::regex date(R"(Date : \d\d-\d\d-\d\d At \d\d:\d\d:\d\d)");
  static const std::regex node(R"(Node : .{0,3})");
  // Line k of an entry of each kind matches this (empty: any text).
  auto fits = [&](const std::string& line, std::size_t k, bool runtime) {
    switch (k) {
      case 0:
        return std::regex_match(line, date);
      case 1:
        return line == (runtime ? "Run-time error occurred" : "Program Termination");
      case 2:
        return std::regex_match(line, node);
      case 3:
        return !runtime || line.rfind("Exitcode = ", 0) == 0;
      case 4:
        // Here the two kinds part: free text for the class of a run-time error, or the empty line
        // that ends a termination entry.
        return runtime || line.empty();
      case 5:
        return line == "Address of error:";
      case 6:
        return line.rfind("  Segment: ", 0) == 0;
      case 7:
        return line.rfind("  Offset:  ", 0) == 0;
      default:
        // Reached with k = 8, the empty line that ends a run-time entry.
        return line.empty();
    }
  };
  std::size_t i = 0;
  const std::string head = "Error Log Generated by ";
  // Compares only as many characters as both texts have, so a header broken off after "Error Lo"
  // is still known as a header.
  if (!lines.empty() && lines[0].compare(0, std::min(lines[0].size(), head.size()), head, 0,
                                         std::min(lines[0].size(), head.size())) == 0) {
    // Returning for a single line also guarantees that lines[1] exists in the next test.
    if (lines.size() == 1 || (lines.size() == 2 && cut_line && lines[1].empty()))
      return LogState::kCutShort;
    // The second header line is a single blank. With anything else there, i stays 0, the header is
    // held against the date pattern and the log counts as broken.
    if (lines[1] == " ") i = 2;
  }
  while (i < lines.size()) {
    // The prefix alone picks the kind and so the length, 9 or 5 lines; fits then demands the exact
    // wording.
    const bool runtime = i + 1 < lines.size() && lines[i + 1].rfind("Run-time", 0) == 0;
    const std::size_t len = runtime ? 9 : 5;
    for (std::size_t k = 0; k < len; ++k) {
      if (i + k >= lines.size()) return LogState::kCutShort;
      const bool last = i + k + 1 == lines.size();
      // Must come before fits, or half a line would count as broken. A good date line followed by
      // "Program Ter" at the end of the file stops here with k = 1 and gives kCutShort.
      if (last && cut_line) return LogState::kCutShort;  // a line cut anywhere
      if (!fits(lines[i + k], k, runtime)) {
        *why = "an entry that is not whole";
        return LogState::kBroken;
      }
    }
    i += len;
  }
  return LogState::kWhole;
}

// Goes by what was scheduled, not by what happened: the file may be missing even if the fault's
// turn never came.
bool Vanishes(const CallSetup& c, std::string_view path) {
  for (const auto& f : c.faults)
    if (f.kind == platform::DosFault::Kind::kVanish && (f.path == path || f.path == "C:\\NODE"))
      return true;
  return false;
}

// A fault that makes a present MSGTMP look missing to the door's first look
// (a "not found" answer, or the file or its directory taken away): only
// then may a call that found MSGTMP there end with 0 before its set-up.
bool HidesTheMessage(const CallSetup& c) {
  for (const auto& f : c.faults)
    if (f.kind == platform::DosFault::Kind::kError &&
        (f.code == platform::kDosFileNotFound || f.code == platform::kDosPathNotFound))
      return true;
  return Vanishes(c, "C:\\NODE\\MSGTMP");
}

// The code of the run-time error entry in the log ("Exitcode = N"), or -1.
int RunTimeEntryCode(const std::string& log) {
  const std::string mark = "Run-time error occurred\r\n";
  const std::size_t at = log.rfind(mark);
  if (at == std::string::npos) return -1;
  const std::size_t code = log.find("Exitcode = ", at);
  if (code == std::string::npos) return -1;
  std::int64_t n = -1;
  const std::size_t from = code + 11, to = log.find("\r\n", from);
  if (to == std::string::npos || !Number(std::string_view(log).substr(from, to - from), n))
    return -1;
  return static_cast<int>(n);
}

}  // namespace

std::string AppendedByADoor(const std::string& message, const std::string& tag) {
  const std::string kept = CutAtCtrlZ(message);
  bool cr = kept.find('\r') != std::string::npos, lf = kept.find('\n') != std::string::npos;
  const std::string eol = lf && !cr ? "\n" : "\r\n";
  return kept + (Unended(kept) ? eol : "") + std::string(kTagPrefix) + tag + " " + eol +
         std::string(kSignature) + eol;
}

CallSetup ParseCall(std::string_view input) {
  CallSetup c;
  std::size_t nl = input.find('\n');
  std::string_view options = input.substr(0, nl);
  input = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
  // The drop file's name first: a vanish fault names it.
  std::vector<std::string_view> tokens;
  while (!options.empty()) {
    std::size_t sp = options.find(' ');
    std::string_view t = options.substr(0, sp);
    if (!t.empty()) tokens.push_back(t);
    options = sp == std::string_view::npos ? std::string_view() : options.substr(sp + 1);
  }
  for (auto t : tokens)
    if (t.rfind("drop=", 0) == 0) ParseOption(t, c);
  for (auto t : tokens)
    if (t.rfind("drop=", 0) != 0) ParseOption(t, c);

  std::vector<std::string> parts =
      Split(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), 6);
  // Split returns one empty piece even for empty text, which would read as an empty drop file.
  // Clearing it makes an input of options alone use the defaults below.
  if (input.empty()) parts.clear();
  c.drop = parts.size() > 0 ? parts[0] : DefaultDrop();
  c.taglines = parts.size() > 1 ? parts[1] : DefaultTaglines();
  // An empty filter part means no file, whereas an empty tagline or message part makes an empty
  // one.
  if (parts.size() > 2 && !parts[2].empty()) c.ffilter = parts[2];
  if (parts.size() > 3 && !parts[3].empty()) c.pfilter = parts[3];
  c.message = parts.size() > 4 ? parts[4] : std::string("Hello there.\r\n");
  // The sixth piece holds all the remaining text, further separators included, before it is cut to
  // the limit.
  if (parts.size() > 5) c.keys = parts[5].substr(0, kCallKeysMax);
  return c;
}

CallResult RunWholeCall(const CallSetup& c) {
  CallResult r;
  FreshMachine m;
  platform::VirtualMachine& vm = m.vm();
  vm.fossil.call_ms = c.pace_ms;
  vm.clock.SetTime(c.hour, c.minute, c.second, c.hundredths);
  const std::int64_t start = vm.clock.millis();

  if (!c.drop.empty()) vm.WriteFile("NODE/" + c.drop_name, c.drop);
  if (c.taglines) vm.WriteFile("DOOR/TAGLINES.TXT", *c.taglines);
  if (c.ffilter) vm.WriteFile("DOOR/FFILTER.TXT", *c.ffilter);
  if (c.pfilter) vm.WriteFile("DOOR/PFILTER.TXT", *c.pfilter);
  if (c.message) vm.WriteFile("NODE/MSGTMP", *c.message);
  for (const std::string& d : c.dirs) vm.MakeDir(d);
  for (const auto& [k, v] : c.env) vm.dos.env[k] = v;
  vm.dos.params = c.params;

  std::int64_t t = start;
  auto type = [&](std::string_view bytes) {
    if (c.on_console) {
      vm.console.PushKeysAt(t, bytes);
    } else {
      vm.fossil.TypeAt(t, bytes);
    }
  };
  for (char k : c.keys) {
    t += c.gap_ms;
    type(std::string_view(&k, 1));
  }
  for (const auto& [delay, bytes] : c.bursts) {
    t += delay;
    type(bytes);
  }
  r.last_input_ms = t - start;
  if (c.telnet) vm.fossil.SpeakTelnet();
  if (c.hang_up_after_ms >= 0) vm.fossil.carrier_drop_at = t + c.hang_up_after_ms;
  vm.fossil.carrier_drop_at_input = c.hang_up_at_input;
  vm.fossil.carrier_drop_at_output = c.hang_up_at_output;
  vm.fossil.refuse_chars_until = start + c.refuse_chars_ms;
  vm.fossil.block_limit = c.block_limit;
  for (const auto& f : c.faults) vm.faults.Schedule(f);
  if (c.write_limit) vm.faults.set_write_limit(*c.write_limit);
  vm.disk().set_refuse_stand_in(c.stand_in_refused);
  if (c.other_door_ms >= 0 && c.message) {
    const std::string theirs = AppendedByADoor(*c.message, std::string(kOtherDoorsTag));
    const bool replaces = c.other_door_replaces;
    vm.disk().LockElsewhere("/NODE/MSGTMP", start + c.other_door_ms,
                            [&r, theirs, replaces](platform::MemoryDisk& disk) {
                              if (replaces) disk.Remove("/NODE/MSGTMP");
                              disk.WriteFile("/NODE/MSGTMP", theirs);
                              r.other_door_appended = true;
                            });
  }
  vm.clock.set_runaway_limit(r.last_input_ms + kCallTailMs);

  try {
    r.code = app::RunProgramMain();
  } catch (const platform::DosKilled&) {
    r.killed = true;  // dead where it stood: MSGTMP is what it left
  } catch (const platform::VirtualSpin& s) {
    std::fprintf(stderr, "hang: %s\n", s.what());
    std::abort();
  } catch (const platform::VirtualRunaway&) {
    // A local call waits for a key until its time runs out, however long
    // the drop file gives it; anything else waiting that long is hung.
    if (!(kit::DoorInfo.LocalMode && kit::DoorInfo.TimeLeft > 0)) {
      std::fprintf(stderr, "hang: the call went on %lld ms past its caller's last key\n",
                   static_cast<long long>(kCallTailMs));
      std::abort();
    }
    r.waits_for_time_limit = true;
  }
  r.killed = r.killed || vm.faults.killed();
  r.dos_calls = vm.faults.calls();
  r.elapsed_ms = vm.clock.millis() - start;
  r.setup_reached = app::SetupReached() == app::SetupStep::kDone;
  r.tag_accepted = app::App.TagAccepted;
  r.message = vm.disk().ReadFile("/NODE/MSGTMP");
  r.error_log = vm.disk().ReadFile("/NODE/DYRA-ERR.LOG");
  return r;
}

std::string CheckCall(const CallSetup& c, const CallResult& r) {
  std::string why;
  const bool msg_may_vanish = Vanishes(c, "C:\\NODE\\MSGTMP");
  // The message as this door found it at the append: with the other door's
  // lines once that door let its lock go.
  std::optional<std::string> before = c.message;
  if (before && r.other_door_appended)
    before = AppendedByADoor(*before, std::string(kOtherDoorsTag));
  if (r.killed) {
    if (!c.message || !r.message || *r.message == *c.message || *r.message == *before) return "";
    // Killed between the lines and the cut of an append in place, the
    // message shows its two lines and, behind a Ctrl-Z, what is left of the
    // old tail: the text ends at that Ctrl-Z.
    if (!AppendedTwoLines(CutAtCtrlZ(*before), CutAtCtrlZ(*r.message), &why))
      return "MSGTMP after a kill: " + why;
    return "";
  }
  if (!r.waits_for_time_limit) {
    const bool reason = std::find(std::begin(kReasonCodes), std::end(kReasonCodes), r.code) !=
                        std::end(kReasonCodes);
    const bool run_time =
        std::any_of(std::begin(kRunTimeErrors), std::end(kRunTimeErrors),
                    [&](std::uint16_t e) { return kit::RunTimeExitCode(e) == r.code; });
    if (!reason && !run_time)
      return "exit code " + std::to_string(r.code) + " is neither the door's nor a run-time error";
    if (r.elapsed_ms > r.last_input_ms + kCallTailMs) return "the call took too long";
  }
  if (!c.message) {
    if (r.message) return "a MSGTMP appeared";
  } else if (!r.message) {
    if (!msg_may_vanish) return "MSGTMP is gone";
  } else if (*r.message != *c.message && *r.message != *before) {
    if (r.waits_for_time_limit || (r.code != 0 && r.code != 1))
      return "MSGTMP changed in a run that ended with " + std::to_string(r.code);
    if (!AppendedTwoLines(CutAtCtrlZ(*before), *r.message, &why)) return "MSGTMP: " + why;
  } else if (r.code == 0 && !r.waits_for_time_limit) {
    // Nothing appended and a success for the BBS: only when the caller said
    // no, or the door could not see the message at all.
    if (r.tag_accepted) return "exit 0 with a tagline chosen and nothing appended";
    if (!r.setup_reached && !HidesTheMessage(c))
      return "exit 0 before the set-up, nothing appended, though MSGTMP was there";
  }
  if (r.error_log && !r.waits_for_time_limit) {
    const int error = RunTimeEntryCode(*r.error_log);
    if (error > 0 && r.code != kit::RunTimeExitCode(static_cast<std::uint16_t>(error)))
      return "a run-time error " + std::to_string(error) + " ended with " + std::to_string(r.code);
  }
  if (r.error_log) {
    const LogState log = CheckLog(*r.error_log, &why);
    if (log == LogState::kBroken) return "DYRA-ERR.LOG: " + why;
    if (log == LogState::kCutShort) return "DYRA-ERR.LOG: an entry cut short";
  }
  return "";
}

}  // namespace tvfuzz
