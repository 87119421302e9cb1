// Faults of the disk for tests: a Dos over a FileSystemDos whose file calls
// (Open to ReturnToDir, counted from 1) fail on a schedule, whose writes can
// all fail or be given a limit after which the disk is full, and which can
// kill the program at any file call. The virtual machine installs one over
// its DOS (machine.h); the DOS-name tests put one over either disk. The door
// program never links it: DosFs itself knows no fault.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs.h"
#include "platform/forwarding_dos.h"
#include "platform/services.h"

namespace platform {

// One fault of a schedule: it strikes the `call`-th file call (from 1).
struct DosFault {
  enum class Kind : std::uint8_t {
    kError,       // the call does nothing and fails with `code`
    kShortWrite,  // a write puts only its first `bytes` and fails with 101 (else: no fault)
    kVanish,      // the DOS name `path` is removed before the call runs
    kUntoldDir,   // from this call on, 47h cannot tell the current directory
    kKill,        // the program dies before the call: it and every later one do nothing
  };
  Kind kind = Kind::kError;
  std::uint64_t call = 1;
  std::uint16_t code = kDosAccessDenied;
  std::size_t bytes = 0;
  std::string path;

  static DosFault Error(std::uint64_t call, std::uint16_t code) {
    return {Kind::kError, call, code, 0, {}};
  }
  static DosFault ShortWrite(std::uint64_t call, std::size_t bytes) {
    return {Kind::kShortWrite, call, 0, bytes, {}};
  }
  static DosFault Vanish(std::uint64_t call, std::string path) {
    return {Kind::kVanish, call, 0, 0, std::move(path)};
  }
  static DosFault UntoldDir(std::uint64_t call) { return {Kind::kUntoldDir, call, 0, 0, {}}; }
  static DosFault Kill(std::uint64_t call) { return {Kind::kKill, call, 0, 0, {}}; }
};

// Thrown by the file call a kill fault strikes: the program is dead there,
// so nothing of its may run on (the test that scheduled it catches it).
struct DosKilled {};

class FaultyDos : public ForwardingDos {
 public:
  // Takes a path of the disk (a file, or a directory with all it holds)
  // away behind the DOS's back, as a vanish fault does.
  using Remover = std::function<void(const std::string& disk_path)>;

  // Every call goes on to `files`; its DosFs resolves the names a vanish
  // hands to `remove` and shows the disk the write limit measures.
  FaultyDos(FileSystemDos& files, Remover remove)
      : ForwardingDos(files), fs_(files.fs()), remove_(std::move(remove)) {}

  // Every write fails with this DOS code (0: off).
  void set_write_error(std::uint16_t code) { write_error_ = code; }
  // The disk has room for that many more bytes: a write that would grow the
  // files by more is cut short there and fails with 101, and every later one
  // that grows a file fails with 101, as on a disk that has just filled.
  // Bytes that overwrite a file's own bytes take no room, and a file deleted
  // gives its room back. kNoWriteLimit lifts it.
  static constexpr std::uint64_t kNoWriteLimit = std::numeric_limits<std::uint64_t>::max();
  void set_write_limit(std::uint64_t bytes) {
    write_room_ = bytes == kNoWriteLimit ? std::nullopt : std::optional<std::uint64_t>(bytes);
  }
  void Schedule(DosFault fault) { schedule_.push_back(std::move(fault)); }
  // File calls made so far (the count the schedule goes by).
  std::uint64_t calls() const { return calls_; }
  bool killed() const { return killed_; }  // a kill fault struck

  std::uint16_t Open(std::string_view name, std::uint32_t flags, int& handle) override;
  std::uint16_t Read(int handle, void* buf, std::size_t n, std::size_t& got) override;
  std::uint16_t Write(int handle, const void* buf, std::size_t n, std::size_t& put) override;
  std::uint16_t Seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& pos) override;
  std::uint16_t Truncate(int handle) override;
  std::uint16_t Close(int handle) override;
  std::uint16_t Commit(int handle) override;
  std::uint16_t LockFile(int handle, bool lock) override;
  std::uint16_t SameFile(int handle, std::string_view name, bool& same) override;
  std::uint16_t CreateStandIn(std::string_view of, std::string_view name, int& handle) override;
  std::uint16_t Rename(std::string_view from, std::string_view to) override;
  std::uint16_t Delete(std::string_view name) override;
  std::uint16_t FindFirst(std::string_view pattern, std::uint8_t attr_mask,
                          DirEntry& found) override;
  std::uint16_t CurrentDir(std::uint8_t drive, std::string& dir) override;
  std::uint16_t ChangeDir(std::string_view dir) override;
  std::uint16_t HoldCurrentDir(int& hold) override;
  std::uint16_t ReturnToDir(int hold) override;

 private:
  // Counts a file call and applies what the schedule has for it: the error
  // the call must fail with (0: none); a short write sets *short_write.
  std::uint16_t Strike(std::size_t* short_write = nullptr, bool may_throw = true);

  DosFs& fs_;
  Remover remove_;
  std::uint16_t write_error_ = 0;
  std::optional<std::uint64_t> write_room_;  // bytes writes may still put
  std::set<int> appending_;                  // handles opened to append: every write grows the file
  std::vector<DosFault> schedule_;
  std::uint64_t calls_ = 0;
  bool untold_dir_ = false;
  bool killed_ = false;  // a kill fault struck
  bool kill_thrown_ = false;
};

}  // namespace platform
