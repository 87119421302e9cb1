#include "platform/virtual/machine.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace platform {

std::string VirtualMachine::MakeRoot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tvvm.XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  std::filesystem::create_directories(tmpl + "/DOOR");
  std::filesystem::create_directories(tmpl + "/NODE");
  return tmpl;
}

VirtualMachine::VirtualMachine()
    : root_(MakeRoot()),
      console(clock),
      dos(clock, root_ + "/NODE"),
      fossil(clock),
      video(console),
      multiplex(clock) {
  dos.fs().set_drive_root('C', root_);
  Install();
}

VirtualMachine::~VirtualMachine() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
  platform::Install(Machine{});
}

void VirtualMachine::Install() {
  platform::Install(Machine{&dos, &fossil, &video, &multiplex, &console});
}

void VirtualMachine::WriteFile(std::string_view rel, std::string_view bytes) const {
  std::filesystem::path p = std::filesystem::path(root_) / rel;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string VirtualMachine::ReadFile(std::string_view rel) const {
  std::ifstream f(std::filesystem::path(root_) / rel, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool VirtualMachine::FileExists(std::string_view rel) const {
  return std::filesystem::exists(std::filesystem::path(root_) / rel);
}

}  // namespace platform
