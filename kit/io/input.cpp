// Key input and the watch. The watch takes the time of the event being
// handled (kit/core/clock.h) and acts on changes only: a new 5-second slot
// (online message, exit semaphore, tick hook, status line) and a new minute
// (the caller's time, inactivity). The events are here: each pass of a key
// wait looks at the clock anew, and so does the watch of a key or a byte
// that has come.
#include "kit/io/input.h"

#include <algorithm>
#include <string>

#include "kit/console/textutil.h"
#include "kit/core/clock.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "kit/io/output.h"
#include "kit/io/status.h"
#include "platform/services.h"

namespace kit {

InputState g_input;

namespace {

constexpr char kBel = 7;
constexpr char kCtrlP = 16;
constexpr char kDel = 127;
constexpr int kLowTimeMinutes = 3;  // OnLowTimeHook below this
constexpr int kHangUpBells = 3;
constexpr int kWarningMinutesLeft = 1;  // the single bell when this many are left

bool RemoteCharWaiting() {
  return !DoorInfo.LocalMode && FossilCharReady();
}

bool PendingKeyWaiting() {
  return g_output.PendingKey != 0 && g_output.OutputKeyCheck;
}

char TakePendingKey() {
  char k = g_output.PendingKey;
  g_output.PendingKey = 0;
  g_output.OutputStopped = false;
  return k;
}

// Codes DoorInputLine takes only with AcceptSpecialChars.
bool IsSpecialChar(std::uint8_t c) {
  return (c >= 1 && c <= 6) || c == 9 || c == 14 || c == 15 || (c >= 17 && c <= 28) || c >= 128;
}

bool IsEraseKey(char c) {
  return c == kBs || c == kCtrlP || c == kDel;
}

// The local sysop keys; any other extended key is ignored.
void SysopKey(std::uint8_t scan) {
  if (scan >= kScanF1 && scan <= kScanF10) {
    SelectStatusLine(static_cast<std::uint8_t>(scan - kScanF1 + 1));
  } else if (scan == kScanAltD) {
    DoorInfo.Snoop = DoorInfo.LocalMode ? true : !DoorInfo.Snoop;
    DrawStatusLine();
  }
}

// Calls the handler of the first entry equal to the key code; true if found.
bool HotKeyHandled(const std::array<HotKey, kHotKeys>& table, const Text<2>& code) {
  for (const HotKey& e : table) {
    if (!e.key.empty() && e.key == code) {
      CallHook(e.handler);
      return true;
    }
  }
  return false;
}

}  // namespace

// Reads the key waiting at the console; an extended key gives its scan code
// and sets ExtendedKey.
char ReadConsoleKey() {
  std::uint8_t k = platform::console().ReadKey();
  if (k == 0) {
    g_input.ExtendedKey = true;
    k = platform::console().ReadKey();
  }
  return static_cast<char>(k);
}

void DoorWatch() {
  const DosTime t = ReadDosTime();
  const int hour = t.hour, minute = t.minute, second = t.second;

  const auto slot = static_cast<std::uint16_t>((minute * 60 + second) / kSlotSeconds);
  if (slot != g_input.LastSlot) {
    g_input.LastSlot = slot;
    if (DoorInfo.CheckOnlineMessages) CheckOnlineMessage();
    CheckRaxitFile();
    CallHook(DoorInfo.OnTickHook);
    if (DoorInfo.StatusLine) DrawStatusLine();
  }

  const auto m = static_cast<std::uint16_t>(hour * 60 + minute);
  if (m != g_input.LastMinute) {
    g_input.LastMinute = m;
    MinutePassed();
  }

  if (!DoorInfo.LocalMode && !FossilCarrier()) {
    DoorInfo.LocalMode = true;  // whatever the end prints goes to the console only
    EndRun(kExitCarrierLost);
  }
  // A local call's terminal is its caller's: its hang-up is carrier loss too.
  if (DoorInfo.LocalMode && !RunEnding() && platform::dos().LocalCallHungUp())
    EndRun(kExitCarrierLost);
  EndRunIfAsked();
}

bool CallerHungUp() {
  if (!DoorInfo.LocalMode) return !FossilCarrier();
  return platform::dos().LocalCallHungUp();
}

std::uint16_t WatchIdleMs() {
  const DosTime t = ReadDosTime();
  const int ms_in_minute = t.second * 1000 + t.hundredths * 10;
  // The slot duties that do something: a status line to redraw, a tick hook,
  // and the semaphore and message checks only for the BBS types they serve.
  const bool raxit = g_input.CheckRaxit && (DoorInfo.RA200 || DoorInfo.RA11);
  const bool messages = DoorInfo.CheckOnlineMessages && DoorInfo.MultiNode &&
                        (DoorInfo.RA200 || DoorInfo.RA11 || DoorInfo.QBBS275 || DoorInfo.QBBS276);
  // The empty procedure, the tick hook's default, is no duty either.
  const bool tick = DoorInfo.OnTickHook != nullptr && DoorInfo.OnTickHook != EmptyProcedure;
  const bool slot_duties = DoorInfo.StatusLine || raxit || messages || tick;
  const int period = slot_duties ? kSlotSeconds * 1000 : 60 * 1000;
  return static_cast<std::uint16_t>(period - ms_in_minute % period);
}

void MinutePassed() {
  --DoorInfo.TimeLeft;
  CallHook(DoorInfo.OnMinuteHook);
  if (DoorInfo.StatusLine) DrawStatusLine();
  if (DoorInfo.TimeLeft < kLowTimeMinutes) CallHook(DoorInfo.OnLowTimeHook);
  if (DoorInfo.TimeLeft < 1) EndRun(kExitTimeLimit);

  // InactivityMinutes 0 never counts down: no inactivity limit.
  if (DoorInfo.LocalMode || !DoorInfo.WaitingForKey || DoorInfo.InactivityLeft == 0) return;
  --DoorInfo.InactivityLeft;
  if (DoorInfo.InactivityLeft == kWarningMinutesLeft) {
    FossilSendChar(kBel);
  } else if (DoorInfo.InactivityLeft == 0) {
    for (int i = 0; i < kHangUpBells; ++i) FossilSendChar(kBel);
    Pause(kHangUpPauseMs);
    EndRun(kExitInactivity);
  }
}

void CheckRaxitFile() {
  if (!(DoorInfo.RA200 || DoorInfo.RA11) || !g_input.CheckRaxit) return;
  // Node 001 looks for RAXIT0.*, node 012 for RAXIT1.*, node 123 for RAXIT123.*.
  const Text<3>& node = DoorInfo.THISNODE;
  std::string part = node.size() >= 2 && node[0] == '0' ? std::string(1, node[1]) : node.str();
  if (FileExists(DoorInfo.SemaphoreDir + ("RAXIT" + part + ".*"))) EndRun(kExitRaxit);
}

void CheckOnlineMessage() {
  const bool bbs = DoorInfo.RA200 || DoorInfo.RA11 || DoorInfo.QBBS275 || DoorInfo.QBBS276;
  DoorInfo.OnlineMessageWaiting =
      bbs && DoorInfo.MultiNode && FileExists(DoorInfo.OnlineMessageFileName);
}

char DoorReadKey() {
  if (PendingKeyWaiting()) return TakePendingKey();
  if (RemoteCharWaiting()) {
    TimeMayHaveMoved();  // a byte came
    DoorWatch();
    return static_cast<char>(FossilReceive());
  }
  if (platform::console().KeyPressed()) {
    TimeMayHaveMoved();  // a key came
    DoorWatch();
    return ReadConsoleKey();
  }

  DoorInfo.InactivityLeft = DoorInfo.InactivityMinutes;
  char key = 0;
  bool local = false, remote = false;
  do {
    TimeMayHaveMoved();  // a pass of the wait: its deadline, or input
    DoorInfo.WaitingForKey = true;
    DoorWatch();
    if (platform::console().KeyPressed()) {
      key = ReadConsoleKey();
      local = true;
    }
    remote = RemoteCharWaiting();
    // Every empty pass gives the time slice away, as DoorGetKey's wait does:
    // a key wait never spins.
    if (!local && !remote) CallHook(DoorInfo.IdleHook);
  } while (!remote && !local);
  if (remote) key = static_cast<char>(FossilReceive());  // the caller wins over the console
  TimeMayHaveMoved();                                    // the key or byte the wait ended with
  DoorInfo.WaitingForKey = false;
  DoorWatch();
  return key;
}

char DoorGetKey() {
  g_input.ExtendedKey = false;
  for (;;) {
    DoorWatch();
    Text<2> code;
    DoorInfo.InactivityLeft = DoorInfo.InactivityMinutes;

    do {
      TimeMayHaveMoved();  // a pass of the wait: its deadline, or input
      DoorInfo.WaitingForKey = true;
      DoorWatch();
      DoorInfo.WaitingForKey = false;
      CallHook(DoorInfo.IdleHook);
    } while (!RemoteCharWaiting() && !platform::console().KeyPressed() && !PendingKeyWaiting());

    if (PendingKeyWaiting()) return TakePendingKey();

    const bool from_console = platform::console().KeyPressed();
    g_input.KeyFromConsole = from_console;  // for the hot keys' handlers
    char key = 0;
    if (from_console) {
      TimeMayHaveMoved();  // a key came
      key = static_cast<char>(platform::console().ReadKey());
      if (key == 0) {
        const auto scan = platform::console().ReadKey();
        code = std::string{'\0', static_cast<char>(scan)};
        g_input.ExtendedKey = true;
        SysopKey(scan);
        key = 0;
        g_input.ExtendedKey = false;
      } else if (DoorInfo.UserKeys && IsUserKey(key)) {
        code = std::string(1, key);
      } else {
        return key;
      }
    } else {
      key = DoorReadKey();
      if (DoorInfo.UserKeys && IsUserKey(key)) {
        code = std::string(1, key);
        g_input.ExtendedKey = true;
      } else if (key != 0) {
        return key;
      }
      // A NUL from the caller is no key: wait on.
    }

    if (from_console && DoorInfo.SysopKeys && HotKeyHandled(g_input.SysopKeyTable, code)) {
      key = 0;
      g_input.ExtendedKey = false;
    }
    if (DoorInfo.UserKeys && HotKeyHandled(g_input.UserKeyTable, code)) {
      key = 0;
      g_input.ExtendedKey = false;
    }
    if (key != 0) return key;
  }
}

bool IsUserKey(char ch) {
  const Text<2> one(std::string_view(&ch, 1));
  for (const HotKey& e : g_input.UserKeyTable)
    if (e.key == one) return true;
  return false;
}

Text<255> DoorInputLine(const Text<1>& echo, int kind, int maxlen) {
  maxlen = std::clamp(maxlen, 0, kInputLineMax);
  g_input.InputBuffer.clear();
  char ch = 0;
  do {
    ch = DoorGetKey();
    if (g_input.ExtendedKey) ch = DoorGetKey();
    const auto c = static_cast<std::uint8_t>(ch);

    if (kind == kInputDigits && !(IsEraseKey(ch) || ch == kCr || (ch >= '0' && ch <= '9'))) ch = 0;
    if (IsSpecialChar(c) && !g_input.AcceptSpecialChars) ch = 0;

    if (ch == 0) continue;
    if (IsEraseKey(ch)) {
      if (!g_input.InputBuffer.empty()) {
        g_input.InputBuffer =
            std::string(g_input.InputBuffer.view().substr(0, g_input.InputBuffer.size() - 1));
        DoorBackspace(' ');
      }
    } else if (ch == kCr) {
      g_input.InputBuffer += kCr;
    } else {
      if (kind == kInputUpper) ch = UpCaseAscii(ch);
      if (static_cast<int>(g_input.InputBuffer.size()) >= maxlen) {
        if (DoorInfo.LocalMode)
          DoorPrint(g_output.CurrentBack, g_output.CurrentFore, g_output.CurrentBlink,
                    std::string(1, kBel));
        else
          FossilSendChar(kBel);
      } else {
        g_input.InputBuffer += ch;
        if (echo.empty())
          DoorEchoTyped(std::string(1, ch));
        else
          DoorPrint(g_output.CurrentBack, g_output.CurrentFore, g_output.CurrentBlink, echo.str());
      }
    }
  } while (ch != kCr);

  std::string_view line = g_input.InputBuffer.view();
  Text<255> result = line.substr(0, line.find(kCr));
  DoorNewLine();
  if (DoorInfo.StatusLine) DrawStatusLine();
  return result;
}

char DoorAskKey(const Text<255>& prompt, std::uint8_t fore) {
  DoorPrint(0, fore, 0, prompt);
  char ch = 0;
  do {
    ch = UpCaseAscii(DoorGetKey());
  } while (ch != 'Y' && ch != 'N');
  DoorPrint(0, fore, 0, std::string(1, ch));
  for (std::size_t i = 0; i < prompt.size() + 1; ++i) DoorBackspace(' ');
  return ch;
}

void ResetInputState() {
  g_input = InputState{};
}

}  // namespace kit
