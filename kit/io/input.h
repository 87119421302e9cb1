// Key input from caller and sysop, and the watch over time limit,
// inactivity, carrier and the exit semaphore.
#pragma once

#include <array>
#include <cstdint>

#include "kit/bbs/door_info.h"
#include "platform/text.h"

namespace kit {

using platform::Text;

struct HotKey {
  Text<2> key;  // one character, or 0 and a scan code
  Hook handler = nullptr;
};

extern std::uint16_t LastSlot;
extern std::uint16_t LastMinute;
extern bool CheckRaxit;
extern bool ExtendedKey;
extern bool KeyFromConsole;
extern bool AcceptSpecialChars;
extern Text<255> InputBuffer;
extern std::array<HotKey, 20> SysopKeyTable;
extern std::array<HotKey, 20> UserKeyTable;

char DoorGetKey();
Text<255> DoorInputLine(const Text<1>& echo, int kind, int maxlen);
char DoorAskKey(const Text<255>& prompt, std::uint8_t fore);
char DoorReadKey();
void DoorWatch();
bool IsUserKey(char ch);
void CheckRaxitFile();
void CheckOnlineMessage();
void ResetInputState();

}  // namespace kit
