// DoorInfo: the kit's one record of the call. Who the caller is, how the
// caller is connected, which BBS and node started the door, how much time is
// left, and the switches through which the application tunes the kit.
//
// There is exactly one instance for the whole run (`DoorInfo`), zero-filled
// before anything else runs; the kit and the application read and write its
// fields directly. ResetDoorInfo() returns it to that zero-filled start.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text.h"

namespace kit {

using platform::Text;

inline constexpr const char* kKitName = "Mubrix 4.1";  // the kit's name and version

using Hook = void (*)();  // a procedure without arguments or result
void EmptyProcedure();    // the hooks' default: does nothing

inline constexpr std::size_t kExitInfoSize = 2363;  // bytes of an EXITINFO.BBS record

struct DoorInfoRecord {
  // Caller.
  Text<35> UserName;  // proper-cased from DORINFO1.DEF
  Text<35> UserFirstName;
  Text<35> UserLastName;
  Text<255> Location;
  std::uint16_t SecurityLevel = 0;
  std::int16_t TimeLeft = 0;               // minutes; counted down once per clock minute
  bool Ansi = false;                       // the caller's terminal takes ANSI sequences
  Text<8> FlagsA, FlagsB, FlagsC, FlagsD;  // "X" or "-" per bit, bit 0 first
  std::uint8_t ScreenLines = 0;

  // Line.
  bool LocalMode = false;        // no caller on a port: nothing goes to the FOSSIL
  std::uint8_t ComPort = 0;      // FOSSIL port, COM1 = 0; meaningful only without LocalMode
  Text<35> BaudString;           // "2400 BAUD,N,8,1"
  bool OutputBuffering = false;  // the driver's transmit buffer is used freely
  bool ShareLoaded = false;

  // Node.
  Text<3> Node;      // as the application names it ("1")
  Text<3> THISNODE;  // from the command line, three digits ("001")
  bool MultiNode = false;
  Text<45> SemaphoreDir;  // empty or ending in a backslash
  Text<45> OnlineMessageFileName;
  bool OnlineMessageWaiting = false;
  bool CheckOnlineMessages = false;

  // BBS.
  Text<255> BbsName;
  Text<35> SysopName;
  Text<35> SysopFirstName;
  Text<35> SysopLastName;
  Text<40> BbsSoftware;
  bool RA11 = false;
  bool RA200 = false;
  bool QBBS275 = false;
  bool QBBS276 = false;
  bool QBBS280 = false;

  // Drop-file control.
  bool UseDoorSys = false;
  bool UseDoor32 = false;  // read DOOR32.SYS (kit/bbs/door32.h) instead of DORINFO1.DEF
  bool UseDorinfo1 = false;
  bool ReadExitInfo = false;
  Text<79> ExitPath;  // empty or ending in a backslash
  Text<255> ExitInfoFileName;
  std::array<std::uint8_t, kExitInfoSize> ExitInfoRecord{};

  // Call timing.
  Text<20> StartDate;                  // MM-DD-YY
  Text<10> StartTime;                  // HH:MM:SS
  std::uint8_t InactivityMinutes = 0;  // minutes without a key before hang-up
  std::uint8_t InactivityLeft = 0;     // minutes; reloaded at each key wait
  bool WaitingForKey = false;          // inactivity is counted only while true

  // Presentation.
  Text<20> ProgramName;
  bool ShowSysopWindow = false;
  bool StatusLine = false;
  std::uint8_t StatusPage = 0;
  bool Snoop = false;  // the console shows what the caller sees
  bool SysopKeys = false;
  bool UserKeys = false;

  // Hooks.
  Hook OnExitHook = nullptr;
  Hook OnMinuteHook = nullptr;
  Hook OnTickHook = nullptr;
  Hook OnLowTimeHook = nullptr;
  Hook IdleHook = nullptr;

  // Debug.
  bool DebugLog = false;
  Text<67> ProgramDir;  // the program's own directory, ending in a backslash

  bool operator==(const DoorInfoRecord&) const = default;
};

extern DoorInfoRecord DoorInfo;

// Back to the zero-filled start (all texts empty, numbers 0, switches off,
// hooks unset).
void ResetDoorInfo();

// Calls a hook, treating an unset one as the empty procedure.
inline void CallHook(Hook h) {
  if (h) h();
}

}  // namespace kit
