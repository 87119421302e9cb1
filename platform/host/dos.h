// The host machine's DOS: Linux files under DOS names, the real clock, the
// process's environment, its own executable and its arguments. Relative names
// reach the process's current directory itself, never a path taken for it. It answers as
// a DOS 6.22 machine without DESQview, NetWare or a sharing driver to set.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/services.h"

namespace platform {

class HostDos : public FileSystemDos {
 public:
  using LineSink = std::function<void(std::string_view)>;
  // `stderr_line` takes the sysop's standard-error lines (the host machine
  // routes them; see machine.h).
  HostDos(std::string program_path, std::vector<std::string> params, LineSink stderr_line);

  void Int21(Regs& r) override;
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::string ProgramPath() override { return program_path_; }
  std::vector<std::string> Params() override { return params_; }
  void StdErrLine(std::string_view line) override {
    if (stderr_line_) stderr_line_(line);
  }

 private:
  std::string program_path_;
  std::vector<std::string> params_;
  LineSink stderr_line_;
};

}  // namespace platform
