// The fuzz targets' fresh machine, guarded run and input splitting
// (fuzz_vm.h).
#include "fuzz/support/fuzz_vm.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "app/door.h"
#include "app/state.h"
#include "app/termination.h"
#include "kit/bbs/startup.h"
#include "kit/console/ansi.h"
#include "kit/core/run.h"
#include "kit/reset.h"

namespace tvfuzz {
namespace {

// Gives the fuzz targets a clean machine for each input and turns a broken rule into an abort. The
// kit and the door keep state outside the machine, so FreshMachine resets it when it is made and
// again when it goes, and runs belong between the two. A target writes its files, scripts the keys
// and then starts the door with RunDoorChecked, or other code with Run. Both go through Guarded,
// which turns a runaway of the virtual clock into a reported hang.
constexpr std::int64_t kHangUpAfterLastKeyMs = 3000;

// Without this an input's outcome could depend on the inputs run before it in the same process,
// and a kept input might not fail again by itself.
void ResetAll() {
  kit::ResetKit();
  app::ResetAppState();
  app::ResetTerminationState();
}

}  // namespace

FreshMachine::FreshMachine() : vm_(std::make_unique<platform::VirtualMachine>()) {
  // No call records (a fuzzer reads none), and each driver call a
  // millisecond, as the door's own tests have it; call_fuzz sets its pace
  // from the input.
  vm_->fossil.recording = false;
  vm_->dos.recording = false;
  vm_->multiplex.recording = false;
  vm_->fossil.call_ms = 1;
  ResetAll();
}

FreshMachine::~FreshMachine() {
  // Runs before the machine is destroyed, so the reset still finds one installed.
  ResetAll();
  vm_.reset();
}

namespace {

// The program's result; a run that waited a virtual week aborts.
int Guarded(const std::function<int()>& program) {
  // Only the clock's runaway is caught here; any other exception leaves through the caller.
  try {
    return program();
  } catch (const platform::VirtualRunaway& r) {
    std::fprintf(stderr, "hang: %s\n", r.what());
    std::abort();
  }
}

}  // namespace

int Run(const std::function<void()>& body) {
  return Guarded([&] { return kit::RunProgram(body); });
}

void StartKit() {
  kit::KitBaseStartup();
  kit::AnsiStartup();
  kit::KitStartup();
}

std::vector<std::string> Split(const std::uint8_t* data, std::size_t size, std::size_t parts) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> out;
  // Stops one piece short, so the last piece takes all the rest, separators included: three texts
  // with `parts` = 2 give the first text, then the other two still joined. The result is never
  // empty, since the rest is added even when it has no bytes.
  while (out.size() + 1 < parts) {
    std::size_t at = in.find(kSeparator);
    if (at == std::string_view::npos) break;
    out.emplace_back(in.substr(0, at));
    in.remove_prefix(at + kSeparator.size());
  }
  out.emplace_back(in);
  return out;
}

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

std::string Dorinfo(int port, bool ansi, int minutes) {
  std::string s;
  for (const std::string& l :
       {std::string("FUZZ BBS"), std::string("SYSOP"), std::string("PERSON"),
        "COM" + std::to_string(port), std::string("38400 BAUD,N,8,1"), std::string(" 0"),
        std::string("JANE"), std::string("CALLER"), std::string("Testville"),
        std::string(ansi ? "1" : "0"), std::string("100"), std::to_string(minutes)})
    s += l + "\r\n";
  return s;
}

void ScriptKeys(platform::VirtualMachine& vm, std::string_view keys, bool on_console,
                std::int64_t gap_ms) {
  // All keys are queued at once: gap_ms has no effect and no carrier drop is set.
  if (on_console) {
    vm.console.PushKeys(keys);
    return;
  }
  // Three keys at the default gap arrive after 200, 400 and 600 ms and the carrier drops at 3600;
  // with no keys it drops at 3000.
  std::int64_t at = 0;
  for (char c : keys) {
    at += gap_ms;
    vm.fossil.TypeAfter(at, std::string_view(&c, 1));
  }
  vm.fossil.DropCarrierAfter(at + kHangUpAfterLastKeyMs);
}

int RunDoorChecked(platform::VirtualMachine& vm, std::initializer_list<int> allowed) {
  constexpr std::string_view kSignature = "[+] Tessaravolin Tag v1.01\r\n";
  constexpr std::size_t kTagWidth = 70;
  // Replaces any MSGTMP a target wrote before, because the checks below compare with kMessage.
  vm.WriteFile("NODE/MSGTMP", kMessage);
  int code = Guarded(app::RunProgramMain);
  bool known = false;
  for (int a : allowed) known = known || a == code;
  // Printed here because Require takes only a fixed text and could not name the code.
  if (!known) std::fprintf(stderr, "exit code %d\n", code);
  Require(known, "the run ends with one of its expected exit codes");
  std::string msg = vm.ReadFile("NODE/MSGTMP");
  if (msg == kMessage) return code;
  Require(code == 0, "MSGTMP changes only in a normal end");
  // The 2 stands for the tagline's own CR LF, and the strict comparison asks for at least one
  // character of tagline. With 14 bytes of message and 28 of signature, a changed file has at
  // least 45 bytes.
  Require(msg.size() > kMessage.size() + kSignature.size() + 2 &&
              msg.compare(0, kMessage.size(), kMessage) == 0,
          "the message text stays in front");
  std::string_view added = std::string_view(msg).substr(kMessage.size());
  Require(added.size() >= kSignature.size() &&
              added.substr(added.size() - kSignature.size()) == kSignature,
          "the signature line closes the message");
  std::string_view tag = added.substr(0, added.size() - kSignature.size());
  Require(tag.size() >= 2 && tag.substr(tag.size() - 2) == "\r\n", "the tagline ends its line");
  tag.remove_suffix(2);
  Require(tag.size() <= kTagWidth, "at most 70 characters of tagline");
  // Tested after the closing CR LF is taken off, so even a lone CR or LF left inside fails.
  Require(tag.find_first_of("\r\n") == std::string_view::npos, "one tagline line only");
  return code;
}

}  // namespace tvfuzz
