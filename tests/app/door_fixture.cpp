#include "tests/app/door_fixture.h"

#include <cstdio>

#include "app/door.h"
#include "kit/bbs/run.h"
#include "kit/bbs/startup.h"
#include "kit/console/ansi.h"

namespace tvtest {

DoorTest::DoorTest() {
  WriteMessage("Hello there.\r\n");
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
