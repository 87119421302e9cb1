// Directories, the BBS system directory and the multi-node file USERON.BBS of
// RemoteAccess and QuickBBS: one record per line, telling who is on it and
// what they are doing, read in the layout of the BBS-type switch. The start-up
// (RASEM) and the drop-file readers use the directory functions; the file
// tests of kit/core/files.h end through DirectoryError.
// The door does not use the USERON.BBS look-up (LineInfo, MaxNodes, GetNode):
// it sets no BBS-type switch and no MultiNode, so it is kept for other doors
// on the kit; node_test.cpp, dorinfo_test.cpp and the useron fuzz target use
// it.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace kit {

using platform::Text;

// One line of USERON.BBS as LineInfo fills it.
struct LineRecord {
  Text<35> Name;  // the user on the line; "MAXNODES" on entry asks for the count
  Text<35> SecondName;
  std::int16_t Line = -1;  // line number in the record; in the counting form the record count
  std::uint16_t LineWord = 0;
  Text<25> LineText;
  Text<20> StatusText;  // what the line is doing
  bool Attr0 = false;
  bool Attr1 = false;
  bool Attr2 = false;
  std::uint8_t Attr3 = 0;
  bool Attr6 = true;
  bool MessageWaiting = false;  // the line's online message file exists
};

inline constexpr std::size_t kSysDirMax = 45;

// Tests that `dir` can be entered (a drive letter also selects its drive)
// and returns it with exactly one trailing backslash; the current drive and
// directory are restored (the very directory, held open meanwhile). Ends the
// run with exit code 6 when it cannot be entered, and also when the machine
// cannot tell its current directory, since the door must never take another
// one for its own. '' changes nothing and gives '\'.
Text<255> LocateDir(const Text<255>& dir);
// The directory error: the message naming `dir` on caller and console, the
// pauses, the debug log line, and the end with exit code 6. The start-up
// makes it the file tests' too (g_files, kit/core/files.h).
[[noreturn]] void DirectoryError(const Text<255>& dir);
// The BBS system directory from RA or QUICK, with a trailing backslash, or
// ".\"; warns and switches the multi-node functions off when the variable of
// a set BBS-type switch is missing.
Text<kSysDirMax> GetSysDir();
// Fills `record` from USERON.BBS record `line` (from 1), or with the number
// of records in Line when its Name is "MAXNODES" on entry.
void LineInfo(LineRecord& record, std::uint8_t line);
// The number of records in USERON.BBS, or -1.
std::int16_t MaxNodes();
// This caller's line: THISNODE when it is 2 or more, else the USERON.BBS
// line that holds UserName; 1 without multi-node functions, -1 when not found.
std::int16_t GetNode();

}  // namespace kit
