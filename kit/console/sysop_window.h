// The sysop information window: a short splash of the call's facts on the
// local console after the drop file has been read.
#pragma once

namespace kit {

void DrawSysopWindow();

}  // namespace kit
