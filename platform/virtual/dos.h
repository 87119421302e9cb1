// The virtual machine's DOS: a file tree in a temporary directory (with the
// same DOS-name rules as the host), the virtual clock, and a settable
// environment, command line, DOS version and network/multitasker answers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/services.h"

namespace platform {

class VirtualDos : public Dos {
 public:
  VirtualDos(VirtualClock& clock, std::string cwd);

  // What the machine answers; tests change these before the kit starts.
  struct Config {
    std::uint8_t dos_major = 6, dos_minor = 22;  // 30h
    bool desqview = false;                       // 2B01h
    std::uint8_t desqview_major = 2, desqview_minor = 42;
    bool netware = false;  // DCh, EA00h
    std::uint8_t netware_major = 3, netware_minor = 26;
  } config;

  std::map<std::string, std::string> env;  // names compared without case
  std::vector<std::string> params;
  std::string program_path = "C:\\DOOR\\TVTAG.EXE";
  std::vector<Regs> int21_calls;  // every register-level call, as made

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
  std::string ProgramPath() override { return program_path; }
  std::vector<std::string> Params() override { return params; }

 private:
  VirtualClock& clock_;
  DosFs fs_;
};

}  // namespace platform
