// The sysop information window: a short splash on the local console, after
// the drop file has been read, of what the kit learned about the caller and
// the call and how the kit is set up. It stays half a second (three and a
// half with the debug log on) and is then cleared away; nothing goes to the
// caller. GetDorinfo shows it when ShowSysopWindow and ReadExitInfo are on.
// The door does not use this (it reads no EXITINFO.BBS); it is kept for other
// doors on the kit, and sysop_window_test.cpp uses it.
#pragma once

#include <cstdint>

namespace kit {

inline constexpr std::uint32_t kSysopWindowMs = 500;        // time on screen
inline constexpr std::uint32_t kSysopWindowDebugMs = 3000;  // added with the debug log on

// Clears the screen, opens the window, fills it, waits and clears again.
// Reads DoorInfo and changes none of it.
void DrawSysopWindow();

}  // namespace kit
