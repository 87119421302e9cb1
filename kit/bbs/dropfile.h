// Reading the drop file into DoorInfo: DORINFO1.DEF (or DORINFOx.DEF) and, when
// asked, EXITINFO.BBS from the same directory; DOOR.SYS (kit/bbs/doorsys.h)
// when UseDoorSys is set, DOOR32.SYS (kit/bbs/door32.h) when UseDoor32 is.
// All end in the same closing steps: the sysop window, the status line, the
// online message file name, the port's flow control and the status texts.
// Every step leaves its line in the debug log. The door's set-up calls
// GetDorinfo. The door does not read EXITINFO.BBS (it turns ReadExitInfo off):
// that reader, and the sysop window that comes with it, are kept for other
// doors on the kit; dorinfo_test.cpp and the exitinfo and dorinfo fuzz targets
// use them.
//
// Also the number rule of the drop files (StrToNum), which DOOR.SYS and
// DOOR32.SYS read by too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/text.h"
#include "platform/textfile.h"

namespace kit {

using platform::Text;

inline constexpr std::size_t kDorinfoLines = 12;   // lines read from DORINFO1.DEF
inline constexpr std::size_t kDropLineKeep = 255;  // characters kept of a drop-file line
inline constexpr const char* kDorinfo1File = "dorinfo1.def";
inline constexpr const char* kExitInfoFile = "exitinfo.bbs";

// The character RBBS-style BBSes put in DORINFOx.DEF for node `node`: "1"
// to "9" for nodes 1 to 9, "0" for node 10, "A" to "Z" for nodes 11 to 36;
// empty for any other node, which has no such file.
Text<1> DorinfoNodeChar(std::int32_t node);

// Reads the drop file of `node` (its first 2 characters) in the directory
// `path` ('' for the current one) and fills DoorInfo. Ends the run with exit
// code 4 when the drop file is missing, 5 when EXITINFO.BBS is, 6 when the
// directory cannot be entered; a file that exists but cannot be read is a
// run-time I/O error (a short EXITINFO.BBS gives 100).
void GetDorinfo(const Text<2>& node, const Text<255>& path);

// The number rule of the drop files: leading blanks, an optional sign, then
// decimal digits or "$" and hexadecimal digits, nothing after them, at most
// 31 bits. On failure `value` is 0 and `errpos` the position (from 1) of the
// first character that could not be taken; 0 on success. True on success.
bool StrToNum(const Text<255>& text, std::int32_t& value, std::uint16_t& errpos);
// StrToNum's value alone (0 when the text is no number).
std::int32_t NumOf(const Text<255>& text);

// Reads `line.size()` lines of the drop file open in `f`, each cut to 255
// characters; the lines past the file's end read as empty. Returns how many
// of them the file has. A failed read is a run-time error.
std::size_t ReadDropFileLines(platform::TextFile& f, std::span<Text<255>> line);

// UserFirstName and UserLastName from UserName, split at its first blank, as
// DOOR.SYS and DOOR32.SYS give them: the last name from the blank on (the
// blank included), the first name before it; each is the whole name when
// that part is empty.
void SplitUserName();

}  // namespace kit
