// The video and environment detection, register call by register call; the
// kit's start-up runs it once.
#include "kit/console/detect.h"

#include <string>

#include "kit/console/screen.h"
#include "kit/console/textutil.h"
#include "kit/core/debuglog.h"
#include "platform/interrupts.h"
#include "platform/services.h"

namespace kit {

// Asks the BIOS, DOS and the multiplex interrupt what the program runs on, and keeps the answers
// in g_detect and g_screen for the run. InitVideo chooses the text segment and whether writes wait
// for the retrace. DetectEnvironment comes after it, because it hands that address to DESQview and
// stores the one that comes back; InitVideo run later would put the adapter's own address in place
// again. Each step is also written to the debug log or leaves a description text.
DetectState g_detect;

namespace {
constexpr std::uint8_t kOs2Major = 20;  // DOS version of an OS/2 2.x DOS session
constexpr std::uint16_t kWindowsStandard = 2;
constexpr std::uint16_t kWindowsEnhanced = 3;

std::string Num(unsigned v) {
  return std::to_string(v);
}
}  // namespace

std::uint8_t Get_Video_Mode() {
  LogDebug("Get_Video_Mode Begin");
  platform::Regs r;
  r.set_ah(platform::kVidGetMode);
  platform::video().Int10(r);
  std::uint8_t mode = r.al();
  LogDebug("Get_Video_Mode End - " + Num(mode));
  return mode;
}

bool EGAVGASystem() {
  LogDebug("EGAVGASystem Begin");
  platform::Regs r;
  r.set_ah(platform::kVidStateSize);  // size of the video state save buffer
  r.cx = 0x0007;
  platform::video().Int10(r);
  if (r.al() == platform::kVidVgaAnswer) {
    LogDebug("VGA Detected");
    return true;
  }
  // Each probe starts from cleared registers, so that an answer left in AL by the one before
  // cannot be taken for its own.
  r = platform::Regs{};
  r.set_ah(platform::kVidAlternate);  // enable video RAM access
  r.set_bl(platform::kVidMcgaRam);
  platform::video().Int10(r);
  if (r.al() == platform::kVidMcgaAnswer) {
    LogDebug("MCGA Detected");
    return true;
  }
  r = platform::Regs{};
  r.set_ah(platform::kVidAlternate);  // EGA information
  r.set_bl(platform::kVidEgaInfo);
  // A BIOS without this function leaves CX alone, so FFFFh still standing after the call means
  // there is no EGA.
  r.cx = 0xFFFF;
  platform::video().Int10(r);
  bool ega = r.cx != 0xFFFF;
  if (ega) LogDebug("EGA Detected");
  LogDebug("EGAVGASystem End");
  return ega;
}

void InitVideo() {
  LogDebug("InitVideo Begin");
  if (Get_Video_Mode() == platform::kMonoTextMode) {
    g_screen.VideoBaseSegment = platform::kMonoTextSegment;
    g_screen.SnowCheck = false;
    LogDebug("MonoChrome Video Detected");
  } else {
    g_screen.VideoBaseSegment = platform::kColourTextSegment;
    // Only a colour adapter that fails all three probes has its writes held back for the retrace.
    g_screen.SnowCheck = !EGAVGASystem();
    LogDebug("Color Video Detected");
  }
  // The working address starts as the adapter's; DESQview may move it later, while
  // VideoBaseSegment keeps the adapter's segment.
  g_screen.VideoSegment = g_screen.VideoBaseSegment;
  g_screen.VideoOffset = 0;
  LogDebug("InitVideo End");
}

void DetectEnvironment() {
  platform::Regs r;
  r.set_ah(platform::kDosGetVersion);
  platform::dos().Int21(r);
  std::uint8_t major = r.al(), minor = r.ah();

  if (major == kOs2Major) {
    // The major number comes as ten times the OS/2 one: 20 and 10 give "OS/2 2.10 Dos Session".
    g_detect.OsDescription = "OS/2 " + Num(major / 10) + "." + Num(minor) + " Dos Session";
    LogDebug("Detected " + g_detect.OsDescription);
    g_detect.Os2Session = true;
  } else {
    g_detect.OsDescription = "DOS V" + Num(major) + "." + Num(minor);
    LogDebug("Detected DOS V" + Num(major) + "." + Num(minor));
    LogDebug("Checking For DesqView");
    r = platform::Regs{};
    r.ax = platform::kDosDesqviewCheck;
    r.cx = platform::kDosDesqviewCheckCx;
    r.dx = platform::kDosDesqviewCheckDx;
    platform::dos().Int21(r);
    g_detect.DesqviewPresent = r.al() != platform::kDosNoDesqview;
    if (g_detect.DesqviewPresent) {
      g_detect.DesqviewDescription = "DESQview " + Num(r.bh()) + "." + Num(r.bl());
      LogDebug(std::string(1, kBullet) + " Using DesqView video address ");
      r = platform::Regs{};
      r.ax = platform::kSysDesqviewWindow;
      platform::multiplex().Int15(r);
      g_detect.DesqviewDescription = g_detect.DesqviewDescription + " [Window " + Num(r.ax) + "]";
      r = platform::Regs{};
      r.set_ah(platform::kVidDesqviewBuffer);  // the window's video buffer
      // The current address goes in and comes back unchanged when the window has no buffer of its
      // own, so the answer can be stored without a test.
      r.es = g_screen.VideoSegment;
      r.di = g_screen.VideoOffset;
      platform::video().Int10(r);
      g_screen.VideoSegment = r.es;
      g_screen.VideoOffset = r.di;
      LogDebug("Using DesqView video address " + HexWord(g_screen.VideoSegment) + ":" +
               HexWord(g_screen.VideoOffset));
    }
  }

  r = platform::Regs{};
  r.ax = platform::kMux4DosCheck;
  r.set_bh(0);
  platform::multiplex().Int2F(r);
  if (r.ax == platform::kMux4DosAnswer) {
    // The minor number is padded to two digits: 5 and 2 give "4Dos 5.02".
    g_detect.FourDosDescription = "4Dos " + Num(r.bl()) + "." + (r.bh() < 10 ? "0" : "") +
                                  Num(r.bh()) + " [Shell " + Num(r.dl()) + "]";
  }

  r = platform::Regs{};
  r.set_ah(platform::kDosNetwareConnection);
  platform::dos().Int21(r);
  if (r.al() != 0) {
    r = platform::Regs{};
    r.ax = platform::kDosNetwareShellVersion;
    platform::dos().Int21(r);
    g_detect.NetwareDescription = "Novell Netware Shell v" + Num(r.bh()) + "." + Num(r.bl());
  }

  // The 4DOS and NetWare texts are written only when their checks succeed, so before a repeated
  // detection ClearDetection has to empty them.
  g_detect.WindowsDescription.clear();
  r = platform::Regs{};
  r.ax = platform::kMuxWindowsCheck;
  platform::multiplex().Int2F(r);
  if (r.ax == 0) {
    std::string w = "Windows " + Num(r.bh()) + "." + Num(r.bl());
    if (r.cx == kWindowsStandard) w += " Std. Mode";
    if (r.cx == kWindowsEnhanced) w += " Enhanced Mode";
    g_detect.WindowsDescription = w;
  }
}

// DesqviewPresent is not touched here; ResetDetectState puts it back with the rest.
void ClearDetection() {
  g_detect.OsDescription.clear();
  g_detect.Os2Session = false;
  g_detect.DesqviewDescription.clear();
  g_detect.FourDosDescription.clear();
  g_detect.NetwareDescription.clear();
  g_detect.WindowsDescription.clear();
}

void ResetDetectState() {
  g_detect = DetectState{};
}

}  // namespace kit
