// Key input from caller and sysop, and the watch over time limit,
// inactivity, carrier and the exit semaphore. The door's menus and questions
// read their keys here, and every print runs the watch. The door does not use
// the hot-key tables (it turns neither SysopKeys nor UserKeys on), the
// online-message check or the exit semaphore (both for RemoteAccess and
// QuickBBS only): they are kept for other doors on the kit, and input_test.cpp
// uses them.
//
// Keys come from two sides at once: the caller through the FOSSIL and the
// sysop's local keyboard. Local extended keys are sysop commands (F1-F10
// status-line layouts, Alt-D the local display) or entries of the hot-key
// tables and never reach the application. DoorWatch, run by every print and
// key operation, counts the caller's minutes and may end the run: carrier
// lost (1), time limit (2), inactivity (3), exit semaphore (8).
#pragma once

#include <array>
#include <cstdint>

#include "kit/core/door_info.h"
#include "platform/text.h"

namespace kit {

using platform::Text;

inline constexpr int kHotKeys = 20;                    // entries of each hot-key table
inline constexpr int kInputLineMax = 254;              // most characters DoorInputLine holds
inline constexpr int kSlotSeconds = 5;                 // the watch's tick
inline constexpr std::uint32_t kHangUpPauseMs = 1000;  // after the three bells

// DoorInputLine kinds.
inline constexpr int kInputAny = 0;
inline constexpr int kInputUpper = 1;   // letters a-z upper-cased as typed
inline constexpr int kInputDigits = 2;  // digits, BS, CR, Ctrl-P and DEL only

// Scan codes of the sysop keys.
inline constexpr std::uint8_t kScanF1 = 0x3B;
inline constexpr std::uint8_t kScanF10 = 0x44;
inline constexpr std::uint8_t kScanAltD = 0x20;

struct HotKey {
  Text<2> key;  // one character, or 0 and a scan code
  Hook handler = nullptr;
  bool operator==(const HotKey&) const = default;
};

// The input side's state: one record, g_input, set back as a whole by
// ResetInputState.
struct InputState {
  std::uint16_t LastSlot = 0;       // last 5-second slot seen, (min * 60 + sec) div 5
  std::uint16_t LastMinute = 0;     // last clock minute seen, hour * 60 + minute
  bool CheckRaxit = false;          // look for the exit semaphore every 5 seconds
  bool ExtendedKey = false;         // the key just read was a local extended key
  bool KeyFromConsole = false;      // the key being handled came from the local keyboard
  bool AcceptSpecialChars = false;  // DoorInputLine takes codes 1-6, 9, 14, 15, 17-28, 128-255
  Text<255> InputBuffer;            // the line being typed in DoorInputLine
  std::array<HotKey, kHotKeys> SysopKeyTable{};  // local keys, while SysopKeys
  std::array<HotKey, kHotKeys> UserKeyTable{};   // keys from either side, while UserKeys
  bool operator==(const InputState&) const = default;
};
extern InputState g_input;

// One key from either side, handling sysop keys and hot keys; never 0.
char DoorGetKey();
// A line typed with echo (the shown character; empty = the typed one) and
// editing; kind as above; at most maxlen (<= 254) characters. Without the CR.
Text<255> DoorInputLine(const Text<1>& echo, int kind, int maxlen);
// Asks the prompt until Y or N (either case) is typed, then erases prompt
// and answer; returns 'Y' or 'N'.
char DoorAskKey(const Text<255>& prompt, std::uint8_t fore);
// One key from either side, waiting if none; a local extended key gives its
// scan code and sets ExtendedKey.
char DoorReadKey();
// Reads the key waiting at the console; an extended key gives its scan code
// and sets ExtendedKey.
char ReadConsoleKey();
void DoorWatch();
// The caller has hung up: the port's carrier is gone, or, in a local call,
// the machine says its terminal has (Dos::LocalCallHungUp).
bool CallerHungUp();
// Milliseconds from now until DoorWatch next has something to do: the next
// minute (time limit, inactivity), or the next 5-second slot while a slot
// duty is on (the status line, a tick hook, the exit semaphore on RA, the
// online-message check on a multi-node RA or QuickBBS). A waiting door may
// sleep this long unless a key comes.
std::uint16_t WatchIdleMs();
void MinutePassed();
bool IsUserKey(char ch);
void CheckRaxitFile();
void CheckOnlineMessage();
void ResetInputState();

}  // namespace kit
