// The tagline door's application state: one instance for the whole run,
// shared by the run flow, the gathering, the menu, the search, the filters
// and the append.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/tagindex.h"
#include "platform/text.h"
#include "platform/textfile.h"

namespace app {

using platform::Text;

inline constexpr int kTagSlots = 10;
inline constexpr std::size_t kTagWidth = 70;  // characters kept of a tagline

// MSGTMP while the append has it open (and locked). The two lines go in at
// `cut`, over the bytes a Ctrl-Z cut gives up (`tail`), which stay on disk
// until the lines are in: a failed append writes them back and the message
// is as it was.
struct MessageFile {
  int handle = -1;        // DOS handle; open exactly while >= 0
  std::int64_t cut = 0;   // where the lines go: the first Ctrl-Z of the last 128 bytes, or the end
  std::int64_t size = 0;  // the file's size when it was opened
  std::string tail;       // the bytes from cut to size
  bool lf_only = false;   // the message ends its lines with LF alone
  bool utf8 = false;      // the message is UTF-8: so are its two lines
  bool unended = false;   // its last line has no line end: the lines start one of their own
  bool is_open() const { return handle >= 0; }
  bool operator==(const MessageFile&) const = default;
};

// What the run learns and chooses: all of the door's state but its text
// files, reset as a whole.
struct AppFacts {
  // The door directory, up to its last backslash: where TAGLINES.TXT and the
  // filters are read, and what some exit texts name. The program's own
  // directory when TAGLINES.TXT is there, else MX_DOOR_DIR or an installed
  // door's PREFIX/etc/tvtag (DoorDirectory in door.cpp).
  Text<255> AppDir;
  Text<70> ChosenTag;
  bool TagAccepted = false;
  std::uint32_t TagCount = 0;  // non-blank lines of TAGLINES.TXT; 0 = not counted yet
  // Different non-blank lines of TAGLINES.TXT, counted up to kTagSlots along
  // with TagCount: a gathering never tries to fill more slots than this.
  std::uint8_t DistinctTags = 0;
  TagIndex TagLines;                         // learned along with TagCount
  std::array<Text<70>, kTagSlots> TagSlots;  // slot n is TagSlots[n - 1], chosen by digit n - 1
  char MenuKey = 0;
  MessageFile Message;  // MSGTMP, open only inside AppendTag
  bool operator==(const AppFacts&) const = default;
};

// The facts and the text files, which cannot be assigned: a reset closes
// them and they keep their read buffers for the next opening.
struct AppState : AppFacts {
  platform::TextFile TaglineFile;  // open flag: TaglineFile.is_open()
  platform::TextFile PFilterFile;
  platform::TextFile FFilterFile;
};

extern AppState App;

// Back to the start values; closes any file still open.
void ResetAppState();

}  // namespace app
