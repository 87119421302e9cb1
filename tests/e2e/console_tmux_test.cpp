// The sysop's console in a real terminal: build/tvtag, copied into a door
// directory, runs a local call (DORINFO1.DEF line 4 COM0, no MX_CONSOLE)
// inside tmux at 80 x 25, so the host console draws the door's screen on
// the pane and decodes the keys tmux types. The sysop's function keys work
// the status bar on rows 24 and 25 while the door's own screen stays as it
// was above it; the exit code comes back through a file the pane's shell
// writes.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/callers_support.h"

namespace callers {
namespace {

const std::string kDorinfo =
    "NIGHT OWL BBS\r\nJOHN\r\nSYSOPSON\r\nCOM0\r\n0 BAUD,N,8,1\r\n 0\r\nJANE\r\nCALLER\r\n"
    "Testville\r\n1\r\n100\r\n60\r\n";

std::string Quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

bool QuestionBox(const Screen& s) {
  return At(s, 11, 23, BoxTop(34)) && At(s, 12, 23, BoxText(" Add a TagLine to your Message? ")) &&
         At(s, 13, 23, BoxBottom(34));
}

// Rows 24 and 25 in black on light grey, as tmux reports the cells' colours.
bool GreyBar(const std::vector<std::string>& rows) {
  return rows[23].rfind("\x1B[30m\x1B[47m", 0) == 0 &&
         rows[24].find("\x1B[4") == std::string::npos;  // row 25 goes on in the same colours
}

bool Blank(const Row& r) {
  return r.find_first_not_of(U' ') == Row::npos;
}

TEST(ConsoleInTmux, StatusBarKeysLeaveTheDoorsScreenAndTheRunEndsWithItsCode) {
  CALLERS_REQUIRE_TOOLS("tmux");
  std::string tags;
  for (int i = 1; i <= 20; ++i) tags += "Local tagline " + std::to_string(i) + "\r\n";
  Site site(tags, 0);
  WriteFile(site.node / "DORINFO1.DEF", kDorinfo);
  const fs::path rc = site.root / "rc";
  Tmux t("cd " + Quoted(site.node) + " && env -u MX_CONSOLE -u MX_COM -u MX_COM1 " +
         Quoted(site.door / "tvtag") + "; echo $? > " + Quoted(rc));
  ASSERT_TRUE(t.ok());

  Screen s;
  ASSERT_TRUE(t.WaitFor(QuestionBox, &s)) << Dump(s);
  EXPECT_TRUE(At(s, 1, 1, std::string(28, ' ') + kTitle)) << Dump(s);
  EXPECT_TRUE(Blank(s[23]) && Blank(s[24])) << Dump(s);

  // F2: layout 2, the BBS and the sysop, from column 2.
  t.Keys({"F2"});
  auto layout2 = [](const Screen& s) {
    return At(s, 24, 1, " BBS Name:   Night Owl Bbs ") &&
           At(s, 25, 1, " Sysop Name: John Sysopson ") && QuestionBox(s);
  };
  ASSERT_TRUE(t.WaitFor(layout2, &s)) << Dump(s);
  EXPECT_TRUE(Blank(s[23].substr(27)) && Blank(s[24].substr(27))) << Dump(s);
  EXPECT_TRUE(GreyBar(t.CaptureColours()));

  // F10: the bar goes, the rows are blank again.
  t.Keys({"F10"});
  auto bar_gone = [](const Screen& s) { return Blank(s[23]) && Blank(s[24]) && QuestionBox(s); };
  ASSERT_TRUE(t.WaitFor(bar_gone, &s)) << Dump(s);
  EXPECT_FALSE(GreyBar(t.CaptureColours()));

  // Alt-D: local display stays on in a local call; the bar is drawn once in
  // the layout F10 left (an empty one), so the rows stay without text.
  t.Keys({"M-d"});
  ASSERT_TRUE(
      t.WaitFor([&](const Screen& s) { return bar_gone(s) && GreyBar(t.CaptureColours()); }, &s))
      << Dump(s);
  for (int row = 2; row <= 23; ++row) {
    if (row >= 11 && row <= 13) continue;
    EXPECT_TRUE(Blank(s[row - 1])) << row << Dump(s);
  }
  EXPECT_TRUE(At(s, 1, 1, std::string(28, ' ') + kTitle)) << Dump(s);

  // The keys were the sysop's: the question still waits. N ends the run.
  EXPECT_FALSE(fs::exists(rc));
  t.Keys({"N"});
  ASSERT_TRUE(t.WaitFor([&](const Screen&) { return ReadFile(rc) == "0\n"; }, &s))
      << ReadFile(rc) << Dump(s);
  EXPECT_EQ(site.Message(), kMessage);
  EXPECT_FALSE(fs::exists(site.node / "DYRA-ERR.LOG"));
}

}  // namespace
}  // namespace callers
