// Text output to the caller and the local console, in colour.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text.h"

namespace kit {

using platform::Text;

extern std::uint8_t CurrentBack;
extern std::uint8_t CurrentFore;
extern std::uint8_t CurrentBlink;
extern bool OutputKeyCheck;
extern std::string StopKeys;  // keys (upper-cased) that stop output
extern bool OutputStopped;
extern char PendingKey;
extern bool DropStopKey;

void DoorPrint(std::uint8_t back, std::uint8_t fore, std::uint8_t blink, const Text<255>& text);
void DoorPrintLn(std::uint8_t back, std::uint8_t fore, std::uint8_t blink, const Text<255>& text);
void DoorNewLine();
void DoorBackspace(char ch);
void DoorClearScreen();
void DoorGotoXY(std::uint8_t row, std::uint8_t col);
void DoorLocalPrint(std::uint8_t back, std::uint8_t fore, std::uint8_t blink,
                    const Text<255>& text);
void DoorLocalPrintLn(std::uint8_t back, std::uint8_t fore, std::uint8_t blink,
                      const Text<255>& text);
void KeepAboveStatusLine();
void ResetOutputState();

}  // namespace kit
