// The fault schedule over a FileSystemDos: each file call is counted and
// struck before it goes on, and writes are measured against the disk's room;
// see faulty_dos.h.
#include "platform/virtual/faulty_dos.h"

#include <algorithm>

namespace platform {

std::uint16_t FaultyDos::Strike(std::size_t* short_write, bool may_throw) {
  // Dead: nothing changes any more. The kill itself unwinds the program from
  // the first call that may throw (not a close, which destructors make).
  if (killed_) {
    if (may_throw && !kill_thrown_) {
      kill_thrown_ = true;
      throw DosKilled{};
    }
    return kDosAccessDenied;
  }
  ++calls_;
  std::uint16_t fail = 0;
  for (const DosFault& f : schedule_) {
    if (f.call != calls_) continue;
    switch (f.kind) {
      case DosFault::Kind::kKill:
        killed_ = true;
        return Strike(short_write, may_throw);
      case DosFault::Kind::kError:
        fail = f.code;
        break;
      case DosFault::Kind::kShortWrite:
        if (short_write) *short_write = f.bytes;
        break;
      case DosFault::Kind::kVanish:
        remove_(fs_.Resolve(f.path));
        break;
      case DosFault::Kind::kUntoldDir:
        untold_dir_ = true;
        break;
    }
  }
  return fail;
}

std::uint16_t FaultyDos::Open(std::string_view name, std::uint32_t flags, int& handle) {
  handle = -1;
  if (std::uint16_t e = Strike()) return e;
  const std::uint16_t e = under().Open(name, flags, handle);
  if (e == kDosOk && (flags & kOpenAppend)) appending_.insert(handle);
  return e;
}

std::uint16_t FaultyDos::Read(int handle, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  if (std::uint16_t e = Strike()) return e;
  return under().Read(handle, buf, n, got);
}

std::uint16_t FaultyDos::Write(int handle, const void* buf, std::size_t n, std::size_t& put) {
  put = 0;
  std::size_t limit = n;
  if (std::uint16_t e = Strike(&limit)) return e;
  if (!fs_.IsOpen(handle)) return kDosBadHandle;
  if (write_error_) return write_error_;
  // Only the bytes that grow the file take room on the disk: those that
  // overwrite the file's own bytes need none, full disk or not.
  Disk& disk = fs_.disk();
  std::uint64_t overwrite = 0;
  if (write_room_ && !appending_.count(handle)) {
    std::int64_t at = 0;
    const std::uint64_t size = disk.FileStat(handle).size;
    if (disk.Seek(handle, 0, kSeekCurrent, at) == kDosOk && static_cast<std::uint64_t>(at) < size)
      overwrite = size - static_cast<std::uint64_t>(at);
  }
  if (write_room_)
    limit = static_cast<std::size_t>(std::min<std::uint64_t>(limit, overwrite + *write_room_));
  limit = std::min(limit, n);
  std::uint16_t e = under().Write(handle, buf, limit, put);
  if (write_room_ && put > overwrite)
    *write_room_ -= std::min<std::uint64_t>(*write_room_, put - overwrite);
  if (e == kDosOk && put < n) e = kIoDiskWriteError;  // cut short: the disk is full
  return e;
}

std::uint16_t FaultyDos::Seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& pos) {
  if (std::uint16_t e = Strike()) return e;
  return under().Seek(handle, offset, from, pos);
}

std::uint16_t FaultyDos::Truncate(int handle) {
  if (std::uint16_t e = Strike()) return e;
  return under().Truncate(handle);
}

std::uint16_t FaultyDos::Close(int handle) {
  // A close that fails still lets the handle go, killed or not.
  const std::uint16_t fail = Strike(nullptr, false);
  if (!fs_.IsOpen(handle)) return kDosBadHandle;
  appending_.erase(handle);
  const std::uint16_t e = under().Close(handle);
  return fail ? fail : e;
}

std::uint16_t FaultyDos::Commit(int handle) {
  if (std::uint16_t e = Strike()) return e;
  return under().Commit(handle);
}

std::uint16_t FaultyDos::LockFile(int handle, bool lock) {
  if (std::uint16_t e = Strike()) return e;
  return under().LockFile(handle, lock);
}

std::uint16_t FaultyDos::SameFile(int handle, std::string_view name, bool& same) {
  same = false;
  if (std::uint16_t e = Strike()) return e;
  return under().SameFile(handle, name, same);
}

std::uint16_t FaultyDos::CreateStandIn(std::string_view of, std::string_view name, int& handle) {
  handle = -1;
  if (std::uint16_t e = Strike()) return e;
  return under().CreateStandIn(of, name, handle);
}

std::uint16_t FaultyDos::Rename(std::string_view from, std::string_view to) {
  if (std::uint16_t e = Strike()) return e;
  return under().Rename(from, to);
}

std::uint16_t FaultyDos::Delete(std::string_view name) {
  if (std::uint16_t e = Strike()) return e;
  if (!write_room_) return under().Delete(name);
  // A file removed gives its room back to a disk with a write limit.
  const DiskStat st = fs_.disk().Stat(fs_.Resolve(name));
  const std::uint16_t e = under().Delete(name);
  if (!e && st.kind == DiskStat::kFile) *write_room_ += st.size;
  return e;
}

std::uint16_t FaultyDos::FindFirst(std::string_view pattern, std::uint8_t attr_mask,
                                   DirEntry& found) {
  if (std::uint16_t e = Strike()) return e;
  return under().FindFirst(pattern, attr_mask, found);
}

std::uint16_t FaultyDos::CurrentDir(std::uint8_t drive, std::string& dir) {
  if (std::uint16_t e = Strike()) return e;
  if (untold_dir_) return kDosPathNotFound;
  return under().CurrentDir(drive, dir);
}

std::uint16_t FaultyDos::ChangeDir(std::string_view dir) {
  if (std::uint16_t e = Strike()) return e;
  return under().ChangeDir(dir);
}

std::uint16_t FaultyDos::HoldCurrentDir(int& hold) {
  hold = -1;
  if (std::uint16_t e = Strike()) return e;
  return under().HoldCurrentDir(hold);
}

std::uint16_t FaultyDos::ReturnToDir(int hold) {
  if (std::uint16_t e = Strike()) {
    fs_.disk().ReleaseDir(hold);  // the hold goes either way
    return e;
  }
  return under().ReturnToDir(hold);
}

}  // namespace platform
