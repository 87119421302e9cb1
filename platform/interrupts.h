// The register-level calls of DOS (INT 21h), the multiplex interrupt (INT 2Fh),
// the system services (INT 15h) and the video BIOS (INT 10h) that the kit
// makes: their function numbers and the answers it tests for, and the video
// adapter's memory and status port. The kit (kit/bbs/startup.cpp,
// kit/core/clock.cpp, kit/console/detect.cpp) makes the calls; the host
// machine (platform/host/dos.cpp, multiplex.cpp, video.cpp, check.cpp) and the
// virtual one (platform/virtual/dos.cpp, multiplex.cpp, video.cpp) answer
// them. The FOSSIL's INT 14h has its own header, fossil_abi.h.
#pragma once

#include <cstdint>

namespace platform {

// INT 21h, function in AH.
inline constexpr std::uint8_t kDosGetDate = 0x2A;     // CX year, DH month, DL day, AL weekday
inline constexpr std::uint8_t kDosSetDate = 0x2B;     // and DESQview's check (kDosDesqviewCheck)
inline constexpr std::uint8_t kDosGetTime = 0x2C;     // CH hour, CL minute, DH second, DL 1/100 s
inline constexpr std::uint8_t kDosGetVersion = 0x30;  // AL major, AH minor
inline constexpr std::uint8_t kDosIoctl = 0x44;       // subfunction in AL
inline constexpr std::uint8_t kDosNetwareConnection = 0xDC;  // AL the connection number, 0: none
inline constexpr std::uint8_t kDosNetwareShell = 0xEA;       // kDosNetwareShellVersion

// INT 21h, function and subfunction in AX.
inline constexpr std::uint16_t kDosDesqviewCheck = 0x2B01;  // CX:DX "DESQ"; BH.BL the version
inline constexpr std::uint16_t kDosDesqviewCheckCx = 0x4445;
inline constexpr std::uint16_t kDosDesqviewCheckDx = 0x5351;
inline constexpr std::uint8_t kDosNoDesqview = 0xFF;  // AL after 2Bh: no date set, no DESQview
inline constexpr std::uint16_t kDosNetwareShellVersion = 0xEA00;  // BH.BL the version
inline constexpr std::uint16_t kDosSharingRetry = 0x440B;         // CX pause count, DX retry count

// INT 2Fh, function in AX.
inline constexpr std::uint16_t kMuxShareCheck = 0x1000;  // AL kMuxShareLoaded when SHARE is
inline constexpr std::uint8_t kMuxShareLoaded = 0xFF;
inline constexpr std::uint16_t kMuxReleaseTimeSlice = 0x1680;  // CX the most ms; AL 0: released
inline constexpr std::uint16_t kMuxWindowsCheck = 0x160A;  // AX 0, BH.BL the version, CX the mode
inline constexpr std::uint16_t kMux4DosCheck = 0xD44D;     // AX kMux4DosAnswer, BL.BH, DL shell
inline constexpr std::uint16_t kMux4DosAnswer = 0x44DD;

// INT 15h, function in AX.
inline constexpr std::uint16_t kSysDesqviewPause = 0x1000;   // gives up the time slice
inline constexpr std::uint16_t kSysDesqviewWindow = 0xDE07;  // AX the window number

// INT 10h, function in AH.
inline constexpr std::uint8_t kVidGetMode = 0x0F;       // AL the mode, AH the columns, BH page
inline constexpr std::uint8_t kVidAlternate = 0x12;     // BL the subfunction below
inline constexpr std::uint8_t kVidEgaInfo = 0x10;       // BL: BH.BL memory, CX switches
inline constexpr std::uint8_t kVidMcgaRam = 0x32;       // BL, AL 0: enable video RAM access
inline constexpr std::uint8_t kVidMcgaAnswer = 0x12;    // AL after kVidMcgaRam on an MCGA
inline constexpr std::uint8_t kVidDisplayCombo = 0x1A;  // AL 0: AL 1Ah, BL the display
inline constexpr std::uint8_t kVidStateSize = 0x1C;     // AL 0: AL 1Ch on a VGA
inline constexpr std::uint8_t kVidVgaAnswer = 0x1C;
inline constexpr std::uint8_t kVidDesqviewBuffer = 0xFE;  // ES:DI the window's video buffer

// Text modes, their video memory and the colour adapter's status port.
inline constexpr std::uint8_t kColourTextMode = 3;  // 80 x 25 colour
inline constexpr std::uint8_t kMonoTextMode = 7;    // 80 x 25 monochrome
inline constexpr std::uint16_t kColourTextSegment = 0xB800;
inline constexpr std::uint16_t kMonoTextSegment = 0xB000;
inline constexpr std::uint16_t kVideoStatusPort = 0x3DA;
inline constexpr std::uint8_t kHorizontalRetraceBit = 0x01;  // status bit 0 (or display off)
inline constexpr std::uint8_t kVerticalRetraceBit = 0x08;    // status bit 3

}  // namespace platform
