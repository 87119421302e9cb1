// Kit start-up: the two start-up stages, the command line ("/N" and
// "/DEBUG"), the environment (MX_DEBUG, OUTBUFF, RASEM), the kit's defaults
// with its hooks and exit procedure, the file-sharing test, DOS's version
// and the time-slice release. The door's start-up stages call the two
// stages. The clock, the environment's values and the file tests the whole
// kit uses are in kit/core (clock.h, env.h, files.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services.h"
#include "platform/text.h"

namespace kit {

using platform::Text;

// Open mode for binary record files (EXITINFO.BBS, USERON.BBS): DOS's access
// and sharing byte. Read and write until start-up makes it 42h (read and
// write, deny none).
inline constexpr std::uint32_t kDefaultFileMode = platform::kOpenReadWrite;
inline constexpr std::uint32_t kSharedFileMode =
    platform::kOpenReadWrite | platform::kOpenShareDenyNone;  // 42h

// The start-up's state: one record, g_startup, set back as a whole by
// ResetStartupState.
struct StartupState {
  std::uint32_t FileMode = kDefaultFileMode;
  int DosMajor = -1;  // DosMajorVersion's answer; -1 until it asks
  bool operator==(const StartupState&) const = default;
};
extern StartupState g_startup;

// RA11, RA200, QBBS275, QBBS276 and QBBS280 off: no BBS type known.
void ClearBbsTypes();

// First stage: base defaults, THISNODE "001", ProgramDir, and the directory
// error of the file tests (g_files, kit/core/files.h).
void KitBaseStartup();
// Second stage: the node directory of "/P" (kit/bbs/nodedir.h), command
// line, environment, video and environment detection, InitMubrix.
void KitStartup();

// THISNODE and DebugLog from the program's parameters.
void ParseCommandLine();
// Whether `param` is a node parameter the kit takes: "/N" or "/n" followed
// by digits only (or nothing). One with a sign or other characters ("/N-7",
// "/Node2") is no node number and is ignored like any unknown parameter.
bool IsNodeParam(std::string_view param);
// THISNODE from parameter `index` (from 1): the three characters after "/N",
// padded with zeros in front to three.
void GetThisNode(std::uint8_t index);
// DebugLog (MX_DEBUG), OutputBuffering (OUTBUFF) and SemaphoreDir (RASEM).
void GetEnvironment();
// The kit's defaults, hooks and exit procedure; the file-sharing test.
void InitMubrix();

// SHARE answers INT 2Fh AX=1000h, or a NetWare shell was found.
bool ShareInstalled();
// Only when ShareLoaded: open mode 42h and DOS's sharing retry settings.
void SetShareRetry(std::uint16_t pause_count, std::uint16_t retry_count);
// The default IdleHook: gives the rest of the time slice to the multitasker.
void ReleaseTimeSlice();

// DOS's major version number (INT 21h function 30h), asked once per run.
std::uint8_t DosMajorVersion();

// Back to the start values (FileMode, the remembered DOS version).
void ResetStartupState();

}  // namespace kit
