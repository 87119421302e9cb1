// The host machine's DOS: Linux files under DOS names, the real clock, the
// process's environment, its own executable and its arguments. Relative names
// reach the process's current directory itself, never a path taken for it. It answers as
// a DOS 6.22 machine without DESQview, NetWare or a sharing driver to set.
//
// For tests only, MX_TEST_CLOCK_RATE=N (2 to kMaxClockRate) makes the date
// and time of INT 21h 2Ah and 2Ch run N times as fast as the real clock from
// the moment the machine starts, so the kit's minute limits (inactivity,
// time left) come within seconds. Pauses and waits keep real time, but for
// the time-slice release, which sleeps until the kit's watch has a duty on
// that clock (multiplex.h).
#pragma once

#include <sys/time.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs.h"
#include "platform/services.h"

namespace platform {

inline constexpr long kMaxClockRate = 3600;

// The process's environment, read in one pass over it (ReadHostEnvironment,
// which InstallHost calls; the first look reads it too) and looked up from
// then on by name, without a walk over every variable for each look.
void ReadHostEnvironment();
// The process's environment variable `name`; nullopt when it is not set.
std::optional<std::string> HostEnv(std::string_view name);
// The names of the variables that begin with `prefix`, in sorted order.
std::vector<std::string_view> HostEnvNames(std::string_view prefix);

class HostDos : public FileSystemDos {
 public:
  using LineSink = std::function<void(std::string_view)>;
  // `stderr_line` takes the sysop's standard-error lines (the host machine
  // routes them; see machine.h).
  HostDos(std::string program_path, std::vector<std::string> params, LineSink stderr_line);
  // The DOS of the program started with argc and argv: its own path in DOS
  // form and its parameters (argv[1] on).
  static std::unique_ptr<HostDos> ForProgram(int argc, char** argv, LineSink stderr_line);

  void Int21(Regs& r) override;
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::string ProgramPath() override { return program_path_; }
  std::vector<std::string> Params() override { return params_; }
  void StdErrLine(std::string_view line) override {
    if (stderr_line_) stderr_line_(line);
  }
  std::uint8_t EndRequested() override;            // SIGINT or SIGTERM arrived (restore.h)
  bool LocalCallHungUp() override;                 // SIGHUP, or the console's terminal gone
  long clock_rate() const { return clock_rate_; }  // MX_TEST_CLOCK_RATE, or 1

 private:
  timeval Now() const;  // the clock as DOS tells it

  std::string program_path_;
  long clock_rate_ = 1;
  timeval started_{};
  std::vector<std::string> params_;
  LineSink stderr_line_;
};

}  // namespace platform
