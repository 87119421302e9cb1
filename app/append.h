// Appending the accepted tagline and the door's signature line to the
// message file MSGTMP in the current directory. RunDoor calls AppendTag last.
#pragma once

namespace app {

inline constexpr const char* kMessageFileName = "MsgTmp.";  // in the current directory

// Opens "MsgTmp." for the append (App.Message) and takes its lock, waiting
// up to 10 seconds for another door that holds it: the lines will go at the
// first Ctrl-Z of its last 128 bytes, or at its end. ExitReason 32 when it
// cannot be opened or stays locked; 6 when the node directory is gone.
void OpenMessageFile();

// Shows what is being added, appends ChosenTag and the signature line in the
// message's line-end style (LF when its line ends are LF alone, else CR LF)
// and encoding (UTF-8 for a UTF-8 message), after a line end when its last
// line has none, and pauses 5 seconds so the caller can read the screen
// (less when the caller hangs up). The new message replaces the old one in
// one step where it can; a failed write or close leaves the message exactly
// as it was and ends the run as a run-time error.
void AppendTag();

}  // namespace app
