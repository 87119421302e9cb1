// The real door keeps the caller's message whatever else runs beside it: a
// tagline file replaced during the call.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Waits until the main menu has been shown `n` times.
bool WaitForMenu(Door& door, int n) {
  for (int i = 0; i < 200 && Count(door.caller_seen(), "Main Menu") < n; ++i) door.Idle(50);
  return Count(door.caller_seen(), "Main Menu") >= n;
}

// What the last list shows, digit by digit ("" for a digit it leaves out).
std::vector<std::string> LastList(const Door& door) {
  const std::string seen = door.caller_seen();
  const std::string last = seen.substr(seen.rfind("Tessaravolin Tag v1.01"));
  std::vector<std::string> lines;
  for (char d = '0'; d <= '9'; ++d) lines.push_back(Listed(last, d));
  return lines;
}

// TAGLINES.TXT replaced with `mv` while a caller is in the menu: the call
// goes on with the file it opened (its count, its picks, its search), and
// the next call reads the new one.
TEST(MessageSafety, TaglineFileReplacedDuringTheCallChangesNothingForThisCaller) {
  Call call;
  Door door;
  door.Start(call);
  ASSERT_TRUE(door.WaitFor("Add a TagLine to your Message?")) << door.caller_seen();
  door.Send("Y");
  ASSERT_TRUE(WaitForMenu(door, 1)) << door.caller_seen();
  const fs::path tags = call.door() / "TAGLINES.TXT";
  std::string fresh;
  for (int i = 1; i <= 12; ++i) fresh += "Fresh line " + std::to_string(i) + "\r\n";
  Write(call.door() / "TAGLINES.new", fresh);
  fs::rename(call.door() / "TAGLINES.new", tags);

  // Forty old lines, ten picks a list, each up to 39 lines on: every list
  // below reads on past the old file's end more than once.
  for (int round = 2; round <= 5; ++round) {
    door.Send("T");
    ASSERT_TRUE(WaitForMenu(door, round)) << door.caller_seen();
    for (const std::string& line : LastList(door)) {
      EXPECT_EQ(line.rfind("Fault tagline number ", 0), 0u) << "round " << round << ": " << line;
    }
  }
  door.Send("Snumber 4\r");
  ASSERT_TRUE(WaitForMenu(door, 6)) << door.caller_seen();
  const std::vector<std::string> found = LastList(door);
  EXPECT_EQ(found[0], "Fault tagline number 4");
  EXPECT_EQ(found[1], "Fault tagline number 40");
  door.Send("0");
  // The lines are in before the reading pause: a hang-up then ends it with 0.
  const std::string line = "... Fault tagline number 4 \r\n";
  for (int i = 0; i < 200 && Read(call.node() / "MSGTMP").find(line) == std::string::npos; ++i)
    door.Idle(20);
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_NE(Read(call.node() / "MSGTMP").find(line), std::string::npos);

  // The next call reads the new file.
  Write(call.node() / "MSGTMP", kMessage);
  Door next;
  next.Start(call);
  ASSERT_TRUE(next.WaitFor("Add a TagLine to your Message?")) << next.caller_seen();
  next.Send("Y");
  ASSERT_TRUE(WaitForMenu(next, 1)) << next.caller_seen();
  for (const std::string& line : LastList(next)) {
    if (!line.empty()) {
      EXPECT_EQ(line.rfind("Fresh line ", 0), 0u) << line;
    }
  }
  next.HangUp();
  EXPECT_EQ(next.WaitForExit(), 1);
}

}  // namespace
