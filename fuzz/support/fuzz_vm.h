// What every fuzz target shares: a fresh virtual machine for each input with
// the kit and the door's state reset, the run of the code under test inside
// the program's runner (a run that never ends is reported as a hang), and the
// splitting of one input into the files and keys of a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual/machine.h"

namespace tvfuzz {

// Separates the parts of one input ("file one" kSeparator "file two" ...).
inline constexpr std::string_view kSeparator = "\n~~~\n";

// A fresh virtual machine, installed, with every unit of the kit and the
// door back at its start values; all of it is reset again when it goes.
class FreshMachine {
 public:
  FreshMachine();
  ~FreshMachine();
  platform::VirtualMachine& vm() { return *vm_; }

 private:
  std::unique_ptr<platform::VirtualMachine> vm_;
};

// Runs `body` through kit::RunProgram and returns the exit code. A run that
// waits a virtual week (the virtual clock's runaway) is a hang: the process
// aborts so that libFuzzer keeps the input.
int Run(const std::function<void()>& body);

// The kit's start-up stages as the door runs them, inside Run.
void StartKit();

// The input cut at the first `parts` - 1 separators: at most `parts` pieces,
// fewer when the input has fewer separators.
std::vector<std::string> Split(const std::uint8_t* data, std::size_t size, std::size_t parts);

// Aborts with `what` when `ok` is false: a property of the code under test
// does not hold for this input.
void Require(bool ok, const char* what);

// A DORINFO1.DEF for a caller on COM<port> (0: local) with or without ANSI.
std::string Dorinfo(int port, bool ansi, int minutes = 60);

// Scripts the keys of a call: typed by the caller, one every `gap_ms`, into
// the virtual FOSSIL, after which the carrier drops a little after the last;
// or, with `on_console`, all into the local keyboard's queue (a remote call
// then ends by the inactivity watch, a local one by its time limit).
void ScriptKeys(platform::VirtualMachine& vm, std::string_view keys, bool on_console,
                std::int64_t gap_ms = 200);

}  // namespace tvfuzz

namespace tvfuzz {

// The message a door run finds in MSGTMP.
inline constexpr std::string_view kMessage = "Hello there.\r\n";

// Runs the whole door on `vm` as the BBS would start it and checks what it
// leaves: an exit code out of `allowed`, and MSGTMP either byte for byte
// unchanged or holding exactly one tagline line (at most 70 characters) and
// the signature line more. Returns the exit code.
int RunDoorChecked(platform::VirtualMachine& vm, std::initializer_list<int> allowed);

}  // namespace tvfuzz
