// The command line's connection (/C) and the settings' lookup that adds it
// to the environment; see launch.h.
#include "platform/host/launch.h"

#include <string_view>

#include "platform/host/connection.h"
#include "platform/host/dos.h"
#include "platform/host/no_destructor.h"

namespace platform {
namespace {

std::optional<std::string>& KeptParam() {
  static NoDestructor<std::optional<std::string>> param;
  return *param;
}

}  // namespace

std::optional<std::string> ConnectionParam(int argc, char** argv) {
  std::optional<std::string> value;
  for (int i = 1; i < argc; ++i) {
    const std::string_view p = argv[i];
    if (p.starts_with("/C") || p.starts_with("/c")) value = std::string(p.substr(2));
  }
  return value;
}

void SetLaunchCommandLine(int argc, char** argv) {
  KeptParam() = ConnectionParam(argc, argv);
}

std::optional<std::string> SettingsEnv(const std::string& name) {
  if (name == kConnectionParam) return KeptParam();
  return HostEnv(name);
}

}  // namespace platform
