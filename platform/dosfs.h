// DOS names over a disk: the file half of the Dos service, shared by the host
// (the Linux file system) and the virtual machine (a disk in memory), so the
// name rules live here once and the disk (disk.h) only does as it is told.
//
// A DOS name has an optional drive letter, components separated by "\" or
// "/", no letter case, and a trailing dot for "no extension". A component is
// found as written when the directory holds that name; otherwise it is
// matched without regard to (ASCII) case, and a component ending in a dot is
// then tried without it ("MsgTmp." finds MSGTMP, while a directory really
// named "node1." is found as it is). A missing last component keeps the
// spelling it was given (less a trailing dot), so a created file gets the
// name the program used. A drive letter X: maps to the directory that
// `set_drive_root` names for it, or to "/" when none is named; a name without
// a drive letter is a path on the disk, absolute or relative to its current
// directory.
//
// A file with no write permission bit is read-only, as the DOS attribute is:
// it cannot be opened for writing by anyone, root included.
//
// Tests put their faults over this, on the virtual side
// (platform/virtual/faulty_dos.h), so the door carries none of them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk.h"
#include "platform/services.h"

namespace platform {

// The DOS error code for errno `e`.
std::uint16_t DosErrorFromErrno(int e);

// `text` matches the DOS wildcard pattern (* and ?), without regard to case;
// a pattern ending in ".*" also matches a name without extension.
bool WildcardMatch(std::string_view pattern, std::string_view text);

class DosFs {
 public:
  explicit DosFs(std::unique_ptr<Disk> disk);
  ~DosFs();
  DosFs(const DosFs&) = delete;
  DosFs& operator=(const DosFs&) = delete;

  Disk& disk() { return *disk_; }

  // The disk path a DOS name stands for (components matched as above).
  std::string Resolve(std::string_view dos_name);
  // The Linux path a DOS name stands for, absolute where the current
  // directory can be told, without "." components and doubled slashes: how
  // the sysop knows the file, for messages.
  std::string LinuxPath(std::string_view dos_name);
  // The DOS form of a Linux path: backslashes, no drive letter.
  static std::string ToDosForm(std::string_view linux_path);

  std::uint16_t Open(std::string_view name, std::uint32_t flags, int& handle);
  std::uint16_t Read(int handle, void* buf, std::size_t n, std::size_t& got);
  // Puts all n bytes, or fails: a write that puts fewer says so with 101.
  std::uint16_t Write(int handle, const void* buf, std::size_t n, std::size_t& put);
  std::uint16_t Seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& pos);
  std::uint16_t Truncate(int handle);
  std::uint16_t Close(int handle);
  std::uint16_t Commit(int handle);
  std::uint16_t LockFile(int handle, bool lock);
  std::uint16_t SameFile(int handle, std::string_view name, bool& same);
  std::uint16_t CreateStandIn(std::string_view of, std::string_view name, int& handle);
  std::uint16_t Rename(std::string_view from, std::string_view to);
  std::uint16_t Delete(std::string_view name);
  std::uint16_t FindFirst(std::string_view pattern, std::uint8_t attr_mask, DirEntry& found);
  std::uint8_t CurrentDrive() const { return drive_; }
  void SelectDrive(std::uint8_t drive);
  std::uint16_t CurrentDir(std::uint8_t drive, std::string& dir);
  std::uint16_t ChangeDir(std::string_view dir);
  std::uint16_t HoldCurrentDir(int& hold);
  std::uint16_t ReturnToDir(int hold);

  void set_drive_root(char letter, std::string root);
  // `handle` is one of the files open here.
  bool IsOpen(int handle) const { return handles_.count(handle) > 0; }

 private:
  struct Split {
    std::string base;  // disk directory the components start from ("": the current one)
    std::vector<std::string> parts;  // components as written
  };
  Split SplitName(std::string_view dos_name) const;
  std::string ResolveParts(const Split& s, std::size_t count);
  // A directory that cannot be listed sets *list_error (when given) to why.
  std::optional<std::string> FindNoCase(const std::string& dir, const std::string& name,
                                        std::uint16_t* list_error = nullptr);
  std::optional<std::string> FindEntry(const std::string& dir, const std::string& part,
                                       std::uint16_t* list_error = nullptr);
  bool Exists(const std::string& path) { return disk_->Stat(path).kind != DiskStat::kNone; }
  bool IsDir(const std::string& path) { return disk_->Stat(path).kind == DiskStat::kDir; }

  std::unique_ptr<Disk> disk_;
  std::uint8_t drive_ = 2;  // C:
  std::map<char, std::string> roots_;
  std::set<int> handles_;  // open DOS handles (the disk's own numbers)
};

// The file half of a Dos service over a DosFs; the machines add the
// register-level queries, the environment and the program's own path.
class FileSystemDos : public Dos {
 public:
  explicit FileSystemDos(std::unique_ptr<Disk> disk) : fs_(std::move(disk)) {}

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
  std::uint16_t Commit(int h) override { return fs_.Commit(h); }
  std::uint16_t LockFile(int h, bool lock) override { return fs_.LockFile(h, lock); }
  std::uint16_t SameFile(int h, std::string_view name, bool& same) override {
    return fs_.SameFile(h, name, same);
  }
  std::uint16_t CreateStandIn(std::string_view of, std::string_view name, int& h) override {
    return fs_.CreateStandIn(of, name, h);
  }
  std::uint16_t Rename(std::string_view from, std::string_view to) override {
    return fs_.Rename(from, to);
  }
  std::uint16_t Delete(std::string_view name) override { return fs_.Delete(name); }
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
  std::string LinuxPath(std::string_view dos_name) override { return fs_.LinuxPath(dos_name); }

 private:
  DosFs fs_;
};

}  // namespace platform
