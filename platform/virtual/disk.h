// The virtual machine's disk, all in memory: directories, files with their
// bytes, the read-only attribute, modification times from the virtual clock,
// and a capacity, so a full disk is a setting rather than a mount. Removing a
// file or directory leaves open handles and a current directory inside it
// working as on Linux: the bytes stay readable, the removed directory has no
// name to tell and takes no new files.
//
// Besides the Disk operations it has a direct interface for tests and the
// virtual machine's own API (WriteFile, ReadFile, MakeDirs, ...), with exact
// absolute paths and no regard for capacity or read-only files.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/disk.h"

namespace platform {

inline constexpr std::uint64_t kDiskUnlimited = std::numeric_limits<std::uint64_t>::max();

class MemoryDisk : public Disk {
 public:
  explicit MemoryDisk(const VirtualClock& clock);
  ~MemoryDisk() override;

  // --- Disk ----------------------------------------------------------------
  DiskStat Stat(const std::string& path) override;
  std::uint16_t List(const std::string& dir, const NameVisitor& each) override;
  std::uint16_t Open(const std::string& path, std::uint32_t flags, int& fd) override;
  DiskStat FileStat(int fd) override;
  std::uint16_t Read(int fd, void* buf, std::size_t n, std::size_t& got) override;
  std::uint16_t Write(int fd, const void* buf, std::size_t n, std::size_t& put) override;
  std::uint16_t Seek(int fd, std::int64_t offset, SeekFrom from, std::int64_t& pos) override;
  std::uint16_t Truncate(int fd, std::uint64_t size) override;
  std::uint16_t Close(int fd) override;
  std::uint16_t Sync(int fd) override;
  std::uint16_t Lock(int fd, bool lock) override;
  std::uint16_t Rename(const std::string& from, const std::string& to) override;
  std::uint16_t Unlink(const std::string& path) override;
  std::uint16_t CreateStandIn(const std::string& of, const std::string& path, int& fd) override;
  std::uint16_t ChangeDir(const std::string& path) override;
  std::uint16_t CurrentDir(std::string& path) override;
  std::uint16_t HoldDir(int& hold) override;
  std::uint16_t ReturnToDir(int hold) override;
  void ReleaseDir(int hold) override { holds_.erase(hold); }

  // --- direct use (absolute exact paths) --------------------------------
  // Creates the directories on the way, then the file (or empties it).
  void WriteFile(std::string_view path, std::string_view bytes);
  std::optional<std::string> ReadFile(std::string_view path) const;
  void MakeDirs(std::string_view path);
  // Removes a file, or a directory with all it holds (something vanishing
  // under the program; this path may also be relative). Open files stay
  // readable.
  std::uint16_t Remove(const std::string& path);
  bool SetReadOnly(std::string_view path, bool read_only);
  std::vector<std::string> ListDir(std::string_view path) const;  // sorted; empty when none
  DiskStat StatOf(std::string_view path) const;

  // Another program holds the lock of the file at `path` until the clock
  // reads `until_ms`; the first lock asked for after that runs `release`
  // first (what that program did to the disk meanwhile: its lines, or a new
  // file put in the old one's place). One such holder at a time.
  void LockElsewhere(std::string_view path, std::int64_t until_ms,
                     std::function<void(MemoryDisk&)> release = {});
  // CreateStandIn fails with access denied, as on a host where no new file
  // could stand in for the old one.
  void set_refuse_stand_in(bool refuse) { refuse_stand_in_ = refuse; }

  // Bytes the disk holds at most (kDiskUnlimited by default); a write that
  // would need more puts what fits and fails with 101, as a full disk does.
  void set_capacity(std::uint64_t bytes) { capacity_ = bytes; }
  std::uint64_t used() const { return used_; }
  std::size_t open_files() const { return open_.size(); }

 private:
  struct Node;
  using NodePtr = std::shared_ptr<Node>;
  struct OpenFile {
    NodePtr node;
    std::uint64_t pos = 0;
    std::uint32_t flags = 0;
  };

  // The node at `path`, or the directory to hold its last component (with
  // `last` set to that name) when `parent_only`; nullptr with `error` set
  // when the way is not there.
  NodePtr Walk(std::string_view path, bool parent_only, std::string* last,
               std::uint16_t* error) const;
  NodePtr Lookup(std::string_view path) const;
  void Detach(const NodePtr& node);  // out of its directory, with all it holds
  void Touch(Node& node) const;

  const VirtualClock& clock_;
  NodePtr root_, cwd_;
  std::map<int, OpenFile> open_;
  std::map<int, NodePtr> holds_;
  int next_fd_ = 5;  // after DOS's five standard handles
  int next_hold_ = 1;
  std::uint64_t capacity_ = kDiskUnlimited;
  std::uint64_t used_ = 0;
  // The lock another program holds.
  std::weak_ptr<Node> locked_elsewhere_;
  std::int64_t locked_until_ms_ = 0;
  std::function<void(MemoryDisk&)> on_release_;
  bool refuse_stand_in_ = false;
};

}  // namespace platform
