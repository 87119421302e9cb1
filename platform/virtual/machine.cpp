// Builds the virtual PC for tests and installs it (its disk with the door's
// directory /DOOR and the current node directory /NODE), and the tests'
// file API on that disk; see machine.h.
#include "platform/virtual/machine.h"

namespace platform {
namespace {

std::string Abs(std::string_view rel) {
  return "/" + std::string(rel);
}

}  // namespace

VirtualMachine::VirtualMachine()
    : console(clock), dos(clock), fossil(clock), video(console), multiplex(clock) {
  disk().MakeDirs("/DOOR");
  disk().MakeDirs("/NODE");
  disk().ChangeDir("/NODE");
  multiplex.AddWakeSource(&fossil);
  multiplex.AddWakeSource(&console);
  Install();
}

VirtualMachine::~VirtualMachine() {
  platform::Install(Machine{});
}

void VirtualMachine::Install() {
  platform::Install(Machine{&faults, &fossil, &video, &multiplex, &console});
}

void VirtualMachine::WriteFile(std::string_view rel, std::string_view bytes) {
  disk().WriteFile(Abs(rel), bytes);
}

std::string VirtualMachine::ReadFile(std::string_view rel) const {
  return disk().ReadFile(Abs(rel)).value_or("");
}

bool VirtualMachine::FileExists(std::string_view rel) const {
  return disk().StatOf(Abs(rel)).kind != DiskStat::kNone;
}

bool VirtualMachine::IsDir(std::string_view rel) const {
  return disk().StatOf(Abs(rel)).kind == DiskStat::kDir;
}

void VirtualMachine::MakeDir(std::string_view rel) {
  disk().MakeDirs(Abs(rel));
}

void VirtualMachine::Remove(std::string_view rel) {
  disk().Remove(Abs(rel));
}

std::vector<std::string> VirtualMachine::ListDir(std::string_view rel) const {
  return disk().ListDir(Abs(rel));
}

void VirtualMachine::SetReadOnly(std::string_view rel, bool read_only) {
  disk().SetReadOnly(Abs(rel), read_only);
}

}  // namespace platform
