// A caller on line over the virtual FOSSIL: the fixture for the caller's
// connection layer. The clock stands at 12:00:30, the caller has an ANSI
// terminal and an hour left, the console echoes everything (Snoop), and the
// idle hook gives the time slice away so that every key wait moves time on.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "platform/services.h"
#include "tests/support/vm_fixture.h"

namespace iotest {

// The idle hook of the tests: INT 2Fh AX=1680h, which moves the virtual
// clock on by one timer tick.
inline void GiveTimeSlice() {
  platform::Regs r;
  r.ax = 0x1680;
  platform::multiplex().Int2F(r);
}

inline constexpr char kEsc = 27;

class IoTest : public tvtest::VmTest {
 protected:
  IoTest() {
    vm().clock.SetTime(12, 0, 30);
    auto& d = kit::DoorInfo;
    d.LocalMode = false;
    d.Ansi = true;
    d.Snoop = true;
    d.TimeLeft = 60;
    d.InactivityMinutes = 5;
    d.InactivityLeft = 5;
    d.THISNODE = "001";
    d.IdleHook = &GiveTimeSlice;
  }

  // Everything the caller has received so far.
  const std::string& caller() { return vm().fossil.output; }
  // The caller's bytes from now on: forget what came before.
  void ForgetCaller() { vm().fossil.Forget(); }
  // Row y of the local screen without its trailing blanks.
  std::string Row(int y) {
    std::string s = vm().console.RowText(y);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  int Run(const std::function<void()>& body) { return kit::RunProgram(body); }
  // Virtual milliseconds since the clock was set at 12:00:30.
  std::int64_t Elapsed() {
    platform::DateTime start = vm().clock.Now();
    start.hour = 12;
    start.minute = 0;
    start.second = 30;
    start.hundredths = 0;
    return vm().clock.millis() - platform::ToMillis(start);
  }
};

// An SGR sequence as the caller receives it: Sgr("0;1;33;44").
inline std::string Sgr(const std::string& params) {
  return std::string(1, kEsc) + "[" + params + "m";
}

}  // namespace iotest
