// What the built door carries: none of the tests' seams. The fault schedule
// and the virtual machine live on the virtual side, and the door program
// links none of it; its symbol table (nm) shows whether a seam crept back
// into production code or a production file started to need the virtual
// machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/process.h"

namespace {

using namespace std::chrono_literals;

std::string Lower(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

// A symbol that speaks of strikes or faults, not counting the C++ library's
// and the door's own "default" (default_delete, kDefaultTimeLeft, ...).
bool SpeaksOfFaults(std::string_view symbol) {
  std::string s = Lower(symbol);
  for (std::size_t at; (at = s.find("default")) != std::string::npos;) s.erase(at, 7);
  return s.find("fault") != std::string::npos || s.find("strike") != std::string::npos;
}

// The door's own words for a fault: where a run-time error happened, and
// the part of tvtag --check that failed.
bool DoorsOwnFault(std::string_view symbol) {
  for (std::string_view name :
       {"kit::FaultAt(", "kit::FaultLocation", "app::(anonymous namespace)::g_fault"})
    if (symbol.find(name) != std::string_view::npos) return true;
  return false;
}

// The virtual machine's types: its services, its disk in memory, the fault
// schedule over its DOS and what that throws.
bool VirtualMachineCode(std::string_view symbol) {
  for (std::string_view name : {"platform::Virtual", "platform::MemoryDisk", "platform::Faulty",
                                "platform::DosFault", "platform::DosKilled"})
    if (symbol.find(name) != std::string_view::npos) return true;
  return false;
}

TEST(DoorProgram, LinksNoTestSeam) {
  tvtest::Child nm;
  nm.argv = {"nm", "-C", std::string(TV_BUILD_DIR) + "/tvtag"};
  nm.out = nm.err = tvtest::kCapture;
  const tvtest::Output r = tvtest::RunToEnd(nm, 60s);
  ASSERT_EQ(r.code, 0) << "nm (binutils) could not read the door: " << r.err;

  std::vector<std::string> seams;
  bool has_main = false;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // "ADDRESS TYPE NAME", or "TYPE NAME" for an undefined symbol.
    const std::size_t type = line.find(' ');
    if (type == std::string::npos) continue;
    const std::string_view symbol = std::string_view(line).substr(type + 1);
    has_main = has_main || symbol == "T main";
    if ((SpeaksOfFaults(symbol) && !DoorsOwnFault(symbol)) || VirtualMachineCode(symbol))
      seams.push_back(line);
  }
  ASSERT_TRUE(has_main) << "no symbols of the door's own: is it stripped?";
  std::string shown;
  for (std::size_t i = 0; i < seams.size() && i < 20; ++i) shown += "\n  " + seams[i];
  EXPECT_TRUE(seams.empty()) << seams.size() << " symbols of test seams in the door:" << shown;
}

}  // namespace
