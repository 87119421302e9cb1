// DOS names on the Linux file system, bounded texts, the virtual clock.
#include "platform/dosfs.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/services.h"
#include "platform/text.h"
#include "tests/support/vm_fixture.h"

namespace {

using platform::Text;

TEST(TextTest, AssignmentKeepsTheFirstCharacters) {
  Text<35> name = std::string(40, 'x') + "tail";
  EXPECT_EQ(name.size(), 35u);
  Text<3> node = Text<255>("12345");
  EXPECT_EQ(node.view(), "123");
  node += "9";
  EXPECT_EQ(node.view(), "123");
  Text<5> t = "ab";
  t += "cdefg";
  EXPECT_EQ(t.view(), "abcde");
  EXPECT_EQ(("<" + t + ">"), "<abcde>");
}

class DosFsTest : public tvtest::VmTest {};

TEST_F(DosFsTest, NamesMatchWithoutCaseWithEitherSeparatorAndTrailingDot) {
  vm().WriteFile("DOOR/TagLines.Txt", "x");
  vm().WriteFile("NODE/MSGTMP", "m");
  vm().WriteFile("NODE/sub/Dir/File.Dat", "d");
  auto& dos = platform::dos();
  int h = -1;
  EXPECT_EQ(dos.Open("C:\\DOOR\\TAGLINES.TXT", platform::kOpenRead, h), 0);
  dos.Close(h);
  EXPECT_EQ(dos.Open("c:/door/taglines.txt", platform::kOpenRead, h), 0);
  dos.Close(h);
  EXPECT_EQ(dos.Open("MsgTmp.", platform::kOpenRead, h), 0);
  dos.Close(h);
  EXPECT_EQ(dos.Open(".\\SUB\\dir/FILE.DAT", platform::kOpenRead, h), 0);
  dos.Close(h);
  EXPECT_EQ(dos.Open("nosuch\\x", platform::kOpenRead, h), platform::kDosPathNotFound);
  EXPECT_EQ(dos.Open("nosuch", platform::kOpenRead, h), platform::kDosFileNotFound);
  // A directory cannot be opened as a file.
  EXPECT_EQ(dos.Open("SUB", platform::kOpenRead, h), platform::kDosAccessDenied);
  // A created file keeps the spelling it was given.
  ASSERT_EQ(dos.Open("DYRA-ERR.LOG", platform::kOpenWrite | platform::kOpenCreate, h), 0);
  dos.Close(h);
  EXPECT_TRUE(vm().FileExists("NODE/DYRA-ERR.LOG"));
}

// "node1." is a Linux name like any other: the dot means "no extension" only
// where the name as written is not there.
TEST_F(DosFsTest, ANameEndingInADotIsFoundAsWrittenFirst) {
  vm().WriteFile("NODE/node1./x", "in node1.");
  vm().WriteFile("NODE/both.", "with the dot");
  vm().WriteFile("NODE/BOTH", "without");
  auto& dos = platform::dos();
  auto read = [&](std::string_view name) {
    int h = -1;
    if (dos.Open(name, platform::kOpenRead, h) != 0) return std::string("(none)");
    char buf[32];
    std::size_t got = 0;
    dos.Read(h, buf, sizeof buf, got);
    dos.Close(h);
    return std::string(buf, got);
  };
  EXPECT_EQ(read("NODE1.\\X"), "in node1.");
  EXPECT_EQ(read("both."), "with the dot");
  EXPECT_EQ(read("Both"), "without");
  EXPECT_EQ(read("node1\\x"), "(none)");  // the dot is part of that name

  std::string before, inside, after;
  dos.CurrentDir(0, before);
  ASSERT_EQ(dos.ChangeDir("node1."), 0);
  dos.CurrentDir(0, inside);
  EXPECT_EQ(inside, before + "\\node1.");
  int hold = -1;
  ASSERT_EQ(dos.HoldCurrentDir(hold), 0);
  ASSERT_EQ(dos.ChangeDir("\\"), 0);
  ASSERT_EQ(dos.ReturnToDir(hold), 0);
  dos.CurrentDir(0, after);
  EXPECT_EQ(after, inside);

  int h = -1;
  ASSERT_EQ(dos.Open("NEW.", platform::kOpenWrite | platform::kOpenCreate, h), 0);
  dos.Close(h);
  EXPECT_TRUE(vm().FileExists("NODE/node1./NEW"));  // created without its "no extension" dot
}

TEST_F(DosFsTest, FindFirstHonoursWildcardsAndTheAttributeMask) {
  vm().WriteFile("NODE/RAXIT1.SEM", "");
  vm().WriteFile("NODE/RAXIT2", "");
  vm().WriteFile("NODE/sub/x", "");
  auto& dos = platform::dos();
  platform::DirEntry e;
  EXPECT_EQ(dos.FindFirst("raxit1.*", 0x3F, e), 0);
  EXPECT_EQ(e.name, "RAXIT1.SEM");
  EXPECT_EQ(dos.FindFirst("RAXIT2.*", 0x3F, e), 0);  // no extension matches ".*"
  EXPECT_EQ(dos.FindFirst("RAXIT3.*", 0x3F, e), platform::kDosNoMoreFiles);
  EXPECT_EQ(dos.FindFirst("R?XIT1.SEM", 0x3F, e), 0);
  EXPECT_EQ(dos.FindFirst("SUB", 0x3F, e), 0);
  EXPECT_TRUE(e.attr & platform::kAttrDirectory);
  EXPECT_NE(dos.FindFirst("SUB", 0x00, e), 0);  // directories only when the mask names them
  EXPECT_EQ(dos.FindFirst("nodir\\*.*", 0x3F, e), platform::kDosPathNotFound);
}

TEST_F(DosFsTest, CurrentDirectoryChangesAndComesBack) {
  vm().WriteFile("NODE/sub/x", "");
  auto& dos = platform::dos();
  std::string before;
  dos.CurrentDir(0, before);
  EXPECT_EQ(dos.ChangeDir("sub"), 0);
  EXPECT_EQ(dos.ChangeDir("nosuch"), platform::kDosPathNotFound);
  int h = -1;
  EXPECT_EQ(dos.Open("X", platform::kOpenRead, h), 0);
  dos.Close(h);
  EXPECT_EQ(dos.ChangeDir("..\\"), 0);
  EXPECT_EQ(dos.ChangeDir("\\" + before), 0);
  std::string after;
  dos.CurrentDir(0, after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(dos.ChangeDir("C:\\NODE"), 0);  // drive C: is the machine's root
}

TEST(DosErrors, HostErrorsMapToDosCodes) {
  EXPECT_EQ(platform::DosErrorFromErrno(ENOENT), 2);
  EXPECT_EQ(platform::DosErrorFromErrno(ENOTDIR), 3);
  EXPECT_EQ(platform::DosErrorFromErrno(EMFILE), 4);
  EXPECT_EQ(platform::DosErrorFromErrno(EACCES), 5);
  EXPECT_EQ(platform::DosErrorFromErrno(EROFS), 5);
  EXPECT_EQ(platform::DosErrorFromErrno(EBADF), 6);
  EXPECT_EQ(platform::DosErrorFromErrno(ENOSPC), 101);
  EXPECT_EQ(platform::DosErrorFromErrno(EDQUOT), 101);
}

TEST(VirtualClockTest, DateAndTimeRollOverAndPausesMoveIt) {
  platform::VirtualClock c;
  c.Set(1999, 12, 31, 23, 59, 59, 99);
  c.Advance(10);
  auto t = c.Now();
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.weekday, 6);  // a Saturday
  EXPECT_THROW(c.Advance(platform::kRunawayMs + 1), platform::VirtualRunaway);
}

}  // namespace
