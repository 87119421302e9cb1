// The host machine's DOS: Linux files under DOS names, the real clock, the
// process's environment, its own executable and its arguments. It answers as
// a DOS 6.22 machine without DESQview, NetWare or a sharing driver to set.
#pragma once

#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/services.h"

namespace platform {

class HostDos : public FileSystemDos {
 public:
  HostDos(std::string program_path, std::vector<std::string> params);

  void Int21(Regs& r) override;
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::string ProgramPath() override { return program_path_; }
  std::vector<std::string> Params() override { return params_; }

 private:
  std::string program_path_;
  std::vector<std::string> params_;
};

// The current directory of the process.
std::string HostWorkingDir();

}  // namespace platform
