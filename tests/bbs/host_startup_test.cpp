// The kit's start-up on the real Linux machine: it answers as DOS 6.22 with a
// colour VGA and no multitasker, and the program's directory comes from the
// real executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/bbs/startup.h"
#include "kit/console/detect.h"
#include "kit/console/screen.h"
#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "kit/reset.h"
#include "platform/dosfs.h"
#include "platform/host/machine.h"
#include "platform/services.h"

namespace {

// Runs the two start-up stages on the host platform with a two-argument command line, then reads
// what they left in the kit's global records. The environment is prepared first because the
// start-up reads it, and the checks stand before the closing reset, which wipes the records they
// look at.
TEST(HostStartup, AnswersAsDos622WithAColourVgaAndNoMultitasker) {
  ::setenv("MX_CONSOLE", "none", 1);
  // Values left in the calling shell would reach the start-up: a RASEM naming a missing directory,
  // for one, ends it with the directory error instead of 0.
  for (const char* v : {"MX_DEBUG", "OUTBUFF", "RASEM", "RA", "QUICK"}) ::unsetenv(v);
  char arg0[] = "tvtag";
  char arg1[] = "/N2";
  char* argv[] = {arg0, arg1, nullptr};
  platform::InstallHost(2, argv);
  kit::ResetKit();
  int code = kit::RunProgram([] {
    kit::KitBaseStartup();
    kit::KitStartup();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(kit::DoorInfo.THISNODE, "002");
  std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe");
  std::string dir = platform::DosFs::ToDosForm(own.parent_path().string()) + "\\";
  // A directory too long for the field is expected as empty, not shortened.
  if (dir.size() > decltype(kit::DoorInfo.ProgramDir)::kMax) dir.clear();  // does not fit
  EXPECT_EQ(kit::DoorInfo.ProgramDir, dir);
  EXPECT_EQ(kit::g_detect.OsDescription, "DOS V6.22");
  EXPECT_FALSE(kit::g_detect.Os2Session);
  EXPECT_FALSE(kit::g_detect.DesqviewPresent);
  EXPECT_TRUE(kit::g_detect.DesqviewDescription.empty());
  EXPECT_TRUE(kit::g_detect.FourDosDescription.empty());
  EXPECT_TRUE(kit::g_detect.NetwareDescription.empty());
  EXPECT_TRUE(kit::g_detect.WindowsDescription.empty());
  EXPECT_EQ(kit::g_screen.VideoBaseSegment, 0xB800);
  EXPECT_EQ(kit::g_screen.VideoSegment, 0xB800);
  EXPECT_FALSE(kit::g_screen.SnowCheck);
  EXPECT_FALSE(kit::DoorInfo.ShareLoaded);
  // Kit state and the installed machine are global to the process, so both are put back for later
  // tests.
  kit::ResetKit();
  platform::Install(platform::Machine{});
}

}  // namespace
