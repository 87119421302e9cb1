// GetDorinfo: DORINFO1.DEF and EXITINFO.BBS read into DoorInfo, the other
// drop files' readers called, and the closing steps they share; and the
// drop files' number rule. The door's set-up calls GetDorinfo.
#include "kit/bbs/dropfile.h"

#include <array>
#include <string>

#include "kit/bbs/door32.h"
#include "kit/bbs/doorsys.h"
#include "kit/bbs/node.h"
#include "kit/bbs/startup.h"
#include "kit/console/sysop_window.h"
#include "kit/console/textutil.h"
#include "kit/core/debuglog.h"
#include "kit/core/door_info.h"
#include "kit/core/env.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "kit/io/status.h"
#include "platform/services.h"
#include "platform/textfile.h"

namespace kit {
namespace {
constexpr std::int64_t kMaxNumber = 0x7FFFFFFF;  // numbers hold at most 31 bits
constexpr std::size_t kPortPrefix = 3;           // "COM"
// EXITINFO.BBS offsets.
constexpr std::size_t kFlagsAt = 677;  // FlagsA to FlagsD, one byte each
constexpr std::size_t kScreenLinesAt = 723;

// Gives 10 to 15 for letters even when the number is decimal; StrToNum turns those away by
// comparing with its base.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* Ra200Text() {
  return DoorInfo.RA200 ? "RA200 still true..." : "RA200 not true...";
}

void ReadExitInfoRecord(const Text<255>& name) {
  auto& dos = platform::dos();
  int h = -1;
  CheckFileIo(dos.Open(name, kSharedFileMode, h));
  std::size_t got = 0;
  std::uint16_t e = dos.Read(h, DoorInfo.ExitInfoRecord.data(), kExitInfoSize, got);
  // Closed before the error is checked, so that a failed read does not leave the handle open.
  dos.Close(h);
  CheckIo(e);
  // DOS reports no error when a file ends early, it only returns a smaller count. Without this
  // test the fields below could be taken from bytes this read never filled.
  if (got != kExitInfoSize) RunTimeError(platform::kIoReadPastEof);
  const auto& rec = DoorInfo.ExitInfoRecord;
  DoorInfo.FlagsA = FlagString(rec[kFlagsAt]);
  DoorInfo.FlagsB = FlagString(rec[kFlagsAt + 1]);
  DoorInfo.FlagsC = FlagString(rec[kFlagsAt + 2]);
  DoorInfo.FlagsD = FlagString(rec[kFlagsAt + 3]);
  // The count is stored low byte first: 25 then 0 gives 25. A count of 0 leaves ScreenLines as it
  // was.
  std::uint16_t lines =
      static_cast<std::uint16_t>(rec[kScreenLinesAt] | (rec[kScreenLinesAt + 1] << 8));
  if (lines > 0) DoorInfo.ScreenLines = static_cast<std::uint8_t>(lines & 0xFF);
}

// A drop file that ends before its twelfth line reads the lines it lacks as
// empty; the sysop learns of it on standard error.
void TellShortDorinfo(const Text<255>& name, std::size_t lines_there) {
  const std::string path = platform::dos().LinuxPath(name);
  if (lines_there == 0) {
    SysopNotice(path + " is empty; every line of it is taken as empty");
  } else {
    SysopNotice(path + " has " + std::to_string(lines_there) + " lines, not " +
                std::to_string(kDorinfoLines) + "; the missing ones are taken as empty");
  }
}

// Name + " " + more when more is not empty, proper-cased.
Text<255> FullName(const Text<255>& first, const Text<255>& last) {
  return ProperCase(last.empty() ? first.str() : first + " " + last);
}

// Expects lines already trimmed by GetDorinfo. Entries count from 0 here, so line[3] is the fourth
// line of the file.
void FillFromDorinfo(const std::array<Text<255>, kDorinfoLines>& line) {
  DoorInfo.BbsName = UpCaseString(line[0]);
  DoorInfo.SysopFirstName = line[1];
  DoorInfo.SysopLastName = line[2];
  DoorInfo.SysopName = FullName(line[1], line[2]);
  if (line[3].view().find("COM0") != std::string_view::npos) {
    DoorInfo.LocalMode = true;
  } else {
    // COM2 without its prefix gives 2, stored as 1 since ComPort counts from 0; FinishDorinfo adds
    // the 1 back for its log line.
    std::string_view port = line[3].view();
    port.remove_prefix(std::min(port.size(), kPortPrefix));
    DoorInfo.ComPort = static_cast<std::uint8_t>(NumOf(TrimRight(port)) - 1);
    DoorInfo.LocalMode = false;
  }
  DoorInfo.BaudString = line[4];
  DoorInfo.UserFirstName = line[6];
  DoorInfo.UserLastName = line[7];
  DoorInfo.UserName = FullName(line[6], line[7]);
  DoorInfo.Location = line[8];
  // Anything but a lone 0 turns ANSI on, and that includes an empty or missing line.
  DoorInfo.Ansi = line[9] != "0";
  DoorInfo.SecurityLevel = static_cast<std::uint16_t>(NumOf(line[10]));
  DoorInfo.TimeLeft = static_cast<std::int16_t>(NumOf(line[11]));
}

// The steps shared by all three drop file readers. It must run after them, because it uses the
// LocalMode and ComPort they set.
void FinishDorinfo() {
  if (DoorInfo.ShowSysopWindow && DoorInfo.ReadExitInfo) DrawSysopWindow();
  if (DoorInfo.StatusLine) DrawStatusLine();
  if (DoorInfo.RA11) LogDebug("Assigning Online Message Name for RA 1.1x");
  if (DoorInfo.RA200) LogDebug("Assigning Online Message Name for RA 2.00");
  if (DoorInfo.QBBS275) LogDebug("Assigning Online Message Name for QBBS 2.75");
  if (DoorInfo.QBBS276) LogDebug("Assigning Online Message Name for QBBS 2.76");
  if (DoorInfo.QBBS280) LogDebug("Assigning Online Message Name for QBBS 2.80");

  // Later tests overwrite earlier ones: with both RA and PROBOARD set, the software is ProBoard.
  if (!EnvValue("RA").empty()) DoorInfo.BbsSoftware = "RemoteAccess";
  if (!EnvValue("QUICK").empty()) DoorInfo.BbsSoftware = "QuickBBS";
  if (!EnvValue("SUPER").empty()) DoorInfo.BbsSoftware = "SuperBBS";
  if (!EnvValue("PROBOARD").empty()) DoorInfo.BbsSoftware = "ProBoard";

  LogDebug("Calling GetSysDir");
  DoorInfo.OnlineMessageFileName = GetSysDir();
  LogDebug(Ra200Text());
  LogDebug("Back from GetSysDir");
  DoorInfo.OnlineMessageFileName.clear();

  if ((DoorInfo.RA11 || DoorInfo.RA200) && DoorInfo.MultiNode) {
    std::string dir;
    if (!DoorInfo.SemaphoreDir.empty()) {
      LogDebug("Calling GetNode");
      dir = DoorInfo.SemaphoreDir.str();
    } else {
      LogDebug("Calling GetSysDir & GetNode");
      dir = GetSysDir().str();
    }
    DoorInfo.OnlineMessageFileName = dir + "node" + NumToStr(GetNode()) + ".ra";
  }
  if ((DoorInfo.QBBS275 || DoorInfo.QBBS276 || DoorInfo.QBBS280) && DoorInfo.MultiNode) {
    std::string dir = GetSysDir().str();
    // SemaphoreDir plays no part for these types, and the 0 is fixed text: node 3 gives
    // node03.dat.
    DoorInfo.OnlineMessageFileName = dir + "node0" + NumToStr(GetNode()) + ".dat";
  }
  LogDebug("Message name = " + DoorInfo.OnlineMessageFileName);
  LogDebug(Ra200Text());
  if (!DoorInfo.LocalMode) {
    LogDebug("Comm Port : " + NumToStr(static_cast<std::uint16_t>(DoorInfo.ComPort + 1)));
  } else {
    LogDebug("Comm Port : LOCAL (0)");
  }
  LogDebug("GetDorinfo completed successfully!");
  LogDebug(Ra200Text());
  if (!DoorInfo.OutputBuffering) FossilFlowControl();
  BuildStatusTexts();
  LogDebug(Ra200Text());
}
}  // namespace

// Nodes 1 to 9 give their digit, 10 gives 0, and 11 to 36 give A to Z. Any other number gives an
// empty text.
Text<1> DorinfoNodeChar(std::int32_t node) {
  constexpr std::int32_t kDigitNodes = 9, kZeroNode = 10, kLastLetterNode = 10 + 26;
  if (node >= 1 && node <= kDigitNodes) return std::string(1, static_cast<char>('0' + node));
  if (node == kZeroNode) return "0";
  if (node > kZeroNode && node <= kLastLetterNode)
    return std::string(1, static_cast<char>('A' + node - kZeroNode - 1));
  return {};
}

// Reads one drop file: UseDoorSys comes before UseDoor32, and DORINFO is read only when both are
// off. EXITINFO.BBS belongs to the DORINFO branch alone. Each branch ends in FinishDorinfo unless
// a missing file ends the run first.
void GetDorinfo(const Text<2>& node, const Text<255>& path) {
  DoorInfo.Node = node;
  if (DoorInfo.UseDoorSys) {
    ReadDoorSys(path);
    FinishDorinfo();
    return;
  }
  if (DoorInfo.UseDoor32) {
    ReadDoor32(path);
    FinishDorinfo();
    return;
  }

  Text<255> name = "dorinfo" + DoorInfo.Node + ".def";
  // The fixed name takes the place of the one built from the node, whatever node was passed.
  if (DoorInfo.UseDorinfo1) name = kDorinfo1File;
  Text<255> exitinfo = kExitInfoFile;
  DoorInfo.ExitPath.clear();
  if (!path.empty()) {
    DoorInfo.ExitPath = LocateDir(path);
    name = DoorInfo.ExitPath + name;
    exitinfo = DoorInfo.ExitPath + kExitInfoFile;
  }
  LogDebug("Searching For " + name);
  DoorInfo.ExitInfoFileName = exitinfo;
  if (!FileExists(name)) {
    LogDebug("Could not find " + name);
    EndRun(kExitNoDropFile);
  }

  std::array<Text<255>, kDorinfoLines> line;
  std::size_t lines_there = 0;  // lines the file has, up to the twelve read
  {
    platform::TextFile f;
    CheckFileIo(f.Reset(name));
    LogDebug("Reading Dorinfo");
    lines_there = ReadDropFileLines(f, line);
    CheckIo(f.Close());
  }
  if (lines_there < kDorinfoLines) TellShortDorinfo(name, lines_there);
  // Has to come before FillFromDorinfo, which compares the ANSI line with exactly 0; a trailing
  // blank there would turn ANSI on.
  for (auto& l : line) l = TrimLeft(TrimRight(l));

  if (DoorInfo.ReadExitInfo) {
    LogDebug("Searching for " + exitinfo);
    if (!FileExists(exitinfo)) {
      LogDebug("Could not find " + exitinfo);
      EndRun(kExitNoExitInfo);
    }
    LogDebug("Reading EXITINFO.BBS");
    ReadExitInfoRecord(exitinfo);
  }

  FillFromDorinfo(line);
  FinishDorinfo();
}

// Keeps reading past the end of the file so that each entry of line is overwritten, and returns
// how many lines were really there. For a file of 5 lines and 12 entries it returns 5 and leaves
// the last seven empty. The end has to be tested before each read, since an empty line read does
// not tell the two cases apart.
std::size_t ReadDropFileLines(platform::TextFile& f, std::span<Text<255>> line) {
  std::size_t present = 0;
  std::string s;
  for (auto& l : line) {
    bool eof = false;
    CheckIo(f.Eof(eof));
    if (!eof) ++present;
    CheckIo(f.ReadLine(s, kDropLineKeep));
    l = s;
  }
  return present;
}

// Accepts leading blanks, one sign, an optional $ for hexadecimal, then digits up to the very end
// of the text. On failure value is 0 and errpos is the position, from 1, where reading stopped; on
// success errpos is 0. So $1F gives 31, 12a fails at 3, a trailing blank fails too, and an empty
// text fails at 1.
bool StrToNum(const Text<255>& text, std::int32_t& value, std::uint16_t& errpos) {
  std::string_view s = text;
  std::size_t i = 0;
  value = 0;
  auto fail = [&](std::size_t at) {
    value = 0;
    errpos = static_cast<std::uint16_t>(at + 1);
    return false;
  };
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i >= s.size()) return fail(i);
  std::int64_t n = 0;
  for (; i < s.size(); ++i) {
    int d = HexDigit(s[i]);
    if (d < 0 || d >= base) return fail(i);
    n = n * base + d;
    // Tested after each digit, so n is never large enough for the next multiplication to overflow
    // 64 bits. The sign is applied later, so the lowest value accepted is -2147483647.
    if (n > kMaxNumber) return fail(i);
  }
  value = static_cast<std::int32_t>(negative ? -n : n);
  errpos = 0;
  return true;
}

// Relies on StrToNum clearing the value on failure: a bad text and a real 0 both come back as 0.
// Call StrToNum where the difference matters.
std::int32_t NumOf(const Text<255>& text) {
  std::int32_t v = 0;
  std::uint16_t e = 0;
  StrToNum(text, v, e);
  return v;
}

// JOHN SMITH gives the first name JOHN and the last name SMITH with the blank still in front of
// it. A name without a blank fills both fields whole.
void SplitUserName() {
  std::string_view name = DoorInfo.UserName;
  std::size_t blank = name.find(' ');
  DoorInfo.UserLastName = blank == std::string_view::npos ? name : name.substr(blank);
  std::string_view first =
      blank == std::string_view::npos ? std::string_view() : name.substr(0, blank);
  // The first part is also empty when the name begins with a blank; the whole name then serves as
  // first name.
  DoorInfo.UserFirstName = first.empty() ? name : first;
}

}  // namespace kit
