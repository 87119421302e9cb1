// The real door with the sysop's screen on a terminal and the caller on a
// socket: what the caller types never rings the sysop's terminal.
#include <gtest/gtest.h>
#include <pty.h>

#include <algorithm>
#include <string>

#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

TEST(SysopBell, BellsTheCallerTypesNeverReachTheSysopsTerminal) {
  Call call;
  int master = -1, slave = -1;
  {
    std::lock_guard<std::mutex> lock(ForkLock());
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  tvtest::Child c;
  c.argv = {(call.door() / "tvtag").string()};
  c.unset = {"MX_*", "TERM", "LC_*", "LANG"};
  c.env = {"TERM=xterm", "LC_ALL=C.UTF-8", "MX_COM=fd:3,raw"};
  c.dir = call.node();
  c.in = c.out = c.err = slave;
  c.controlling_tty = true;
  c.fds = {{sv[1], 3}};
  const pid_t pid = tvtest::Spawn(c);
  ::close(slave);
  ::close(sv[1]);

  std::string caller, sysop;
  auto pump = [&](int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      pollfd p[2] = {{sv[0], POLLIN, 0}, {master, POLLIN, 0}};
      if (::poll(p, 2, 20) <= 0) continue;
      char buf[8192];
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & POLLIN)) continue;
        const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
        if (n > 0) (i == 0 ? caller : sysop).append(buf, static_cast<std::size_t>(n));
      }
    }
  };
  auto wait_for = [&](const std::string& text) {
    for (int i = 0; i < 200 && caller.find(text) == std::string::npos; ++i) pump(50);
    return caller.find(text) != std::string::npos;
  };
  ASSERT_TRUE(wait_for("Add a TagLine to your Message?")) << caller;
  (void)!::write(sv[0], "Y", 1);
  ASSERT_TRUE(wait_for("Main Menu")) << caller;
  (void)!::write(sv[0], "W", 1);
  ASSERT_TRUE(wait_for("Enter your personal TagLine")) << caller;
  pump(300);
  const std::size_t before = std::count(sysop.begin(), sysop.end(), '\a');
  const std::string bells(20, '\a');
  (void)!::write(sv[0], bells.data(), bells.size());
  pump(800);  // the sysop's screen is drawn on every wait
  // The caller's echo (and, when a clock minute turns meanwhile, the
  // inactivity watch's one bell, which goes to the caller alone).
  EXPECT_GE(std::count(caller.begin(), caller.end(), '\a'), 20);
  EXPECT_EQ(static_cast<std::size_t>(std::count(sysop.begin(), sysop.end(), '\a')), before);
  EXPECT_NE(sysop.find("\xE2\x80\xA2"), std::string::npos);  // BEL's glyph, the bullet

  ::close(sv[0]);  // hang up
  pump(500);
  EXPECT_EQ(tvtest::WaitExit(pid, std::chrono::milliseconds(10000)), 1);
  ::close(master);
}

}  // namespace
