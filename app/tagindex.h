// What the count of TAGLINES.TXT learns besides the count: whether the file
// reads as UTF-8, and checkpoints (the first line in every so many bytes of
// the file, with its number) with which a pick seeks near its line instead
// of reading the file forward from where it stands; since they lie a fixed
// number of bytes apart, a pick reads about as much in a big file as in a
// small one. The lines picked are those the forward reading would
// pick; a file changed since the count (its size or modification time) is
// read forward again. The count keeps it in App.TagLines; the gathering seeks
// with it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/textfile.h"

namespace app {

struct TagIndex {
  bool utf8 = false;       // the file reads as UTF-8 (else as code page 437)
  bool valid = false;      // the checkpoints describe the file; false for good once it changed
  std::uint64_t size = 0;  // the file when it was counted
  std::int64_t mtime_ns = 0;
  std::int64_t end = 0;       // offset of the text's end (its Ctrl-Z or the physical end)
  bool first_blank = false;   // the first line of the file is blank
  platform::LineMarks marks;  // offsets and numbers of the checkpoint lines
  // The line the next end test and line read give (TagCount at the end),
  // while known; a search leaves it to be found from the file's position.
  bool line_known = false;
  std::uint32_t line = 0;
  bool operator==(const TagIndex&) const = default;
};

}  // namespace app
