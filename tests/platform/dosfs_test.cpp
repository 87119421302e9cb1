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

TEST_F(DosFsTest, LinuxPathNamesAFileAsTheSysopFindsIt) {
  vm().WriteFile("NODE/DORINFO1.DEF", "x");
  auto& dos = platform::dos();
  EXPECT_EQ(dos.LinuxPath("."), vm().node_dir());
  EXPECT_EQ(dos.LinuxPath(".\\dorinfo1.def"), vm().node_dir() + "/DORINFO1.DEF");
  EXPECT_EQ(dos.LinuxPath("C:\\DOOR\\DEBUG001.MXD"), vm().door_dir() + "/DEBUG001.MXD");
  EXPECT_EQ(dos.LinuxPath("..\\NODE\\"), vm().node_dir());
}

// The write limit is a disk that fills up: the write that crosses it is cut
// short there, and every later write fails until it is lifted.
TEST_F(DosFsTest, WriteLimitCutsTheWriteThatCrossesItAndFailsTheRest) {
  auto& dos = platform::dos();
  int h = -1;
  ASSERT_EQ(dos.Open("FULL.TXT", platform::kOpenWrite | platform::kOpenCreate, h), 0);
  vm().dos.fs().set_write_limit(5);
  std::size_t put = 0;
  EXPECT_EQ(dos.Write(h, "abc", 3, put), 0);
  EXPECT_EQ(put, 3u);
  EXPECT_EQ(dos.Write(h, "defg", 4, put), platform::kIoDiskWriteError);
  EXPECT_EQ(put, 2u);
  EXPECT_EQ(dos.Write(h, "h", 1, put), platform::kIoDiskWriteError);
  EXPECT_EQ(put, 0u);
  vm().dos.fs().set_write_limit(platform::DosFs::kNoWriteLimit);
  EXPECT_EQ(dos.Write(h, "i", 1, put), 0);
  dos.Close(h);
  EXPECT_EQ(vm().ReadFile("NODE/FULL.TXT"), "abcdei");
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
