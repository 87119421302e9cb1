#include "app/door.h"

#include <string>

#include "app/append.h"
#include "app/boxes.h"
#include "app/cli.h"
#include "app/menu.h"
#include "app/state.h"
#include "app/taglines.h"
#include "app/termination.h"
#include "kit/bbs/debuglog.h"
#include "kit/bbs/door32.h"
#include "kit/bbs/door_info.h"
#include "kit/bbs/dropfile.h"
#include "kit/bbs/run.h"
#include "kit/bbs/startup.h"
#include "kit/console/ansi.h"
#include "kit/console/textutil.h"
#include "kit/io/fossil.h"
#include "kit/io/fossil_ext.h"
#include "kit/io/input.h"
#include "kit/io/output.h"
#include "platform/services.h"

namespace app {
namespace {

constexpr const char* kTitle = "Tessaravolin Tag v1.01";
constexpr std::int16_t kTitleWidth = 78;
constexpr const char* kProgramName = "Tessaravolin Tag1.01";
constexpr std::uint8_t kInactivityMinutes = 2;
constexpr std::uint8_t kStatusPage = 1;
constexpr int kClosingNewLines = 3;

// The question box.
constexpr std::uint8_t kAskCol = 23;
constexpr std::uint8_t kAskWidth = 34;
constexpr std::uint8_t kAskTop = 11;

// The directory of the program's own path, up to and including its last
// backslash; empty when the path holds none.
Text<255> OwnDirectory() {
  std::string path = platform::dos().ProgramPath();
  std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return {};
  return std::string_view(path).substr(0, slash + 1);
}

bool AskAddTagline() {
  ShowTitle();
  kit::DoorNewLine();
  BoxTop(kAskTop, kAskCol, kAskWidth, LineEnd::kYes);
  BoxTitle(kAskTop + 1, kAskCol, "\xBA", " Add a TagLine to your Message? ", "\xBA", LineEnd::kYes);
  BoxBottom(kAskTop + 2, kAskCol, kAskWidth, LineEnd::kNo);
  return kit::DoorAskKey("", 0) == 'Y';
}

}  // namespace

void ShowTitle() {
  kit::DoorClearScreen();
  kit::DoorPrintLn(kBlue, kWhite, 0, kit::CenterText(kTitle, kTitleWidth));
}

void KitSetup() {
  App.AppDir = OwnDirectory();
  auto& d = kit::DoorInfo;
  // The drop file: DORINFO1.DEF first, then DOOR32.SYS, then DOOR.SYS.
  if (!kit::FileExists("Dorinfo1.def")) {
    if (kit::FileExists("Door32.sys")) {
      d.UseDoor32 = true;
    } else if (kit::FileExists("Door.sys")) {
      d.UseDoorSys = true;
    } else {
      kit::SysopNotice("no DORINFO1.DEF, DOOR32.SYS or DOOR.SYS in " +
                       platform::dos().LinuxPath(".") + ", ending with exit code 1");
      kit::EndRun(kit::kExitCarrierLost);
    }
  }
  d.ReadExitInfo = false;
  d.OnExitHook = TerminationHook;
  d.InactivityMinutes = kInactivityMinutes;
  d.ProgramName = kProgramName;
  d.ShowSysopWindow = true;
  d.Snoop = true;
  d.StatusPage = kStatusPage;
  kit::GetDorinfo("1", ".\\");
  kit::HandOverDoor32Handle(".\\");
  if (!kit::FossilStart()) {
    const std::string com = std::to_string(d.ComPort + 1);
    kit::SysopNotice("COM" + com + " has no connection; set MX_COM" + com + " (see README)");
    ExitWithReason(kit::kExitNoFossil);
  }
  kit::FossilWaitForCaller();
}

void RunDoor() {
  ResetAppState();
  if (!kit::FileExists("MsgTmp.")) {
    kit::SysopNotice("no MSGTMP in " + platform::dos().LinuxPath(".") + ", nothing to do");
    ExitWithReason(kit::kExitNormal);
  }
  KitSetup();
  if (AskAddTagline()) {
    GatherTags();
    RunMainMenu();
    AppendTag();
  }
  for (int i = 0; i < kClosingNewLines; ++i) kit::DoorNewLine();
  kit::EndRun(kit::kExitNormal);
}

int RunProgramMain() {
  return kit::RunProgram([] {
    kit::KitBaseStartup();
    kit::AnsiStartup();
    kit::KitStartup();
    NoteUnknownParams();
    RunDoor();
  });
}

}  // namespace app
