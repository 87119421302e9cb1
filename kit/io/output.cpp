#include "kit/io/output.h"

#include "platform/services.h"

namespace kit {

std::uint8_t CurrentBack = 0;
std::uint8_t CurrentFore = 15;
std::uint8_t CurrentBlink = 0;
bool OutputKeyCheck = false;
std::string StopKeys(1, '\0');
bool OutputStopped = false;
char PendingKey = 0;
bool DropStopKey = false;

// Placeholders until text output lands: console only.
void DoorPrint(std::uint8_t, std::uint8_t, std::uint8_t, const Text<255>& text) {
  platform::console().Write(text.view());
}
void DoorPrintLn(std::uint8_t b, std::uint8_t f, std::uint8_t k, const Text<255>& text) {
  DoorPrint(b, f, k, text);
  DoorNewLine();
}
void DoorNewLine() { platform::console().Write("\r\n"); }
void DoorBackspace(char) {}
void DoorClearScreen() { platform::console().ClrScr(); }
void DoorGotoXY(std::uint8_t, std::uint8_t) {}
void DoorLocalPrint(std::uint8_t b, std::uint8_t f, std::uint8_t k, const Text<255>& text) {
  DoorPrint(b, f, k, text);
}
void DoorLocalPrintLn(std::uint8_t b, std::uint8_t f, std::uint8_t k, const Text<255>& text) {
  DoorPrintLn(b, f, k, text);
}
void KeepAboveStatusLine() {}
void ResetOutputState() {
  CurrentBack = 0;
  CurrentFore = 15;
  CurrentBlink = 0;
  OutputKeyCheck = false;
  StopKeys = std::string(1, '\0');
  OutputStopped = false;
  PendingKey = 0;
  DropStopKey = false;
}

}  // namespace kit
