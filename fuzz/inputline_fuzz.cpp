// DoorInputLine on any key stream from the caller or the local keyboard,
// with any echo, kind and length: it returns at most maxlen characters of
// the kind asked for, or the watch ends the run once the keys stop.
// (carrier loss for a caller, the time limit for a local call).
// Input: echo byte, kind byte, maxlen byte, switches byte, then the keys.
#include "fuzz/support/fuzz_vm.h"
#include "kit/core/door_info.h"
#include "kit/io/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  tvfuzz::FreshMachine m;
  bool remote = data[3] & 1;
  tvfuzz::ScriptKeys(m.vm(), std::string_view(reinterpret_cast<const char*>(data + 4), size - 4),
                     !remote, 50);
  int kind = data[1] % 3;
  int maxlen = data[2] % (kit::kInputLineMax + 1);
  kit::Text<1> echo;
  if (data[0] >= 0x20) echo = std::string_view(reinterpret_cast<const char*>(data), 1);
  int code = tvfuzz::Run([&] {
    tvfuzz::StartKit();
    auto& d = kit::DoorInfo;
    d.LocalMode = !remote;
    d.Ansi = data[3] & 2;
    d.InactivityMinutes = 2;
    d.TimeLeft = 3;  // a local call knows no inactivity limit: the time limit ends it
    kit::g_input.AcceptSpecialChars = data[3] & 4;
    kit::Text<255> line = kit::DoorInputLine(echo, kind, maxlen);
    tvfuzz::Require(line.size() <= static_cast<std::size_t>(maxlen), "at most maxlen characters");
    for (char c : line.view()) {
      tvfuzz::Require(c != '\r', "no CR in the line");
      if (kind == kit::kInputDigits) tvfuzz::Require(c >= '0' && c <= '9', "digits only");
      if (kind == kit::kInputUpper) tvfuzz::Require(!(c >= 'a' && c <= 'z'), "upper case");
    }
  });
  tvfuzz::Require(code == 0 || code == 1 || code == 2 || code == 3,
                  "line read, carrier lost, time up or inactive");
  return 0;
}
