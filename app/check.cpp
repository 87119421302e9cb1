// tvtag --check: runs the door's own start-up, set-up and file reads over a
// dry-run Dos and writes the sysop's report of what a run would do; main.cpp
// calls it for --check. A probe gathers the facts (the run, the parts it
// does not reach, the machine's names and answers), and the report prints
// them without asking anything more.
#include "app/check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "app/append.h"
#include "app/cli.h"
#include "app/door.h"
#include "app/filters.h"
#include "app/state.h"
#include "app/taglines.h"
#include "app/termination.h"
#include "kit/bbs/nodedir.h"
#include "kit/core/debuglog.h"
#include "kit/core/door_info.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "kit/io/input.h"
#include "platform/dry_run.h"
#include "platform/services.h"
#include "platform/textfile.h"

namespace app {
namespace {

constexpr std::size_t kLabelWidth = 15;         // the report's first column
constexpr std::size_t kErrorLogReasonLine = 3;  // of an entry: date, kind, node, reason

// How one part of the run would end: not at all, or with `code`.
struct End {
  bool ends = false;
  int code = 0;        // the exit code
  bool fault = false;  // a run-time error
  int error = 0;       // its DOS or I/O error code
  std::string text;    // what the end means, as the report says it
};

// The parts of the run the check goes through, in the run's order.
enum class Stage {
  kSetUp,     // start-up, the message test, the kit's set-up, the first watch
  kTaglines,  // TAGLINES.TXT, once the caller answers Y
  kFFilter,   // FFILTER.TXT, once the caller has chosen a tagline
  kPFilter,   // PFILTER.TXT, then
  kMessage,   // MSGTMP opened for the append, last
};

// Runs `part` as a program of its own; how it ended. The runner's record
// tells a run-time error apart whatever the exit chain does with the fault
// location.
End RunPart(const std::function<void()>& part) {
  End e;
  e.code = kit::RunProgram(part);
  e.fault = kit::g_run.RunTime;
  e.error = kit::g_run.ExitCode;
  kit::g_run.ErrorAddr = kit::FaultLocation{};
  e.ends = e.code != 0 || e.fault;
  return e;
}

// The text of a run-time error without its class label ("File not found").
std::string ErrorWords(int code) {
  const std::string text(ErrorClassText(static_cast<std::uint16_t>(code)));
  const std::size_t colon = text.find(':');
  return colon == std::string::npos ? text : text.substr(colon + 1);
}

// What an end means, in the error log's words (a file's directory left out),
// unless the check has words of its own for it.
void NameEnd(End& e) {
  if (!e.text.empty()) return;
  if (e.fault) {
    e.text = "a run-time error: " + ErrorWords(e.error);
    return;
  }
  e.text = ReasonLogText(static_cast<std::uint8_t>(e.code));
  const std::string_view dir = App.AppDir.view();
  if (!dir.empty() && std::string_view(e.text).starts_with(dir)) e.text.erase(0, dir.size());
}

std::string Path(std::string_view dos_name) {
  return platform::dos().LinuxPath(dos_name);
}

// What a filter file holds: entries, and those skipped as only asterisks.
struct FilterCount {
  bool reached = false;  // looked at
  bool present = false;
  std::uint32_t entries = 0;
  std::uint32_t skipped = 0;
  End end;
  std::string path;  // Linux path
};

// A filter pass's look at its file: there or not, opened, read to its end.
void CountFilter(FilterCount& f, const char* name, platform::TextFile& file, void (*open)()) {
  f.reached = true;
  f.present = kit::FileExists(App.AppDir + name);
  if (!f.present) return;
  open();
  while (!SkipToEof(file)) {
    const std::string entry = ReadTextLine(file, kFilterEntryWidth);
    ++f.entries;
    if (entry.find_first_not_of('*') == std::string::npos) ++f.skipped;
  }
  kit::CheckIo(file.Close());
}

struct TaglineCount {
  bool reached = false;
  bool opened = false;
  std::uint16_t open_error = 0;  // why it could not be opened
  std::uint32_t lines = 0;       // non-blank lines
  std::uint32_t distinct = 0;    // different ones, counted up to ten
  End end;
  std::string path;  // Linux path
};

// The first gathering's look at TAGLINES.TXT: opened, counted to its end.
void CountTaglines(TaglineCount& t) {
  t.reached = true;
  OpenTaglineFile();
  t.opened = true;
  std::set<std::string> seen;
  std::string line;
  while (!SkipToEof(App.TaglineFile)) {
    ReadTextLine(App.TaglineFile, kTagWidth, line);
    ++t.lines;
    if (seen.size() < kTagSlots) seen.insert(PrintableTagline(line));
  }
  t.distinct = static_cast<std::uint32_t>(seen.size());
  if (t.lines == 0) ExitTaglinesEmpty();
}

struct MessageCheck {
  bool reached = false;
  End end;
};

// The append's opening of MSGTMP, which reads it and opens it for writing.
void OpenMessage(MessageCheck& m) {
  m.reached = true;
  OpenMessageFile();
}

void CloseAll() {
  CloseTaglineFile();
  if (App.FFilterFile.is_open()) App.FFilterFile.Close();
  if (App.PFilterFile.is_open()) App.PFilterFile.Close();
  if (App.Message.is_open()) {
    platform::dos().Close(App.Message.handle);
    App.Message.handle = -1;
  }
}

using DebugLineCounts = std::vector<std::pair<std::string, std::uint32_t>>;

// The lines each debug log would get, by its path.
DebugLineCounts DebugLines(const platform::DryRunDos& dry) {
  DebugLineCounts logs;
  for (const auto& w : dry.written()) {
    if (!w.path.ends_with(".MXD") || w.bytes.empty()) continue;
    std::uint32_t lines = 0;
    for (std::size_t at = 0; (at = w.bytes.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    logs.emplace_back(w.path, lines);
  }
  return logs;
}

// "can be written", or why not.
std::string Writable(const CheckProbe& probe, const std::string& path) {
  const std::string why = probe.why_not_writable ? probe.why_not_writable(path) : "";
  return why.empty() ? "can be written" : "cannot be written (" + why + ")";
}

// The reason line of the error-log entry the run would have added.
std::string EntryReason(const platform::DryRunDos::Written& w) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = w.bytes.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(w.bytes.substr(from, at - from));
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i].starts_with("Date : ") && i + kErrorLogReasonLine < lines.size())
      return lines[i + 1] + ": " + lines[i + kErrorLogReasonLine];
  }
  return {};
}

// Everything the report tells, gathered by the probe: what the run does,
// and the names and answers of the machine it would do it on.
struct Facts {
  std::string here;             // the current directory's Linux path
  std::string node_dir;         // /P's value, when it was given
  bool message = false;         // MSGTMP is there
  std::string message_path;     // Linux path
  std::string message_why_not;  // why the system would refuse writing it
  bool started = false;         // the start-up stages went through
  SetupStep step = SetupStep::kNotStarted;
  DropFile drop = DropFile::kNone;
  std::string drop_path;         // Linux path
  bool drop_named = false;       // by /P
  std::string drops_looked_for;  // the names looked for, without one
  kit::DoorInfoRecord call;      // the kit's record once the run is over
  std::int16_t minutes = 0;      // left, before the first watch counts one
  bool local_on_port = false;    // LocalDropFileOnPort
  std::string local_call;        // the probe's words for a local call
  bool unattended = false;       // a local call without a terminal for the sysop
  std::string connection;        // the probe's words for a call on a port
  std::string not_tried;         // what the run would try that the check did not
  DoorDir door;                  // as the run chooses it
  std::string door_path;         // Linux path
  End setup;                     // the end of the first stage
  TaglineCount tags;
  FilterCount ffilter, pfilter;
  MessageCheck msg;
  std::string error_log;           // Linux path
  std::string error_log_writable;  // Writable's words
  std::string entry_reason;        // of the entry the run would add
  std::string debug_log;           // Linux path
  std::string debug_log_writable;
  DebugLineCounts debug_lines;        // what the run would add to each debug log
  std::vector<std::string> run_said;  // the run's lines on standard error
};

// The run as far as it goes without a caller, ending where it would end,
// the termination hook and all: the start-up, the message test, the kit's
// set-up and its first watch, then what the caller's Y opens (the tagline
// file) and what a chosen line opens (the filters, then MSGTMP). The end
// belongs to the last part the run reached.
void ProbeTheRun(Facts& f, const platform::DryRunDos& dry) {
  bool set_up = false;
  DebugLineCounts debug_at_message;
  End run = RunPart([&] {
    StartupStages();
    f.started = true;
    ResetAppState();
    f.message = MessageFileThere();
    debug_at_message = DebugLines(dry);
    KitSetup();
    f.minutes = kit::DoorInfo.TimeLeft;  // before the watch counts the first minute
    set_up = true;
    kit::DoorWatch();  // as the first screen's output does
    CountTaglines(f.tags);
    CountFilter(f.ffilter, kFFilterName, App.FFilterFile, OpenFFilterFile);
    CountFilter(f.pfilter, kPFilterName, App.PFilterFile, OpenPFilterFile);
    if (f.message) OpenMessage(f.msg);
  });
  CloseAll();
  // What the run says ends with its end; the parts looked at after it say
  // nothing the run would.
  f.run_said = dry.stderr_lines();
  f.step = SetupReached();
  if (!set_up) f.minutes = kit::DoorInfo.TimeLeft;
  if (!f.started) f.message = MessageFileThere();
  f.drop = f.started ? FindDropFile() : DropFile::kNone;
  if (f.started && f.drop == DropFile::kNone) run.text = "no drop file";
  f.unattended = f.step == SetupStep::kDropFileRead && run.code == kit::kExitCarrierLost &&
                 LocalCallWithoutTerminal();
  if (f.unattended) run.text = "Carrier Lost: a local call, and no terminal for the sysop";
  if (!f.message) f.debug_lines = std::move(debug_at_message);

  if (f.msg.reached) {
    f.msg.end = run;
  } else if (f.pfilter.reached) {
    f.pfilter.end = run;
  } else if (f.ffilter.reached) {
    f.ffilter.end = run;
  } else if (f.tags.reached) {
    f.tags.end = run;
  } else {
    f.setup = run;
  }
}

// The parts the run did not reach, each looked at on its own.
void ProbeTheRest(Facts& f) {
  f.door = DoorDirectory();
  App.AppDir = f.door.dir;
  if (!f.tags.reached) f.tags.end = RunPart([&] { CountTaglines(f.tags); });
  if (!f.tags.opened) {
    platform::TextFile file;
    f.tags.open_error = file.Reset(App.AppDir + kTaglineFileName);
  }
  if (!f.ffilter.reached)
    f.ffilter.end =
        RunPart([&] { CountFilter(f.ffilter, kFFilterName, App.FFilterFile, OpenFFilterFile); });
  if (!f.pfilter.reached)
    f.pfilter.end =
        RunPart([&] { CountFilter(f.pfilter, kPFilterName, App.PFilterFile, OpenPFilterFile); });
  if (!f.msg.reached && f.message) f.msg.end = RunPart([&] { OpenMessage(f.msg); });
  CloseAll();
}

// The names of the files and what the machine says of them and of the
// connection, once the run and the parts after it are over.
void ProbeTheMachine(Facts& f, const CheckProbe& probe, platform::DryRunDos& dry) {
  f.here = Path(".");
  if (kit::g_nodedir.Given) f.node_dir = kit::g_nodedir.Path.str();
  f.message_path = Path(kMessageFileName);
  if (probe.why_not_writable) f.message_why_not = probe.why_not_writable(f.message_path);
  f.call = kit::DoorInfo;
  f.local_on_port = LocalDropFileOnPort();
  if (f.drop == DropFile::kNone) {
    f.drops_looked_for = DropFilesLookedFor();
  } else {
    f.drop_path = Path(DropFileName(f.drop));
    f.drop_named = !kit::GivenDropFile().empty() && Path(kit::GivenDropFile()) == f.drop_path;
  }
  if (f.step >= SetupStep::kDropFileRead && f.call.LocalMode && probe.local_call)
    f.local_call = probe.local_call();
  if (f.step >= SetupStep::kDropFileRead && !f.call.LocalMode)
    f.connection = probe.connection ? probe.connection(f.call.ComPort) : "?";
  if (f.step >= SetupStep::kPortStarted && !f.call.LocalMode && probe.not_tried)
    f.not_tried = probe.not_tried(f.call.ComPort);
  f.door_path = Path(App.AppDir);
  f.tags.path = Path(App.AppDir + "TAGLINES.TXT");
  f.ffilter.path = Path(App.AppDir + kFFilterName);
  f.pfilter.path = Path(App.AppDir + kPFilterName);
  for (End* e : {&f.setup, &f.tags.end, &f.ffilter.end, &f.pfilter.end, &f.msg.end}) NameEnd(*e);
  f.error_log = Path(kErrorLogName);
  f.error_log_writable = Writable(probe, f.error_log);
  if (const auto* w = dry.WrittenTo(kErrorLogName)) f.entry_reason = EntryReason(*w);
  f.debug_log = Path(kit::DebugLogName());
  f.debug_log_writable = Writable(probe, f.debug_log);
  if (f.message) f.debug_lines = DebugLines(dry);
}

class Report {
 public:
  // The label, then the value from the second column on, on one line
  // (however long: a script greps it whole).
  void Field(std::string_view label, std::string_view value) {
    std::string l(label);
    l.resize(std::max(l.size(), kLabelWidth), ' ');
    Line(l + std::string(value));
  }
  void Line(std::string_view line) { text_ += Printable(line) + "\n"; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

std::string DoorDirWhy(DoorDirFrom from) {
  switch (from) {
    case DoorDirFrom::kProgram:
      return "beside the program";
    case DoorDirFrom::kEnv:
      return "MX_DOOR_DIR: no TAGLINES.TXT beside the program";
    case DoorDirFrom::kConfig:
      return "installed: no TAGLINES.TXT beside the program";
  }
  return {};
}

std::string Plural(std::uint32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void ReportHead(Report& r, const Facts& f) {
  r.Line("tvtag --check in " + f.here + ": what a run would do here");
  r.Line("(nothing is written, no connection is opened, no one is waited for)");
  r.Line("");
  if (!f.node_dir.empty()) r.Field("Node directory", f.here + " (/P" + f.node_dir + ")");
  if (!f.message) {
    r.Field("MSGTMP", "none: the run would end at once, nothing to do");
  } else if (f.msg.end.ends) {
    r.Field("MSGTMP", f.message_path + ": cannot be opened for appending" +
                          (f.message_why_not.empty() ? "" : " (" + f.message_why_not + ")"));
  } else {
    r.Field("MSGTMP", f.message_path);
  }
}

// The drop file and what it says of the caller; then where the caller is.
void ReportCall(Report& r, const Facts& f) {
  const kit::DoorInfoRecord& d = f.call;
  if (!f.started) {
    r.Field("Drop file", "not looked for: the start-up ends first");
  } else if (f.drop == DropFile::kNone) {
    r.Field("Drop file", "none: no " + f.drops_looked_for + " here");
  } else {
    r.Field("Drop file", f.drop_path + (f.drop_named ? " (named by /P)" : ""));
    if (f.step < SetupStep::kDropFileRead) {
      r.Field("", "cannot be read (" + f.setup.text + ")");
    } else {
      std::string caller(d.UserName);
      if (!d.Location.empty()) caller += ", " + d.Location.str();
      r.Field("  caller", caller.empty() ? "(no name)" : caller);
      std::string line = d.LocalMode ? "a local call" : "COM" + std::to_string(d.ComPort + 1);
      if (f.local_on_port) line += " (the drop file says a local call; COM1's connection takes it)";
      if (!d.BaudString.empty()) line += ", " + d.BaudString.str();
      r.Field("  line", line);
      r.Field("  ANSI", d.Ansi ? "yes" : "no");
      r.Field("  minutes left", std::to_string(f.minutes));
      r.Field("  node", d.THISNODE.str());
    }
  }
  if (f.step < SetupStep::kDropFileRead) {
    r.Field("Connection", "not known without the drop file");
  } else if (d.LocalMode) {
    r.Field("Connection",
            "none needed: a local call" + (f.local_call.empty() ? "" : " (" + f.local_call + ")") +
                (f.unattended ? "; no terminal for the sysop's screen and keys" : ""));
  } else {
    r.Field("Connection", f.connection);
  }
}

void ReportFilter(Report& r, const char* label, const FilterCount& f) {
  if (!f.present) {
    r.Field(label, "none (" + f.path + "): no filtering of that kind");
  } else if (f.end.ends && f.end.fault) {
    r.Field(label, f.path + ": cannot be read (" + f.end.text + ")");
  } else if (f.end.ends) {
    r.Field(label, f.path + ": cannot be opened");
  } else {
    std::string v = f.path + ": " + Plural(f.entries, "entry", "entries");
    if (f.skipped) v += ", " + std::to_string(f.skipped) + " of them only asterisks (skipped)";
    r.Field(label, v);
  }
}

// The door directory and the files the door reads there.
void ReportDoorFiles(Report& r, const Facts& f) {
  r.Field("Door directory", f.door_path + " (" + DoorDirWhy(f.door.from) + ")");
  const TaglineCount& t = f.tags;
  if (!t.opened) {
    r.Field("TAGLINES.TXT",
            t.path + ": cannot be opened (" + kit::DosErrorWords(t.open_error) + ")");
  } else if (t.end.fault) {
    r.Field("TAGLINES.TXT", t.path + ": cannot be read (" + t.end.text + ")");
  } else if (t.lines == 0) {
    r.Field("TAGLINES.TXT", t.path + ": holds no tagline");
  } else {
    std::string v = t.path + ": " + Plural(t.lines, "tagline", "taglines");
    if (t.distinct >= kTagSlots) {
      v += ", ten or more different";
    } else {
      v += ", " + std::to_string(t.distinct) + " different: a list shows " +
           std::to_string(t.distinct);
    }
    r.Field("TAGLINES.TXT", v);
  }
  ReportFilter(r, "FFILTER.TXT", f.ffilter);
  ReportFilter(r, "PFILTER.TXT", f.pfilter);
}

// The logs, and what the run would say on standard error.
void ReportLogs(Report& r, const Facts& f) {
  r.Field("Error log", f.error_log + ": " + f.error_log_writable);
  if (!f.entry_reason.empty())
    r.Field("", (f.message ? "the run would add: " : "with a MSGTMP, the run would add: ") +
                    f.entry_reason);
  r.Field("Debug log", f.call.DebugLog ? "on" : "off (on with /DEBUG or MX_DEBUG=ON)");
  r.Field("", f.debug_log + ": " + f.debug_log_writable);
  for (const auto& [path, lines] : f.debug_lines)
    r.Field("", "the run would add " + Plural(lines, "line", "lines") + " to " + path);
  if (!f.run_said.empty()) {
    r.Line("");
    r.Line(f.message ? "On standard error the run would say:"
                     : "On standard error a run with a MSGTMP would say:");
    for (const std::string& line : f.run_said) r.Line("  " + line);
  }
}

// The caller's end, as the report's last line says it.
std::string When(Stage stage) {
  switch (stage) {
    case Stage::kSetUp:
      return " at once";
    case Stage::kTaglines:
      return " once the caller answers Y";
    case Stage::kFFilter:
    case Stage::kPFilter:
    case Stage::kMessage:
      break;
  }
  return " once the caller has chosen a tagline";
}

// The first end the run would come to, and where.
struct FirstEnd {
  const End* end = nullptr;  // none: the door would run
  Stage stage = Stage::kSetUp;
};
FirstEnd FirstEndOf(const Facts& f) {
  const std::pair<const End*, Stage> stages[] = {{&f.setup, Stage::kSetUp},
                                                 {&f.tags.end, Stage::kTaglines},
                                                 {&f.ffilter.end, Stage::kFFilter},
                                                 {&f.pfilter.end, Stage::kPFilter},
                                                 {&f.msg.end, Stage::kMessage}};
  for (const auto& [end, stage] : stages)
    if (end->ends) return {end, stage};
  return {};
}

// The exit code the run would end with, and the report's last lines on it.
int ReportExitCode(Report& r, const Facts& f) {
  const FirstEnd first = FirstEndOf(f);
  std::string after_message =
      first.end ? std::to_string(first.end->code) + When(first.stage) + " (" + first.end->text + ")"
                : "0 after the caller's answer: the door would run";
  // A port the run would connect, listen on or open itself: the code above
  // holds only if that goes well.
  if (!f.not_tried.empty()) after_message += "; not tried: " + f.not_tried;
  r.Line("");
  if (!f.started) {  // the start-up itself ends the run, before the message test
    r.Field("Exit code", after_message);
    return f.setup.code;
  }
  if (!f.message) {
    r.Field("Exit code", "0 at once: no MSGTMP, nothing to do");
    r.Field("", "with a MSGTMP: " + after_message);
    return 0;
  }
  r.Field("Exit code", after_message);
  return first.end ? first.end->code : 0;
}

// The check's Dos over the installed machine's, installed for as long as
// this lives; the machine as it was afterwards.
class DryRunMachine {
 public:
  explicit DryRunMachine(const CheckProbe& probe)
      : machine_(platform::Installed()), dry_(*machine_.dos) {
    if (probe.why_not_writable)
      dry_.set_write_check([&probe](const std::string& path) {
        return probe.why_not_writable(path).empty() ? platform::kDosOk : platform::kDosAccessDenied;
      });
    platform::Machine checked = machine_;
    checked.dos = &dry_;
    platform::Install(checked);
  }
  ~DryRunMachine() { platform::Install(machine_); }
  DryRunMachine(const DryRunMachine&) = delete;
  DryRunMachine& operator=(const DryRunMachine&) = delete;

  platform::DryRunDos& dos() { return dry_; }

 private:
  const platform::Machine machine_;
  platform::DryRunDos dry_;
};

}  // namespace

CheckResult CheckDoor(const CheckProbe& probe) {
  DryRunMachine machine(probe);
  ResetDoorState();
  Facts facts;
  ProbeTheRun(facts, machine.dos());
  ProbeTheRest(facts);
  ProbeTheMachine(facts, probe, machine.dos());

  Report r;
  ReportHead(r, facts);
  ReportCall(r, facts);
  ReportDoorFiles(r, facts);
  ReportLogs(r, facts);
  CheckResult result;
  result.code = ReportExitCode(r, facts);
  result.report = r.text();
  return result;
}

int RunCheck(const CheckProbe& probe, std::FILE* out, std::FILE* err) {
  const CheckResult result = CheckDoor(probe);
  errno = 0;
  if (std::fwrite(result.report.data(), 1, result.report.size(), out) == result.report.size() &&
      std::fflush(out) == 0)
    return result.code;
  std::fprintf(err, "%s: cannot write to standard output: %s\n", program_invocation_short_name,
               std::strerror(errno));
  return 1;
}

}  // namespace app
