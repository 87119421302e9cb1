// The host's disk: the Linux file system itself, with the process's own
// current directory, so relative names reach that directory even when its
// path cannot be told (removed, or deeper than PATH_MAX).
#pragma once

#include "platform/disk.h"

namespace platform {

class PosixDisk : public Disk {
 public:
  DiskStat Stat(const std::string& path) override;
  std::uint16_t List(const std::string& dir, const NameVisitor& each) override;
  std::uint16_t Open(const std::string& path, std::uint32_t flags, int& fd) override;
  DiskStat FileStat(int fd) override;
  std::uint16_t Read(int fd, void* buf, std::size_t n, std::size_t& got) override;
  std::uint16_t Write(int fd, const void* buf, std::size_t n, std::size_t& put) override;
  std::uint16_t Seek(int fd, std::int64_t offset, SeekFrom from, std::int64_t& pos) override;
  std::uint16_t Truncate(int fd, std::uint64_t size) override;
  std::uint16_t Close(int fd) override;
  std::uint16_t Sync(int fd) override;             // fdatasync
  std::uint16_t Lock(int fd, bool lock) override;  // fcntl F_SETLK, a write lock on it all
  std::uint16_t Rename(const std::string& from, const std::string& to) override;
  std::uint16_t Unlink(const std::string& path) override;
  std::uint16_t CreateStandIn(const std::string& of, const std::string& path, int& fd) override;
  std::uint16_t ChangeDir(const std::string& path) override;
  std::uint16_t CurrentDir(std::string& path) override;
  std::uint16_t HoldDir(int& hold) override;     // an O_PATH descriptor of "."
  std::uint16_t ReturnToDir(int hold) override;  // fchdir to it
  void ReleaseDir(int hold) override;
};

}  // namespace platform
