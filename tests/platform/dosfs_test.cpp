// DOS names over both disks (the Linux file system in a temporary directory
// and the virtual machine's disk in memory, run through the same cases), the
// faults tests inject over them, bounded texts, the virtual clock.
#include "platform/dosfs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "platform/clock.h"
#include "platform/host/disk.h"
#include "platform/services.h"
#include "platform/text.h"
#include "platform/virtual/disk.h"
#include "platform/virtual/faulty_dos.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using platform::DosFault;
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

enum class DiskKind { kHost, kMemory };

// The file half of a DOS alone, for the faults to sit on.
class FilesDos : public platform::FileSystemDos {
 public:
  using FileSystemDos::FileSystemDos;
  void Int21(platform::Regs&) override {}
  std::optional<std::string> GetEnv(std::string_view) override { return std::nullopt; }
  std::string ProgramPath() override { return {}; }
  std::vector<std::string> Params() override { return {}; }
  void StdErrLine(std::string_view) override {}
};

// A DosFs over either disk with the virtual machine's layout: DOOR and NODE
// below the root (drive C:), the current directory NODE, reached through the
// faults as the virtual machine's program reaches its own (none unless a test
// schedules them). The host's root is a temporary directory the test process
// works in, left again at the end.
class DosFsTest : public ::testing::TestWithParam<DiskKind> {
 protected:
  void SetUp() override {
    if (GetParam() == DiskKind::kHost) {
      std::string t = (fs::temp_directory_path() / "tvdosfs.XXXXXX").string();
      ASSERT_NE(::mkdtemp(t.data()), nullptr);
      root_ = t;
      fs::create_directories(root_ / "DOOR");
      fs::create_directories(root_ / "NODE");
      back_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
      ASSERT_EQ(::chdir((root_ / "NODE").c_str()), 0);
      files_ = std::make_unique<FilesDos>(std::make_unique<platform::PosixDisk>());
      files_->fs().set_drive_root('C', root_.string());
    } else {
      auto disk = std::make_unique<platform::MemoryDisk>(clock_);
      memory_ = disk.get();
      memory_->MakeDirs("/DOOR");
      memory_->MakeDirs("/NODE");
      memory_->ChangeDir("/NODE");
      files_ = std::make_unique<FilesDos>(std::move(disk));
    }
    faults_ = std::make_unique<platform::FaultyDos>(*files_, [this](const std::string& path) {
      if (memory_) {
        memory_->Remove(path);
      } else {
        std::error_code ec;
        fs::remove_all(path.empty() ? "." : path, ec);
      }
    });
  }
  void TearDown() override {
    faults_.reset();
    files_.reset();
    if (back_ >= 0) {
      EXPECT_EQ(::fchdir(back_), 0);
      ::close(back_);
      std::error_code ec;
      fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove_all(root_, ec);
    }
  }

  // Files by exact path from the root, made behind DosFs's back.
  void Put(const std::string& rel, std::string_view bytes) {
    if (memory_) return memory_->WriteFile("/" + rel, bytes);
    fs::create_directories((root_ / rel).parent_path());
    tvtest::WriteFileBytes(root_ / rel, bytes);
  }
  void MakeDir(const std::string& rel) {
    if (memory_) return memory_->MakeDirs("/" + rel);
    fs::create_directories(root_ / rel);
  }
  bool Has(const std::string& rel) {
    if (memory_) return memory_->StatOf("/" + rel).kind != platform::DiskStat::kNone;
    return fs::exists(root_ / rel);
  }
  std::string Get(const std::string& rel) {
    if (memory_) return memory_->ReadFile("/" + rel).value_or("(none)");
    return fs::exists(root_ / rel) ? tvtest::ReadFileBytes(root_ / rel) : "(none)";
  }
  void ReadOnly(const std::string& rel) {
    if (memory_) {
      memory_->SetReadOnly("/" + rel, true);
    } else {
      ::chmod((root_ / rel).c_str(), 0444);
    }
  }
  void RemoveBehind(const std::string& rel) {
    if (memory_) {
      memory_->Remove("/" + rel);
    } else {
      fs::remove_all(root_ / rel);
    }
  }

  // The whole file through DosFs, or "(none)" when it does not open.
  std::string ReadAll(std::string_view name) {
    int h = -1;
    if (dos().Open(name, platform::kOpenRead, h) != 0) return "(none)";
    std::string out;
    char buf[64];
    for (std::size_t got; dos().Read(h, buf, sizeof buf, got) == 0 && got > 0;)
      out.append(buf, got);
    dos().Close(h);
    return out;
  }
  std::uint16_t WriteNew(std::string_view name, std::string_view bytes) {
    int h = -1;
    if (auto e = dos().Open(
            name, platform::kOpenWrite | platform::kOpenCreate | platform::kOpenTruncate, h))
      return e;
    std::size_t put = 0;
    auto e = dos().Write(h, bytes.data(), bytes.size(), put);
    dos().Close(h);
    return e;
  }

  platform::FaultyDos& dos() { return *faults_; }

  platform::VirtualClock clock_;
  platform::MemoryDisk* memory_ = nullptr;
  fs::path root_;
  int back_ = -1;
  std::unique_ptr<FilesDos> files_;
  std::unique_ptr<platform::FaultyDos> faults_;
};

INSTANTIATE_TEST_SUITE_P(BothDisks, DosFsTest,
                         ::testing::Values(DiskKind::kHost, DiskKind::kMemory),
                         [](const auto& info) {
                           return info.param == DiskKind::kHost ? "Host" : "Memory";
                         });

TEST_P(DosFsTest, NamesMatchWithoutCaseWithEitherSeparatorAndTrailingDot) {
  Put("DOOR/TagLines.Txt", "x");
  Put("NODE/MSGTMP", "m");
  Put("NODE/sub/Dir/File.Dat", "d");
  EXPECT_EQ(ReadAll("C:\\DOOR\\TAGLINES.TXT"), "x");
  EXPECT_EQ(ReadAll("c:/door/taglines.txt"), "x");
  EXPECT_EQ(ReadAll("MsgTmp."), "m");
  EXPECT_EQ(ReadAll(".\\SUB\\dir/FILE.DAT"), "d");
  EXPECT_EQ(ReadAll("..\\node\\sub\\DIR\\file.dat"), "d");
  int h = -1;
  EXPECT_EQ(dos().Open("nosuch\\x", platform::kOpenRead, h), platform::kDosPathNotFound);
  EXPECT_EQ(dos().Open("nosuch", platform::kOpenRead, h), platform::kDosFileNotFound);
  // A directory cannot be opened as a file.
  EXPECT_EQ(dos().Open("SUB", platform::kOpenRead, h), platform::kDosAccessDenied);
  // A created file keeps the spelling it was given.
  EXPECT_EQ(WriteNew("DYRA-ERR.LOG", "e"), 0);
  EXPECT_TRUE(Has("NODE/DYRA-ERR.LOG"));
}

// "node1." is a Linux name like any other: the dot means "no extension" only
// where the name as written is not there.
TEST_P(DosFsTest, ANameEndingInADotIsFoundAsWrittenFirst) {
  Put("NODE/node1./x", "in node1.");
  Put("NODE/both.", "with the dot");
  Put("NODE/BOTH", "without");
  EXPECT_EQ(ReadAll("NODE1.\\X"), "in node1.");
  EXPECT_EQ(ReadAll("both."), "with the dot");
  EXPECT_EQ(ReadAll("Both"), "without");
  EXPECT_EQ(ReadAll("node1\\x"), "(none)");  // the dot is part of that name

  std::string before, inside, after;
  dos().CurrentDir(0, before);
  ASSERT_EQ(dos().ChangeDir("node1."), 0);
  dos().CurrentDir(0, inside);
  EXPECT_EQ(inside, before + "\\node1.");
  EXPECT_EQ(WriteNew("NEW.", "n"), 0);
  EXPECT_TRUE(Has("NODE/node1./NEW"));  // created without its "no extension" dot
}

TEST_P(DosFsTest, FindFirstHonoursWildcardsAndTheAttributeMask) {
  Put("NODE/RAXIT1.SEM", "");
  Put("NODE/RAXIT2", "");
  Put("NODE/sub/x", "");
  Put("NODE/locked", "12345");
  ReadOnly("NODE/locked");
  platform::DirEntry e;
  EXPECT_EQ(dos().FindFirst("raxit1.*", 0x3F, e), 0);
  EXPECT_EQ(e.name, "RAXIT1.SEM");
  EXPECT_EQ(dos().FindFirst("RAXIT2.*", 0x3F, e), 0);  // no extension matches ".*"
  EXPECT_EQ(dos().FindFirst("RAXIT3.*", 0x3F, e), platform::kDosNoMoreFiles);
  EXPECT_EQ(dos().FindFirst("R?XIT1.SEM", 0x3F, e), 0);
  EXPECT_EQ(dos().FindFirst("SUB", 0x3F, e), 0);
  EXPECT_TRUE(e.attr & platform::kAttrDirectory);
  EXPECT_NE(dos().FindFirst("SUB", 0x00, e), 0);  // directories only when the mask names them
  EXPECT_EQ(dos().FindFirst("LOCKED", 0x3F, e), 0);
  EXPECT_EQ(e.attr & platform::kAttrReadOnly, platform::kAttrReadOnly);
  EXPECT_EQ(e.size, 5u);
  EXPECT_EQ(dos().FindFirst("nodir\\*.*", 0x3F, e), platform::kDosPathNotFound);
}

// Read-only whoever asks (these tests run as root too): no open for writing,
// and an open that would empty it leaves it whole.
TEST_P(DosFsTest, AReadOnlyFileCannotBeOpenedForWriting) {
  Put("NODE/MSGTMP", "the message");
  ReadOnly("NODE/MSGTMP");
  int h = -1;
  for (std::uint32_t flags :
       {std::uint32_t{platform::kOpenWrite}, std::uint32_t{platform::kOpenReadWrite},
        platform::kOpenWrite | platform::kOpenCreate | platform::kOpenTruncate,
        platform::kOpenWrite | platform::kOpenAppend})
    EXPECT_EQ(dos().Open("MSGTMP", flags, h), platform::kDosAccessDenied) << flags;
  EXPECT_EQ(Get("NODE/MSGTMP"), "the message");
  EXPECT_EQ(ReadAll("MSGTMP"), "the message");
}

TEST_P(DosFsTest, FilesReadWriteSeekTruncateAndAppend) {
  ASSERT_EQ(WriteNew("F", "0123456789"), 0);
  int h = -1;
  ASSERT_EQ(dos().Open("F", platform::kOpenReadWrite, h), 0);
  std::int64_t pos = 0;
  EXPECT_EQ(dos().Seek(h, -4, platform::kSeekEnd, pos), 0);
  EXPECT_EQ(pos, 6);
  char buf[8];
  std::size_t got = 0, put = 0;
  EXPECT_EQ(dos().Read(h, buf, sizeof buf, got), 0);
  EXPECT_EQ(std::string(buf, got), "6789");
  EXPECT_EQ(dos().Read(h, buf, sizeof buf, got), 0);
  EXPECT_EQ(got, 0u);  // at the end
  EXPECT_EQ(dos().Seek(h, 3, platform::kSeekStart, pos), 0);
  EXPECT_EQ(dos().Truncate(h), 0);
  EXPECT_EQ(dos().Write(h, "ab", 2, put), 0);
  EXPECT_EQ(dos().Close(h), 0);
  EXPECT_EQ(Get("NODE/F"), "012ab");
  EXPECT_EQ(dos().Close(h), platform::kDosBadHandle);

  ASSERT_EQ(dos().Open("F", platform::kOpenWrite | platform::kOpenAppend, h), 0);
  EXPECT_EQ(dos().Seek(h, 0, platform::kSeekStart, pos), 0);
  EXPECT_EQ(dos().Write(h, "Z", 1, put), 0);  // appending writes go to the end all the same
  dos().Close(h);
  EXPECT_EQ(Get("NODE/F"), "012abZ");
  EXPECT_EQ(
      dos().Open("F", platform::kOpenWrite | platform::kOpenCreate | platform::kOpenExclusive, h),
      platform::kDosFileExists);
}

TEST_P(DosFsTest, CurrentDirectoryChangesAndComesBack) {
  Put("NODE/sub/x", "");
  std::string before;
  dos().CurrentDir(0, before);
  EXPECT_EQ(dos().ChangeDir("sub"), 0);
  EXPECT_EQ(dos().ChangeDir("nosuch"), platform::kDosPathNotFound);
  EXPECT_EQ(ReadAll("X"), "");
  EXPECT_EQ(dos().ChangeDir("..\\"), 0);
  EXPECT_EQ(dos().ChangeDir("\\" + before), 0);
  std::string after;
  dos().CurrentDir(0, after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(dos().ChangeDir("C:\\NODE"), 0);  // drive C: is the machine's root
}

// A directory removed under the door, while current: no name to tell, nothing
// found in it and nothing created, yet a file open in it stays readable; and
// a held directory is come back to exactly.
TEST_P(DosFsTest, ARemovedCurrentDirectoryHasNoNameAndHoldsNothing) {
  Put("NODE/GONE/OPEN", "still here");
  ASSERT_EQ(dos().ChangeDir("gone"), 0);
  int h = -1;
  ASSERT_EQ(dos().Open("OPEN", platform::kOpenRead, h), 0);
  int hold = -1;
  ASSERT_EQ(dos().HoldCurrentDir(hold), 0);
  ASSERT_EQ(dos().ChangeDir("C:\\DOOR"), 0);
  ASSERT_EQ(dos().ReturnToDir(hold), 0);
  std::string here;
  ASSERT_EQ(dos().CurrentDir(0, here), 0);
  EXPECT_TRUE(here.ends_with("NODE\\GONE")) << here;

  RemoveBehind("NODE/GONE");
  EXPECT_NE(dos().CurrentDir(0, here), 0);
  platform::DirEntry e;
  EXPECT_NE(dos().FindFirst("OPEN", 0x3F, e), 0);
  EXPECT_NE(WriteNew("NEW", "x"), 0);
  char buf[16];
  std::size_t got = 0;
  EXPECT_EQ(dos().Read(h, buf, sizeof buf, got), 0);
  EXPECT_EQ(std::string(buf, got), "still here");
  dos().Close(h);
  EXPECT_EQ(dos().ChangeDir("C:\\NODE"), 0);
  EXPECT_EQ(dos().CurrentDir(0, here), 0);
}

// The faults a test can inject, the same on either disk.
TEST_P(DosFsTest, WriteLimitCutsTheCrossingWriteAndFailsTheRest) {
  int h = -1;
  ASSERT_EQ(dos().Open("F", platform::kOpenWrite | platform::kOpenCreate, h), 0);
  dos().set_write_limit(5);
  std::size_t put = 0;
  EXPECT_EQ(dos().Write(h, "abc", 3, put), 0);
  EXPECT_EQ(dos().Write(h, "defg", 4, put), platform::kIoDiskWriteError);
  EXPECT_EQ(put, 2u);
  EXPECT_EQ(dos().Write(h, "h", 1, put), platform::kIoDiskWriteError);
  EXPECT_EQ(put, 0u);
  // Overwriting the file's own bytes takes no room, full disk or not; only
  // what would grow the file past its end is refused.
  std::int64_t pos = 0;
  ASSERT_EQ(dos().Seek(h, 3, platform::kSeekStart, pos), 0);
  EXPECT_EQ(dos().Write(h, "DEF", 3, put), platform::kIoDiskWriteError);
  EXPECT_EQ(put, 2u);
  ASSERT_EQ(dos().Seek(h, 0, platform::kSeekEnd, pos), 0);
  dos().set_write_limit(platform::FaultyDos::kNoWriteLimit);  // lifted
  EXPECT_EQ(dos().Write(h, "i", 1, put), 0);
  dos().Close(h);
  EXPECT_EQ(Get("NODE/F"), "abcDEi");
}

// How the sysop finds a file: the absolute Linux path, case and dots as on
// disk, "." and ".." gone.
TEST_P(DosFsTest, LinuxPathNamesAFileAsTheSysopFindsIt) {
  Put("NODE/DORINFO1.DEF", "x");
  const std::string root = memory_ ? "" : root_.string();
  const struct {
    const char* dos;
    std::string linux;
  } cases[] = {
      {".", root + "/NODE"},
      {".\\dorinfo1.def", root + "/NODE/DORINFO1.DEF"},
      {"C:\\DOOR\\DEBUG001.MXD", root + "/DOOR/DEBUG001.MXD"},
      {"..\\NODE\\", root + "/NODE"},
      {".\\.\\DORINFO1.DEF", root + "/NODE/DORINFO1.DEF"},
      {"C:\\DOOR\\..\\NODE\\.\\dorinfo1.def", root + "/NODE/DORINFO1.DEF"},
      {"C:\\DOOR\\SUB\\..\\..\\NODE\\..", root},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos().LinuxPath(c.dos), c.linux.empty() ? "/" : c.linux) << c.dos;
}

TEST_P(DosFsTest, ScheduledFaultsStrikeTheirCall) {
  Put("NODE/MSGTMP", "m");
  Put("NODE/SUB/X", "x");
  const std::uint64_t at = dos().calls();
  dos().Schedule(DosFault::Error(at + 1, platform::kDosAccessDenied));
  dos().Schedule(DosFault::Vanish(at + 3, "msgtmp."));
  dos().Schedule(DosFault::ShortWrite(at + 5, 2));
  dos().Schedule(DosFault::UntoldDir(at + 8));
  int h = -1;
  platform::DirEntry e;
  EXPECT_EQ(dos().Open("MSGTMP", platform::kOpenRead, h), platform::kDosAccessDenied);  // 1
  EXPECT_EQ(dos().FindFirst("MSGTMP", 0x3F, e), 0);                                     // 2
  EXPECT_EQ(dos().FindFirst("MSGTMP", 0x3F, e), platform::kDosFileNotFound);            // 3
  ASSERT_EQ(dos().Open("W", platform::kOpenWrite | platform::kOpenCreate, h), 0);       // 4
  std::size_t put = 0;
  EXPECT_EQ(dos().Write(h, "abcd", 4, put), platform::kIoDiskWriteError);  // 5
  EXPECT_EQ(put, 2u);
  EXPECT_EQ(dos().Write(h, "ef", 2, put), 0);  // 6
  dos().Close(h);                              // 7
  EXPECT_EQ(Get("NODE/W"), "abef");
  std::string here;
  EXPECT_NE(dos().CurrentDir(0, here), 0);  // 8 on: the directory cannot be told
  EXPECT_EQ(ReadAll("SUB\\X"), "x");        // though it is still there
  EXPECT_EQ(dos().calls(), at + 12);
}

// What only the memory disk has: a capacity and the virtual clock's times.
TEST(MemoryDiskTest, AFullDiskPutsWhatFitsAndTimesComeFromTheClock) {
  platform::VirtualClock clock;
  platform::MemoryDisk disk(clock);
  disk.WriteFile("/A", "12345");
  disk.set_capacity(8);
  clock.Advance(60000);
  int fd = -1;
  ASSERT_EQ(disk.Open("/B", platform::kOpenWrite | platform::kOpenCreate, fd), 0);
  std::size_t put = 0;
  EXPECT_EQ(disk.Write(fd, "abcdef", 6, put), platform::kIoDiskWriteError);
  EXPECT_EQ(put, 3u);
  EXPECT_EQ(disk.used(), 8u);
  EXPECT_EQ(disk.FileStat(fd).mtime_ns, clock.millis() * 1'000'000);
  disk.Close(fd);
  EXPECT_EQ(disk.ReadFile("/B").value_or(""), "abc");
  disk.Remove("/A");  // room again
  ASSERT_EQ(disk.Open("/B", platform::kOpenWrite | platform::kOpenAppend, fd), 0);
  EXPECT_EQ(disk.Write(fd, "def", 3, put), 0);
  disk.Close(fd);
  EXPECT_EQ(disk.ReadFile("/B").value_or(""), "abcdef");
  EXPECT_EQ(disk.open_files(), 0u);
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
