// The node directory the command line names, "/P<path>" (or "/p"), for a
// BBS that starts the door somewhere else (Envy starts it in its own
// directory) or passes the drop file's path ({dropFilePath} and
// {dropFileDir} in ENiGMA's door arguments). A directory is the node
// directory; a file's directory is, and the file itself is the drop file
// the door reads. The door enters the node directory first thing, as if the
// BBS had started it there: MSGTMP, the drop file and DYRA-ERR.LOG are found
// there, and relative names count from there. The door's start-up calls
// EnterNodeDirectory; its drop-file search asks GivenDropFile.
#pragma once

#include "platform/text.h"

namespace kit {

using platform::Text;

// What the last "/P" of the command line named, set back as a whole by
// ResetNodeDirState.
struct NodeDirState {
  bool Given = false;  // a /P parameter named the node directory
  Text<255> Path;      // as the parameter gave it
  Text<255> DropFile;  // the file it named, without its directory; empty for a directory
  bool operator==(const NodeDirState&) const = default;
};
extern NodeDirState g_nodedir;

// With a "/P" parameter (the last one counts): makes its directory the
// current one. A path that names no directory the door can enter ends the
// run with exit code 6, the sysop told on standard error.
void EnterNodeDirectory();

// The drop file "/P" named (a name in the current directory), or empty.
Text<255> GivenDropFile();

void ResetNodeDirState();

}  // namespace kit
