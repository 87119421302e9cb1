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
#include <fstream>
#include <functional>
#include <memory>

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
    const char* why;  // on standard error
  } cases[] = {
      {"removed", [](const fs::path& m) { fs::remove(m); }, false, "no such file"},
      {"a directory",
       [](const fs::path& m) {
         fs::remove(m);
         fs::create_directory(m);
       },
       false, "access denied"},
      // Read-only for root too, as DOS has it.
      {"read-only", [](const fs::path& m) { fs::permissions(m, fs::perms::owner_read); }, false,
       "access denied"},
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
    const std::string told = "tvtag: cannot open " + msg.string() + " for appending (" + c.why +
                             "), ending with exit code 32\n";
    EXPECT_NE(call.StdErr().find(told), std::string::npos) << call.StdErr();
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
    const std::string told = "tvtag: cannot open " + f.string() +
                             " (access denied), ending with exit code " + std::to_string(c.code) +
                             "\n";
    EXPECT_NE(call.StdErr().find(told), std::string::npos) << call.StdErr();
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
    EXPECT_EQ(door.WaitForExit(), 205);  // DOS error 5 in the run-time errors' range
    const std::string log = call.ErrorLog();
    EXPECT_NE(log.find("Run-time error occurred\r\nNode : 001\r\nExitcode = 5\r\n"
                       "DOS ERROR      :File access denied\r\nAddress of error:\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(call.Message(), kMessage);
  }
}

// Makes a directory read-only for the door, also for a door that runs as
// root: a read-only bind mount of the directory onto itself (root), or its
// write bits taken away (anyone else). Put back when it goes.
class ReadOnlyDir {
 public:
  explicit ReadOnlyDir(const fs::path& dir) : dir_(dir) {
    if (!IsRoot()) {
      fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
      return;
    }
    if (::mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      why_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
    if (::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      why_ = std::strerror(errno);
  }
  ~ReadOnlyDir() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
  }
  ReadOnlyDir(const ReadOnlyDir&) = delete;
  ReadOnlyDir& operator=(const ReadOnlyDir&) = delete;
  // Empty when the directory is read-only; otherwise why it is not.
  const std::string& why() const { return why_; }

 private:
  fs::path dir_;
  bool mounted_ = false;
  std::string why_;
};

// The logs are best effort: an error log or a debug log the door cannot
// write is told on standard error, and the run goes on and ends with the
// code it would have had. The hang-up case ends with TAGLINES.TXT still
// open: the process must still end with its code, not crash closing it on
// the way out.
TEST(FaultFiles, LogsThatCannotBeWrittenAreToldAndTheRunEndsAsItWould) {
  enum class Fault { kErrorLogIsADirectory, kNodeReadOnly, kDoorReadOnly };
  enum class InTheMenu { kNothing, kHangUp, kPick };
  struct Case {
    const char* name;
    Fault fault;
    bool taglines;
    InTheMenu then;
    int code;
    const char* lost;  // what the error log entry said, or nullptr: the debug log is told
  } cases[] = {
      {"DYRA-ERR.LOG a directory, no taglines", Fault::kErrorLogIsADirectory, false,
       InTheMenu::kNothing, 31, "TAGLINES.TXT not found!"},
      {"DYRA-ERR.LOG a directory, hang-up in the menu", Fault::kErrorLogIsADirectory, true,
       InTheMenu::kHangUp, 1, "Carrier Lost"},
      {"node directory read-only, no taglines", Fault::kNodeReadOnly, false, InTheMenu::kNothing,
       31, "TAGLINES.TXT not found!"},
      {"door directory read-only, /DEBUG, a line picked", Fault::kDoorReadOnly, true,
       InTheMenu::kPick, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    if (!c.taglines) fs::remove(call.door() / "TAGLINES.TXT");
    if (c.fault == Fault::kErrorLogIsADirectory) fs::create_directory(call.node() / "DYRA-ERR.LOG");
    std::unique_ptr<ReadOnlyDir> read_only;
    if (c.fault != Fault::kErrorLogIsADirectory) {
      read_only = std::make_unique<ReadOnlyDir>(c.fault == Fault::kNodeReadOnly ? call.node()
                                                                                : call.door());
      if (!read_only->why().empty())
        GTEST_SKIP() << "no read-only bind mount: " << read_only->why();
    }
    Door door;
    door.Start(call, c.fault == Fault::kDoorReadOnly ? std::vector<std::string>{"/DEBUG"}
                                                     : std::vector<std::string>{});
    ASSERT_TRUE(door.WaitFor("Add a TagLine to your Message?")) << door.caller_seen();
    door.Send("Y");
    if (c.then != InTheMenu::kNothing) {
      ASSERT_TRUE(door.WaitFor("Main Menu"));
      if (c.then == InTheMenu::kHangUp) door.HangUp();
      if (c.then == InTheMenu::kPick) {
        door.Send(std::string(1, kPick));
        // Once the lines are in, a hang-up ends the reading pause at once.
        const auto until = Clock::now() + kStepTimeout;
        while (call.Message() == kMessage && Clock::now() < until) door.Idle(5);
        door.HangUp();
      }
    }
    EXPECT_EQ(door.WaitForExit(), c.code);
    const std::string told = call.StdErr();
    if (c.lost) {
      EXPECT_NE(told.find("tvtag: cannot write the error log " + call.node().string() +
                          "/DYRA-ERR.LOG (access denied); lost entry: Program Termination: "),
                std::string::npos)
          << told;
      EXPECT_NE(told.find(std::string(c.lost) + "\n"), std::string::npos) << told;
      EXPECT_FALSE(fs::is_regular_file(call.node() / "DYRA-ERR.LOG"));
      EXPECT_EQ(call.Message(), kMessage);
    } else {
      EXPECT_EQ(told, "tvtag: cannot write the debug log " + call.door().string() +
                          "/DEBUG001.MXD (access denied); its lines are lost\n");
      std::string why;
      EXPECT_TRUE(call.Message() != kMessage && WholeOrUntouched(call.Message(), &why))
          << why << call.Message();
    }
  }
}

// A tiny tmpfs of its own, mounted for the test (root only; skipped where
// mounting is refused).
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsRoot()) GTEST_SKIP() << "mounting a tmpfs needs root";
    std::string t = (fs::temp_directory_path() / "tvfull.XXXXXX").string();
    mnt_ = ::mkdtemp(t.data());
    if (::mount("tvfull", mnt_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
      const int e = errno;
      fs::remove(mnt_);
      mnt_.clear();
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(e);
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

// The message's last page has room for part of the two lines, so the write
// is cut short after some bytes: the message must come back exactly as it
// was, also the bytes after a Ctrl-Z that the lines went over.
TEST_F(FullDisk, AppendOnAFullDiskEndsWith101AndLeavesTheMessageAsItWas) {
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kRoomLeft = 20;  // bytes of the last page still free
  const std::string junk = "\x1A junk 1A";
  struct Case {
    const char* name;
    std::string message;
  } cases[] = {
      {"plain", std::string(kPage - kRoomLeft - 2, 'm') + "\r\n"},
      {"a Ctrl-Z to cut", std::string(kPage - kRoomLeft - 2 - junk.size(), 'm') + "\r\n" + junk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call(0, mnt_ / c.name);  // a local call: the console is where the lines would go
    Write(call.node() / "MSGTMP", c.message);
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
    EXPECT_TRUE(msg == c.message) << msg.size() << " bytes, ending in: "
                                  << msg.substr(msg.size() < 60 ? 0 : msg.size() - 60);
    fs::remove(mnt_ / "filler");
    fs::remove(mnt_ / "filler2");
  }
}

}  // namespace
