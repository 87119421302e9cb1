// The sysop's console on a real terminal emulator: kitecho runs in a tmux
// pane of 80 x 25 with its caller on a loopback socket. The pane shows what
// the caller gets, code page 437 drawn as UTF-8; local keys reach the door
// (function keys are swallowed as sysop keys); after the end the terminal's
// modes are as they were.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

const std::string kProg = std::string(TV_BUILD_DIR) + "/kitecho";
constexpr int kTimeoutMs = 10000;

std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

using tvtest::ReadFileBytes;

class Tmux {
 public:
  explicit Tmux(const std::string& command) {
    socket_ = "tvtest" + std::to_string(::getpid());
    Shell(Base() + "new-session -d -x 80 -y 25 -s t " + Quote(command));
  }
  ~Tmux() { Shell(Base() + "kill-server 2>/dev/null"); }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::stringstream s(Shell(Base() + "capture-pane -p -t t"));
    for (std::string line; std::getline(s, line);) rows.push_back(line);
    rows.resize(25);
    return rows;
  }
  void Keys(const std::string& keys) { Shell(Base() + "send-keys -t t " + keys); }
  // Waits until row `row` (from 1) holds `text`.
  bool WaitRow(int row, const std::string& text) {
    auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (Clock::now() < deadline) {
      if (Rows()[static_cast<std::size_t>(row - 1)].find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string Base() const { return "LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null "; }
  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? "'\\''"s : std::string(1, c);
    return q + "'";
  }
  std::string socket_;
};

TEST(HostConsoleTmux, ThePaneShowsTheCallAndLocalKeysReachTheDoor) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  int lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::listen(lfd, 1);
  socklen_t len = sizeof a;
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
  fs::path dir = fs::temp_directory_path() / ("tvtmux." + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string stty_before = (dir / "before").string(), stty_after = (dir / "after").string();
  std::string code = (dir / "code").string();
  Tmux tmux("stty -a > " + stty_before +
            "; MX_COM1=connect:127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + " " + kProg +
            " 6; echo $? > " + code + "; stty -a > " + stty_after + "; sleep 60");
  pollfd p{lfd, POLLIN, 0};
  ASSERT_GT(::poll(&p, 1, kTimeoutMs), 0);
  int caller = ::accept(lfd, nullptr, nullptr);
  ASSERT_GE(caller, 0);

  EXPECT_TRUE(tmux.WaitRow(1, "Kit echo: type, Q ends"));
  ASSERT_EQ(::send(caller, "h\x82\xC9\xB1", 4, 0), 4);  // CP437: e acute, a frame corner, shade
  EXPECT_TRUE(tmux.WaitRow(2, "h\u00E9\u2554\u2592"));
  tmux.Keys("F2 F10 Up x");  // sysop keys and a cursor key are swallowed; x is typed
  EXPECT_TRUE(tmux.WaitRow(2, "h\u00E9\u2554\u2592x"));
  tmux.Keys("Q");
  auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (ReadFileBytes(stty_after).empty() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadFileBytes(code), "6\n");
  EXPECT_EQ(ReadFileBytes(stty_after), ReadFileBytes(stty_before));  // the modes put back
  EXPECT_TRUE(tmux.WaitRow(3, "Bye"));                               // the last screen stays
  ::close(caller);
  ::close(lfd);
  fs::remove_all(dir);
}

}  // namespace
