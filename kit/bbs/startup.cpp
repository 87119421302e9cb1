// Kit start-up in its fixed order, with the command line, the environment,
// the file-sharing test and the time-slice release.
#include "kit/bbs/startup.h"

#include <string>
#include <string_view>
#include <vector>

#include "kit/bbs/dropfile.h"
#include "kit/bbs/node.h"
#include "kit/bbs/nodedir.h"
#include "kit/console/detect.h"
#include "kit/console/screen.h"
#include "kit/console/textutil.h"
#include "kit/core/clock.h"
#include "kit/core/debuglog.h"
#include "kit/core/door_info.h"
#include "kit/core/env.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "kit/io/input.h"
#include "kit/io/output.h"
#include "kit/io/status.h"
#include "platform/interrupts.h"

namespace kit {

StartupState g_startup;

namespace {
constexpr std::size_t kNodeDigits = 3;        // THISNODE is padded to three digits
constexpr std::size_t kNodeSwitchLength = 2;  // "/N"
constexpr std::size_t kOutBuffKeep = 12;      // characters of OUTBUFF looked at
constexpr std::uint8_t kMaxParams = 255;
constexpr std::uint16_t kSharePauseCount = 10;
constexpr std::uint16_t kShareRetryCount = 8;
constexpr std::uint32_t kDebugNoticeMs = 2000;
constexpr std::int32_t kExplodeDelayDefault = 100;
constexpr std::int16_t kDefaultTimeLeft = 5;    // minutes
constexpr std::uint8_t kDefaultInactivity = 5;  // minutes
constexpr std::uint8_t kDefaultScreenLines = 24;
constexpr std::uint8_t kShareDos = 2;    // file sharing is tested above DOS 2.x
constexpr std::uint8_t kReleaseDos = 4;  // INT 2Fh 1680h is used above DOS 4.x
}  // namespace

std::uint8_t DosMajorVersion() {
  if (g_startup.DosMajor < 0) {
    platform::Regs r;
    r.set_ah(platform::kDosGetVersion);
    platform::dos().Int21(r);
    g_startup.DosMajor = r.al();
  }
  return static_cast<std::uint8_t>(g_startup.DosMajor);
}

void ClearBbsTypes() {
  DoorInfo.RA11 = false;
  DoorInfo.RA200 = false;
  DoorInfo.QBBS275 = false;
  DoorInfo.QBBS276 = false;
  DoorInfo.QBBS280 = false;
}

void KitBaseStartup() {
  g_files.DirectoryError = DirectoryError;
  ClearBbsTypes();
  DoorInfo.DebugLog = false;
  DoorInfo.BbsSoftware.clear();
  DoorInfo.ExitPath.clear();
  DoorInfo.BbsName.clear();
  DoorInfo.SysopName.clear();
  DoorInfo.THISNODE = "001";
  // Until InitMubrix sets the defaults, a message of the start-up itself (a
  // RASEM directory that cannot be entered) is shown on the console only, and
  // the watch it passes through finds minutes left, so the run ends with the
  // directory error's code and not as a lost carrier or a time limit.
  DoorInfo.LocalMode = true;
  DoorInfo.Snoop = true;
  DoorInfo.TimeLeft = kDefaultTimeLeft;
  Text<255> own = platform::dos().ProgramPath();
  std::int16_t slash = LastPos("\\", own);
  // A directory longer than ProgramDir holds (Linux paths can be) is not cut
  // into another place's name: the debug log then goes to the current
  // directory instead.
  std::size_t length = static_cast<std::size_t>(slash);
  if (length > decltype(DoorInfo.ProgramDir)::kMax) length = 0;
  DoorInfo.ProgramDir = own.view().substr(0, length);
}

void KitStartup() {
  EnterNodeDirectory();  // before anything looks at the current directory
  ClearDetection();
  g_startup.FileMode = kSharedFileMode;
  DoorInfo.Node = "1";
  DoorInfo.THISNODE = "001";
  ParseCommandLine();
  GetEnvironment();
  InitVideo();
  DetectEnvironment();
  InitMubrix();
  LogDebug("Mubrix Unit Initialization Complete");
}

void ParseCommandLine() {
  DoorInfo.THISNODE = "001";
  std::vector<std::string> params = platform::dos().Params();
  std::size_t count = std::min<std::size_t>(params.size(), kMaxParams);
  for (std::size_t i = 1; i <= count; ++i) {
    Text<255> p = params[i - 1];
    std::string_view v = p;
    if (IsNodeParam(v)) {
      GetThisNode(static_cast<std::uint8_t>(i));
    } else if (v == "/debug" || v == "/DEBUG") {
      DoorInfo.DebugLog = true;
    }
  }
}

bool IsNodeParam(std::string_view param) {
  if (!param.starts_with("/n") && !param.starts_with("/N")) return false;
  param.remove_prefix(kNodeSwitchLength);
  return param.find_first_not_of("0123456789") == std::string_view::npos;
}

void GetThisNode(std::uint8_t index) {
  std::vector<std::string> params = platform::dos().Params();
  Text<255> p;
  if (index >= 1 && index <= params.size()) p = params[index - 1];
  std::string_view v = p;
  v.remove_prefix(std::min(v.size(), kNodeSwitchLength));
  std::string node(v.substr(0, kNodeDigits));
  if (node.size() == 1) node = "0" + node;
  if (node.size() == 2) node = "0" + node;
  DoorInfo.THISNODE = node;
  LogDebug("GetThisNode = " + DoorInfo.THISNODE);
}

void GetEnvironment() {
  if (UpCaseString(EnvValue("MX_DEBUG")) == "ON") DoorInfo.DebugLog = true;
  LogDebug("GetEnvironment Begin");
  DoorInfo.OutputBuffering = false;
  Text<kOutBuffKeep> outbuff = EnvValue("OUTBUFF");
  if (!outbuff.empty()) outbuff = UpCaseString(outbuff);
  if (outbuff == "ON") DoorInfo.OutputBuffering = true;
  DoorInfo.SemaphoreDir = EnvValue("RASEM");
  DoorInfo.SemaphoreDir = LocateDir(DoorInfo.SemaphoreDir);
  if (DoorInfo.SemaphoreDir == "\\") DoorInfo.SemaphoreDir.clear();
  LogDebug("GetEnvironment End");
}

void InitMubrix() {
  g_fossil.IgnoreCarrier = false;
  LogDebug("InitMubrix Begin");

  g_input.CheckRaxit = false;
  DoorInfo.MultiNode = false;
  for (auto& t : g_status.StatusTop) t.clear();
  for (auto& t : g_status.StatusBottom) t.clear();
  DoorInfo.StatusPage = 1;
  DoorInfo.UseDorinfo1 = true;

  ClearBbsTypes();
  g_fossil.KeepPortActive = true;
  DoorInfo.ShowSysopWindow = true;

  DoorInfo.ExitInfoFileName.clear();
  DoorInfo.ExitPath.clear();
  DoorInfo.ProgramName.clear();
  g_screen.ExplodeDelay = kExplodeDelayDefault;

  DoorInfo.TimeLeft = kDefaultTimeLeft;
  g_input.LastMinute = 0;
  g_input.LastSlot = 0;

  DoorInfo.Ansi = false;
  DoorInfo.LocalMode = true;
  DoorInfo.StatusLine = false;
  DoorInfo.ReadExitInfo = true;
  DoorInfo.UseDoorSys = false;
  DoorInfo.CheckOnlineMessages = false;
  DoorInfo.ScreenLines = kDefaultScreenLines;

  g_output.CurrentBack = 0;
  g_output.CurrentFore = 15;
  g_output.CurrentBlink = 0;
  g_fossil.FossilFound = false;
  DoorInfo.ComPort = 0;

  DoorInfo.InactivityMinutes = kDefaultInactivity;
  DoorInfo.InactivityLeft = kDefaultInactivity;
  DoorInfo.Snoop = true;

  g_input.AcceptSpecialChars = false;
  g_output.PendingKey = 0;
  g_output.OutputStopped = false;
  g_output.OutputKeyCheck = false;
  g_output.StopKeys = std::string(1, '\0');  // only character code 0

  DoorInfo.StartDate = DateText();
  DoorInfo.StartTime = TimeText();

  g_input.ExtendedKey = false;
  DoorInfo.SysopKeys = false;
  DoorInfo.UserKeys = false;

  DoorInfo.OnExitHook = EmptyProcedure;
  DoorInfo.OnLowTimeHook = EmptyProcedure;
  DoorInfo.OnMinuteHook = EmptyProcedure;
  DoorInfo.OnTickHook = EmptyProcedure;
  DoorInfo.IdleHook = ReleaseTimeSlice;

  g_fossil.SavedExitProc = g_run.ExitProc;
  g_run.ExitProc = KitExitProc;

  if (DosMajorVersion() > kShareDos) {
    DoorInfo.ShareLoaded = ShareInstalled();
    SetShareRetry(kSharePauseCount, kShareRetryCount);
  }

  if (DoorInfo.DebugLog) {
    DoorLocalPrintLn(0, 15, 0, "Debugging Log enabled - DEBUG" + DoorInfo.THISNODE + ".MXD");
    Pause(kDebugNoticeMs);
  }
  LogDebug("InitMubrix End");
}

bool ShareInstalled() {
  platform::Regs r;
  r.ax = platform::kMuxShareCheck;
  platform::multiplex().Int2F(r);
  if (r.al() == platform::kMuxShareLoaded) return true;
  return !g_detect.NetwareDescription.empty();
}

void SetShareRetry(std::uint16_t pause_count, std::uint16_t retry_count) {
  if (!DoorInfo.ShareLoaded) return;
  g_startup.FileMode = kSharedFileMode;
  platform::Regs r;
  r.ax = platform::kDosSharingRetry;
  r.cx = pause_count;
  r.dx = retry_count;
  platform::dos().Int21(r);
}

void ReleaseTimeSlice() {
  platform::Regs r;
  if (g_detect.DesqviewPresent) {
    r.ax = platform::kSysDesqviewPause;
    platform::multiplex().Int15(r);
  } else if (DosMajorVersion() > kReleaseDos) {
    r.ax = platform::kMuxReleaseTimeSlice;
    r.cx = WatchIdleMs();  // how long the machine may keep us waiting (without input)
    platform::multiplex().Int2F(r);
  }
}

void ResetStartupState() {
  g_startup = StartupState{};
}

}  // namespace kit
