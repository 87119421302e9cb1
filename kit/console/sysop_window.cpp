// The sysop information window: the exploding frame, the title and the two
// blocks of labels and values, shown for a moment and cleared.
#include "kit/console/sysop_window.h"

#include <string>

#include "kit/console/colour.h"
#include "kit/console/screen.h"
#include "kit/core/clock.h"
#include "kit/core/door_info.h"
#include "platform/services.h"

namespace kit {

namespace {

// The window's place, frame and columns.
constexpr std::int16_t kLeft = 1, kTop = 2, kRight = 79, kBottom = 14;
constexpr std::int16_t kDoubleFrame = 2;
constexpr std::uint8_t kTitleOpenCol = 5, kTitleCol = 6, kTitleCloseCol = 18;
constexpr std::uint8_t kLeftLabelCol = 3, kLeftValueCol = 13;
constexpr std::uint8_t kRightLabelCol = 42, kRightValueCol = 54;
constexpr std::uint8_t kFirstRow = 4;
constexpr std::size_t kBaudDigits = 6;  // of the speed before its first blank

Text<255> OnOff(bool on) {
  return on ? "ON" : "OFF";
}

// The part of the speed text before its first blank, at most six characters;
// empty when there is no blank.
Text<255> BaudPart(const Text<35>& baud) {
  std::size_t p = baud.view().find(' ');
  if (p == std::string_view::npos) return {};
  return baud.view().substr(0, std::min(p, kBaudDigits));
}

}  // namespace

void DrawSysopWindow() {
  const auto& d = DoorInfo;
  auto& con = platform::console();
  con.ClrScr();
  ExplodeWindow(kLeft, kTop, kRight, kBottom, kWhite, kBlack, kDoubleFrame);

  std::uint8_t frame = MakeAttr(kWhite, kBlack), title = MakeAttr(kLightRed, kBlack);
  std::uint8_t label = MakeAttr(kYellow, kBlack), value = MakeAttr(kGreen, kBlack);
  PutAttrText(kTitleOpenCol, kTop, frame, "\xB9");
  PutAttrText(kTitleCol, kTop, title, std::string(" ") + kKitName + " ");
  PutAttrText(kTitleCloseCol, kTop, frame, "\xCC");

  const Text<255> left_labels[] = {"User:",    "Location:", "Baud:",    "Security:", "Time:",
                                   "A-Flags:", "B-Flags:",  "C-Flags:", "D-Flags:"};
  const Text<255> left_values[] = {d.UserName,
                                   d.Location,
                                   BaudPart(d.BaudString),
                                   std::to_string(d.SecurityLevel),
                                   std::to_string(d.TimeLeft),
                                   d.FlagsA,
                                   d.FlagsB,
                                   d.FlagsC,
                                   d.FlagsD};
  const Text<255> right_labels[] = {
      "BBS Type:",  "Buffers:",    "Sysop Keys:", "User Keys:", "Local Mode:",
      "Exit Path:", "Start Time:", "Start Date:", "Node:"};
  const Text<255> right_values[] = {"",  // the BBS type, below
                                    OnOff(d.OutputBuffering),
                                    OnOff(d.SysopKeys),
                                    OnOff(d.UserKeys),
                                    OnOff(d.LocalMode),
                                    d.ExitPath,
                                    d.StartTime,
                                    d.StartDate,
                                    d.Node};
  constexpr int kRows = std::size(left_labels);

  for (int i = 0; i < kRows; ++i) PutAttrText(kLeftLabelCol, kFirstRow + i, label, left_labels[i]);
  for (int i = 0; i < kRows; ++i) PutAttrText(kLeftValueCol, kFirstRow + i, value, left_values[i]);
  for (int i = 0; i < kRows; ++i)
    PutAttrText(kRightLabelCol, kFirstRow + i, label, right_labels[i]);
  for (int i = 0; i < kRows; ++i)
    PutAttrText(kRightValueCol, kFirstRow + i, value, right_values[i]);

  // Each switch that is on writes its name over the one before.
  const std::pair<bool, const char*> bbs_types[] = {{d.RA200, "RemoteAccess V2.00"},
                                                    {d.RA11, "RemoteAccess V1.10"},
                                                    {d.QBBS275, "QuickBBS V2.75"},
                                                    {d.QBBS276, "QuickBBS V2.76"}};
  for (const auto& [on, name] : bbs_types)
    if (on) PutAttrText(kRightValueCol, kFirstRow, value, name);

  ConsoleDelay(kSysopWindowMs);
  if (d.DebugLog) ConsoleDelay(kSysopWindowDebugMs);
  con.ClrScr();
}

}  // namespace kit
