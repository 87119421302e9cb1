// The disk under DosFs: a record of the few low-level operations the DOS file
// services need, with one implementation over the Linux file system (the host,
// platform/host/disk.h) and one in memory (the virtual machine,
// platform/virtual/disk.h). DosFs puts the DOS name rules on top, so they live
// in one place.
//
// Paths here are exact Linux-style names: components separated by "/",
// absolute, or relative to the disk's own current directory ("" is that
// directory). No letter case is folded and no dot means anything. Answers are
// DOS error codes (services.h), as the host maps errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace platform {

struct DiskStat {
  enum Kind : std::uint8_t {
    kNone,   // no such entry
    kFile,   // a regular file
    kDir,    // a directory
    kOther,  // an entry that is neither: a link to nothing, a device, a socket
  };
  Kind kind = kNone;
  std::uint64_t size = 0;     // bytes, for a file
  bool read_only = false;     // no write permission bit for anyone
  std::int64_t mtime_ns = 0;  // last change, nanoseconds since 1970
  std::uint64_t device = 0;   // the file itself: the same two numbers, the same file
  std::uint64_t inode = 0;
};

// Open flags a disk understands: the access bits of OpenFlags and kOpenCreate,
// kOpenExclusive, kOpenAppend. A disk never truncates on opening; DosFs does
// that once it knows the file may be written.
class Disk {
 public:
  virtual ~Disk() = default;

  // The entry at `path`, following symbolic links; an entry whose link leads
  // nowhere is kOther.
  virtual DiskStat Stat(const std::string& path) = 0;
  // Calls `each` with the names in a directory, without "." and "..", in no
  // particular order, until it returns false.
  using NameVisitor = std::function<bool(std::string_view)>;
  virtual std::uint16_t List(const std::string& dir, const NameVisitor& each) = 0;

  virtual std::uint16_t Open(const std::string& path, std::uint32_t flags, int& fd) = 0;
  virtual DiskStat FileStat(int fd) = 0;
  // Reads up to n bytes; fewer only at the end of the file.
  virtual std::uint16_t Read(int fd, void* buf, std::size_t n, std::size_t& got) = 0;
  // Writes all n bytes, or as many as fit and then the error (101 when the
  // disk is full).
  virtual std::uint16_t Write(int fd, const void* buf, std::size_t n, std::size_t& put) = 0;
  virtual std::uint16_t Seek(int fd, std::int64_t offset, SeekFrom from, std::int64_t& pos) = 0;
  virtual std::uint16_t Truncate(int fd, std::uint64_t size) = 0;
  virtual std::uint16_t Close(int fd) = 0;
  virtual std::uint16_t Sync(int fd) = 0;             // the file's bytes onto the disk
  virtual std::uint16_t Lock(int fd, bool lock) = 0;  // the whole file; kDosLockViolation
  virtual std::uint16_t Rename(const std::string& from, const std::string& to) = 0;
  virtual std::uint16_t Unlink(const std::string& path) = 0;  // a file, not a directory
  // A new file at `path` (exclusive, open for writing) to replace the file
  // at `of`: see Dos::CreateStandIn.
  virtual std::uint16_t CreateStandIn(const std::string& of, const std::string& path, int& fd) = 0;

  virtual std::uint16_t ChangeDir(const std::string& path) = 0;
  // The absolute path of the current directory; an error when it has none
  // (removed, or longer than the system can name).
  virtual std::uint16_t CurrentDir(std::string& path) = 0;
  // Holds the current directory itself; ReturnToDir makes it current again,
  // whatever became of its name, and lets the hold go.
  virtual std::uint16_t HoldDir(int& hold) = 0;
  virtual std::uint16_t ReturnToDir(int hold) = 0;
  virtual void ReleaseDir(int hold) = 0;  // lets a hold go without returning
};

}  // namespace platform
