#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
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

// The path for a system call: "" is the current directory.
const char* Sys(const std::string& path) {
  return path.empty() ? "." : path.c_str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(Sys(path), &st) == 0;
}

bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(Sys(path), &st) == 0 && S_ISDIR(st.st_mode);
}

// No write permission bit for anyone: read-only, as the DOS attribute is.
bool ReadOnlyMode(mode_t mode) {
  return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// The entry of `dir` equal to `name` without regard to case: the exact
// spelling first, then the first in sorted order; nullopt when none is.
std::optional<std::string> FindNoCase(const std::string& dir, const std::string& name) {
  if (Exists(Join(dir, name))) return name;
  DIR* d = ::opendir(Sys(dir));
  if (!d) return std::nullopt;
  std::vector<std::string> hits;
  while (dirent* e = ::readdir(d)) {
    if (EqualNoCase(e->d_name, name)) hits.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (hits.empty()) return std::nullopt;
  std::sort(hits.begin(), hits.end());
  return hits.front();
}

bool EndsInExtensionDot(const std::string& part) {
  return part.size() > 1 && part.back() == '.' && part != "..";
}

// The on-disk name of the component `part` of `dir`: the name as written
// (with or without case), else, for a name ending in a dot, the name without
// it. nullopt when the directory holds neither.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& part) {
  if (part == "." || part == "..") return part;
  if (auto hit = FindNoCase(dir, part)) return hit;
  if (EndsInExtensionDot(part)) return FindNoCase(dir, part.substr(0, part.size() - 1));
  return std::nullopt;
}

// The name a missing component is created with: as written, less the dot
// that means "no extension".
std::string NewName(const std::string& part) {
  return EndsInExtensionDot(part) ? part.substr(0, part.size() - 1) : part;
}

bool HasWildcards(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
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

DosFs::DosFs(std::string cwd, bool real_chdir) : cwd_(std::move(cwd)), real_chdir_(real_chdir) {}

DosFs::~DosFs() {
  for (auto& [h, fd] : handles_) ::close(fd);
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
    if (drive) {
      auto it = roots_.find(letter);
      s.base = it != roots_.end() ? it->second : "/";
    } else {
      s.base = "/";
    }
  } else {
    s.base = real_chdir_ ? std::string() : cwd_;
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

std::string DosFs::ResolveParts(const Split& s, std::size_t count) const {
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

std::string DosFs::Resolve(std::string_view dos_name) const {
  Split s = SplitName(dos_name);
  return ResolveParts(s, s.parts.size());
}

std::string DosFs::ToDosForm(std::string_view linux_path) {
  std::string r(linux_path);
  std::replace(r.begin(), r.end(), '/', '\\');
  return r;
}

std::uint16_t DosFs::Open(std::string_view name, std::uint32_t flags, int& handle) {
  handle = -1;
  Split s = SplitName(name);
  if (s.parts.empty()) return kDosFileNotFound;
  std::string dir = ResolveParts(s, s.parts.size() - 1);
  if (!IsDir(dir)) return kDosPathNotFound;
  std::string path = ResolveParts(s, s.parts.size());
  int oflags = O_CLOEXEC;
  switch (flags & kOpenAccessMask) {
    case kOpenRead:
      oflags |= O_RDONLY;
      break;
    case kOpenWrite:
      oflags |= O_WRONLY;
      break;
    case kOpenReadWrite:
      oflags |= O_RDWR;
      break;
    default:
      return kDosBadAccessCode;
  }
  if (flags & kOpenCreate) oflags |= O_CREAT;
  if (flags & kOpenExclusive) oflags |= O_EXCL;
  if (flags & kOpenAppend) oflags |= O_APPEND;
  // Truncated only below, once the file is known to be writable.
  int fd = ::open(Sys(path), oflags, 0666);
  if (fd < 0) return DosErrorFromErrno(errno);
  // DOS cannot open a directory as a file, nor a read-only file for writing.
  struct stat st;
  bool writing = (flags & kOpenAccessMask) != kOpenRead;
  if (::fstat(fd, &st) == 0 &&
      (S_ISDIR(st.st_mode) || (writing && S_ISREG(st.st_mode) && ReadOnlyMode(st.st_mode)))) {
    ::close(fd);
    return kDosAccessDenied;
  }
  if ((flags & kOpenTruncate) && ::ftruncate(fd, 0) != 0) {
    std::uint16_t e = DosErrorFromErrno(errno);
    ::close(fd);
    return e;
  }
  handles_[fd] = fd;
  handle = fd;
  return kDosOk;
}

std::uint16_t DosFs::Read(int handle, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  if (!handles_.count(handle)) return kDosBadHandle;
  while (got < n) {
    ssize_t r = ::read(handle, static_cast<char*>(buf) + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return kDosOk;
}

std::uint16_t DosFs::Write(int handle, const void* buf, std::size_t n, std::size_t& put) {
  put = 0;
  if (!handles_.count(handle)) return kDosBadHandle;
  if (write_error_) return write_error_;
  while (put < n) {
    ssize_t r = ::write(handle, static_cast<const char*>(buf) + put, n - put);
    if (r < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    put += static_cast<std::size_t>(r);
  }
  return kDosOk;
}

std::uint16_t DosFs::Seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& pos) {
  if (!handles_.count(handle)) return kDosBadHandle;
  int whence = from == kSeekStart ? SEEK_SET : from == kSeekCurrent ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(handle, offset, whence);
  if (r < 0) return DosErrorFromErrno(errno);
  pos = r;
  return kDosOk;
}

std::uint16_t DosFs::Truncate(int handle) {
  if (!handles_.count(handle)) return kDosBadHandle;
  off_t at = ::lseek(handle, 0, SEEK_CUR);
  if (at < 0 || ::ftruncate(handle, at) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

std::uint16_t DosFs::Close(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kDosBadHandle;
  handles_.erase(it);
  if (::close(handle) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return kDosOk;
}

std::uint16_t DosFs::FindFirst(std::string_view pattern, std::uint8_t attr_mask, DirEntry& found) {
  Split s = SplitName(pattern);
  if (s.parts.empty()) return kDosNoMoreFiles;
  std::string dir = ResolveParts(s, s.parts.size() - 1);
  if (!IsDir(dir)) return kDosPathNotFound;
  const std::string& last = s.parts.back();

  auto admit = [&](const std::string& name) -> bool {
    std::string path = Join(dir, name);
    struct stat st;
    // A symbolic link to nothing is still an entry of the directory (which
    // then cannot be opened), as a file DOS cannot open is.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) return false;
    std::uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) attr |= kAttrDirectory;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= kAttrHidden;
    if (ReadOnlyMode(st.st_mode)) attr |= kAttrReadOnly;
    if (!S_ISDIR(st.st_mode)) attr |= kAttrArchive;
    // Hidden, system and directory entries qualify only when the mask names them.
    std::uint8_t special = attr & (kAttrHidden | kAttrSystem | kAttrDirectory);
    if ((special & attr_mask) != special) return false;
    found.name = name;
    found.attr = attr;
    found.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    return true;
  };

  if (!HasWildcards(last)) {
    std::optional<std::string> name = FindEntry(dir, last);
    if (!name) return kDosFileNotFound;
    return admit(*name) ? kDosOk : kDosFileNotFound;
  }
  DIR* d = ::opendir(Sys(dir));
  if (!d) return DosErrorFromErrno(errno);
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (WildcardMatch(last, n)) names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  for (const auto& n : names)
    if (admit(n)) return kDosOk;
  return kDosNoMoreFiles;
}

void DosFs::SelectDrive(std::uint8_t drive) {
  if (drive < 26) drive_ = drive;
}

std::uint16_t DosFs::CurrentDir(std::uint8_t drive, std::string& dir) const {
  (void)drive;  // every drive shares the one current directory of the process
  std::string d = cwd_;
  if (real_chdir_) {
    // The process's own, asked each time: a directory removed under the door
    // or deeper than the system's path limit has no name to tell.
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return kDosPathNotFound;
    d = buf;
  }
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (!d.empty() && d[0] == '/') d.erase(0, 1);
  dir = ToDosForm(d);
  return kDosOk;
}

std::uint16_t DosFs::ChangeDir(std::string_view dir) {
  if (dir.empty()) return kDosOk;
  std::string path = Resolve(dir);
  if (!IsDir(path)) return kDosPathNotFound;
  if (real_chdir_)
    return ::chdir(Sys(path)) == 0 ? std::uint16_t{kDosOk} : DosErrorFromErrno(errno);
  // Normalise "." and ".." so the kept directory stays readable.
  std::vector<std::string> parts;
  std::string part;
  for (char c : path + "/") {
    if (c == '/') {
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    } else {
      part += c;
    }
  }
  path.clear();
  for (auto& p : parts) path += "/" + p;
  if (path.empty()) path = "/";
  cwd_ = path;
  return kDosOk;
}

std::uint16_t DosFs::HoldCurrentDir(int& hold) {
  hold = -1;
  if (real_chdir_) {
    int fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return DosErrorFromErrno(errno);
    hold = fd;
    return kDosOk;
  }
  hold = next_hold_++;
  held_[hold] = cwd_;
  return kDosOk;
}

std::uint16_t DosFs::ReturnToDir(int hold) {
  if (real_chdir_) {
    if (hold < 0) return kDosBadHandle;
    int r = ::fchdir(hold);
    int e = errno;
    ::close(hold);
    return r == 0 ? std::uint16_t{kDosOk} : DosErrorFromErrno(e);
  }
  auto it = held_.find(hold);
  if (it == held_.end()) return kDosBadHandle;
  cwd_ = it->second;
  held_.erase(it);
  return kDosOk;
}

}  // namespace platform
