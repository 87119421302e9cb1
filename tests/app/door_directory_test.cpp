// The door directory of an installed program: beside the program when
// TAGLINES.TXT is there, else MX_DOOR_DIR, else the installation's
// configuration directory; the texts that name it, a whole call from it,
// and where the debug log lies for each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/door.h"
#include "app/state.h"
#include "tests/app/door_fixture.h"
#include "tests/support/vm_fixture.h"

namespace {

using app::DoorDirFrom;
using ::testing::HasSubstr;
using ::testing::Not;

class DoorDirectory : public tvtest::DoorTest {};

TEST(DoorDirectoryChoice, BesideTheProgramElseMxDoorDirElseTheInstallationsConfiguration) {
  struct Case {
    const char* program;
    const char* door_dir;     // MX_DOOR_DIR, nullptr: not set
    const char* taglines_in;  // where a TAGLINES.TXT is, "" for none
    std::string dir;
    DoorDirFrom from;
  };
  const std::string kLong = "C:\\" + std::string(300, 'x');
  const Case cases[] = {
      {"C:\\DOOR\\TVTAG.EXE", nullptr, "DOOR", "C:\\DOOR\\", DoorDirFrom::kProgram},
      // The program's own TAGLINES.TXT wins over everything.
      {"C:\\DOOR\\TVTAG.EXE", "C:\\OTHER", "DOOR", "C:\\DOOR\\", DoorDirFrom::kProgram},
      {"C:\\USR\\BIN\\TVTAG", "C:\\OTHER", "USR/BIN", "C:\\USR\\BIN\\", DoorDirFrom::kProgram},
      // Without it: MX_DOOR_DIR, in the door's own form.
      {"C:\\DOOR\\TVTAG.EXE", "C:/OTHER", "", "C:\\OTHER\\", DoorDirFrom::kEnv},
      {"C:\\USR\\BIN\\TVTAG", "C:\\OTHER\\", "", "C:\\OTHER\\", DoorDirFrom::kEnv},
      // Then the configuration directory of a program in a bin directory.
      {"C:\\USR\\LOCAL\\BIN\\TVTAG", nullptr, "", "C:\\USR\\LOCAL\\etc\\tvtag\\",
       DoorDirFrom::kConfig},
      {"C:\\OPT\\TVTAG\\bin\\tvtag", nullptr, "", "C:\\OPT\\TVTAG\\etc\\tvtag\\",
       DoorDirFrom::kConfig},
      {"C:\\USR\\BIN\\TVTAG", nullptr, "", "C:\\etc\\tvtag\\", DoorDirFrom::kConfig},
      {"C:\\BIN\\TVTAG", nullptr, "", "C:\\etc\\tvtag\\", DoorDirFrom::kConfig},
      {"C:\\USR\\BIN\\TVTAG", "", "", "C:\\etc\\tvtag\\", DoorDirFrom::kConfig},
      {"C:\\USR\\BIN\\TVTAG", kLong.c_str(), "", "C:\\etc\\tvtag\\", DoorDirFrom::kConfig},
      // Neither: the program's own directory, as always.
      {"C:\\DOOR\\TVTAG.EXE", nullptr, "", "C:\\DOOR\\", DoorDirFrom::kProgram},
      {"C:\\BINARIES\\TVTAG", nullptr, "", "C:\\BINARIES\\", DoorDirFrom::kProgram},
      {"TVTAG", nullptr, "", "", DoorDirFrom::kProgram},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + (c.door_dir ? c.door_dir : "-") + " " +
                 c.taglines_in);
    platform::VirtualMachine machine;  // a fresh tree for each case
    tvtest::ResetEverything();
    machine.dos.program_path = c.program;
    if (c.door_dir) machine.dos.env["MX_DOOR_DIR"] = c.door_dir;
    if (*c.taglines_in)
      machine.WriteFile(std::string(c.taglines_in) + "/TAGLINES.TXT", "A tagline\r\n");
    const app::DoorDir d = app::DoorDirectory();
    EXPECT_EQ(d.dir, c.dir);
    EXPECT_EQ(d.from, c.from);
  }
}

TEST_F(DoorDirectory, AnInstalledProgramTakesItsTaglinesFromTheConfigurationDirectory) {
  vm().dos.program_path = "C:\\USR\\LOCAL\\BIN\\TVTAG";
  std::string tags;
  for (int i = 1; i <= 12; ++i) tags += "Installed tagline " + std::to_string(i) + "\r\n";
  vm().WriteFile("USR/LOCAL/ETC/TVTAG/TAGLINES.TXT", tags);
  RemoteCaller();
  vm().fossil.Type("Y0123456789");
  ASSERT_EQ(Run(), 0);
  EXPECT_THAT(Message(), HasSubstr("\r\n... Installed tagline "));
  EXPECT_EQ(app::App.AppDir, "C:\\USR\\LOCAL\\etc\\tvtag\\");
}

TEST_F(DoorDirectory, ItsMissingTaglinesAreNamedInTheTextsOfCode31) {
  vm().dos.program_path = "C:\\USR\\BIN\\TVTAG";
  RemoteCaller();
  vm().fossil.Type("Y");
  ASSERT_EQ(Run(), 31);
  EXPECT_THAT(ErrorLog(), HasSubstr("C:\\etc\\tvtag\\TAGLINES.TXT not found!\r\n"));
  EXPECT_THAT(Screen(), ::testing::Contains("C:\\etc\\tvtag\\TAGLINES.TXT not found."));
}

TEST_F(DoorDirectory, TheDebugLogLiesBesideADoorInItsOwnDirectoryElseInTheNodeDirectory) {
  struct Case {
    const char* program;
    const char* door_dir;     // MX_DOOR_DIR, nullptr: not set
    const char* taglines_in;  // where the TAGLINES.TXT is
    const char* log;          // where the whole log is
  } cases[] = {
      {"C:\\DOOR\\TVTAG.EXE", nullptr, "DOOR", "DOOR"},
      {"C:\\USR\\BIN\\TVTAG", nullptr, "ETC/TVTAG", "NODE"},
      {"C:\\USR\\LOCAL\\BIN\\TVTAG", "C:\\DOORFILES", "DOORFILES", "NODE"},
      // A program's directory that is gone changes nothing.
      {"C:\\GONE\\TVTAG", "C:\\DOORFILES", "DOORFILES", "NODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    tvtest::ResetEverything();
    for (const char* dir : {"DOOR", "USR/BIN", "USR/LOCAL/BIN", "ETC/TVTAG", "DOORFILES", "NODE"})
      vm().Remove(dir + std::string("/DEBUG001.MXD"));
    vm().dos.program_path = c.program;
    vm().dos.env.clear();
    if (c.door_dir) vm().dos.env["MX_DOOR_DIR"] = c.door_dir;
    vm().WriteFile("USR/BIN/keep", "");  // the system's program directories can be written
    vm().WriteFile("USR/LOCAL/BIN/keep", "");
    vm().WriteFile(std::string(c.taglines_in) + "/TAGLINES.TXT", tvtest::NumberedTaglines(12));
    vm().dos.params = {"/DEBUG"};
    LocalCaller();
    vm().console.PushKeys("N");
    ASSERT_EQ(Run(), 0);
    for (const char* dir : {"DOOR", "USR/BIN", "USR/LOCAL/BIN", "ETC/TVTAG", "DOORFILES", "NODE"}) {
      const std::string file = dir + std::string("/DEBUG001.MXD");
      if (std::string(dir) != c.log) {
        EXPECT_FALSE(vm().FileExists(file)) << file;
        continue;
      }
      const std::string log = vm().ReadFile(file);
      EXPECT_THAT(log, HasSubstr("GetEnvironment Begin\r\n"));  // from the first line on
      EXPECT_THAT(log, HasSubstr("GetDorinfo completed successfully!\r\n"));
    }
    for (const std::string& l : vm().dos.stderr_lines)
      EXPECT_THAT(l, Not(HasSubstr("debug log"))) << l;
    if (c.taglines_in != std::string("DOOR")) vm().Remove(std::string(c.taglines_in));
  }
}

}  // namespace
