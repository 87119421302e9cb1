// The sysop information window: its frames, title, labels and values, the
// BBS type written over itself, the time it stays and the clearing after.
#include "kit/console/sysop_window.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/console/screen.h"
#include "kit/core/door_info.h"
#include "tests/console/screen_helpers.h"
#include "tests/support/vm_fixture.h"

namespace {

using namespace kit;

class SysopWindowTest : public tvtest::VmTest {
 protected:
  SysopWindowTest() {
    auto& d = DoorInfo;
    d.UserName = "John Smith";
    d.Location = "Anytown";
    d.BaudString = "2400 BAUD,N,8,1";
    d.SecurityLevel = 100;
    d.TimeLeft = 45;
    d.FlagsA = "X-------";
    d.FlagsB = "-X------";
    d.FlagsC = "--X-----";
    d.FlagsD = "---X----";
    d.OutputBuffering = true;
    d.SysopKeys = true;
    d.UserKeys = false;
    d.LocalMode = false;
    d.ExitPath = "C:\\RA\\";
    d.StartTime = "14:03:10";
    d.StartDate = "12-22-26";
    d.Node = "1";
    g_screen.ExplodeDelay = kExplodeDelayStart;
  }

  // Draws the window and returns the screen as it stood at the pause of
  // 500 ms (the last frame the recorder kept that was not an explode frame).
  std::string Shown(std::vector<std::uint32_t>* pauses = nullptr) {
    tvtest::PauseRecorder rec(vm());
    DrawSysopWindow();
    if (pauses) *pauses = rec.pauses;
    for (std::size_t i = 0; i < rec.pauses.size(); ++i)
      if (rec.pauses[i] == kSysopWindowMs) return rec.frames[i];
    ADD_FAILURE() << "no pause of 500 ms";
    return {};
  }
  static std::string TextAt(const std::string& image, int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += image[(y - 1) * 160 + (x - 1 + i) * 2];
    return s;
  }
  static std::uint8_t Attr(const std::string& image, int x, int y) {
    return static_cast<std::uint8_t>(image[(y - 1) * 160 + (x - 1) * 2 + 1]);
  }
};

TEST_F(SysopWindowTest, ExplodesFromTheCentreShowsTheFactsAndClears) {
  auto& c = vm().console;
  c.Write("caller text");
  c.GotoXY(30, 20);
  std::vector<std::uint32_t> pauses;
  std::string shown = Shown(&pauses);

  // 38 explode frames of 5 ms each, then the 500 ms the window stays.
  ASSERT_EQ(pauses.size(), 39u);
  for (int i = 0; i < 38; ++i) EXPECT_EQ(pauses[i], 5u);
  EXPECT_EQ(pauses[38], 500u);

  // The frame: double, white on black, columns 1-79 and rows 2-14.
  EXPECT_EQ(static_cast<std::uint8_t>(shown[(2 - 1) * 160]), 0xC9);
  EXPECT_EQ(static_cast<std::uint8_t>(shown[(2 - 1) * 160 + 78 * 2]), 0xBB);
  EXPECT_EQ(static_cast<std::uint8_t>(shown[(14 - 1) * 160]), 0xC8);
  EXPECT_EQ(static_cast<std::uint8_t>(shown[(14 - 1) * 160 + 78 * 2]), 0xBC);
  EXPECT_EQ(Attr(shown, 1, 2), 0x0F);
  EXPECT_EQ(TextAt(shown, 1, 1, 80), std::string(80, ' '));   // the first clear
  EXPECT_EQ(TextAt(shown, 1, 20, 80), std::string(80, ' '));  // nothing of the old screen

  // The title in the top frame line.
  EXPECT_EQ(TextAt(shown, 4, 2, 16), "\xCD\xB9 Mubrix 4.1 \xCC\xCD");
  EXPECT_EQ(Attr(shown, 5, 2), 0x0F);
  EXPECT_EQ(Attr(shown, 6, 2), 0x0C);
  EXPECT_EQ(Attr(shown, 17, 2), 0x0C);
  EXPECT_EQ(Attr(shown, 18, 2), 0x0F);

  // Labels in yellow, values in green.
  struct Line {
    int row;
    const char* left_label;
    const char* left_value;
    const char* right_label;
    const char* right_value;
  };
  const Line lines[] = {
      {4, "User:", "John Smith", "BBS Type:", ""},
      {5, "Location:", "Anytown", "Buffers:", "ON"},
      {6, "Baud:", "2400", "Sysop Keys:", "ON"},
      {7, "Security:", "100", "User Keys:", "OFF"},
      {8, "Time:", "45", "Local Mode:", "OFF"},
      {9, "A-Flags:", "X-------", "Exit Path:", "C:\\RA\\"},
      {10, "B-Flags:", "-X------", "Start Time:", "14:03:10"},
      {11, "C-Flags:", "--X-----", "Start Date:", "12-22-26"},
      {12, "D-Flags:", "---X----", "Node:", "1"},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.row);
    std::string ll = l.left_label, lv = l.left_value, rl = l.right_label, rv = l.right_value;
    EXPECT_EQ(TextAt(shown, 3, l.row, 10), ll + std::string(10 - ll.size(), ' '));
    EXPECT_EQ(TextAt(shown, 13, l.row, 12), lv + std::string(12 - lv.size(), ' '));
    EXPECT_EQ(TextAt(shown, 42, l.row, 12), rl + std::string(12 - rl.size(), ' '));
    EXPECT_EQ(TextAt(shown, 54, l.row, 20), rv + std::string(20 - rv.size(), ' '));
    EXPECT_EQ(Attr(shown, 3, l.row), 0x0E);
    EXPECT_EQ(Attr(shown, 42, l.row), 0x0E);
    EXPECT_EQ(Attr(shown, 13, l.row), 0x02);
    if (!rv.empty()) {
      EXPECT_EQ(Attr(shown, 54, l.row), 0x02);
    }
  }

  // Afterwards the screen is blank and the cursor home.
  EXPECT_EQ(tvtest::ScreenImage(c), tvtest::BlankImage());
  EXPECT_EQ(c.WhereX(), 1);
  EXPECT_EQ(c.WhereY(), 1);
}

TEST_F(SysopWindowTest, SpeedSignedTimeAndLongValues) {
  struct Case {
    const char* baud;
    std::string shown;
  };
  for (const Case& k : {Case{"2400 BAUD,N,8,1", "2400"}, Case{"115200 BAUD,N,8,1", "115200"},
                        Case{"1234567 BAUD", "123456"}, Case{"LOCAL", ""}}) {
    SCOPED_TRACE(k.baud);
    DoorInfo.BaudString = k.baud;
    std::string shown = Shown();
    EXPECT_EQ(TextAt(shown, 13, 6, 8), k.shown + std::string(8 - k.shown.size(), ' '));
  }

  DoorInfo.TimeLeft = -12;
  DoorInfo.SecurityLevel = 65535;
  // A location long enough to run under the right-hand labels.
  DoorInfo.Location = std::string(40, 'L');
  std::string shown = Shown();
  EXPECT_EQ(TextAt(shown, 13, 8, 4), "-12 ");
  EXPECT_EQ(TextAt(shown, 13, 7, 6), "65535 ");
  EXPECT_EQ(TextAt(shown, 13, 5, 29), std::string(29, 'L'));
  EXPECT_EQ(TextAt(shown, 42, 5, 9), "Buffers:L");  // the label covers the value's tail
  EXPECT_EQ(Attr(shown, 50, 5), 0x02);
}

TEST_F(SysopWindowTest, TheLaterBbsTypeIsWrittenOverTheEarlier) {
  struct Case {
    bool ra200, ra11, q275, q276;
    std::string shown;  // 19 columns from column 54
  };
  const Case cases[] = {
      {true, false, false, false, "RemoteAccess V2.00 "},
      {true, true, false, false, "RemoteAccess V1.10 "},
      {true, false, true, false, "QuickBBS V2.752.00 "},
      {false, true, false, true, "QuickBBS V2.761.10 "},
      {true, true, true, true, "QuickBBS V2.761.10 "},
      {false, false, true, false, "QuickBBS V2.75     "},
      {false, false, false, false, "                   "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.shown);
    DoorInfo.RA200 = k.ra200;
    DoorInfo.RA11 = k.ra11;
    DoorInfo.QBBS275 = k.q275;
    DoorInfo.QBBS276 = k.q276;
    EXPECT_EQ(TextAt(Shown(), 54, 4, 19), k.shown);
  }
}

TEST_F(SysopWindowTest, StaysLongerWithTheDebugLog) {
  g_screen.ExplodeDelay = 0;
  DrawSysopWindow();
  EXPECT_EQ(vm().console.total_delay_ms(), 500u);
  DoorInfo.DebugLog = true;
  DrawSysopWindow();
  EXPECT_EQ(vm().console.total_delay_ms(), 500u + 3500u);
}

}  // namespace
