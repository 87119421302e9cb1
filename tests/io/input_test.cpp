// Key input and the watch: minutes, time limit, inactivity bells, carrier
// loss, the exit semaphore, sysop and hot keys, line input and the yes/no
// question, with the caller's keys scripted on the virtual clock.
#include "kit/io/input.h"

#include <algorithm>
#include <vector>

#include "kit/bbs/startup.h"
#include "kit/io/fossil.h"
#include "kit/io/output.h"
#include "tests/io/io_fixture.h"

namespace {

using iotest::IoTest;
using iotest::Sgr;

// What the hooks saw; cleared by the fixture.
int g_calls = 0;
std::vector<std::string> g_seen;

class InputTest : public IoTest {
 protected:
  // The hooks write to globals, which outlive a test object, so what an earlier test left must go
  // before the next one counts.
  InputTest() {
    g_calls = 0;
    g_seen.clear();
  }
  // Counts the bell bytes sent to the caller; bells rung on the local console are counted apart,
  // by console.bells().
  int Bells() { return static_cast<int>(std::count(caller().begin(), caller().end(), '\a')); }
  std::string ClockText() {
    platform::DateTime t = vm().clock.Now();
    char b[16];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return b;
  }
};

// The hooks are lambdas that capture nothing, so a test stores its machine here before the first
// hook can run.
platform::VirtualMachine* g_vm = nullptr;  // for hooks that look at the machine

// The watch compares the current minute with the last one it counted. Ten minutes without a watch
// are thus one change: TimeLeft goes from 9 to 8, not to below zero, and the hook runs once per
// count, twice in all.
TEST_F(InputTest, FirstWatchCountsAMinuteLaterOnlyChangesCount) {
  kit::DoorInfo.TimeLeft = 10;
  kit::DoorInfo.OnMinuteHook = [] { ++g_calls; };
  kit::DoorPrint(0, 7, 0, "x");
  EXPECT_EQ(kit::DoorInfo.TimeLeft, 9);
  kit::DoorPrint(0, 7, 0, "y");
  EXPECT_EQ(kit::DoorInfo.TimeLeft, 9);
  vm().clock.Advance(10 * 60'000);  // minutes without a watch are lost
  kit::DoorWatch();
  EXPECT_EQ(kit::DoorInfo.TimeLeft, 8);
  EXPECT_EQ(g_calls, 2);
}

// The two watches at 12:00:30 share a slot and run the hook once; 12:00:35 opens the next slot.
TEST_F(InputTest, TickHookRunsOncePerFiveSecondSlot) {
  kit::DoorInfo.OnTickHook = [] { ++g_calls; };
  kit::DoorWatch();
  kit::DoorWatch();
  EXPECT_EQ(g_calls, 1);
  vm().clock.Advance(5'000);
  kit::DoorWatch();
  EXPECT_EQ(g_calls, 2);
}

TEST_F(InputTest, TimeLimitEndsWithCode2AlsoInLocalMode) {
  kit::DoorInfo.LocalMode = true;
  kit::DoorInfo.TimeLeft = 1;
  kit::g_input.LastMinute = 12 * 60;  // 12:00 already counted
  vm().clock.SetTime(12, 0, 59);
  kit::DoorInfo.OnLowTimeHook = [] { ++g_calls; };
  EXPECT_EQ(Run([] { kit::DoorGetKey(); }), kit::kExitTimeLimit);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(ClockText(), "12:01:00");
}

// DoorPrint runs the watch before it sends its text, so the caller receives nothing at all.
TEST_F(InputTest, NoMinutesLeftEndsAtTheFirstWatch) {
  kit::DoorInfo.TimeLeft = 0;
  EXPECT_EQ(Run([] { kit::DoorPrint(0, 7, 0, "never"); }), kit::kExitTimeLimit);
  EXPECT_EQ(caller(), "");
}

// The limit counts changes of the minute, not full minutes. From 12:00:50 the countdown goes from
// 2 to 1 at 12:01, which rings once, and to 0 at 12:02, which rings three times, pauses and hangs
// up: 70 seconds of silence in all. The pause is what brings the clock to 12:02:01.
TEST_F(InputTest, InactivityRingsOnceAMinuteBeforeAndThreeTimesAtTheEnd) {
  vm().clock.SetTime(12, 0, 50);
  kit::DoorInfo.InactivityMinutes = 2;
  g_vm = &vm();
  kit::DoorInfo.OnMinuteHook = [] {
    g_seen.push_back(
        std::to_string(std::count(g_vm->fossil.output.begin(), g_vm->fossil.output.end(), '\a')));
  };
  EXPECT_EQ(Run([] { kit::DoorGetKey(); }), kit::kExitInactivity);
  // Minute hooks at 12:00:50 (first watch), 12:01 and 12:02, each before the bells.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"0", "0", "1"}));
  EXPECT_EQ(caller(), "\a\a\a\a");
  EXPECT_EQ(vm().console.total_delay_ms(), kit::kHangUpPauseMs);
  EXPECT_EQ(ClockText(), "12:02:01");
}

// With the kit's own release, which says how long the watch can wait, a
// silent caller costs a release per deadline, and a key ends the wait at its
// own time.
TEST_F(InputTest, AnIdleWaitJumpsFromDeadlineToDeadline) {
  vm().clock.SetTime(12, 0, 50);
  kit::DoorInfo.InactivityMinutes = 2;
  kit::DoorInfo.IdleHook = kit::ReleaseTimeSlice;
  EXPECT_EQ(Run([] { kit::DoorGetKey(); }), kit::kExitInactivity);
  EXPECT_EQ(caller(), "\a\a\a\a");
  EXPECT_EQ(ClockText(), "12:02:01");
  EXPECT_LE(vm().multiplex.int2f_calls.size(), 3u);  // to 12:01, to 12:02

  // The second half needs a fresh machine after the ended run. The fixture's constructor does not
  // run again, so the settings this half depends on are made here by hand.
  tvtest::ResetEverything();
  kit::DoorInfo.LocalMode = false;
  kit::DoorInfo.TimeLeft = 60;
  kit::DoorInfo.InactivityMinutes = 2;
  kit::DoorInfo.IdleHook = kit::ReleaseTimeSlice;
  vm().clock.SetTime(12, 0, 50);
  vm().multiplex.int2f_calls.clear();
  // The key is due at 12:01:20.25, between the deadlines 12:01 and 12:02. A wait that slept
  // through to its deadline would return at 12:02.
  vm().fossil.TypeAfter(30'250, "k");
  EXPECT_EQ(Run([] { EXPECT_EQ(kit::DoorGetKey(), 'k'); }), 0);
  EXPECT_EQ(ClockText(), "12:01:20");
  EXPECT_LE(vm().multiplex.int2f_calls.size(), 3u);

  // With a slot duty on (the tick hook, as the status line), the wait stops
  // at every 5-second slot on the way: 12:00:55 to 12:01:20, five of them.
  kit::DoorInfo.OnTickHook = [] { ++g_calls; };
  g_calls = 0;
  // Counted from the key at 12:01:20, this one is due at 12:01:45, so the hook runs for the slots
  // that begin at :25, :30, :35, :40 and :45.
  vm().fossil.TypeAfter(25'000, "z");
  EXPECT_EQ(Run([] { EXPECT_EQ(kit::DoorGetKey(), 'z'); }), 0);
  EXPECT_EQ(ClockText(), "12:01:45");
  EXPECT_EQ(g_calls, 5);
}

// The time of day is read once per event: each pass of a wait reads it once
// for its watch and its sleep, and a screen's worth of prints after the key
// (their watches, the status bar redrawn by a new slot) share one reading.
TEST_F(InputTest, TheClockIsReadOncePerEvent) {
  auto clock_reads = [this] {
    return std::count_if(vm().dos.int21_calls.begin(), vm().dos.int21_calls.end(),
                         [](const platform::Regs& r) { return r.ah() == 0x2C; });
  };
  kit::DoorInfo.IdleHook = kit::ReleaseTimeSlice;
  kit::DoorInfo.StatusLine = true;
  kit::DoorInfo.StatusPage = 3;  // with the clock: "Current Time : HH:MM"
  vm().clock.SetTime(12, 0, 50);
  vm().fossil.TypeAfter(12'000, "k");
  vm().dos.int21_calls.clear();
  vm().multiplex.int2f_calls.clear();
  std::ptrdiff_t after_key = 0;
  EXPECT_EQ(Run([&] {
              EXPECT_EQ(kit::DoorGetKey(), 'k');
              after_key = clock_reads();
              for (int i = 0; i < 20; ++i) {
                kit::DoorPrint(0, 14, 0, "[" + std::to_string(i) + "] ");
                kit::DoorPrintLn(0, 10, 0, "... a line of the list");
              }
              kit::DoorBackspace(' ');
            }),
            0);
  const auto passes = static_cast<std::ptrdiff_t>(vm().multiplex.int2f_calls.size());
  EXPECT_EQ(passes, 3);                 // to 12:00:55, to 12:01:00, to the key at 12:01:02
  EXPECT_LE(after_key, passes + 2);     // and the wait's first watch, and the key's
  EXPECT_EQ(clock_reads(), after_key);  // the key's screen has the key's reading
  EXPECT_NE(vm().console.RowText(24).find("Current Time : 12:01"), std::string::npos);
}

// The change to 12:01 takes the countdown from 1 straight to 0, so it never drops to the value
// that rings the warning. The three bells are those of the hang-up.
TEST_F(InputTest, OneInactivityMinuteHangsUpWithoutWarning) {
  kit::DoorInfo.InactivityMinutes = 1;
  EXPECT_EQ(Run([] { kit::DoorGetKey(); }), kit::kExitInactivity);
  EXPECT_EQ(caller(), "\a\a\a");
  EXPECT_EQ(ClockText(), "12:01:01");
}

// The warning rings at 12:01 and the key comes at 12:01:50. Without the reload the second wait
// would end at 12:02; with it the countdown starts from 2 again and passes 12:02 and 12:03.
TEST_F(InputTest, KeyBeforeTheLimitReloadsTheCountdown) {
  kit::DoorInfo.InactivityMinutes = 2;
  vm().fossil.TypeAfter(80'000, "a");  // 12:01:50, after the warning bell
  EXPECT_EQ(Run([] { EXPECT_EQ(kit::DoorGetKey(), 'a'); }), 0);
  EXPECT_EQ(Bells(), 1);
  EXPECT_EQ(Run([] { kit::DoorGetKey(); }), kit::kExitInactivity);
  EXPECT_EQ(ClockText(), "12:03:01");  // two full minute changes after the key
}

// The minute hook counts 12:00 first, so its tenth call, which supplies the key, comes at 12:09,
// long after the one-minute limit would have ended a remote call.
TEST_F(InputTest, LocalModeWaitNeverTimesOut) {
  kit::DoorInfo.LocalMode = true;
  kit::DoorInfo.InactivityMinutes = 1;
  g_vm = &vm();
  kit::DoorInfo.OnMinuteHook = [] {
    if (++g_calls == 10) g_vm->console.PushKeys("z");
  };
  EXPECT_EQ(Run([] { EXPECT_EQ(kit::DoorGetKey(), 'z'); }), 0);
  EXPECT_EQ(vm().console.bells(), 0);
  EXPECT_TRUE(vm().fossil.calls.empty());
}

TEST_F(InputTest, CarrierLossSetsLocalModeThenEndsWithCode1) {
  vm().fossil.DropCarrierAfter(7'000);
  kit::DoorInfo.OnExitHook = [] { kit::DoorPrint(0, 7, 0, "bye"); };
  EXPECT_EQ(Run([] {
              kit::g_run.ExitProc = kit::KitExitProc;
              kit::DoorGetKey();
            }),
            kit::kExitCarrierLost);
  EXPECT_TRUE(kit::DoorInfo.LocalMode);
  EXPECT_EQ(Row(1), "bye");  // the end speaks to the console only
  EXPECT_EQ(caller().find("bye"), std::string::npos);
  EXPECT_GE(Elapsed(), 7'000);
  EXPECT_LT(Elapsed(), 8'000);
}

TEST_F(InputTest, ExitSemaphoreNameFollowsTheNode) {
  struct Case {
    const char* node;
    const char* file;
    bool ra200, check;
    int code;
  } cases[] = {
      {"001", "RAXIT0.SEM", true, true, kit::kExitRaxit},
      {"012", "RAXIT1.SEM", true, true, kit::kExitRaxit},
      {"123", "RAXIT123.SEM", true, true, kit::kExitRaxit},
      {"001", "RAXIT1.SEM", true, true, 0},   // another node's semaphore
      {"001", "RAXIT0.SEM", false, true, 0},  // only RemoteAccess has one
      {"001", "RAXIT0.SEM", true, false, 0},  // not asked to look
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = "SEM" + std::to_string(++n);
    vm().WriteFile(dir + "/" + c.file, "");
    kit::DoorInfo.SemaphoreDir = "C:\\" + dir + "\\";
    kit::DoorInfo.THISNODE = c.node;
    kit::DoorInfo.RA200 = c.ra200;
    kit::g_input.CheckRaxit = c.check;
    kit::g_input.LastSlot = 0;
    EXPECT_EQ(Run([] { kit::DoorWatch(); }), c.code) << c.node << " " << c.file;
  }
}

// QBBS276 alone is not enough; MultiNode must be on too. The clock moves on five seconds in
// between because the file is looked for once per slot, and a second watch in the same slot would
// not look again.
TEST_F(InputTest, OnlineMessageWaitingNeedsMultiNodeRemoteAccessOrQuickBbs) {
  vm().WriteFile("NODE/NODE1.RA", "");
  kit::DoorInfo.OnlineMessageFileName = "NODE1.RA";
  kit::DoorInfo.CheckOnlineMessages = true;
  kit::DoorInfo.QBBS276 = true;
  kit::DoorWatch();
  EXPECT_FALSE(kit::DoorInfo.OnlineMessageWaiting);
  kit::DoorInfo.MultiNode = true;
  vm().clock.Advance(5'000);
  kit::DoorWatch();
  EXPECT_TRUE(kit::DoorInfo.OnlineMessageWaiting);
}

TEST_F(InputTest, SysopFunctionKeysChooseStatusLayoutAndAreSwallowed) {
  vm().console.PushExtended(0x3F);  // F5
  vm().console.PushKeys("x");
  EXPECT_EQ(kit::DoorGetKey(), 'x');
  EXPECT_TRUE(kit::DoorInfo.StatusLine);
  EXPECT_EQ(kit::DoorInfo.StatusPage, 5);

  vm().console.PushExtended(kit::kScanF10);
  vm().console.PushExtended(0x48);  // cursor up: ignored
  vm().fossil.TypeAfter(3'000, "k");
  EXPECT_EQ(kit::DoorGetKey(), 'k');
  EXPECT_FALSE(kit::DoorInfo.StatusLine);
  EXPECT_FALSE(kit::g_input.ExtendedKey);

  vm().console.PushExtended(kit::kScanF1);
  vm().console.PushKeys("y");
  EXPECT_EQ(kit::DoorGetKey(), 'y');
  EXPECT_EQ(kit::DoorInfo.StatusPage, 1);
}

// The fixture starts with Snoop on, so the first press turns it off; the local half begins from
// that state and must end with the echo on.
TEST_F(InputTest, AltDTogglesSnoopButKeepsItOnInLocalMode) {
  vm().console.PushExtended(kit::kScanAltD);
  vm().console.PushKeys("a");
  EXPECT_EQ(kit::DoorGetKey(), 'a');
  EXPECT_FALSE(kit::DoorInfo.Snoop);

  kit::DoorInfo.LocalMode = true;
  vm().console.PushExtended(kit::kScanAltD);
  vm().console.PushKeys("b");
  EXPECT_EQ(kit::DoorGetKey(), 'b');
  EXPECT_TRUE(kit::DoorInfo.Snoop);
}

TEST_F(InputTest, HotKeysCallTheirHandlerAndTheWaitGoesOn) {
  kit::DoorInfo.UserKeys = true;
  kit::g_input.UserKeyTable[0] = {"H", [] { ++g_calls; }};
  kit::DoorInfo.SysopKeys = true;
  kit::g_input.SysopKeyTable[4] = {std::string("\0\x85", 2), [] { g_calls += 10; }};  // F11
  vm().fossil.Type("H");
  vm().fossil.TypeAfter(1'000, "k");
  vm().console.PushExtended(0x85);
  EXPECT_EQ(kit::DoorGetKey(), 'k');
  EXPECT_EQ(g_calls, 11);
  EXPECT_TRUE(kit::IsUserKey('H'));
  EXPECT_FALSE(kit::IsUserKey('h'));
}

TEST_F(InputTest, NulFromTheCallerIsNoKey) {
  vm().fossil.Type(std::string("\0a", 2));
  EXPECT_EQ(kit::DoorGetKey(), 'a');
}

TEST_F(InputTest, ReadKeyGivesScanCodeOfLocalExtendedKey) {
  vm().console.PushExtended(0x48);
  EXPECT_EQ(kit::DoorReadKey(), 0x48);
  EXPECT_TRUE(kit::g_input.ExtendedKey);
}

// The virtual clock moves on because the wait calls the idle hook. The minutes counted are 12:00,
// 12:01 and 12:02, and the third supplies the key; a wait that gave no time away would not get
// there.
TEST_F(InputTest, ReadKeyWaitGivesTimeAwayInLocalMode) {
  kit::DoorInfo.LocalMode = true;
  g_vm = &vm();
  kit::DoorInfo.OnMinuteHook = [] {
    if (++g_calls == 3) g_vm->console.PushKeys("w");
  };
  EXPECT_EQ(kit::DoorReadKey(), 'w');
  EXPECT_EQ(ClockText().substr(0, 5), "12:02");
}

TEST_F(InputTest, ReadKeyPrefersTheCallerInTheSamePass) {
  g_vm = &vm();
  // This uses up the slot of 12:00:30 before the hook is set, so the hook first runs at 12:00:35,
  // in the very pass in which the caller's key arrives.
  kit::DoorWatch();                   // 12:00:30 counted
  vm().fossil.TypeAfter(5'000, "r");  // 12:00:35
  kit::DoorInfo.OnTickHook = [] { g_vm->console.PushKeys("c"); };
  EXPECT_EQ(kit::DoorReadKey(), 'r');
  EXPECT_FALSE(vm().console.KeyPressed());  // the console key is lost
}

TEST_F(InputTest, InputLineKindsAndEditing) {
  struct Case {
    std::string keys;
    int kind, maxlen;
    bool special;
    std::string line;
  } cases[] = {
      {"a1b2\r", kit::kInputDigits, 10, false, "12"},
      {"abc\r", kit::kInputUpper, 10, false, "ABC"},
      {"\xE4"
       "b\r",
       kit::kInputUpper, 10, true,
       "\xE4"
       "B"},                                        // only a-z are upper-cased
      {"\tab\r", kit::kInputAny, 10, false, "ab"},  // special codes refused
      {"\tab\r", kit::kInputAny, 10, true, "\tab"},
      {"a\nb\r", kit::kInputAny, 10, false, "a\nb"},  // a line feed is stored
      {"ab\bc\x10\x7F"
       "d\r",
       kit::kInputAny, 10, false, "d"},
      {"\b\bx\r", kit::kInputAny, 10, false, "x"},
      {"1234\r", kit::kInputAny, 3, false, "123"},
  };
  for (const Case& c : cases) {
    vm().fossil.Type(c.keys);
    kit::g_input.AcceptSpecialChars = c.special;
    EXPECT_EQ(kit::DoorInputLine("", c.kind, c.maxlen).str(), c.line) << c.keys;
    EXPECT_EQ(vm().fossil.Pending(), 0u);
  }
}

TEST_F(InputTest, InputLineEchoAndBellAtTheLimit) {
  // Sends the colour and runs the first watch ahead of time, so that ForgetCaller leaves the echo
  // of the input line alone to compare.
  kit::DoorPrint(0, 10, 0, "");
  ForgetCaller();
  vm().fossil.Type("abcd\b\r");
  EXPECT_EQ(kit::DoorInputLine("*", kit::kInputAny, 3).str(), "ab");
  const std::string star = Sgr("0;1;32;40") + "*";
  // The mask stands in for a, b and c, with the colour sent again before each. The d exceeds the
  // limit of 3 and gives just a bell, the backspace wipes the third star, and Enter ends the line.
  EXPECT_EQ(caller(), star + star + star + "\a" + "\b \b" + "\r\n");
  EXPECT_EQ(Row(1), "**");
}

// An erase sequence sent here would eat into whatever stands before the input, such as a prompt.
TEST_F(InputTest, BackspaceOnEmptyLineSendsNothing) {
  vm().fossil.Type("\b\r");
  kit::DoorInputLine("", kit::kInputAny, 5);
  EXPECT_EQ(caller(), "\r\n");
}

TEST_F(InputTest, LocalBellAtTheLimitIsPrinted) {
  kit::DoorInfo.LocalMode = true;
  vm().console.PushKeys("123\r");
  EXPECT_EQ(kit::DoorInputLine("", kit::kInputDigits, 2).str(), "12");
  EXPECT_EQ(vm().console.bells(), 1);
  EXPECT_TRUE(vm().fossil.calls.empty());
}

TEST_F(InputTest, AskKeyTakesOnlyYesOrNoAndErasesPromptAndAnswer) {
  vm().fossil.Type("xq1n");
  EXPECT_EQ(kit::DoorAskKey("Continue? ", 14), 'N');
  std::string erase;
  // Ten characters of prompt and one of answer make eleven erasures, which bring the cursor back
  // to column 1. The refused keys x, q and 1 leave no echo, and the small n is answered and shown
  // as N.
  for (int i = 0; i < 11; ++i) erase += "\b \b";
  EXPECT_EQ(caller(), Sgr("0;1;33;40") + "Continue? " + Sgr("0;1;33;40") + "N" + erase);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(vm().console.WhereX(), 1);

  vm().console.PushKeys("Y");
  EXPECT_EQ(kit::DoorAskKey("?", 7), 'Y');
}

}  // namespace

namespace {

// How long a waiting door may sleep: to the next minute, or to the next
// 5-second slot while a slot duty is on; and the release hands it on.
TEST_F(InputTest, IdleTimeReachesTheWatchsNextDuty) {
  struct Case {
    int second, hundredths;
    bool status_line;
    std::uint16_t ms;
  };
  for (const Case& c :
       {Case{3, 42, false, 56'580}, Case{3, 42, true, 1'580}, Case{5, 0, true, 5'000},
        Case{0, 0, false, 60'000}, Case{59, 99, false, 10}}) {
    vm().clock.Set(1995, 3, 14, 9, 5, c.second, c.hundredths);
    kit::DoorInfo.StatusLine = c.status_line;
    EXPECT_EQ(kit::WatchIdleMs(), c.ms) << c.second << "." << c.hundredths;
  }
  kit::DoorInfo.StatusLine = false;
  // The semaphore is looked for only on RemoteAccess: elsewhere it is no duty.
  vm().clock.Set(1995, 3, 14, 9, 5, 3, 42);
  kit::g_input.CheckRaxit = true;
  EXPECT_EQ(kit::WatchIdleMs(), 56'580);
  kit::DoorInfo.RA200 = true;
  EXPECT_EQ(kit::WatchIdleMs(), 1'580);
  kit::g_input.CheckRaxit = kit::DoorInfo.RA200 = false;
  vm().clock.Set(1995, 3, 14, 9, 5, 30, 0);
  vm().multiplex.int2f_calls.clear();
  kit::ReleaseTimeSlice();
  ASSERT_EQ(vm().multiplex.int2f_calls.size(), 1u);
  EXPECT_EQ(vm().multiplex.int2f_calls[0].ax, 0x1680);
  EXPECT_EQ(vm().multiplex.int2f_calls[0].cx, 30'000);
}

}  // namespace
