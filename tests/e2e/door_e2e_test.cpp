// The real program, build/tvtag, run as the BBS runs it: copied into a door
// directory of its own with TAGLINES.TXT beside it, started in a node
// directory holding DORINFO1.DEF and MSGTMP, and the caller on a loopback
// connection that the door listens on (MX_COM1=listen:...).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kDoor = std::string(TV_BUILD_DIR) + "/tvtag";
const std::string kMessage = "A message from the caller.\r\n";
constexpr auto kStepTimeout = 20s;  // keeps a broken run from hanging the test

std::string Read(const fs::path& p) {
  return tvtest::ReadFileBytes(p);
}

void Write(const fs::path& p, const std::string& bytes) {
  tvtest::WriteFileBytes(p, bytes);
}

int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

class DoorProcess : public ::testing::Test {
 protected:
  DoorProcess() {
    std::string t = (fs::temp_directory_path() / "tvdoor.XXXXXX").string();
    root_ = ::mkdtemp(t.data());
    door_ = root_ / "door";
    node_ = root_ / "node";
    fs::create_directories(door_);
    fs::create_directories(node_);
    // A copy, not a link: the door's own directory is where its executable is.
    fs::copy_file(kDoor, door_ / "tvtag");
    fs::permissions(door_ / "tvtag", fs::perms::owner_all);
    std::string tags;
    for (int i = 1; i <= 40; ++i) tags += "End-to-end tagline number " + std::to_string(i) + "\r\n";
    Write(door_ / "TAGLINES.TXT", tags);
    Write(node_ / "DORINFO1.DEF",
          "TEST BBS\r\nSYSOP\r\nPERSON\r\nCOM1\r\n38400 BAUD,N,8,1\r\n 0\r\nJANE\r\nCALLER\r\n"
          "Testville\r\n0\r\n100\r\n60\r\n");
    Write(node_ / "MSGTMP", kMessage);
    port_ = FreePort();
  }
  ~DoorProcess() override {
    if (sock_ >= 0) ::close(sock_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(root_);
  }

  void Start(const std::vector<std::string>& args = {}) {
    const std::string exe = (door_ / "tvtag").string();
    const std::string com = "listen:127.0.0.1:" + std::to_string(port_);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(node_.c_str()) != 0) ::_exit(251);
      std::vector<char*> argv{const_cast<char*>(exe.c_str())};
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::setenv("MX_COM1", com.c_str(), 1);
      ::setenv("MX_CONSOLE", "none", 1);
      ::execv(exe.c_str(), argv.data());
      ::_exit(252);
    }
    // Connect once the door listens.
    const auto deadline = Clock::now() + kStepTimeout;
    while (Clock::now() < deadline) {
      int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(port_));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        sock_ = s;
        return;
      }
      ::close(s);
      if (Exited()) return;
      std::this_thread::sleep_for(20ms);
    }
  }

  // Reads what the door sends until `text` has arrived; false on time-out.
  bool WaitFor(const std::string& text) {
    const auto deadline = Clock::now() + kStepTimeout;
    while (received_.find(text) == std::string::npos) {
      if (sock_ < 0 || Clock::now() >= deadline) return false;
      pollfd p{sock_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(sock_, buf, sizeof buf);
      if (n <= 0) return false;
      received_.append(buf, static_cast<std::size_t>(n));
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
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return true;
  }

  // The exit code, or -2 when the door did not end in time (it is killed).
  int WaitForExit() {
    const auto deadline = Clock::now() + kStepTimeout;
    while (!Exited()) {
      if (Clock::now() >= deadline) return -2;
      // Keep reading so the door never blocks on a full socket.
      if (sock_ >= 0) {
        pollfd p{sock_, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
          char buf[4096];
          ssize_t n = ::read(sock_, buf, sizeof buf);
          if (n > 0)
            received_.append(buf, static_cast<std::size_t>(n));
          else
            HangUp();
        }
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
    return code_;
  }

  // The text listed under digit d in what the caller received.
  std::string Listed(char d) const {
    const std::string head = std::string(" [") + d + "] ... ";
    std::size_t at = received_.find(head);
    if (at == std::string::npos) return "(not listed)";
    at += head.size();
    return received_.substr(at, received_.find("\r\n", at) - at);
  }

  fs::path root_, door_, node_;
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
