// The door's run: the program's start-up stages in order, then RunDoor with
// its message-file test, the kit's set-up, the question, the gathering, the
// menu and the append; and the title line every screen begins with. main.cpp,
// --check, the tests and the benchmarks run it.
//
// The door directory (AppDir), where TAGLINES.TXT and the filters are, is
// the program's own directory whenever TAGLINES.TXT is there. An installed
// program (/usr/local/bin/tvtag) keeps its files apart from itself: without
// a TAGLINES.TXT beside the program, the door directory is MX_DOOR_DIR when
// that is set, else the installation's configuration directory when the
// program lies in a "bin" directory: PREFIX/etc/tvtag for PREFIX/bin, and
// /etc/tvtag for /usr/bin (and /bin). The debug log lies beside a program
// that is its own door directory, and otherwise in the node directory.
#pragma once

#include <string>

#include "platform/text.h"

namespace app {

using platform::Text;

// The door's name and version, as its title line, the signature line it adds
// to a message and --version say them.
inline constexpr const char* kDoorTitle = "Tessaravolin Tag v1.01";

// The whole program on the installed machine: start-up stages, then RunDoor;
// returns the exit code of the run.
int RunProgramMain();

// The program's start-up stages in their order: KitBaseStartup, the local
// ANSI interpreter's start-up, KitStartup; then the note for each parameter
// nobody knows.
void StartupStages();

// The application's entry after start-up; never returns (ends through EndRun).
[[noreturn]] void RunDoor();

// RunDoor's first test: MSGTMP in the current directory.
bool MessageFileThere();

// AppDir, the drop-file test, the kit's switches, the drop file, the port
// (COM1 for a local drop file when COM1 has a connection of its own).
void KitSetup();

// How far the last KitSetup came before it returned or the run ended.
enum class SetupStep {
  kNotStarted,
  kDropFileFound,  // a drop file is there and chosen
  kDropFileRead,   // the kit has read it (GetDorinfo)
  kPortStarted,    // the caller's port answered (FossilStart)
  kDone,           // the caller is there
};
SetupStep SetupReached();
// The last KitSetup found a drop file that says the call is local, and COM1
// with a connection of its own, which took the call.
bool LocalDropFileOnPort();
// The call is local (its drop file says so, and no connection of COM1 took
// it) and the machine has no terminal for the sysop's screen and keys:
// nobody can be at it. KitSetup then ends the run as a hang-up, with 1.
bool LocalCallWithoutTerminal();

// The drop files in the order the door looks for them in the current
// directory; the first one there is read. kDorinfoNode is DORINFOx.DEF
// named by the node (/N, or 001), as RBBS-style BBSes name it for nodes
// other than 1 (kit::DorinfoNodeChar): looked for when DORINFO1.DEF is not
// there.
enum class DropFile { kNone, kDorinfo, kDorinfoNode, kDoor32, kDoorSys };
// The drop file to read (the one "/P" named, else the first one there), and
// for a DORINFOx.DEF its x in `dorinfo_char` (empty for the others): the
// node GetDorinfo reads it by.
DropFile FindDropFile(Text<1>* dorinfo_char = nullptr);
// Its name as the sysop knows it ("DOOR32.SYS", "DORINFO2.DEF"; "" for kNone).
std::string DropFileName(DropFile f);
// The names FindDropFile looks for, as a sysop reads them: "DORINFO1.DEF,
// DORINFO2.DEF, DOOR32.SYS or DOOR.SYS" (DORINFOx.DEF only for a node with one).
std::string DropFilesLookedFor();

// Where the door directory comes from.
enum class DoorDirFrom {
  kProgram,  // the program's own directory
  kEnv,      // MX_DOOR_DIR
  kConfig,   // the installation's configuration directory
};
struct DoorDir {
  Text<255> dir;  // DOS form, ending in a backslash (empty: the current directory)
  DoorDirFrom from = DoorDirFrom::kProgram;
};
DoorDir DoorDirectory();

// Clears the screen and writes the centred title line in white on blue.
void ShowTitle();

// Back to the start (tests).
void ResetDoorState();

}  // namespace app
