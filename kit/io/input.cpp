#include "kit/io/input.h"

#include "platform/services.h"

namespace kit {

std::uint16_t LastSlot = 0;
std::uint16_t LastMinute = 0;
bool CheckRaxit = false;
bool ExtendedKey = false;
bool KeyFromConsole = false;
bool AcceptSpecialChars = false;
Text<255> InputBuffer;
std::array<HotKey, 20> SysopKeyTable;
std::array<HotKey, 20> UserKeyTable;

// Placeholders until key input lands: local keys only.
char DoorGetKey() { return static_cast<char>(platform::console().ReadKey()); }
Text<255> DoorInputLine(const Text<1>&, int, int) { return {}; }
char DoorAskKey(const Text<255>&, std::uint8_t) { return 'N'; }
char DoorReadKey() { return DoorGetKey(); }
void DoorWatch() {}
bool IsUserKey(char) { return false; }
void CheckRaxitFile() {}
void CheckOnlineMessage() {}
void ResetInputState() {
  LastSlot = LastMinute = 0;
  CheckRaxit = ExtendedKey = KeyFromConsole = AcceptSpecialChars = false;
  InputBuffer.clear();
  SysopKeyTable = {};
  UserKeyTable = {};
}

}  // namespace kit
