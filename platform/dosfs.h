// DOS names on a Linux file system: the file half of the Dos service, shared
// by the host and the virtual machine.
//
// A DOS name has an optional drive letter, components separated by "\" or
// "/", no letter case, and a trailing dot for "no extension". A component is
// found as written when the directory holds that name; otherwise it is
// matched without regard to (ASCII) case, and a component ending in a dot is
// then tried without it ("MsgTmp." finds MSGTMP, while a directory really
// named "node1." is found as it is). A missing last component keeps the
// spelling it was given (less a trailing dot), so a created file gets the
// name the program used. A drive letter X: maps to the directory that
// `drive_roots` names for it, or to "/" when none is named; a name without a
// drive letter is a Linux path, absolute or relative to the current directory.
//
// A file with no write permission bit is read-only, as the DOS attribute is:
// it cannot be opened for writing by anyone, root included.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace platform {

// The DOS error code for errno `e`.
std::uint16_t DosErrorFromErrno(int e);

// `text` matches the DOS wildcard pattern (* and ?), without regard to case;
// a pattern ending in ".*" also matches a name without extension.
bool WildcardMatch(std::string_view pattern, std::string_view text);

class DosFs {
 public:
  // `real_chdir`: the current directory is the process's own (host); otherwise
  // it is kept here only (virtual machine, so tests never move the process).
  DosFs(std::string cwd, bool real_chdir);
  ~DosFs();
  DosFs(const DosFs&) = delete;
  DosFs& operator=(const DosFs&) = delete;

  // The Linux path a DOS name stands for (components matched without case).
  std::string Resolve(std::string_view dos_name) const;
  // The DOS form of a Linux path: backslashes, no drive letter.
  static std::string ToDosForm(std::string_view linux_path);

  std::uint16_t Open(std::string_view name, std::uint32_t flags, int& handle);
  std::uint16_t Read(int handle, void* buf, std::size_t n, std::size_t& got);
  std::uint16_t Write(int handle, const void* buf, std::size_t n, std::size_t& put);
  std::uint16_t Seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& pos);
  std::uint16_t Truncate(int handle);
  std::uint16_t Close(int handle);
  std::uint16_t FindFirst(std::string_view pattern, std::uint8_t attr_mask, DirEntry& found);
  std::uint8_t CurrentDrive() const { return drive_; }
  void SelectDrive(std::uint8_t drive);
  std::uint16_t CurrentDir(std::uint8_t drive, std::string& dir) const;
  std::uint16_t ChangeDir(std::string_view dir);
  std::uint16_t HoldCurrentDir(int& hold);
  std::uint16_t ReturnToDir(int hold);

  void set_drive_root(char letter, std::string root);

  // Fault injection for tests: every write fails with this DOS code (0: off).
  void set_write_error(std::uint16_t code) { write_error_ = code; }

 private:
  struct Split {
    std::string base;  // Linux directory the components start from ("": the current one)
    std::vector<std::string> parts;  // components as written
  };
  Split SplitName(std::string_view dos_name) const;
  std::string ResolveParts(const Split& s, std::size_t count) const;

  // The current directory: the process's own (real_chdir_, so relative names
  // reach it even when its path cannot be told) or the one kept here.
  std::string cwd_;
  bool real_chdir_;
  std::map<int, std::string> held_;  // kept directories of HoldCurrentDir (not real_chdir_)
  int next_hold_ = 1;
  std::uint8_t drive_ = 2;  // C:
  std::map<char, std::string> roots_;
  std::map<int, int> handles_;  // open DOS handles (the descriptors themselves)
  std::uint16_t write_error_ = 0;
};

// The file half of a Dos service over a DosFs; the machines add the
// register-level queries, the environment and the program's own path.
class FileSystemDos : public Dos {
 public:
  FileSystemDos(std::string cwd, bool real_chdir) : fs_(std::move(cwd), real_chdir) {}

  DosFs& fs() { return fs_; }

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
  std::uint16_t HoldCurrentDir(int& hold) override { return fs_.HoldCurrentDir(hold); }
  std::uint16_t ReturnToDir(int hold) override { return fs_.ReturnToDir(hold); }

 private:
  DosFs fs_;
};

}  // namespace platform
