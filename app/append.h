// Appending the accepted tagline and the door's signature line to the
// message file MSGTMP in the current directory.
#pragma once

namespace app {

// Opens "MsgTmp." for appending (a Ctrl-Z in its last 128 bytes cuts it
// there); ExitReason 32 when it cannot be opened.
void OpenMessageFile();

// Shows what is being added, appends ChosenTag and the signature line, and
// pauses 5 seconds so the caller can read the screen.
void AppendTag();

}  // namespace app
