// Video and environment detection at start-up: the video mode and adapter
// (where text-mode video memory is, whether writes must wait for the
// retrace), and the operating environment: an OS/2 DOS session or DOS and its
// version, DESQview (whose window buffer then takes the place of video
// memory), 4DOS, a NetWare shell and Windows. The results stay for the run.
// The kit's start-up runs it. Of the environment the door needs only
// DesqviewPresent (the time-slice release) and NetwareDescription (the
// file-sharing test); the other descriptions are kept for other doors on the
// kit, and detect_test.cpp uses them.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace kit {

using platform::Text;

inline constexpr std::size_t kDescriptionMax = 30;

// What the detection found: one record, g_detect, set back as a whole by
// ResetDetectState.
struct DetectState {
  Text<kDescriptionMax> OsDescription;        // "DOS V6.22", "OS/2 2.10 Dos Session"
  bool Os2Session = false;                    // running in an OS/2 DOS session
  bool DesqviewPresent = false;               // DESQview answered its check
  Text<kDescriptionMax> DesqviewDescription;  // "DESQview 2.42 [Window 3]"
  Text<kDescriptionMax> FourDosDescription;   // "4Dos 5.52 [Shell 0]"
  Text<kDescriptionMax> NetwareDescription;   // "Novell Netware Shell v3.26"
  Text<kDescriptionMax> WindowsDescription;   // "Windows 3.10 Enhanced Mode"
  bool operator==(const DetectState&) const = default;
};
extern DetectState g_detect;

// The current BIOS video mode (INT 10h AH=0Fh).
std::uint8_t Get_Video_Mode();
// True on a VGA, an MCGA or an EGA.
bool EGAVGASystem();
// Sets VideoBaseSegment, VideoSegment, VideoOffset and SnowCheck.
void InitVideo();
// Sets the environment fields and, under DESQview, VideoSegment and
// VideoOffset to the window's buffer.
void DetectEnvironment();

// Empties the description texts and Os2Session (start-up, before detection).
void ClearDetection();
void ResetDetectState();

}  // namespace kit
