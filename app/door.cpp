// The door's run from start-up to end: the stages, the message-file test,
// the kit's set-up with the drop file and the port, the question and the
// door directory; main.cpp, --check and the tests run it.
#include "app/door.h"

#include <cctype>
#include <string>
#include <string_view>

#include "app/append.h"
#include "app/boxes.h"
#include "app/cli.h"
#include "app/menu.h"
#include "app/state.h"
#include "app/taglines.h"
#include "app/termination.h"
#include "kit/bbs/door32.h"
#include "kit/bbs/doorsys.h"
#include "kit/bbs/dropfile.h"
#include "kit/bbs/nodedir.h"
#include "kit/bbs/startup.h"
#include "kit/console/ansi.h"
#include "kit/console/textutil.h"
#include "kit/core/debuglog.h"
#include "kit/core/door_info.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "kit/io/fossil_ext.h"
#include "kit/io/input.h"
#include "kit/io/output.h"
#include "platform/services.h"

namespace app {
namespace {

constexpr std::int16_t kTitleWidth = 78;
constexpr const char* kProgramName = "Tessaravolin Tag1.01";
constexpr std::uint8_t kInactivityMinutes = 2;
constexpr std::uint8_t kStatusPage = 1;
constexpr int kClosingNewLines = 3;

// The question box.
constexpr std::uint8_t kAskCol = 23;
constexpr std::uint8_t kAskWidth = 34;
constexpr std::uint8_t kAskTop = 11;

constexpr const char* kDoorDirVariable = "MX_DOOR_DIR";
constexpr std::string_view kConfigSubdir = "etc\\tvtag\\";

SetupStep g_step = SetupStep::kNotStarted;
bool g_local_on_port = false;  // the drop file said local, COM1's connection took the call

// The directory of the program's own path, up to and including its last
// backslash; empty when the path holds none.
Text<255> OwnDirectory() {
  std::string path = platform::dos().ProgramPath();
  std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return {};
  return std::string_view(path).substr(0, slash + 1);
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A directory as the door names it: backslashes, one at the end.
std::string DosDirectory(std::string_view dir) {
  std::string d(dir);
  for (char& c : d)
    if (c == '/') c = '\\';
  if (!d.empty() && d.back() != '\\') d += '\\';
  return d;
}

// The configuration directory of an installation whose program lies in
// `own` (DOS form, ending in a backslash): PREFIX\etc\tvtag\ for
// PREFIX\bin\, \etc\tvtag\ for \usr\bin\ and \bin\; empty when `own` is no
// "bin" directory.
std::string ConfigDirectory(std::string_view own) {
  if (own.size() < 2) return {};
  std::string_view dir = own.substr(0, own.size() - 1);  // without its last backslash
  const std::size_t slash = dir.rfind('\\');
  if (slash == std::string_view::npos || !SameLetters(dir.substr(slash + 1), "bin")) return {};
  std::string_view prefix = dir.substr(0, slash + 1);  // "C:\usr\", "\usr\local\", "\"
  const std::size_t root = prefix.find('\\');          // after a drive letter, if any
  if (SameLetters(prefix.substr(root), "\\usr\\")) prefix = prefix.substr(0, root + 1);
  return std::string(prefix) + std::string(kConfigSubdir);
}

bool AskAddTagline() {
  ShowTitle();
  kit::DoorNewLine();
  BoxTop(kAskTop, kAskCol, kAskWidth, LineEnd::kYes);
  BoxTitle(kAskTop + 1, kAskCol, "\xBA", " Add a TagLine to your Message? ", "\xBA", LineEnd::kYes);
  BoxBottom(kAskTop + 2, kAskCol, kAskWidth, LineEnd::kNo);
  return kit::DoorAskKey("", 0) == 'Y';
}

// A drop file that says the call is local (COM0, comm type 0) says only
// that the BBS names no port. When COM1 has a connection all the same (a
// setting always wins; or the BBS's caller on standard I/O), the call runs
// there, with its carrier and inactivity watches.
void TakeLocalCallToItsConnection() {
  auto& d = kit::DoorInfo;
  if (!d.LocalMode || !kit::FossilHasConnection(0)) return;
  kit::LogDebug("Local Mode by the drop file, but COM1 has a connection: the call runs there");
  d.LocalMode = false;
  d.ComPort = 0;
  g_local_on_port = true;
}

// A local call's caller is the one at the sysop's screen and keys. Without
// a terminal for them it would sit until its time ran out (a local call has
// no inactivity limit), so it ends at once, as a hang-up of that terminal
// ends it.
void EndLocalCallWithoutTerminal() {
  if (!LocalCallWithoutTerminal()) return;
  kit::SysopNotice(
      "a local call, but no terminal for the sysop's screen and keys; ending as a hang-up "
      "with exit code 1");
  kit::EndRun(kit::kExitCarrierLost);
}

}  // namespace

bool LocalCallWithoutTerminal() {
  return kit::DoorInfo.LocalMode && !platform::console().HasTerminal();
}

bool LocalDropFileOnPort() {
  return g_local_on_port;
}

void ShowTitle() {
  kit::DoorClearScreen();
  kit::DoorPrintLn(kBlue, kWhite, 0, kit::CenterText(kDoorTitle, kTitleWidth));
}

SetupStep SetupReached() {
  return g_step;
}

namespace {

// What kind of drop file a name is, case-blind ("door32.sys", "DORINFOa.DEF");
// kNone for any other name. `c` gets a DORINFOx.DEF's character, upper-cased.
DropFile KindOfName(std::string_view name, Text<1>* c = nullptr) {
  std::string n(name);
  for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (n == kit::kDoor32File) return DropFile::kDoor32;
  if (n == kit::kDoorSysFile) return DropFile::kDoorSys;
  constexpr std::string_view kHead = "dorinfo", kTail = ".def";
  if (n.size() != kHead.size() + 1 + kTail.size() || !n.starts_with(kHead) || !n.ends_with(kTail))
    return DropFile::kNone;
  const char x = n[kHead.size()];
  if (!std::isalnum(static_cast<unsigned char>(x))) return DropFile::kNone;
  if (c) *c = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(x))));
  return x == '1' ? DropFile::kDorinfo : DropFile::kDorinfoNode;
}

// The drop file "/P" named, when it is one of the kinds the door reads.
DropFile GivenKind(Text<1>* c = nullptr) {
  const Text<255> given = kit::GivenDropFile();
  return given.empty() ? DropFile::kNone : KindOfName(given, c);
}

// The DORINFOx.DEF character looked for besides DORINFO1.DEF: the one of the
// drop file "/P" named, else this node's (THISNODE), when it is not node 1
// and has one.
Text<1> NodeDorinfoChar() {
  Text<1> c;
  if (GivenKind(&c) == DropFile::kDorinfoNode) return c;
  c = kit::DorinfoNodeChar(kit::NumOf(kit::DoorInfo.THISNODE));
  return c == "1" ? Text<1>() : c;
}

// What "/P" made of the node directory, for the sysop's trail; a file it
// named that is no drop file the door reads is said on standard error.
void NoteNodeDirectory() {
  if (!kit::g_nodedir.Given) return;
  kit::LogDebug("Node directory from /P: " + platform::dos().LinuxPath("."));
  const Text<255> given = kit::GivenDropFile();
  if (!given.empty() && KindOfName(given) == DropFile::kNone)
    kit::SysopNotice("/P names " + platform::dos().LinuxPath(given) +
                     ", which is no drop file the door reads (DORINFO1.DEF, DORINFO<x>.DEF, "
                     "DOOR32.SYS, DOOR.SYS); looking for one beside it");
}

}  // namespace

namespace {

// The drop file to read, and a DORINFOx.DEF's x in `c`.
DropFile SearchDropFile(Text<1>& c) {
  // The one "/P" named comes first.
  if (const DropFile given = GivenKind(&c); given != DropFile::kNone) return given;
  // DOS names have no letter case: the kit's names are the files it reads.
  if (kit::FileExists(kit::kDorinfo1File)) return DropFile::kDorinfo;
  c = NodeDorinfoChar();
  if (!c.empty() && kit::FileExists("dorinfo" + c + ".def")) return DropFile::kDorinfoNode;
  if (kit::FileExists(kit::kDoor32File)) return DropFile::kDoor32;
  if (kit::FileExists(kit::kDoorSysFile)) return DropFile::kDoorSys;
  return DropFile::kNone;
}

}  // namespace

DropFile FindDropFile(Text<1>* dorinfo_char) {
  Text<1> c;
  const DropFile found = SearchDropFile(c);
  if (dorinfo_char) *dorinfo_char = found == DropFile::kDorinfoNode ? c : Text<1>();
  return found;
}

std::string DropFileName(DropFile f) {
  switch (f) {
    case DropFile::kDorinfo:
      return "DORINFO1.DEF";
    case DropFile::kDorinfoNode:
      return "DORINFO" + NodeDorinfoChar().str() + ".DEF";
    case DropFile::kDoor32:
      return "DOOR32.SYS";
    case DropFile::kDoorSys:
      return "DOOR.SYS";
    case DropFile::kNone:
      break;
  }
  return "";
}

std::string DropFilesLookedFor() {
  const std::string by_node =
      NodeDorinfoChar().empty() ? std::string() : DropFileName(DropFile::kDorinfoNode) + ", ";
  return "DORINFO1.DEF, " + by_node + "DOOR32.SYS or DOOR.SYS";
}

DoorDir DoorDirectory() {
  const Text<255> own = OwnDirectory();
  if (kit::FileExists(own + kTaglineFileName)) return {own, DoorDirFrom::kProgram};
  if (auto env = platform::dos().GetEnv(kDoorDirVariable); env && !env->empty()) {
    const std::string dir = DosDirectory(*env);
    // A longer name would be cut into another directory's.
    if (dir.size() <= decltype(DoorDir::dir)::kMax) return {dir, DoorDirFrom::kEnv};
  }
  if (std::string config = ConfigDirectory(own); !config.empty())
    return {config, DoorDirFrom::kConfig};
  return {own, DoorDirFrom::kProgram};
}

void KitSetup() {
  g_step = SetupStep::kNotStarted;
  g_local_on_port = false;
  App.AppDir = DoorDirectory().dir;
  NoteNodeDirectory();
  auto& d = kit::DoorInfo;
  Text<2> node = "1";  // DORINFO1.DEF
  Text<1> dorinfo_char;
  switch (FindDropFile(&dorinfo_char)) {
    case DropFile::kDorinfo:
      break;
    case DropFile::kDorinfoNode:
      d.UseDorinfo1 = false;
      node = dorinfo_char;
      break;
    case DropFile::kDoor32:
      d.UseDoor32 = true;
      break;
    case DropFile::kDoorSys:
      d.UseDoorSys = true;
      break;
    case DropFile::kNone:
      kit::SysopNotice("no " + DropFilesLookedFor() + " in " + platform::dos().LinuxPath(".") +
                       ", ending with exit code 1");
      kit::EndRun(kit::kExitNoCallHere);
  }
  g_step = SetupStep::kDropFileFound;
  d.ReadExitInfo = false;
  d.OnExitHook = TerminationHook;
  d.InactivityMinutes = kInactivityMinutes;
  d.ProgramName = kProgramName;
  d.ShowSysopWindow = true;
  d.Snoop = true;
  d.StatusPage = kStatusPage;
  kit::GetDorinfo(node, ".\\");
  g_step = SetupStep::kDropFileRead;
  kit::HandOverDoor32Handle(".\\");
  TakeLocalCallToItsConnection();
  EndLocalCallWithoutTerminal();
  if (!kit::FossilStart()) {
    const std::string com = std::to_string(d.ComPort + 1);
    kit::SysopNotice("COM" + com + " has no connection; set MX_COM" + com + " (see tvtag(1))");
    ExitWithReason(kit::kExitNoFossil);
  }
  g_step = SetupStep::kPortStarted;
  kit::FossilWaitForCaller();
  g_step = SetupStep::kDone;
}

bool MessageFileThere() {
  return kit::FileExists(kMessageFileName);
}

void RunDoor() {
  ResetAppState();
  if (!MessageFileThere()) {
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

void StartupStages() {
  kit::KitBaseStartup();
  // Before the first line of the debug log: a door in a directory of its
  // own logs beside itself; an installed one logs in the node directory,
  // beside its error log, and never in the system's program directory.
  kit::SetDebugLogPlace(DoorDirectory().from == DoorDirFrom::kProgram
                            ? kit::DebugLogPlace::kProgramDir
                            : kit::DebugLogPlace::kCurrentDir);
  kit::AnsiStartup();
  kit::KitStartup();
  NoteUnknownParams();
}

int RunProgramMain() {
  return kit::RunProgram([] {
    StartupStages();
    RunDoor();
  });
}

void ResetDoorState() {
  g_step = SetupStep::kNotStarted;
  g_local_on_port = false;
}

}  // namespace app
