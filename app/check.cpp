// tvtag --check: runs the door's own start-up, set-up and file reads over a
// dry-run Dos and writes the sysop's report of what a run would do; main.cpp
// calls it for --check.
#include "app/check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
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
#include "kit/bbs/debuglog.h"
#include "kit/bbs/nodedir.h"
#include "kit/bbs/startup.h"
#include "kit/core/door_info.h"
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
  std::string why;     // what the end means, where the error log's words would mislead
};

// The check's own exit procedure, first in the chain once the kit's start-up
// has installed its own: it sees whether the run ends by a run-time error
// before the termination hook clears the fault location.
kit::Hook g_chain = nullptr;
bool g_fault = false;

void NoteHowItEnds() {
  g_fault = kit::g_run.ErrorAddr.set;
  if (g_chain) g_chain();
}

// Runs `part` as a program of its own; how it ended. The fault location
// survives an end without the termination hook in the chain.
End RunPart(const std::function<void()>& part, bool* chained = nullptr) {
  g_fault = false;
  g_chain = nullptr;
  const int code = kit::RunProgram([&] { part(); });
  End e;
  e.fault = chained && *chained ? g_fault : kit::g_run.ErrorAddr.set;
  kit::g_run.ErrorAddr = kit::FaultLocation{};
  e.code = code;
  e.error = kit::g_run.ExitCode;
  e.ends = code != 0 || e.fault;
  return e;
}

// The text of a run-time error without its class label ("File not found").
std::string ErrorWords(int code) {
  const std::string text(ErrorClassText(static_cast<std::uint16_t>(code)));
  const std::size_t colon = text.find(':');
  return colon == std::string::npos ? text : text.substr(colon + 1);
}

// What an end means, in the error log's words (a file's directory left out).
std::string EndText(const End& e) {
  if (!e.why.empty()) return e.why;
  if (e.fault) return "a run-time error: " + ErrorWords(e.error);
  std::string text(ReasonLogText(static_cast<std::uint8_t>(e.code)));
  const std::string_view dir = App.AppDir.view();
  if (!dir.empty() && std::string_view(text).starts_with(dir)) text.erase(0, dir.size());
  return text;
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
  std::uint32_t lines = 0;     // non-blank lines
  std::uint32_t distinct = 0;  // different ones, counted up to ten
  End end;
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

// The lines each debug log would get, by its path.
std::vector<std::pair<std::string, std::uint32_t>> DebugLines(const platform::DryRunDos& dry) {
  std::vector<std::pair<std::string, std::uint32_t>> logs;
  for (const auto& w : dry.written()) {
    if (!w.path.ends_with(".MXD") || w.bytes.empty()) continue;
    std::uint32_t lines = 0;
    for (std::size_t at = 0; (at = w.bytes.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    logs.emplace_back(w.path, lines);
  }
  return logs;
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

void DescribeFilter(Report& r, const char* label, const char* name, const FilterCount& f) {
  const std::string path = Path(App.AppDir + name);
  if (!f.present) {
    r.Field(label, "none (" + path + "): no filtering of that kind");
  } else if (f.end.ends && f.end.fault) {
    r.Field(label, path + ": cannot be read (" + EndText(f.end) + ")");
  } else if (f.end.ends) {
    r.Field(label, path + ": cannot be opened");
  } else {
    std::string v = path + ": " + Plural(f.entries, "entry", "entries");
    if (f.skipped) v += ", " + std::to_string(f.skipped) + " of them only asterisks (skipped)";
    r.Field(label, v);
  }
}

// The caller's end, as the report's last line says it.
std::string When(int part) {
  switch (part) {
    case 0:
      return " at once";
    case 1:
      return " once the caller answers Y";
    default:
      return " once the caller has chosen a tagline";
  }
}

}  // namespace

CheckResult CheckDoor(const CheckProbe& probe) {
  const platform::Machine machine = platform::Installed();
  platform::DryRunDos dry(*machine.dos);
  if (probe.why_not_writable)
    dry.set_write_check([&](const std::string& path) {
      return probe.why_not_writable(path).empty() ? platform::kDosOk : platform::kDosAccessDenied;
    });
  platform::Machine checked = machine;
  checked.dos = &dry;
  platform::Install(checked);
  struct Restore {
    const platform::Machine& m;
    ~Restore() { platform::Install(m); }
  } restore{machine};
  ResetDoorState();

  // The run as far as it goes without a caller, ending where it would end,
  // the termination hook and all: the start-up, the message test, the kit's
  // set-up and its first watch, then what the caller's Y opens (the tagline
  // file) and what a chosen line opens (the filters, then MSGTMP).
  bool started = false, message = false, set_up = false;
  std::int16_t minutes = 0;
  TaglineCount tags;
  FilterCount ffilter, pfilter;
  MessageCheck msg;
  std::vector<std::pair<std::string, std::uint32_t>> debug_at_message;
  End run = RunPart(
      [&] {
        StartupStages();
        g_chain = kit::g_run.ExitProc;
        kit::g_run.ExitProc = NoteHowItEnds;
        started = true;
        ResetAppState();
        message = MessageFileThere();
        debug_at_message = DebugLines(dry);
        KitSetup();
        minutes = kit::DoorInfo.TimeLeft;  // before the watch counts the first minute
        set_up = true;
        kit::DoorWatch();  // as the first screen's output does
        CountTaglines(tags);
        CountFilter(ffilter, kFFilterName, App.FFilterFile, OpenFFilterFile);
        CountFilter(pfilter, kPFilterName, App.PFilterFile, OpenPFilterFile);
        if (message) OpenMessage(msg);
      },
      &started);
  CloseAll();
  // What the run says ends with its end; the parts looked at after it say
  // nothing the run would.
  const std::size_t run_said = dry.stderr_lines().size();
  const SetupStep step = SetupReached();
  if (!set_up) minutes = kit::DoorInfo.TimeLeft;
  if (!started) message = MessageFileThere();
  const DropFile drop = started ? FindDropFile() : DropFile::kNone;
  if (started && drop == DropFile::kNone) run.why = "no drop file";

  // The end belongs to the last part the run reached; the parts after it
  // are looked at on their own, for the report.
  End setup;
  if (msg.reached) {
    msg.end = run;
  } else if (pfilter.reached) {
    pfilter.end = run;
  } else if (ffilter.reached) {
    ffilter.end = run;
  } else if (tags.reached) {
    tags.end = run;
  } else {
    setup = run;
  }
  const DoorDir door = DoorDirectory();
  App.AppDir = door.dir;
  if (!tags.reached) tags.end = RunPart([&] { CountTaglines(tags); });
  if (!ffilter.reached)
    ffilter.end =
        RunPart([&] { CountFilter(ffilter, kFFilterName, App.FFilterFile, OpenFFilterFile); });
  if (!pfilter.reached)
    pfilter.end =
        RunPart([&] { CountFilter(pfilter, kPFilterName, App.PFilterFile, OpenPFilterFile); });
  if (!msg.reached && message) msg.end = RunPart([&] { OpenMessage(msg); });
  CloseAll();

  const auto& d = kit::DoorInfo;
  Report r;
  r.Line("tvtag --check in " + Path(".") + ": what a run would do here");
  r.Line("(nothing is written, no connection is opened, no one is waited for)");
  r.Line("");
  if (kit::g_nodedir.Given)
    r.Field("Node directory", Path(".") + " (/P" + kit::g_nodedir.Path.str() + ")");
  const std::string msgpath = Path(kMessageFileName);
  if (!message) {
    r.Field("MSGTMP", "none: the run would end at once, nothing to do");
  } else if (msg.end.ends) {
    const std::string why = probe.why_not_writable ? probe.why_not_writable(msgpath) : "";
    r.Field("MSGTMP", msgpath + ": cannot be opened for appending" +
                          (why.empty() ? std::string() : " (" + why + ")"));
  } else {
    r.Field("MSGTMP", msgpath);
  }

  if (!started) {
    r.Field("Drop file", "not looked for: the start-up ends first");
  } else if (drop == DropFile::kNone) {
    r.Field("Drop file", "none: no " + DropFilesLookedFor() + " here");
  } else {
    const bool named =
        !kit::GivenDropFile().empty() && Path(kit::GivenDropFile()) == Path(DropFileName(drop));
    r.Field("Drop file", Path(DropFileName(drop)) + (named ? " (named by /P)" : ""));
    if (step < SetupStep::kDropFileRead) {
      r.Field("", "cannot be read (" + EndText(setup) + ")");
    } else {
      std::string caller(d.UserName);
      if (!d.Location.empty()) caller += ", " + d.Location.str();
      r.Field("  caller", caller.empty() ? "(no name)" : caller);
      std::string line = d.LocalMode ? "a local call" : "COM" + std::to_string(d.ComPort + 1);
      if (LocalDropFileOnPort())
        line += " (the drop file says a local call; COM1's connection takes it)";
      if (!d.BaudString.empty()) line += ", " + d.BaudString.str();
      r.Field("  line", line);
      r.Field("  ANSI", d.Ansi ? "yes" : "no");
      r.Field("  minutes left", std::to_string(minutes));
      r.Field("  node", d.THISNODE.str());
    }
  }

  if (step >= SetupStep::kDropFileRead) {
    if (d.LocalMode) {
      const std::string where = probe.local_call ? probe.local_call() : "";
      r.Field("Connection",
              "none needed: a local call" + (where.empty() ? "" : " (" + where + ")"));
    } else {
      r.Field("Connection", probe.connection ? probe.connection(d.ComPort) : "?");
    }
  } else {
    r.Field("Connection", "not known without the drop file");
  }

  r.Field("Door directory", Path(App.AppDir) + " (" + DoorDirWhy(door.from) + ")");
  const std::string tagpath = Path(App.AppDir + "TAGLINES.TXT");
  if (!tags.opened) {
    platform::TextFile f;
    const std::uint16_t e = f.Reset(App.AppDir + kTaglineFileName);
    r.Field("TAGLINES.TXT", tagpath + ": cannot be opened (" + kit::DosErrorWords(e) + ")");
  } else if (tags.end.fault) {
    r.Field("TAGLINES.TXT", tagpath + ": cannot be read (" + EndText(tags.end) + ")");
  } else if (tags.lines == 0) {
    r.Field("TAGLINES.TXT", tagpath + ": holds no tagline");
  } else {
    std::string v = tagpath + ": " + Plural(tags.lines, "tagline", "taglines");
    if (tags.distinct >= kTagSlots) {
      v += ", ten or more different";
    } else {
      v += ", " + std::to_string(tags.distinct) + " different: a list shows " +
           std::to_string(tags.distinct);
    }
    r.Field("TAGLINES.TXT", v);
  }
  DescribeFilter(r, "FFILTER.TXT", kFFilterName, ffilter);
  DescribeFilter(r, "PFILTER.TXT", kPFilterName, pfilter);

  const std::string errlog = Path(kErrorLogName);
  std::string errline = errlog + ": " + Writable(probe, errlog);
  r.Field("Error log", errline);
  if (const auto* w = dry.WrittenTo(kErrorLogName)) {
    const std::string reason = EntryReason(*w);
    if (!reason.empty())
      r.Field("",
              (message ? "the run would add: " : "with a MSGTMP, the run would add: ") + reason);
  }

  const std::string debug = Path(kit::DebugLogName());
  r.Field("Debug log", d.DebugLog ? "on" : "off (on with /DEBUG or MX_DEBUG=ON)");
  r.Field("", debug + ": " + Writable(probe, debug));
  for (const auto& [path, lines] : message ? DebugLines(dry) : debug_at_message)
    r.Field("", "the run would add " + Plural(lines, "line", "lines") + " to " + path);

  if (run_said > 0) {
    r.Line("");
    r.Line(message ? "On standard error the run would say:"
                   : "On standard error a run with a MSGTMP would say:");
    for (std::size_t i = 0; i < run_said; ++i) r.Line("  " + dry.stderr_lines()[i]);
  }

  // The first end the run would come to.
  struct Stage {
    End end;
    int when;
  };
  const Stage stages[] = {
      {setup, 0}, {tags.end, 1}, {ffilter.end, 2}, {pfilter.end, 2}, {msg.end, 2}};
  std::optional<Stage> first;
  for (const Stage& s : stages) {
    if (s.end.ends) {
      first = s;
      break;
    }
  }
  std::string after_message =
      first ? std::to_string(first->end.code) + When(first->when) + " (" + EndText(first->end) + ")"
            : "0 after the caller's answer: the door would run";
  // A port the run would connect, listen on or open itself: the code above
  // holds only if that goes well.
  if (step >= SetupStep::kPortStarted && !d.LocalMode && probe.not_tried) {
    if (const std::string untried = probe.not_tried(d.ComPort); !untried.empty())
      after_message += "; not tried: " + untried;
  }
  r.Line("");
  CheckResult result;
  if (!started) {  // the start-up itself ends the run, before the message test
    r.Field("Exit code", after_message);
    result.code = setup.code;
  } else if (!message) {
    r.Field("Exit code", "0 at once: no MSGTMP, nothing to do");
    r.Field("", "with a MSGTMP: " + after_message);
    result.code = 0;
  } else {
    r.Field("Exit code", after_message);
    result.code = first ? first->end.code : 0;
  }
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
