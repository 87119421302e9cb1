// The status bar: composing layouts 1-3, expanding the tilde macros, drawing
// the two rows into video memory and switching layouts.
#include "kit/io/status.h"

#include <string>

#include "kit/console/screen.h"
#include "kit/console/textutil.h"
#include "kit/core/clock.h"
#include "kit/core/door_info.h"
#include "kit/io/input.h"
#include "kit/io/output.h"
#include "platform/services.h"

namespace kit {

// Draws a two-row bar below the text area from texts made in two stages. The rows are kept in
// g_status with their tilde macros unexpanded: BuildStatusTexts fills layouts 1 and 2, so it must
// run before they are drawn and again when a name in them changes. DrawStatusLine composes layout
// 3 itself, picks the page in DoorInfo.StatusPage and expands the macros with the values of the
// moment. SelectStatusLine switches the page or takes the bar off the screen.
StatusState g_status;

namespace {

constexpr int kLayoutDetails = 3;  // composed anew at every drawing
constexpr char kMacroMark = '~';
constexpr int kMaxKeepAbovePasses = 25;  // KeepAboveStatusLine brings the cursor up at once

// The macro fields, composed once per drawing.
struct MacroFields {
  Text<8> time_left;  // ~R
  Text<5> security;   // ~S
  Text<5> clock;      // ~C
  Text<6> ansi;       // ~A
  Text<10> baud;      // ~B
};

MacroFields ComposeFields() {
  MacroFields f;
  f.time_left = PadRight(NumToStr(DoorInfo.TimeLeft) + " Min", kTimeFieldWidth);
  f.security = PadRight(std::to_string(DoorInfo.SecurityLevel), kSecurityFieldWidth);
  f.clock = LeftStr(TimeText(), kClockFieldWidth);
  // Six blanks match the width of [ANSI], so the text after ~A keeps its column in either mode.
  f.ansi = DoorInfo.Ansi ? "[ANSI]" : "      ";
  f.baud = PadRight(FirstWords(ProperCase(DoorInfo.BaudString), 1) + " Bps", kBaudFieldWidth);
  return f;
}

void ComposeDetailsLayout() {
  const auto& d = DoorInfo;
  g_status.StatusTop[kLayoutDetails - 1] = "Program started on: " + d.StartDate + " at " +
                                           LeftStr(d.StartTime, 5) +
                                           "   Current Time : ~C   ~R Left";
  std::string flags = "Flags:  ";
  if (d.ReadExitInfo) {
    flags +=
        "A:[" + d.FlagsA + "]  B:[" + d.FlagsB + "]  C:[" + d.FlagsC + "]  D:[" + d.FlagsD + "]";
  } else {
    // Eight blanks per group stand in while no flags have been read.
    flags += "A:[        ]  B:[        ]  C:[        ]  D:[        ]";
  }
  flags += std::string("   [Snoop ") + (d.Snoop ? "ON" : "OFF") + "]";
  g_status.StatusBottom[kLayoutDetails - 1] = flags;
}

// Replaces the two characters at p (a tilde and its letter) with the field.
void Insert(Text<78>& row, std::size_t p, std::string_view field) {
  std::string s(row.view());
  s.replace(p, 2, field);
  row = s;  // keeps 78 characters
}

Text<78> Expand(Text<78> row, const MacroFields& f) {
  // The views point into f, which must outlive the loop.
  const std::pair<char, std::string_view> macros[] = {
      {'R', f.time_left}, {'S', f.security}, {'C', f.clock}, {'A', f.ansi}, {'B', f.baud}};
  for (;;) {
    std::size_t p = row.view().find(kMacroMark);
    if (p == std::string_view::npos) return row;
    for (const auto& [letter, field] : macros) {
      if (p + 1 < row.size() && row[p] == kMacroMark && row[p + 1] == letter) Insert(row, p, field);
    }
    // No macro matched, as in ~X or a tilde ending the row. It becomes ?X or a final ?, since a
    // tilde left in place would be found again on every pass and the loop would not end.
    if (row[p] == kMacroMark) row.set(p, '?');
  }
}

bool ValidPage(int page) {
  return page >= 1 && page <= kStatusLayouts;
}

}  // namespace

Text<78> ExpandStatusMacros(const Text<78>& row) {
  return Expand(row, ComposeFields());
}

void BuildStatusTexts() {
  const auto& d = DoorInfo;
  // Location and user name take their length from the gap, 10 and 12 characters taking 22, so that
  // [Line does not drift with them.
  int gap =
      kStatusNameSpan - static_cast<int>(d.Location.size()) - static_cast<int>(d.UserName.size());
  g_status.StatusTop[0] = ProperCase(d.UserName) + " of " + ProperCase(d.Location) + " at ~B" +
                          Replicate(gap, ' ') + "[Line " + d.THISNODE + "]";
  g_status.StatusBottom[0] =
      "Security: ~S  Time : ~R     ~A              " +
      PadLeft(TrimRight(LeftStr(d.ProgramName, kProgramNameWidth)), kProgramNameWidth);
  g_status.StatusTop[1] = "BBS Name:   " + ProperCase(d.BbsName);
  g_status.StatusBottom[1] = "Sysop Name: " + ProperCase(d.SysopName);
}

void DrawStatusLine() {
  // Both checks come before the terminal test, so they run even when no bar is drawn; the second
  // may end the run.
  if (DoorInfo.CheckOnlineMessages) CheckOnlineMessage();
  CheckRaxitFile();

  auto& con = platform::console();
  if (!con.HasTerminal()) return;  // a bar nobody sees is not drawn
  for (int i = 0; i < kMaxKeepAbovePasses && con.WhereY() > kTextAreaBottom; ++i)
    KeepAboveStatusLine();
  // Read only after the loop has moved the cursor up, or the last GotoXY would put it back into
  // the bar.
  std::uint8_t x = con.WhereX(), y = con.WhereY();

  DrawFilledBox(1, kStatusTopRow, kScreenColumns, kStatusBottomRow, 0, 7, 0);
  MacroFields fields = ComposeFields();
  ComposeDetailsLayout();

  Text<78> upper, lower;
  // An invalid page leaves both texts empty and the bar blank.
  if (ValidPage(DoorInfo.StatusPage)) {
    upper = g_status.StatusTop[DoorInfo.StatusPage - 1];
    lower = g_status.StatusBottom[DoorInfo.StatusPage - 1];
  }
  PutAttrText(2, kStatusTopRow, kStatusAttr, Expand(upper, fields));
  PutAttrText(2, kStatusBottomRow, kStatusAttr, Expand(lower, fields));
  con.GotoXY(x, y);
}

void SelectStatusLine(std::uint8_t n) {
  if (!ValidPage(n)) return;
  DoorInfo.StatusLine = true;
  DoorInfo.StatusPage = n;
  if (n == kStatusOff) {
    // Undoes the true set above; otherwise the last line would redraw the bar over the rows
    // cleared here.
    DoorInfo.StatusLine = false;
    auto& con = platform::console();
    std::uint8_t x = con.WhereX(), y = con.WhereY();
    for (std::uint8_t row : {kStatusTopRow, kStatusBottomRow}) {
      con.GotoXY(1, row);
      con.ClrEol();
    }
    con.GotoXY(x, y);
  }
  if (DoorInfo.StatusLine) DrawStatusLine();
}

void ResetStatusState() {
  g_status = StatusState{};
}

}  // namespace kit
