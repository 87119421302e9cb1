// TAGLINES.TXT: opening and closing it, the random gathering of ten lines
// under the progress bar, and the list screen. RunDoor, the menu, the search
// and --check use it.
//
// The file is never loaded into memory: it is counted once per run and then
// only read forward, read again from its start when its end is reached, and
// it stays open with its read position carried from one gathering (or
// search) to the next. One call reads one file: the one it opened first,
// through the same descriptor, also when TAGLINES.TXT is replaced meanwhile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "platform/textfile.h"

namespace app {

using platform::Text;

inline constexpr const char* kTaglineFileName = "Taglines.txt";  // in the door directory

void OpenTaglineFile();   // AppDir + "Taglines.txt"; ExitReason 31 when it cannot be opened
void CloseTaglineFile();  // closes it when open; in any case marks it closed
// Reads the file from its start again, as a reopening would, but the file
// this call opened (opens it when it is not open yet).
void RewindTaglineFile();

// A line of TAGLINES.TXT, or a personal tagline, as text: a tab becomes a
// blank and every other control code (below 20h, and 7Fh) is dropped, so no
// escape sequence or bell from the file reaches the caller or the message.
std::string PrintableTagline(std::string_view line);

// Fills TagSlots with different lines drawn at random while the progress bar
// fills: ten, or as many as the file has different lines when that is fewer
// (a draw of 0 may leave one of those slots as a gap). While the time of day
// that seeds the draws stands still, the gathering waits for it to move
// rather than drawing the same numbers again. A file without any non-blank
// line ends the run as ExitReason 31 does, saying the file is empty.
void GatherTags();

// Draws the list screen from TagSlots: title, then one line per filled slot.
void ShowTagList();

// The pseudo-random draw: 0 to TagCount - 1, from a generator seeded by DOS's
// time of day (INT 21h function 2Ch) right before the draw.
std::uint32_t DrawTagNumber();

// Whether a gathering may seek through the checkpoints of the count
// (tagindex.h), and how many bytes apart the next count sets them (0: the
// door's own spacing); on by default. Tests compare the picks both ways.
void UseTagCheckpoints(bool on, std::uint64_t every_bytes = 0);
// Says that the tagline file was read on by other means than the gathering
// (a search), so its line is to be found from its position.
void TaglineFileMoved();

// The skipping end test and the line read of the door's text files; a
// failure is a run-time error.
bool SkipToEof(platform::TextFile& f);
std::string ReadTextLine(platform::TextFile& f, std::size_t keep);
// The same into `line`, whose storage is reused from line to line.
void ReadTextLine(platform::TextFile& f, std::size_t keep, std::string& line);

}  // namespace app
