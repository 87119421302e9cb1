// A Dos that reads through to another one and writes nothing, for a check of
// what a run would do (tvtag --check).
//
// A file opened for writing, appending or creating gets a handle of this
// Dos's own: the open answers as the one underneath would (an existing file
// for an exclusive create, a missing one without create, a directory or a
// read-only file, and what the write check says the system would refuse),
// the writes are kept here under the file's Linux path, and nothing
// reaches the disk. The
// sysop's standard-error lines are kept too. Reading, finding, the current
// directory, the clock, the environment and the program's own path and
// parameters go to the Dos underneath.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/forwarding_dos.h"

namespace platform {

class DryRunDos : public ForwardingDos {
 public:
  explicit DryRunDos(Dos& under) : ForwardingDos(under) {}

  // The DOS error an open for writing the file at that Linux path would
  // meet on the system (its permissions; creating it in its directory), or
  // 0. Without one, only what the Dos underneath tells is looked at.
  using WriteCheck = std::function<std::uint16_t(const std::string& linux_path)>;
  void set_write_check(WriteCheck check) { write_check_ = std::move(check); }

  // What the run would have written to a file: its Linux path, whether the
  // first open would have created it, and the bytes of every write in order.
  struct Written {
    std::string path;
    bool created = false;
    std::string bytes;
  };
  const std::vector<Written>& written() const { return written_; }
  // The file's writes, or nullptr when nothing was written to it.
  const Written* WrittenTo(std::string_view dos_name);
  const std::vector<std::string>& stderr_lines() const { return stderr_lines_; }

  std::uint16_t Open(std::string_view name, std::uint32_t flags, int& handle) override;
  std::uint16_t Read(int handle, void* buf, std::size_t n, std::size_t& got) override;
  std::uint16_t Write(int handle, const void* buf, std::size_t n, std::size_t& put) override;
  std::uint16_t Seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& pos) override;
  std::uint16_t Truncate(int handle) override;
  std::uint16_t Close(int handle) override;
  // A held file is committed at once; a lock is taken on the real file, as
  // it writes nothing, and a held file's lock is had at once (there is no
  // real file under it to lock, and a check waits for nobody); a held file
  // is still the one its name stands for. A stand-in is a file held here;
  // renames and deletes are only answered.
  std::uint16_t Commit(int handle) override;
  std::uint16_t LockFile(int handle, bool lock) override;
  std::uint16_t SameFile(int handle, std::string_view name, bool& same) override;
  std::uint16_t CreateStandIn(std::string_view of, std::string_view name, int& handle) override;
  std::uint16_t Rename(std::string_view from, std::string_view to) override;
  std::uint16_t Delete(std::string_view name) override;
  void StdErrLine(std::string_view line) override { stderr_lines_.emplace_back(line); }

 private:
  // Handles of the files held here; far above any descriptor underneath.
  static constexpr int kFirstHandle = 0x40000000;
  // A held file reads as empty and is as long as what was written to it.
  struct Held {
    std::size_t file = 0;  // index into written_
    std::int64_t pos = 0;  // in what was written
  };

  Written& FileFor(const std::string& path, bool created);

  WriteCheck write_check_;
  std::vector<Written> written_;
  std::vector<std::string> stderr_lines_;
  std::map<int, Held> held_;
  int next_handle_ = kFirstHandle;
};

}  // namespace platform
