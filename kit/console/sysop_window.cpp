#include "kit/console/sysop_window.h"

namespace kit {

void DrawSysopWindow() {}  // placeholder until the window lands

}  // namespace kit
