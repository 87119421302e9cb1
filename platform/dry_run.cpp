// The check's DOS that writes nothing: files opened for writing get a handle
// of its own whose writes are kept in memory, everything else reads through;
// used by tvtag --check; see dry_run.h.
#include "platform/dry_run.h"

#include <algorithm>

namespace platform {
namespace {

// Splits calls by handle: one found in held_ is answered from memory, and one that is not goes to
// the Dos underneath. Open decides which kind a file becomes, after testing existence and
// attributes through FindFirst underneath. An accepted write open gets a Written entry for its
// Linux path and a Held entry pointing at it by index. Write then appends to that entry, which
// outlives Close so the results can be read at the end of the run.
constexpr std::uint8_t kAnyEntry = 0x3F;  // find-first mask: files, directories, everything

}  // namespace

// The returned pointer goes into written_, so it holds only until an open adds another file and
// the vector may move its elements.
const DryRunDos::Written* DryRunDos::WrittenTo(std::string_view dos_name) {
  const std::string path = under().LinuxPath(dos_name);
  for (const Written& w : written_)
    if (w.path == path) return &w;
  return nullptr;
}

// One entry per path, so several opens of a file share its bytes. `created` counts only when the
// entry is added; a later open leaves the first answer standing.
DryRunDos::Written& DryRunDos::FileFor(const std::string& path, bool created) {
  for (Written& w : written_)
    if (w.path == path) return w;
  written_.push_back(Written{path, created, {}});
  return written_.back();
}

std::uint16_t DryRunDos::Open(std::string_view name, std::uint32_t flags, int& handle) {
  // Create, truncate and append count as writing even with read access, since passing kOpenRead |
  // kOpenCreate down could make a real file.
  const bool writes = (flags & kOpenAccessMask) != kOpenRead ||
                      (flags & (kOpenCreate | kOpenTruncate | kOpenAppend)) != 0;
  if (!writes) return under().Open(name, flags, handle);
  handle = -1;
  DirEntry entry;
  const bool exists = under().FindFirst(name, kAnyEntry, entry) == kDosOk;
  if (exists && (entry.attr & kAttrDirectory)) return kDosAccessDenied;
  if (exists && (flags & kOpenCreate) && (flags & kOpenExclusive)) return kDosFileExists;
  if (!exists && !(flags & kOpenCreate)) return kDosFileNotFound;
  if (exists && (entry.attr & kAttrReadOnly)) return kDosAccessDenied;  // as DOS refuses it
  const std::string path = under().LinuxPath(name);
  // Runs before FileFor, so a refused open leaves no entry in written_.
  if (write_check_) {
    if (const std::uint16_t e = write_check_(path)) return e;
  }
  const bool written_before = std::any_of(written_.begin(), written_.end(),
                                          [&](const Written& w) { return w.path == path; });
  Written& file = FileFor(path, !exists && !written_before);
  if (flags & kOpenTruncate) file.bytes.clear();
  handle = next_handle_++;
  // An index and not a pointer, because a later push_back may move the entries while this handle
  // is still held.
  held_[handle] = Held{static_cast<std::size_t>(&file - written_.data()), 0};
  return kDosOk;
}

std::uint16_t DryRunDos::Read(int handle, void* buf, std::size_t n, std::size_t& got) {
  if (!held_.count(handle)) return under().Read(handle, buf, n, got);
  // Zero bytes with success is how a held file shows its end.
  got = 0;
  return kDosOk;
}

std::uint16_t DryRunDos::Write(int handle, const void* buf, std::size_t n, std::size_t& put) {
  auto it = held_.find(handle);
  if (it == held_.end()) return under().Write(handle, buf, n, put);
  // Bytes go to the end wherever Seek left the position: after "abc" and a seek to 0, writing "de"
  // gives "abcde" and position 5.
  written_[it->second.file].bytes.append(static_cast<const char*>(buf), n);
  it->second.pos = static_cast<std::int64_t>(written_[it->second.file].bytes.size());
  put = n;
  return kDosOk;
}

std::uint16_t DryRunDos::Seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& pos) {
  auto it = held_.find(handle);
  if (it == held_.end()) return under().Seek(handle, offset, from, pos);
  const auto size = static_cast<std::int64_t>(written_[it->second.file].bytes.size());
  const std::int64_t base = from == kSeekStart ? 0 : from == kSeekCurrent ? it->second.pos : size;
  // Clamped at the start but not at the end: with 10 bytes written, an offset of -4 from the end
  // gives 6, -20 gives 0 and +5 gives 15.
  it->second.pos = std::max<std::int64_t>(0, base + offset);
  pos = it->second.pos;
  return kDosOk;
}

std::uint16_t DryRunDos::Truncate(int handle) {
  if (!held_.count(handle)) return under().Truncate(handle);
  return kDosOk;
}

std::uint16_t DryRunDos::Close(int handle) {
  // erase returns 0 for a handle not held here, which sends the close underneath.
  if (held_.erase(handle) == 0) return under().Close(handle);
  return kDosOk;
}

std::uint16_t DryRunDos::Commit(int handle) {
  if (!held_.count(handle)) return under().Commit(handle);
  return kDosOk;
}

std::uint16_t DryRunDos::LockFile(int handle, bool lock) {
  if (!held_.count(handle)) return under().LockFile(handle, lock);
  return kDosOk;
}

std::uint16_t DryRunDos::SameFile(int handle, std::string_view name, bool& same) {
  if (!held_.count(handle)) return under().SameFile(handle, name, same);
  same = true;
  return kDosOk;
}

std::uint16_t DryRunDos::CreateStandIn(std::string_view of, std::string_view name, int& handle) {
  handle = -1;
  DirEntry entry;
  if (under().FindFirst(of, kAnyEntry, entry) != kDosOk) return kDosFileNotFound;
  // The exclusive create makes an existing `name` fail with kDosFileExists.
  return Open(name, kOpenWrite | kOpenCreate | kOpenExclusive, handle);
}

std::uint16_t DryRunDos::Rename(std::string_view from, std::string_view to) {
  (void)from;
  (void)to;
  return kDosOk;
}

std::uint16_t DryRunDos::Delete(std::string_view name) {
  (void)name;
  return kDosOk;
}

}  // namespace platform
