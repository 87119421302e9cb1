// A caller's whole call on the virtual machine: the node directory with its
// drop file and message, the door directory with the tagline and filter
// files, the clock, the caller's keys, and what the run left behind.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/vm_fixture.h"

namespace tvtest {

inline constexpr std::string_view kSignatureLine = "[+] Tessaravolin Tag v1.01\r\n";

class DoorTest : public VmTest {
 protected:
  DoorTest();

  // DORINFO1.DEF for a caller on COM<port> (0: a local call), with or
  // without ANSI, and the minutes the caller has left.
  void WriteDorinfo(int port, bool ansi, int minutes = 60);
  void WriteMessage(std::string_view bytes) { vm().WriteFile("NODE/MSGTMP", bytes); }
  std::string Message() const;
  // Lines joined with CR LF, each ended by CR LF.
  static std::string Lines(const std::vector<std::string>& lines);
  void WriteDoorFile(std::string_view name, std::string_view bytes) {
    vm().WriteFile("DOOR/" + std::string(name), bytes);
  }
  // A remote caller on COM1 with ANSI; keys typed as the door asks.
  void RemoteCaller(bool ansi = true) { WriteDorinfo(1, ansi); }
  void LocalCaller() { WriteDorinfo(0, true); }

  int Run();
  // Runs `body` as a local call would reach it: the start-up stages and the
  // kit's set-up first, inside the program's runner; returns the exit code.
  int RunAfterSetup(const std::function<void()>& body);

  // The local screen, row by row (CP437, 80 characters each, trailing
  // blanks cut).
  std::string Row(int y) const;
  std::vector<std::string> Screen() const;
  // The rows of the local screen holding a list line, as " [d] ... text".
  std::vector<std::string> ListedLines() const;
  // What a caller without ANSI received, cut into screens at each title
  // line (the first piece is what came before the first title).
  std::vector<std::string> ScreensSent() const;
  // The list lines of a screen sent to a caller without ANSI, as "d text".
  static std::vector<std::string> ListIn(const std::string& screen);
  // The screens sent that show the main menu.
  std::vector<std::string> MenuScreensSent() const;
  std::string ErrorLog() const;
  bool HasErrorLog() const { return vm().FileExists("NODE/DYRA-ERR.LOG"); }

  const platform::VirtualMachine& vm() const { return const_cast<DoorTest*>(this)->VmTest::vm(); }
  using VmTest::vm;
};

// The numbered tagline file "Tagline 01" ... "Tagline NN" (CR LF lines).
std::string NumberedTaglines(int n);

}  // namespace tvtest
