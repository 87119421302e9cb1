// The host's Disk over the Linux file system (open, read, write, list, the
// process's current directory and its holds), with errno mapped to DOS
// error codes; DosFs puts the DOS names on it for HostDos; see disk.h.
#include "platform/host/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/dosfs.h"

namespace platform {
namespace {

// The path for a system call: "" is the current directory.
const char* Sys(const std::string& path) {
  return path.empty() ? "." : path.c_str();
}

DiskStat FromStat(const struct stat& st) {
  DiskStat d;
  d.kind = S_ISREG(st.st_mode)   ? DiskStat::kFile
           : S_ISDIR(st.st_mode) ? DiskStat::kDir
                                 : DiskStat::kOther;
  d.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  d.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  d.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  d.device = static_cast<std::uint64_t>(st.st_dev);
  d.inode = static_cast<std::uint64_t>(st.st_ino);
  return d;
}

// Call it straight after the failing call, since any later library call may overwrite errno.
std::uint16_t Errno() {
  return DosErrorFromErrno(errno);
}

// Whether the file's extended attributes are at most security labels (which
// a new file in the same directory gets as well): no ACL, no user's own.
bool OnlySecurityLabels(const std::string& path) {
  const ssize_t size = ::llistxattr(Sys(path), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::string names(static_cast<std::size_t>(size), '\0');
  const ssize_t got = ::llistxattr(Sys(path), names.data(), names.size());
  if (got < 0) return false;
  names.resize(static_cast<std::size_t>(got));
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    if (names.compare(at, 9, "security.") != 0) return false;
    if (names.find('\0', at) == std::string::npos) break;
  }
  return true;
}

}  // namespace

// Follows links, so a link to a file reports the file itself. When nothing is found, the default
// DiskStat goes back.
DiskStat PosixDisk::Stat(const std::string& path) {
  struct stat st;
  if (::stat(Sys(path), &st) == 0) return FromStat(st);
  DiskStat d;
  if (::lstat(Sys(path), &st) == 0) d.kind = DiskStat::kOther;  // a link to nothing
  return d;
}

std::uint16_t PosixDisk::List(const std::string& dir, const NameVisitor& each) {
  DIR* d = ::opendir(Sys(dir));
  if (!d) return Errno();
  // readdir returns null both at the end and on failure; clearing errno first lets the two be told
  // apart.
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != ".." && !each(n)) break;
  }
  // Taken before closedir, which may change errno.
  std::uint16_t e = errno ? Errno() : std::uint16_t{kDosOk};
  ::closedir(d);
  return e;
}

std::uint16_t PosixDisk::Open(const std::string& path, std::uint32_t flags, int& fd) {
  fd = -1;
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
  // The process's umask takes bits off 0666 when a file is created.
  fd = ::open(Sys(path), oflags, 0666);
  return fd < 0 ? Errno() : std::uint16_t{kDosOk};
}

DiskStat PosixDisk::FileStat(int fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0) return FromStat(st);
  return {};
}

// Loops over short reads, so fewer than n bytes with kDosOk means end of file: asked for 512 with
// 200 left, it reads 200, then 0, and got is 200. On an error got still counts the bytes already
// read.
std::uint16_t PosixDisk::Read(int fd, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, static_cast<char*>(buf) + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Errno();
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return kDosOk;
}

std::uint16_t PosixDisk::Write(int fd, const void* buf, std::size_t n, std::size_t& put) {
  put = 0;
  while (put < n) {
    ssize_t r = ::write(fd, static_cast<const char*>(buf) + put, n - put);
    if (r < 0) {
      // A signal came before any byte was moved, so the same rest is tried again.
      if (errno == EINTR) continue;
      return Errno();
    }
    put += static_cast<std::size_t>(r);
  }
  return kDosOk;
}

// pos is set only on success.
std::uint16_t PosixDisk::Seek(int fd, std::int64_t offset, SeekFrom from, std::int64_t& pos) {
  int whence = from == kSeekStart ? SEEK_SET : from == kSeekCurrent ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(fd, offset, whence);
  if (r < 0) return Errno();
  pos = r;
  return kDosOk;
}

std::uint16_t PosixDisk::Truncate(int fd, std::uint64_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? std::uint16_t{kDosOk} : Errno();
}

std::uint16_t PosixDisk::Close(int fd) {
  // On Linux the descriptor is already released when close reports EINTR; a second close could hit
  // a number reused meanwhile.
  if (::close(fd) != 0 && errno != EINTR) return Errno();
  return kDosOk;
}

std::uint16_t PosixDisk::Sync(int fd) {
  return ::fdatasync(fd) == 0 ? std::uint16_t{kDosOk} : Errno();
}

std::uint16_t PosixDisk::Lock(int fd, bool lock) {
  struct flock fl {};
  fl.l_type = static_cast<short>(lock ? F_WRLCK : F_UNLCK);
  fl.l_whence = SEEK_SET;  // from 0, length 0: the whole file, however it grows
  while (::fcntl(fd, F_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    if (errno == EACCES || errno == EAGAIN) return kDosLockViolation;
    return Errno();
  }
  return kDosOk;
}

std::uint16_t PosixDisk::Rename(const std::string& from, const std::string& to) {
  return ::rename(Sys(from), Sys(to)) == 0 ? std::uint16_t{kDosOk} : Errno();
}

std::uint16_t PosixDisk::Unlink(const std::string& path) {
  return ::unlink(Sys(path)) == 0 ? std::uint16_t{kDosOk} : Errno();
}

// The new file gets the old one's owner, group and permission bits; where it
// could not be the same to whoever reads it by name (another owner the
// process may not give, a second link, extended attributes such as an ACL,
// a symbolic link in its place), it is not made at all.
std::uint16_t PosixDisk::CreateStandIn(const std::string& of, const std::string& path, int& fd) {
  fd = -1;
  struct stat st;
  if (::lstat(Sys(of), &st) != 0) return Errno();
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return kDosAccessDenied;
  if (!OnlySecurityLabels(of)) return kDosAccessDenied;
  fd = ::open(Sys(path), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Errno();
  struct stat made;
  bool same = ::fstat(fd, &made) == 0;
  if (same && (made.st_uid != st.st_uid || made.st_gid != st.st_gid))
    same = ::fchown(fd, st.st_uid, st.st_gid) == 0;
  if (same) same = ::fchmod(fd, st.st_mode & 07777) == 0;
  if (!same) {
    ::close(fd);
    ::unlink(Sys(path));
    fd = -1;
    return kDosAccessDenied;
  }
  return kDosOk;
}

std::uint16_t PosixDisk::ChangeDir(const std::string& path) {
  return ::chdir(Sys(path)) == 0 ? std::uint16_t{kDosOk} : Errno();
}

std::uint16_t PosixDisk::CurrentDir(std::string& path) {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return kDosPathNotFound;
  path = buf;
  return kDosOk;
}

// O_PATH needs no read permission on the directory, and the descriptor still refers to it after a
// rename. Each hold must end in one ReturnToDir or ReleaseDir.
std::uint16_t PosixDisk::HoldDir(int& hold) {
  hold = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return hold < 0 ? Errno() : std::uint16_t{kDosOk};
}

// Uses up the hold even when fchdir fails, so it must not be released afterwards.
std::uint16_t PosixDisk::ReturnToDir(int hold) {
  if (hold < 0) return kDosBadHandle;
  int r = ::fchdir(hold);
  // Saved because close may overwrite it.
  int e = errno;
  ::close(hold);
  return r == 0 ? std::uint16_t{kDosOk} : DosErrorFromErrno(e);
}

void PosixDisk::ReleaseDir(int hold) {
  if (hold >= 0) ::close(hold);
}

}  // namespace platform
