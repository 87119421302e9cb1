// One reset of the whole kit: every unit's record of state, moved away from
// its start values field by field, is equal to a fresh record afterwards. A
// unit whose reset ResetKit does not call, or a reset that misses a field,
// fails here.
#include <gtest/gtest.h>

#include "kit/bbs/startup.h"
#include "kit/console/ansi.h"
#include "kit/console/detect.h"
#include "kit/console/screen.h"
#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "kit/io/input.h"
#include "kit/io/output.h"
#include "kit/io/status.h"
#include "kit/reset.h"

namespace {

// Its address is a hook value that no fresh record can hold, so a hook left behind by a reset
// shows up as a difference.
void Handler() {}

// Every field of every record away from its start value.
void ChangeEverything() {
  // The values need no meaning, only to differ from the start values: a field given its own
  // default here would pass even if the reset missed it. A field added to a record needs a line
  // here too.
  auto& d = kit::DoorInfo;
  d.UserName = "Jo Caller";
  d.SecurityLevel = 10;
  d.TimeLeft = 30;
  d.Ansi = true;
  d.FlagsA = "X-------";
  d.LocalMode = true;
  d.ComPort = 2;
  d.THISNODE = "002";
  d.SemaphoreDir = "C:\\SEM\\";
  d.BbsName = "A BBS";
  d.RA200 = true;
  d.UseDoor32 = true;
  d.ExitInfoRecord[0] = 1;
  d.InactivityLeft = 4;
  d.StatusPage = 3;
  d.OnExitHook = Handler;
  d.IdleHook = Handler;
  d.DebugLog = true;
  d.ProgramDir = "C:\\DOOR\\";

  kit::ExitCode = 7;
  kit::ErrorAddr = kit::FaultLocation{true, 1, 2};
  kit::ExitProc = Handler;
  kit::g_run.Ending = true;

  kit::AnsiForeground = 14;
  kit::AnsiBackground = 4;
  kit::AnsiBold = true;
  kit::AnsiBlink = true;
  kit::AnsiSavedX = 40;
  kit::AnsiSavedY = 12;

  kit::VideoBaseSegment = 0xB000;
  kit::VideoSegment = 0xB000;
  kit::VideoOffset = 160;
  kit::SnowCheck = true;
  kit::ExplodeDelay = 100;
  kit::ScreenError = 9;
  kit::ReportScreenErrors = true;

  kit::OsDescription = "DOS V6.22";
  kit::Os2Session = true;
  kit::DesqviewPresent = true;
  kit::DesqviewDescription = "DESQview 2.42";
  kit::FourDosDescription = "4Dos 5.52";
  kit::NetwareDescription = "Novell Netware Shell v3.26";
  kit::WindowsDescription = "Windows 3.10";

  kit::FossilFound = true;
  kit::FossilInitFunction = 0x1C;
  kit::IgnoreCarrier = true;
  // Set to false where the other flags go to true, because the change has to lead away from the
  // start value.
  kit::KeepPortActive = false;
  kit::SavedExitProc = Handler;
  kit::FossilRegs.ax = 0x1954;

  kit::LastSlot = 11;
  kit::LastMinute = 600;
  kit::CheckRaxit = true;
  kit::ExtendedKey = true;
  kit::KeyFromConsole = true;
  kit::AcceptSpecialChars = true;
  kit::InputBuffer = "typed";
  // The first slot of one table and the last slot of the other are changed, so a reset that
  // handles only part of a table is likely to leave one of them behind.
  kit::SysopKeyTable[0] = {"x", Handler};
  kit::UserKeyTable[kit::kHotKeys - 1] = {"y", Handler};

  kit::CurrentBack = 1;
  kit::CurrentFore = 2;
  kit::CurrentBlink = 1;
  kit::OutputKeyCheck = true;
  kit::StopKeys = "SP";
  kit::OutputStopped = true;
  kit::PendingKey = 'S';
  kit::DropStopKey = true;

  // First and last layout again, as with the key tables.
  kit::StatusTop[0] = "top";
  kit::StatusBottom[kit::kStatusLayouts - 1] = "bottom";

  kit::FileMode = kit::kSharedFileMode;
  kit::g_startup.DosMajor = 6;
}

// The first reset removes what an earlier test in the same process left behind; the second is the
// one being tested. Without ChangeEverything between them the comparisons would prove nothing,
// since untouched records are equal to fresh ones anyway.
TEST(KitResetTest, EveryRecordIsBackAtItsStartValues) {
  kit::ResetKit();
  ChangeEverything();
  kit::ResetKit();

  // Each comparison is against a newly built record, so the start values are written down only in
  // the record types. A failure names the record but not the field.
  EXPECT_TRUE(kit::DoorInfo == kit::DoorInfoRecord{});
  EXPECT_TRUE(kit::g_run == kit::RunState{});
  EXPECT_TRUE(kit::g_ansi == kit::AnsiState{});
  EXPECT_TRUE(kit::g_screen == kit::ScreenState{});
  EXPECT_TRUE(kit::g_detect == kit::DetectState{});
  EXPECT_TRUE(kit::g_fossil == kit::FossilState{});
  EXPECT_TRUE(kit::g_input == kit::InputState{});
  EXPECT_TRUE(kit::g_output == kit::OutputState{});
  EXPECT_TRUE(kit::g_status == kit::StatusState{});
  EXPECT_TRUE(kit::g_startup == kit::StartupState{});
}

}  // namespace
