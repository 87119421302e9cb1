// Video and environment detection on the virtual machine configured as the
// adapters, DOS versions and multitaskers the kit knows.
#include "kit/console/detect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/console/screen.h"
#include "kit/core/door_info.h"
#include "tests/support/bbs_support.h"
#include "tests/support/vm_fixture.h"

namespace {

using kit::DoorInfo;
using platform::Adapter;

// Configures the virtual machine as different adapters, DOS versions and multitaskers, runs
// kit::InitVideo or kit::DetectEnvironment, and compares the fields they fill in g_screen and
// g_detect. Several tests also compare the debug log, whose lines show which branches the
// detection took and in what order. The log and the machine keep what earlier runs left, so the
// loops remove the log file, and in places reset the machine, before each case. Where both calls
// are used, InitVideo comes first, because DetectEnvironment may move the video address that
// InitVideo has set.
class Detect : public tvtest::VmTest {
 protected:
  // The expected trails are read from the debug log, so logging has to be on before any detection
  // runs.
  Detect() { bbstest::DebugLogOn(); }
};

TEST_F(Detect, VideoAdaptersAndTheirTrails) {
  // The trails record the path through the checks. Monochrome never enters EGAVGASystem, VGA and
  // MCGA log no "EGAVGASystem End", and EGA and CGA do. CGA is the one adapter here that turns the
  // snow check on.
  struct Case {
    Adapter adapter;
    std::uint8_t mode;
    std::uint16_t segment;
    bool snow;
    std::vector<std::string> trail;
  } cases[] = {
      {Adapter::kVga,
       3,
       0xB800,
       false,
       {"InitVideo Begin", "Get_Video_Mode Begin", "Get_Video_Mode End - 3", "EGAVGASystem Begin",
        "VGA Detected", "Color Video Detected", "InitVideo End"}},
      {Adapter::kMcga,
       3,
       0xB800,
       false,
       {"InitVideo Begin", "Get_Video_Mode Begin", "Get_Video_Mode End - 3", "EGAVGASystem Begin",
        "MCGA Detected", "Color Video Detected", "InitVideo End"}},
      {Adapter::kEga,
       3,
       0xB800,
       false,
       {"InitVideo Begin", "Get_Video_Mode Begin", "Get_Video_Mode End - 3", "EGAVGASystem Begin",
        "EGA Detected", "EGAVGASystem End", "Color Video Detected", "InitVideo End"}},
      {Adapter::kCga,
       3,
       0xB800,
       true,
       {"InitVideo Begin", "Get_Video_Mode Begin", "Get_Video_Mode End - 3", "EGAVGASystem Begin",
        "EGAVGASystem End", "Color Video Detected", "InitVideo End"}},
      {Adapter::kMono,
       7,
       0xB000,
       false,
       {"InitVideo Begin", "Get_Video_Mode Begin", "Get_Video_Mode End - 7",
        "MonoChrome Video Detected", "InitVideo End"}},
  };
  for (const auto& c : cases) {
    // Without this the trail would still hold the lines of the adapter before.
    vm().Remove("DOOR/DEBUG001.MXD");
    vm().video.adapter = c.adapter;
    vm().video.mode = c.mode;
    // A nonzero start proves that InitVideo itself puts the offset back to 0.
    kit::g_screen.VideoOffset = 0x1234;
    kit::InitVideo();
    EXPECT_EQ(kit::g_screen.VideoBaseSegment, c.segment);
    EXPECT_EQ(kit::g_screen.VideoSegment, c.segment);
    EXPECT_EQ(kit::g_screen.VideoOffset, 0);
    EXPECT_EQ(kit::g_screen.SnowCheck, c.snow);
    EXPECT_EQ(bbstest::LogTexts(vm()), c.trail) << static_cast<int>(c.adapter);
  }
}

TEST_F(Detect, DosVersionsAndOs2Sessions) {
  // A major version of 20 marks an OS/2 session, and it is shown divided by ten: 20 and 10 become
  // "2.10". The DOS minor version is not padded, so 5 and 0 give "V5.0".
  struct Case {
    std::uint8_t major, minor;
    const char* os;
    bool os2;
    std::vector<std::string> trail;
  } cases[] = {
      {6, 22, "DOS V6.22", false, {"Detected DOS V6.22", "Checking For DesqView"}},
      {5, 0, "DOS V5.0", false, {"Detected DOS V5.0", "Checking For DesqView"}},
      {20, 10, "OS/2 2.10 Dos Session", true, {"Detected OS/2 2.10 Dos Session"}},
  };
  for (const auto& c : cases) {
    tvtest::ResetEverything();
    // The directory, the node and the log switch are set after the reset, so that it cannot undo
    // them. Node "001" also matches the DEBUG001.MXD name of the log removed below.
    DoorInfo.ProgramDir = "C:\\DOOR\\";
    DoorInfo.THISNODE = "001";
    DoorInfo.DebugLog = true;
    vm().Remove("DOOR/DEBUG001.MXD");
    vm().dos.config.dos_major = c.major;
    vm().dos.config.dos_minor = c.minor;
    // Only the calls that DetectEnvironment makes should be searched further down.
    vm().dos.int21_calls.clear();
    kit::DetectEnvironment();
    EXPECT_EQ(kit::g_detect.OsDescription, c.os);
    EXPECT_EQ(kit::g_detect.Os2Session, c.os2);
    EXPECT_FALSE(kit::g_detect.DesqviewPresent);
    EXPECT_EQ(bbstest::LogTexts(vm()), c.trail) << c.os;
    bool asked_desqview = false;
    // INT 21h with AX=2B01h is the call that asks for DESQview. The loop looks for it among the
    // recorded calls, so the test sees whether the question was put at all, not just that the
    // answer was no.
    for (const auto& r : vm().dos.int21_calls) asked_desqview |= r.ax == 0x2B01;
    EXPECT_EQ(asked_desqview, !c.os2) << c.os;  // an OS/2 session skips the check
    // Nothing else answers on a plain machine.
    EXPECT_TRUE(kit::g_detect.DesqviewDescription.empty());
    EXPECT_TRUE(kit::g_detect.FourDosDescription.empty());
    EXPECT_TRUE(kit::g_detect.NetwareDescription.empty());
    EXPECT_TRUE(kit::g_detect.WindowsDescription.empty());
  }
}

TEST_F(Detect, DesqviewWindowAndItsShadowBuffer) {
  bbstest::SetDesqview(vm(), 3);
  vm().video.shadow_segment = 0x2C40;
  vm().video.shadow_offset = 0x0010;
  // InitVideo sets the segment and zeroes the offset, so running it after the detection would
  // overwrite the shadow buffer's address with the adapter's own.
  kit::InitVideo();
  kit::DetectEnvironment();
  EXPECT_TRUE(kit::g_detect.DesqviewPresent);
  EXPECT_EQ(kit::g_detect.DesqviewDescription, "DESQview 2.42 [Window 3]");
  // The base segment keeps the adapter's address; only the segment and offset used for drawing
  // move to the shadow buffer.
  EXPECT_EQ(kit::g_screen.VideoBaseSegment, 0xB800);
  EXPECT_EQ(kit::g_screen.VideoSegment, 0x2C40);
  EXPECT_EQ(kit::g_screen.VideoOffset, 0x0010);
  auto trail = bbstest::LogTexts(vm());
  // Stops the test here if the log is too short, since the range below steps back four entries
  // from the end.
  ASSERT_GE(trail.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(trail.end() - 4, trail.end()),
            (std::vector<std::string>{"Detected DOS V6.22", "Checking For DesqView",
                                      "\xFE Using DesqView video address ",
                                      "Using DesqView video address 2C40:0010"}));
  // INT 10h FEh was handed the video address as it stood.
  const auto& fe = vm().video.int10_calls.back();
  EXPECT_EQ(fe.ah(), 0xFE);
  EXPECT_EQ(fe.es, 0xB800);
  EXPECT_EQ(fe.di, 0);
  // The buffer DESQview gave is where direct video now lands.
  EXPECT_EQ(vm().video.Memory(kit::g_screen.VideoSegment, kit::g_screen.VideoOffset, 2),
            vm().video.shadow.data());
}

TEST_F(Detect, FourDosNetwareAndWindowsTexts) {
  // Windows mode 3 is reported as enhanced and 2 as standard, while 1 adds no mode words. In the
  // last row the mode is 3 with Windows absent, and the text must stay empty. The 4DOS minor
  // version is padded to two digits, so 0 gives "5.00".
  struct Case {
    bool fourdos;
    std::uint8_t fd_major, fd_minor;
    bool windows;
    std::uint16_t mode;
    bool netware;
    const char *fourdos_text, *windows_text, *netware_text;
  } cases[] = {
      {true, 5, 0, true, 3, true, "4Dos 5.00 [Shell 0]", "Windows 3.10 Enhanced Mode",
       "Novell Netware Shell v3.26"},
      {true, 5, 52, true, 2, false, "4Dos 5.52 [Shell 0]", "Windows 3.10 Std. Mode", ""},
      {false, 0, 0, true, 1, false, "", "Windows 3.10", ""},
      {false, 0, 0, false, 3, false, "", "", ""},
  };
  for (const auto& c : cases) {
    tvtest::ResetEverything();
    vm().multiplex.config.fourdos = c.fourdos;
    vm().multiplex.config.fourdos_major = c.fd_major;
    vm().multiplex.config.fourdos_minor = c.fd_minor;
    vm().multiplex.config.windows = c.windows;
    vm().multiplex.config.windows_mode = c.mode;
    vm().dos.config.netware = c.netware;
    kit::DetectEnvironment();
    EXPECT_EQ(kit::g_detect.FourDosDescription, c.fourdos_text);
    EXPECT_EQ(kit::g_detect.WindowsDescription, c.windows_text);
    EXPECT_EQ(kit::g_detect.NetwareDescription, c.netware_text);
  }
  // The Windows check starts from a cleared register block.
  for (const auto& r : vm().multiplex.int2f_calls) {
    if (r.ax == 0x160A) {
      // The registers are OR-ed together, so a single nonzero one fails the check.
      EXPECT_EQ(r.bx | r.cx | r.dx | r.es | r.di | r.si, 0);
    }
  }
}

TEST_F(Detect, FourDosShellNumberAndDescriptionsCutAt30) {
  vm().multiplex.config.fourdos = true;
  vm().multiplex.config.fourdos_major = 4;
  vm().multiplex.config.fourdos_minor = 1;
  vm().multiplex.config.fourdos_shell = 2;
  vm().dos.config.netware = true;
  vm().dos.config.netware_major = 255;
  vm().dos.config.netware_minor = 255;
  // The largest version and window numbers make the text as long as it can get.
  bbstest::SetDesqview(vm(), 65535);
  vm().dos.config.desqview_major = 255;
  vm().dos.config.desqview_minor = 255;
  kit::DetectEnvironment();
  EXPECT_EQ(kit::g_detect.FourDosDescription, "4Dos 4.01 [Shell 2]");
  // At 29 characters this text just fits and keeps its last digit.
  EXPECT_EQ(kit::g_detect.NetwareDescription, "Novell Netware Shell v255.255");
  // The full text would have 31 characters, so the cut at 30 takes exactly the closing bracket.
  EXPECT_EQ(kit::g_detect.DesqviewDescription, "DESQview 255.255 [Window 65535");
}

}  // namespace
