// DOS names over a Disk: name lookup without case, drive letters, handles,
// find-first and the current directory, and the mapping of errno to DOS
// error codes, for the host's and the virtual machine's DOS; see dosfs.h.
#include "platform/dosfs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

namespace platform {

std::uint16_t DosErrorFromErrno(int e) {
  switch (e) {
    case 0:
      return kDosOk;
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return kDosAccessDenied;
    case EBADF:
      return kDosBadHandle;
    case EEXIST:
      return kDosFileExists;
    case EINVAL:
      return kDosBadAccessCode;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kIoDiskWriteError;
    default:
      return kDosAccessDenied;
  }
}

namespace {

char Fold(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool MatchHere(std::string_view p, std::string_view t) {
  while (!p.empty()) {
    if (p[0] == '*') {
      p.remove_prefix(1);
      for (std::size_t i = 0; i <= t.size(); ++i)
        if (MatchHere(p, t.substr(i))) return true;
      return false;
    }
    if (t.empty()) return false;
    if (p[0] != '?' && Fold(p[0]) != Fold(t[0])) return false;
    p.remove_prefix(1);
    t.remove_prefix(1);
  }
  return t.empty();
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// `path` with its "." and ".." components and doubled slashes taken out,
// as far as the text alone says ("/.." is "/", a relative path keeps the
// ".." it starts with); "." when nothing is left. The same as
// std::filesystem's lexically_normal without a last slash, which would link
// the whole of the C++ library's locale code into the door and double the
// pages it touches to start.
std::string NormalPath(std::string_view path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, slash - at);
    at = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      if (absolute) continue;
    }
    parts.push_back(part);
  }
  std::string r = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) r += '/';
    r += parts[i];
  }
  return r.empty() ? "." : r;
}

bool EndsInExtensionDot(const std::string& part) {
  return part.size() > 1 && part.back() == '.' && part != "..";
}

// The name a missing component is created with: as written, less the dot
// that means "no extension".
std::string NewName(const std::string& part) {
  return EndsInExtensionDot(part) ? part.substr(0, part.size() - 1) : part;
}

bool HasWildcards(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

bool IsRead(std::uint32_t flags) {
  return (flags & kOpenAccessMask) == kOpenRead;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view text) {
  if (MatchHere(pattern, text)) return true;
  // "NAME.*" also finds "NAME" (no extension), as on DOS.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      text.find('.') == std::string_view::npos)
    return MatchHere(pattern.substr(0, pattern.size() - 2), text);
  return false;
}

DosFs::DosFs(std::unique_ptr<Disk> disk) : disk_(std::move(disk)) {}

DosFs::~DosFs() {
  for (int h : handles_) disk_->Close(h);
}

void DosFs::set_drive_root(char letter, std::string root) {
  roots_[Fold(letter)] = std::move(root);
}

DosFs::Split DosFs::SplitName(std::string_view name) const {
  Split s;
  bool drive =
      name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
  char letter = drive ? Fold(name[0]) : 0;
  if (drive) name.remove_prefix(2);
  bool absolute = !name.empty() && (name[0] == '\\' || name[0] == '/');
  if (absolute) {
    auto it = drive ? roots_.find(letter) : roots_.end();
    s.base = it != roots_.end() ? it->second : "/";
  }
  std::string part;
  auto flush = [&] {
    if (!part.empty()) s.parts.push_back(part);
    part.clear();
  };
  for (char c : name) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  return s;
}

// The entry of `dir` equal to `name` without regard to case: the exact
// spelling first, then the first in sorted order; nullopt when none is.
std::optional<std::string> DosFs::FindNoCase(const std::string& dir, const std::string& name,
                                             std::uint16_t* list_error) {
  if (Exists(Join(dir, name))) return name;
  std::optional<std::string> best;
  const std::uint16_t e = disk_->List(dir, [&](std::string_view n) {
    if (EqualNoCase(n, name) && (!best || n < *best)) best = std::string(n);
    return true;
  });
  if (e && list_error) *list_error = e;
  return best;
}

// The on-disk name of the component `part` of `dir`: the name as written
// (with or without case), else, for a name ending in a dot, the name without
// it. nullopt when the directory holds neither.
std::optional<std::string> DosFs::FindEntry(const std::string& dir, const std::string& part,
                                            std::uint16_t* list_error) {
  if (part == "." || part == "..") return part;
  if (auto hit = FindNoCase(dir, part, list_error)) return hit;
  if (EndsInExtensionDot(part)) return FindNoCase(dir, part.substr(0, part.size() - 1), list_error);
  return std::nullopt;
}

std::string DosFs::ResolveParts(const Split& s, std::size_t count) {
  std::string path = s.base;
  bool missing = false;  // below a missing component nothing is looked up
  for (std::size_t i = 0; i < count && i < s.parts.size(); ++i) {
    std::optional<std::string> hit;
    if (!missing) hit = FindEntry(path, s.parts[i]);
    missing = !hit;
    path = Join(path, hit ? *hit : NewName(s.parts[i]));
  }
  return path;
}

std::string DosFs::Resolve(std::string_view dos_name) {
  Split s = SplitName(dos_name);
  return ResolveParts(s, s.parts.size());
}

std::string DosFs::LinuxPath(std::string_view dos_name) {
  std::string path = Resolve(dos_name);
  std::string here;
  if (path.empty() || path[0] != '/') {
    if (disk_->CurrentDir(here) == kDosOk) path = Join(here, path);
  }
  return NormalPath(path);
}

std::string DosFs::ToDosForm(std::string_view linux_path) {
  std::string r(linux_path);
  std::replace(r.begin(), r.end(), '/', '\\');
  return r;
}

std::uint16_t DosFs::Open(std::string_view name, std::uint32_t flags, int& handle) {
  handle = -1;
  if ((flags & kOpenAccessMask) > kOpenReadWrite) return kDosBadAccessCode;
  Split s = SplitName(name);
  if (s.parts.empty()) return kDosFileNotFound;
  if (!IsDir(ResolveParts(s, s.parts.size() - 1))) return kDosPathNotFound;
  const std::string path = ResolveParts(s, s.parts.size());
  int fd = -1;
  if (std::uint16_t e = disk_->Open(path, flags & ~kOpenTruncate, fd)) return e;
  // DOS cannot open a directory as a file, nor a read-only file for writing;
  // the file is emptied only once it may be written.
  const DiskStat st = disk_->FileStat(fd);
  if (st.kind == DiskStat::kDir || (!IsRead(flags) && st.kind == DiskStat::kFile && st.read_only)) {
    disk_->Close(fd);
    return kDosAccessDenied;
  }
  if (flags & kOpenTruncate) {
    if (std::uint16_t e = disk_->Truncate(fd, 0)) {
      disk_->Close(fd);
      return e;
    }
  }
  handles_.insert(fd);
  handle = fd;
  return kDosOk;
}

std::uint16_t DosFs::Read(int handle, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  if (!handles_.count(handle)) return kDosBadHandle;
  return disk_->Read(handle, buf, n, got);
}

std::uint16_t DosFs::Write(int handle, const void* buf, std::size_t n, std::size_t& put) {
  put = 0;
  if (!handles_.count(handle)) return kDosBadHandle;
  std::uint16_t e = disk_->Write(handle, buf, n, put);
  if (e == kDosOk && put < n) e = kIoDiskWriteError;  // cut short: the disk is full
  return e;
}

std::uint16_t DosFs::Seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& pos) {
  if (!handles_.count(handle)) return kDosBadHandle;
  return disk_->Seek(handle, offset, from, pos);
}

std::uint16_t DosFs::Truncate(int handle) {
  if (!handles_.count(handle)) return kDosBadHandle;
  std::int64_t at = 0;
  if (std::uint16_t e = disk_->Seek(handle, 0, kSeekCurrent, at)) return e;
  return disk_->Truncate(handle, static_cast<std::uint64_t>(at));
}

std::uint16_t DosFs::Close(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kDosBadHandle;
  handles_.erase(it);
  return disk_->Close(handle);  // a failing close still lets the handle go
}

std::uint16_t DosFs::Commit(int handle) {
  if (!handles_.count(handle)) return kDosBadHandle;
  return disk_->Sync(handle);
}

std::uint16_t DosFs::LockFile(int handle, bool lock) {
  if (!handles_.count(handle)) return kDosBadHandle;
  return disk_->Lock(handle, lock);
}

std::uint16_t DosFs::SameFile(int handle, std::string_view name, bool& same) {
  same = false;
  if (!handles_.count(handle)) return kDosBadHandle;
  const DiskStat open = disk_->FileStat(handle);
  const DiskStat named = disk_->Stat(Resolve(name));
  same = named.kind == open.kind && named.kind != DiskStat::kNone && named.device == open.device &&
         named.inode == open.inode;
  return kDosOk;
}

std::uint16_t DosFs::CreateStandIn(std::string_view of, std::string_view name, int& handle) {
  handle = -1;
  int fd = -1;
  if (std::uint16_t e = disk_->CreateStandIn(Resolve(of), Resolve(name), fd)) return e;
  handles_.insert(fd);
  handle = fd;
  return kDosOk;
}

std::uint16_t DosFs::Rename(std::string_view from, std::string_view to) {
  return disk_->Rename(Resolve(from), Resolve(to));
}

std::uint16_t DosFs::Delete(std::string_view name) {
  const std::string path = Resolve(name);
  if (IsDir(path)) return kDosAccessDenied;
  return disk_->Unlink(path);
}

std::uint16_t DosFs::FindFirst(std::string_view pattern, std::uint8_t attr_mask, DirEntry& found) {
  Split s = SplitName(pattern);
  if (s.parts.empty()) return kDosNoMoreFiles;
  std::string dir = ResolveParts(s, s.parts.size() - 1);
  if (!IsDir(dir)) return kDosPathNotFound;
  const std::string& last = s.parts.back();

  auto admit = [&](const std::string& name) -> bool {
    // A symbolic link to nothing is still an entry of the directory (which
    // then cannot be opened), as a file DOS cannot open is.
    const DiskStat st = disk_->Stat(Join(dir, name));
    if (st.kind == DiskStat::kNone) return false;
    const bool is_dir = st.kind == DiskStat::kDir;
    std::uint8_t attr = 0;
    if (is_dir) attr |= kAttrDirectory;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= kAttrHidden;
    if (st.read_only) attr |= kAttrReadOnly;
    if (!is_dir) attr |= kAttrArchive;
    // Hidden, system and directory entries qualify only when the mask names them.
    std::uint8_t special = attr & (kAttrHidden | kAttrSystem | kAttrDirectory);
    if ((special & attr_mask) != special) return false;
    found.name = name;
    found.attr = attr;
    found.size = st.size;
    found.mtime_ns = st.mtime_ns;
    return true;
  };

  if (!HasWildcards(last)) {
    // A directory that cannot be read gives no answer about the name: its
    // error, not "not found".
    std::uint16_t unlisted = kDosOk;
    std::optional<std::string> name = FindEntry(dir, last, &unlisted);
    if (!name) return unlisted ? unlisted : std::uint16_t{kDosFileNotFound};
    return admit(*name) ? kDosOk : kDosFileNotFound;
  }
  std::vector<std::string> names;
  if (std::uint16_t e = disk_->List(dir, [&](std::string_view n) {
        if (WildcardMatch(last, n)) names.emplace_back(n);
        return true;
      }))
    return e;
  std::sort(names.begin(), names.end());
  for (const auto& n : names)
    if (admit(n)) return kDosOk;
  return kDosNoMoreFiles;
}

void DosFs::SelectDrive(std::uint8_t drive) {
  if (drive < 26) drive_ = drive;
}

std::uint16_t DosFs::CurrentDir(std::uint8_t drive, std::string& dir) {
  (void)drive;  // every drive shares the one current directory
  // Asked each time: a directory removed under the door, or deeper than the
  // system's path limit, has no name to tell.
  std::string d;
  if (std::uint16_t e = disk_->CurrentDir(d)) return e;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (!d.empty() && d[0] == '/') d.erase(0, 1);
  dir = ToDosForm(d);
  return kDosOk;
}

std::uint16_t DosFs::ChangeDir(std::string_view dir) {
  if (dir.empty()) return kDosOk;
  std::string path = Resolve(dir);
  if (!IsDir(path)) return kDosPathNotFound;
  return disk_->ChangeDir(path);
}

std::uint16_t DosFs::HoldCurrentDir(int& hold) {
  hold = -1;
  return disk_->HoldDir(hold);
}

std::uint16_t DosFs::ReturnToDir(int hold) {
  return disk_->ReturnToDir(hold);
}

}  // namespace platform
