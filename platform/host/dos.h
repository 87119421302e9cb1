// The host machine's DOS: Linux files under DOS names, the real clock, the
// process's environment, its own executable and its arguments. It answers as
// a DOS 6.22 machine without DESQview, NetWare or a sharing driver to set.
#pragma once

#include <string>
#include <vector>

#include "platform/dosfs.h"
#include "platform/services.h"

namespace platform {

class HostDos : public Dos {
 public:
  HostDos(std::string program_path, std::vector<std::string> params);

  DosFs& fs() { return fs_; }

  void Int21(Regs& r) override;
  std::uint16_t Open(std::string_view name, std::uint32_t flags, int& handle) override {
    return fs_.Open(name, flags, handle);
  }
  std::uint16_t Read(int h, void* buf, std::size_t n, std::size_t& got) override {
    return fs_.Read(h, buf, n, got);
  }
  std::uint16_t Write(int h, const void* buf, std::size_t n, std::size_t& put) override {
    return fs_.Write(h, buf, n, put);
  }
  std::uint16_t Seek(int h, std::int64_t off, SeekFrom from, std::int64_t& pos) override {
    return fs_.Seek(h, off, from, pos);
  }
  std::uint16_t Truncate(int h) override { return fs_.Truncate(h); }
  std::uint16_t Close(int h) override { return fs_.Close(h); }
  std::uint16_t FindFirst(std::string_view p, std::uint8_t mask, DirEntry& e) override {
    return fs_.FindFirst(p, mask, e);
  }
  std::uint8_t CurrentDrive() override { return fs_.CurrentDrive(); }
  void SelectDrive(std::uint8_t d) override { fs_.SelectDrive(d); }
  std::uint16_t CurrentDir(std::uint8_t d, std::string& dir) override {
    return fs_.CurrentDir(d, dir);
  }
  std::uint16_t ChangeDir(std::string_view dir) override { return fs_.ChangeDir(dir); }
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::string ProgramPath() override { return program_path_; }
  std::vector<std::string> Params() override { return params_; }

 private:
  DosFs fs_;
  std::string program_path_;
  std::vector<std::string> params_;
};

// The current directory of the process.
std::string HostWorkingDir();

}  // namespace platform
