// Kit start-up, the command line and the environment, and the small services
// that come with them: FileExists and TimeText.
#pragma once

#include "platform/text.h"

namespace kit {

using platform::Text;

void KitBaseStartup();
void KitStartup();
void ReleaseTimeSlice();

// True when DOS's find-first with attribute mask 3Fh finds an entry matching
// the name (cut to 79 characters): wildcards work, and hidden files, system
// files, directories and the volume label count too.
bool FileExists(const Text<79>& name);

// The time of day as HH:MM:SS, 24-hour, from INT 21h function 2Ch.
Text<8> TimeText();

}  // namespace kit
