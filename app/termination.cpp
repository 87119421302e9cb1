// The door's termination hook: the end texts on the local screen, the
// entry in DYRA-ERR.LOG, and ExitWithReason, which every part of the door
// ends through.
#include "app/termination.h"

#include <string>
#include <vector>

#include "app/state.h"
#include "app/taglines.h"
#include "kit/console/textutil.h"
#include "kit/core/clock.h"
#include "kit/core/debuglog.h"
#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "platform/services.h"
#include "platform/textfile.h"

namespace app {
namespace {

constexpr std::uint16_t kSilentCode = 101;  // disk write error: no lines, no entry

// Set when the tagline file opened but holds no tagline: code 31 then says so.
bool g_taglines_empty = false;

struct Reason {
  std::uint8_t code;
  const char* screen;  // nullptr: no screen text
  const char* log;
  bool in_app_dir;  // both texts follow AppDir
};

constexpr Reason kReasons[] = {
    {0, nullptr, "Normal Termination", false},
    {1, "Carrier lost", "Carrier Lost", false},
    {2, "Time limit exceeded", "Time Limit Exceeded", false},
    {3, "User inactivity timeout", "User Inactivity Timeout", false},
    {4, "Dorinfo1.Def file not found", "Cannot Find Dorinfo1.def", false},
    {5, "Exitinfo.Bbs file not found", "Cannot Find ExitInfo.Bbs", false},
    {6, "Directory read/change error", "Directory Change/Read Error", false},
    {7, "CTS - Clear To Send Error/Time Out", "CTS Timeout", false},
    {8, nullptr, "Forced Exit via RAXIT Semaphore", false},
    {9, nullptr, "Cannot Find Door.Sys", false},
    {30, "FOSSIL not found.", "FOSSIL not found!", false},
    {31, "TAGLINES.TXT not found.", "TAGLINES.TXT not found!", true},
    {32, "Error opening MSGTMP file.", "Error opening MSGTMP", false},
    {34, "PFILTER.TXT is missing.", "PFILTER.TXT is defective.", true},
    {35, "FFILTER.TXT is missing.", "FFILTER.TXT is defective.", true},
    {kit::kExitInterrupted, nullptr, "Interrupted by SIGINT", false},
    {kit::kExitTerminated, nullptr, "Terminated by SIGTERM", false},
};

constexpr const char* kTaglinesEmptyScreen = "TAGLINES.TXT holds no taglines.";
constexpr const char* kTaglinesEmptyLog = "TAGLINES.TXT holds no taglines!";

const Reason* FindReason(std::uint8_t code) {
  for (const Reason& r : kReasons)
    if (r.code == code) return &r;
  return nullptr;
}

// The screen text of a code, or nothing.
bool ScreenText(std::uint8_t code, std::string& text) {
  const Reason* r = FindReason(code);
  if (!r || !r->screen) return false;
  const char* t = code == kit::kExitTaglines && g_taglines_empty ? kTaglinesEmptyScreen : r->screen;
  text = r->in_app_dir ? App.AppDir + t : std::string(t);
  return true;
}

struct ErrorText {
  std::uint16_t code;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Bad file handle"},
    {12, "Bad file access code"},
    {15, "Bad drive number"},
    {16, "Can't remove current dir"},
    {17, "Can't rename across drives"},
    {100, "Disk read error, read past eof on Typed File"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Bad numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown diskette unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown diskette type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check"},
    {202, "Stack overflow"},
    {203, "Heap overflow (Not enough memory to run)"},
    {204, "Bad pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Bad floating point operation"},
};

const char* ErrorClassLabel(std::uint16_t code) {
  if (code >= 1 && code <= 99) return "DOS ERROR      :";
  if (code >= 100 && code <= 149) return "I/O ERROR      :";
  if (code >= 150 && code <= 199) return "CRITICAL ERROR :";
  if (code >= 200 && code <= 249) return "FATAL ERROR    :";
  return "UNKNOWN ERROR  :";
}

std::string DateLine() {
  return "Date : " + kit::DateText() + " At " + kit::TimeText();
}
std::string NodeLine() {
  return "Node : " + kit::DoorInfo.THISNODE;
}

// One line on the local screen, never to the caller.
void ScreenLine(std::string_view line) {
  platform::console().Write(line);
  platform::console().Write("\r\n");
}

// Appends `bytes` to the file open for appending on `handle` in one write.
// A write that fails part way (a full disk) takes back what went out, so the
// file keeps whole entries only; it does so only while those bytes are still
// the file's last, so another node's entry that came after is never cut.
std::uint16_t WriteWhole(int handle, const std::string& bytes) {
  auto& dos = platform::dos();
  std::size_t put = 0;
  std::uint16_t e = dos.Write(handle, bytes.data(), bytes.size(), put);
  if (!e && put == bytes.size()) return platform::kDosOk;
  if (!e) e = platform::kIoDiskWriteError;
  std::int64_t at = 0, end = 0;
  if (put > 0 && dos.Seek(handle, 0, platform::kSeekCurrent, at) == platform::kDosOk &&
      dos.Seek(handle, 0, platform::kSeekEnd, end) == platform::kDosOk && at == end &&
      dos.Seek(handle, end - static_cast<std::int64_t>(put), platform::kSeekStart, at) ==
          platform::kDosOk)
    dos.Truncate(handle);
  return e;
}

// Opens the log, shows the entry's lines on the local screen, then writes
// them (after `header` in a file this run created) and an empty line. The
// entry goes out in one write, so entries of nodes ending at the same moment
// never interleave; the file is created when missing, never emptied. The log
// is best effort: when it cannot be written, the sysop is told on standard
// error (with the entry's reason) and the run ends as it was ending.
void WriteEntry(const std::vector<std::string>& lines, const std::string& header) {
  std::string entry;
  for (const auto& l : lines) entry += l + "\r\n";
  entry += "\r\n";
  platform::TextFile log;
  bool created = false;
  std::uint16_t e = log.AppendShared(kErrorLogName, created);
  for (const auto& l : lines) ScreenLine(l);
  if (!e) {
    if (created && !header.empty()) entry = header + entry;
    e = WriteWhole(log.handle(), entry);
  }
  if (log.is_open()) {
    const std::uint16_t c = log.Close();
    if (!e) e = c;
  }
  if (e)
    kit::SysopNotice("cannot write the error log " + platform::dos().LinuxPath(kErrorLogName) +
                     " (" + kit::FileErrorWords(kErrorLogName, e) + "); lost entry: " + lines[1] +
                     ": " + lines[3]);
}

void LogRunTimeError() {
  const std::uint16_t code = kit::g_run.ExitCode;
  WriteEntry({DateLine(), "Run-time error occurred", NodeLine(),
              "Exitcode = " + std::to_string(code), std::string(ErrorClassText(code)),
              "Address of error:", "  Segment: " + kit::HexWord(kit::g_run.ErrorAddr.segment),
              "  Offset:  " + kit::HexWord(kit::g_run.ErrorAddr.offset)},
             "");
}

void LogExitCode() {
  const std::uint8_t code = kit::g_run.ExitCode;
  std::string header;
  if (!kit::DoorInfo.ProgramName.empty())
    header = "Error Log Generated by " + kit::DoorInfo.ProgramName + "\r\n \r\n";
  WriteEntry({DateLine(), "Program Termination", NodeLine(), std::string(ReasonLogText(code))},
             header);
}

// The termination hook's end: closes the tagline file and, for a code with
// a screen text, writes it on the local screen and ends the run with the
// code there and then (the rest of the exit chain does not run). Returns for
// a code without one, and the hook goes on.
void EndWithScreenText(std::uint8_t code) {
  CloseTaglineFile();
  std::string text;
  if (ScreenText(code, text)) {
    ScreenLine(text);
    kit::EndRun(code);
  }
}

}  // namespace

void ExitWithReason(std::uint8_t code) {
  EndWithScreenText(code);
  kit::EndRun(code);
}

void ExitTaglinesEmpty() {
  g_taglines_empty = true;
  kit::SysopNotice(platform::dos().LinuxPath(App.AppDir + "TAGLINES.TXT") +
                   " holds no tagline, ending with exit code 31");
  ExitWithReason(kit::kExitTaglines);
}

void ExitCannotOpen(std::uint8_t code, const Text<255>& dos_name, std::uint16_t error,
                    std::string_view how) {
  ExitCannotOpen(code, dos_name, kit::DosErrorWords(error), how);
}

void ExitCannotOpen(std::uint8_t code, const Text<255>& dos_name, const std::string& why,
                    std::string_view how) {
  kit::SysopNotice("cannot open " + platform::dos().LinuxPath(dos_name) + std::string(how) + " (" +
                   why + "), ending with exit code " + std::to_string(code));
  ExitWithReason(code);
}

Text<255> ReasonLogText(std::uint8_t code) {
  const Reason* r = FindReason(code);
  if (!r) return std::to_string(code);
  const char* t = code == kit::kExitTaglines && g_taglines_empty ? kTaglinesEmptyLog : r->log;
  return r->in_app_dir ? App.AppDir + t : std::string(t);
}

Text<255> ErrorClassText(std::uint16_t code) {
  std::string text = ErrorClassLabel(code);
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) return text + e.text;
  return text + std::to_string(code);
}

void TerminationHook() {
  if (kit::g_run.ErrorAddr.set) {
    if (kit::g_run.ExitCode != kSilentCode) LogRunTimeError();
  } else if (kit::g_run.ExitCode != kSilentCode) {
    if (kit::g_run.ExitCode == kit::kExitNormal) ExitWithReason(kit::kExitNormal);
    if (kit::g_run.ExitCode == kit::kExitInactivity)
      kit::SysopNotice("no key from the caller within the inactivity limit of " +
                       std::to_string(kit::DoorInfo.InactivityMinutes) +
                       " minutes, ending with exit code 3");
    LogExitCode();
    EndWithScreenText(kit::g_run.ExitCode);
  }
  kit::g_run.ErrorAddr = kit::FaultLocation{};
}

void ResetTerminationState() {
  g_taglines_empty = false;
}

}  // namespace app
