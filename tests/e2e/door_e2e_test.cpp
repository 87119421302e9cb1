// The real program, build/tvtag, run as the BBS runs it: copied into a door
// directory of its own with TAGLINES.TXT beside it, started in a node
// directory holding DORINFO1.DEF and MSGTMP, and the caller on a loopback
// connection that the door listens on (MX_COM1=listen:...).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/node.h"
#include "tests/support/process.h"
#include "tests/support/socket.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using tvtest::kMessage;

const std::string kDoor = std::string(TV_BUILD_DIR) + "/tvtag";
constexpr auto kStepTimeout = 20s;  // keeps a broken run from hanging the test

std::string Read(const fs::path& p) {
  return tvtest::ReadFileBytes(p);
}

class DoorProcess : public ::testing::Test {
 protected:
  DoorProcess() {
    door_ = root_ / "door";
    node_ = root_ / "node";
    tvtest::InstallProgram(kDoor, door_);
    std::string tags;
    for (int i = 1; i <= 40; ++i) tags += "End-to-end tagline number " + std::to_string(i) + "\r\n";
    tvtest::WriteFileBytes(door_ / "TAGLINES.TXT", tags);
    tvtest::MakeNode(node_, tvtest::DorinfoDef(1, false));
    port_ = tvtest::FreePort();
  }
  ~DoorProcess() override {
    if (sock_ >= 0) ::close(sock_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void Start(const std::vector<std::string>& args = {}) {
    tvtest::Child c;
    c.argv = {(door_ / "tvtag").string()};
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.env = {"MX_COM1=listen:127.0.0.1:" + std::to_string(port_), "MX_CONSOLE=none"};
    c.dir = node_;
    pid_ = tvtest::Spawn(c);
    // Connect once the door listens.
    sock_ = tvtest::ConnectWithin(port_, kStepTimeout, pid_);
  }

  // Reads what the door sends until `text` has arrived; false on time-out.
  bool WaitFor(const std::string& text) {
    const auto deadline = Clock::now() + kStepTimeout;
    while (received_.find(text) == std::string::npos) {
      if (sock_ < 0 || Clock::now() >= deadline) return false;
      if (tvtest::ReadSome(sock_, received_, 50) < 0) return false;
    }
    return true;
  }

  void Send(const std::string& keys) {
    ASSERT_GE(sock_, 0);
    ASSERT_EQ(::write(sock_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  void HangUp() {
    ::close(sock_);
    sock_ = -1;
  }

  bool Exited() {
    if (pid_ <= 0) return true;
    const std::optional<int> code = tvtest::ExitedNow(pid_);
    if (!code) return false;
    code_ = *code;
    pid_ = -1;
    return true;
  }

  // The exit code, or tvtest::kNotEnded when the door did not end in time
  // (it is killed).
  int WaitForExit() {
    const auto deadline = Clock::now() + kStepTimeout;
    while (!Exited()) {
      if (Clock::now() >= deadline) return tvtest::kNotEnded;
      // Keep reading so the door never blocks on a full socket.
      if (sock_ < 0)
        std::this_thread::sleep_for(20ms);
      else if (tvtest::ReadSome(sock_, received_, 20) < 0)
        HangUp();
    }
    return code_;
  }

  // The text listed under digit d in what the caller received.
  std::string Listed(char d) const {
    const std::string text = tvtest::ListedText(received_, d);
    return text.empty() ? "(not listed)" : text;
  }

  tvtest::TempDir tmp_{"tvdoor"};
  const fs::path root_ = tmp_.path();
  fs::path door_, node_;
  int port_ = 0;
  pid_t pid_ = -1;
  int sock_ = -1;
  int code_ = -1;
  std::string received_;
};

TEST_F(DoorProcess, CallerTakesALineAndTheMessageGetsExactlyTwoMoreLines) {
  Start();
  ASSERT_TRUE(WaitFor("Add a TagLine to your Message?")) << received_;
  Send("Y");
  ASSERT_TRUE(WaitFor("Main Menu")) << received_;
  // A draw of 0 can leave a slot out of the list: take a digit that is listed.
  char digit = '6';
  while (Listed(digit) == "(not listed)" && digit > '0') --digit;
  Send(std::string(1, digit));
  ASSERT_EQ(WaitForExit(), 0) << received_;
  const std::string tag = Listed(digit);
  EXPECT_EQ(tag.rfind("End-to-end tagline number ", 0), 0u) << tag;
  EXPECT_EQ(Read(node_ / "MSGTMP"),
            kMessage + "... " + tag + " \r\n[+] Tessaravolin Tag v1.01\r\n");
  EXPECT_FALSE(fs::exists(node_ / "DYRA-ERR.LOG"));
}

TEST_F(DoorProcess, NoLeavesTheMessageAndDebugSwitchWritesTheDebugLog) {
  Start({"/N3", "/DEBUG"});
  ASSERT_TRUE(WaitFor("Add a TagLine to your Message?")) << received_;
  Send("N");
  ASSERT_EQ(WaitForExit(), 0) << received_;
  EXPECT_EQ(Read(node_ / "MSGTMP"), kMessage);
  EXPECT_TRUE(fs::exists(door_ / "DEBUG003.MXD"));
  EXPECT_FALSE(fs::exists(node_ / "DYRA-ERR.LOG"));
}

TEST_F(DoorProcess, CallerHangingUpInTheMenuEndsWithCarrierLost) {
  Start();
  ASSERT_TRUE(WaitFor("Add a TagLine to your Message?")) << received_;
  Send("Y");
  ASSERT_TRUE(WaitFor("Main Menu")) << received_;
  HangUp();
  ASSERT_EQ(WaitForExit(), 1);
  EXPECT_EQ(Read(node_ / "MSGTMP"), kMessage);
  const std::string log = Read(node_ / "DYRA-ERR.LOG");
  EXPECT_NE(log.find("Program Termination\r\nNode : 001\r\nCarrier Lost\r\n\r\n"),
            std::string::npos)
      << log;
}

}  // namespace
