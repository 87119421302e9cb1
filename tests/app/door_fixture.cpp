/*
 * Sets up a node directory, runs the door on the virtual machine and turns what it left behind
 * into strings that tests can compare. A test writes its files and keys first, then calls Run for
 * the whole program or RunAfterSetup for a body of its own, and only then reads the results. The
 * local screen is read from the console, while the screens sent are cut from the bytes the driver
 * put out; the list and menu helpers build on these two.
 */
#include "tests/app/door_fixture.h"

#include <cstdio>

#include "app/door.h"
#include "kit/bbs/startup.h"
#include "kit/console/ansi.h"
#include "kit/core/run.h"

namespace tvtest {

DoorTest::DoorTest() {
  WriteMessage("Hello there.\r\n");
  // Each driver call takes a millisecond, as on a slow machine, so the time of
  // day moves within a gathering; with calls that take no time it stands
  // still there, which the gathering must then wait out.
  vm().fossil.call_ms = 1;
}

void DoorTest::WriteDorinfo(int port, bool ansi, int minutes) {
  vm().WriteFile(
      "NODE/DORINFO1.DEF",
      Lines({"TEST BBS", "SYSOP", "PERSON", "COM" + std::to_string(port), "38400 BAUD,N,8,1", " 0",
             "JANE", "CALLER", "Testville", ansi ? "1" : "0", "100", std::to_string(minutes)}));
}

std::string DoorTest::Message() const {
  return vm().ReadFile("NODE/MSGTMP");
}

std::string DoorTest::Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

int DoorTest::Run() {
  return app::RunProgramMain();
}

int DoorTest::RunAfterSetup(const std::function<void()>& body) {
  // The stages run in this order inside the runner, so if one of them ends the run, body is not
  // reached and the exit code comes back here.
  return kit::RunProgram([&] {
    kit::KitBaseStartup();
    kit::AnsiStartup();
    kit::KitStartup();
    app::KitSetup();
    body();
  });
}

std::string DoorTest::Row(int y) const {
  std::string r = vm().console.RowText(y);
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

std::vector<std::string> DoorTest::Screen() const {
  std::vector<std::string> rows;
  // Console rows count from 1, so row y is element y - 1 of the result.
  for (int y = 1; y <= 25; ++y) rows.push_back(Row(y));
  return rows;
}

std::vector<std::string> DoorTest::ListedLines() const {
  std::vector<std::string> out;
  for (const auto& r : Screen())
    if (r.size() > 5 && r.compare(0, 2, " [") == 0 && r.compare(3, 6, "] ... ") == 0)
      out.push_back(r);
  return out;
}

std::vector<std::string> DoorTest::ScreensSent() const {
  static const std::string kTitleLine =
      std::string(28, ' ') + "Tessaravolin Tag v1.01" + std::string(29, ' ') + "\r\n";
  std::vector<std::string> screens;
  const std::string& out = vm().fossil.output;
  std::size_t from = 0;
  // Each title closes one piece and belongs to none, so n titles give n + 1 pieces; output without
  // a title comes back whole.
  for (;;) {
    std::size_t at = out.find(kTitleLine, from);
    screens.push_back(out.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return screens;
    from = at + kTitleLine.size();
  }
}

std::vector<std::string> DoorTest::ListIn(const std::string& screen) {
  std::vector<std::string> list;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = screen.find("\r\n [", from);
    if (at == std::string::npos) return list;
    std::size_t end = screen.find("\r\n", at + 2);
    std::string line = screen.substr(at + 2, end - at - 2);  // " [d] ... text"
    // " [3] ... Foo" becomes "3 Foo": the digit is at index 2 and the text starts at 9.
    if (line.size() >= 9 && line.compare(3, 6, "] ... ") == 0)
      list.push_back(std::string(1, line[2]) + " " + line.substr(9));
    // Steps past only the leading CR LF, because the one that ends this line may also begin the
    // next list line.
    from = at + 2;
  }
}

std::vector<std::string> DoorTest::MenuScreensSent() const {
  std::vector<std::string> menus;
  for (const auto& s : ScreensSent())
    if (s.find("          Main Menu          ") != std::string::npos) menus.push_back(s);
  return menus;
}

std::string DoorTest::ErrorLog() const {
  return vm().ReadFile("NODE/DYRA-ERR.LOG");
}

std::string NumberedTaglines(int n) {
  std::string s;
  char buf[32];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(buf, sizeof buf, "Tagline %02d\r\n", i);
    s += buf;
  }
  return s;
}

}  // namespace tvtest
