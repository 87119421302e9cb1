// The real door when its files let it down: MSGTMP gone or unwritable at the
// append, sysop files that cannot be opened, a drop file that cannot be
// read, an error log that cannot be written, and a full disk. Each run ends
// with its exit code, leaves the error log its entry (or none) and never
// touches the caller's message.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

constexpr char kPick = '3';

// Takes the caller up to the main menu; false when the door is not there.
bool ToTheMenu(Door& door) {
  if (!door.WaitFor("Add a TagLine to your Message?")) return false;
  door.Send("Y");
  return door.WaitFor("Main Menu");
}

std::string Entry(const std::string& reason) {
  return "Program Termination\r\nNode : 001\r\n" + reason + "\r\n\r\n";
}

TEST(FaultFiles, MessageFileGoneOrUnwritableAtTheAppendEndsWith32) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> fault;
    bool needs_non_root;
  } cases[] = {
      {"removed", [](const fs::path& m) { fs::remove(m); }, false},
      {"a directory",
       [](const fs::path& m) {
         fs::remove(m);
         fs::create_directory(m);
       },
       false},
      // Read-only for root too, as DOS has it.
      {"read-only", [](const fs::path& m) { fs::permissions(m, fs::perms::owner_read); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_non_root && IsRoot()) continue;
    Call call;
    Door door;
    door.Start(call);
    ASSERT_TRUE(ToTheMenu(door)) << door.caller_seen();
    const fs::path msg = call.node() / "MSGTMP";
    c.fault(msg);
    door.Send(std::string(1, kPick));
    EXPECT_EQ(door.WaitForExit(), 32);
    EXPECT_NE(call.ErrorLog().find(Entry("Error opening MSGTMP")), std::string::npos)
        << call.ErrorLog();
    const std::string name = c.name;
    if (name == "removed") {
      EXPECT_FALSE(fs::exists(msg));
    } else if (name == "a directory") {
      EXPECT_TRUE(fs::is_directory(msg));
    } else {
      EXPECT_EQ(call.Message(), kMessage);
    }
  }
}

TEST(FaultFiles, SysopFilesThatCannotBeOpenedEndWithTheirCodes) {
  struct Case {
    const char* file;
    bool directory;   // else unreadable (mode 000; not for root)
    bool after_pick;  // the fault shows when a line is chosen, not at the gathering
    int code;
    const char* log;
  } cases[] = {
      {"TAGLINES.TXT", true, false, 31, "TAGLINES.TXT not found!"},
      {"TAGLINES.TXT", false, false, 31, "TAGLINES.TXT not found!"},
      {"FFILTER.TXT", true, true, 35, "FFILTER.TXT is defective."},
      {"FFILTER.TXT", false, true, 35, "FFILTER.TXT is defective."},
      {"PFILTER.TXT", true, true, 34, "PFILTER.TXT is defective."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.directory ? " as a directory" : " unreadable"));
    if (!c.directory && IsRoot()) continue;
    Call call;
    const fs::path f = call.door() / c.file;
    if (c.directory) {
      fs::remove(f);
      fs::create_directory(f);
    } else {
      Write(f, "bad\r\n");
      fs::permissions(f, fs::perms::none);
    }
    Door door;
    door.Start(call);
    ASSERT_TRUE(door.WaitFor("Add a TagLine to your Message?")) << door.caller_seen();
    door.Send("Y");
    if (c.after_pick) {
      ASSERT_TRUE(door.WaitFor("Main Menu"));
      door.Send(std::string(1, kPick));
    }
    EXPECT_EQ(door.WaitForExit(), c.code);
    EXPECT_NE(call.ErrorLog().find(std::string(c.log) + "\r\n\r\n"), std::string::npos)
        << call.ErrorLog();
    EXPECT_EQ(call.Message(), kMessage);
  }
}

TEST(FaultFiles, DropFileThatCannotBeReadIsARunTimeErrorWithItsDosCode) {
  for (bool directory : {true, false}) {
    SCOPED_TRACE(directory ? "a directory" : "unreadable");
    if (!directory && IsRoot()) continue;
    Call call;
    const fs::path f = call.node() / "DORINFO1.DEF";
    if (directory) {
      fs::remove(f);
      fs::create_directory(f);
    } else {
      fs::permissions(f, fs::perms::none);
    }
    Door door;
    door.Start(call);
    EXPECT_EQ(door.WaitForExit(), 5);
    const std::string log = call.ErrorLog();
    EXPECT_NE(log.find("Run-time error occurred\r\nNode : 001\r\nExitcode = 5\r\n"
                       "DOS ERROR      :File access denied\r\nAddress of error:\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(call.Message(), kMessage);
  }
}

// A failing write of the error log is a run-time error inside the ending
// run: the process ends at once with that error's code (access denied, 5),
// not with the code it was ending with, and no entry is left. The hang-up
// case ends with TAGLINES.TXT still open (the run-time error skips the
// closing of the reason's end): the process must still end with its code,
// not crash closing it on the way out.
TEST(FaultFiles, ErrorLogThatCannotBeWrittenEndsWithItsOwnError) {
  struct Case {
    const char* name;
    bool log_is_directory;  // else the node directory is read-only (not for root)
    bool hang_up_in_menu;   // else the run ends with 31, TAGLINES.TXT missing
  } cases[] = {
      {"DYRA-ERR.LOG a directory, no taglines", true, false},
      {"DYRA-ERR.LOG a directory, hang-up in the menu", true, true},
      {"node directory read-only, no taglines", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.log_is_directory && IsRoot()) continue;  // root writes there all the same
    Call call;
    if (!c.hang_up_in_menu) fs::remove(call.door() / "TAGLINES.TXT");
    if (c.log_is_directory) fs::create_directory(call.node() / "DYRA-ERR.LOG");
    Door door;
    door.Start(call);
    ASSERT_TRUE(door.WaitFor("Add a TagLine to your Message?")) << door.caller_seen();
    if (!c.log_is_directory)
      fs::permissions(call.node(), fs::perms::owner_read | fs::perms::owner_exec);
    door.Send("Y");
    if (c.hang_up_in_menu) {
      ASSERT_TRUE(door.WaitFor("Main Menu"));
      door.HangUp();
    }
    EXPECT_EQ(door.WaitForExit(), 5);
    if (c.log_is_directory) {
      EXPECT_TRUE(fs::is_empty(call.node() / "DYRA-ERR.LOG"));
    } else {
      EXPECT_FALSE(fs::exists(call.node() / "DYRA-ERR.LOG"));
    }
    EXPECT_EQ(call.Message(), kMessage);
  }
}

// A tiny tmpfs of its own, mounted for the test (root only, never in CI).
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("CI")) GTEST_SKIP() << "no mounting in CI";
    if (!IsRoot()) GTEST_SKIP() << "mounting a tmpfs needs root";
    std::string t = (fs::temp_directory_path() / "tvfull.XXXXXX").string();
    mnt_ = ::mkdtemp(t.data());
    if (::mount("tvfull", mnt_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
      fs::remove(mnt_);
      mnt_.clear();
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
  }
  void TearDown() override {
    if (mnt_.empty()) return;
    ::umount2(mnt_.c_str(), MNT_DETACH);
    fs::remove(mnt_);
  }
  // Fills the file system until nothing more fits.
  void Fill() {
    std::ofstream f(mnt_ / "filler", std::ios::binary);
    std::string block(4096, 'x');
    while (f.write(block.data(), static_cast<std::streamsize>(block.size())) && f.flush()) {
    }
    std::ofstream g(mnt_ / "filler2", std::ios::binary);  // the last partial block
    while (g.put('x') && g.flush()) {
    }
  }
  fs::path mnt_;
};

TEST_F(FullDisk, AppendOnAFullDiskEndsWith101WithoutLogOrScreenLines) {
  Call call(0, mnt_ / "node");  // a local call: the console is where the lines would go
  // A message ending exactly at a page, so the append needs a new one.
  const std::string page(4094, 'm');
  Write(call.node() / "MSGTMP", page + "\r\n");
  Fill();
  Door door;
  door.Start(call, {}, /*on_pty=*/true);
  ASSERT_TRUE(door.WaitFor("Add a TagLine to your Message?", Door::Side::kConsole));
  door.Send("Y", Door::Side::kConsole);
  ASSERT_TRUE(door.WaitFor("Main Menu", Door::Side::kConsole));
  door.Send(std::string(1, kPick), Door::Side::kConsole);
  EXPECT_EQ(door.WaitForExit(), 101);
  EXPECT_FALSE(fs::exists(call.node() / "DYRA-ERR.LOG"));
  for (const char* line : {"Run-time error", "Program Termination", "Exitcode", "Disk write"})
    EXPECT_EQ(door.console_seen().find(line), std::string::npos) << line;
  const std::string msg = call.Message();
  EXPECT_EQ(msg.substr(0, page.size() + 2), page + "\r\n");  // the message itself is whole
}

}  // namespace
