// The virtual machine's disk in memory: directories, files, read-only
// entries, times from the virtual clock and a capacity, behind the Disk
// operations and the tests' direct API; see disk.h.
#include "platform/virtual/disk.h"

#include <algorithm>
#include <cstring>

namespace platform {

// Keeps a whole file system as a tree of shared nodes, where a directory maps names to its entries
// and a file holds its bytes. Path calls go through Walk, which starts at the root or the current
// directory; handle calls look their number up in open_ and work on the node directly. Because
// open files, holds and the current directory share ownership of nodes, an entry can leave the
// tree while its node lives on, marked removed. Every file's size counts towards used_, which
// Write checks against the capacity, so code that adds, resizes or detaches files must keep that
// sum in step.
struct MemoryDisk::Node {
  bool dir = false;
  std::string data;                                     // a file's bytes
  std::map<std::string, NodePtr, std::less<>> entries;  // a directory's
  std::weak_ptr<Node> parent;                           // none for the root and for removed nodes
  std::string name;
  bool read_only = false;
  bool removed = false;
  std::int64_t mtime_ns = 0;
};

namespace {

// The components of a path, without empty ones and ".".
std::vector<std::string_view> Components(std::string_view path) {
  // The parts are views into the caller's string and last only as long as it does. "/a//./b" gives
  // "a" and "b"; ".." is kept, since only a caller that knows the tree can resolve it.
  std::vector<std::string_view> out;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") out.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

}  // namespace

MemoryDisk::MemoryDisk(const VirtualClock& clock) : clock_(clock), root_(std::make_shared<Node>()) {
  root_->dir = true;
  cwd_ = root_;
}

// Directories own their entries and parents are weak, so nothing cycles and
// the tree goes with the root.
MemoryDisk::~MemoryDisk() = default;

void MemoryDisk::Touch(Node& node) const {
  // The clock counts milliseconds and the node nanoseconds, so 5 ms is stored as 5,000,000.
  node.mtime_ns = clock_.millis() * 1'000'000;
}

// With parent_only the last component is split off and not looked up, so Open and Rename can name
// an entry that does not exist yet. Otherwise the result may be a file or a removed directory, and
// callers check for that themselves. An empty path gives the current directory.
MemoryDisk::NodePtr MemoryDisk::Walk(std::string_view path, bool parent_only, std::string* last,
                                     std::uint16_t* error) const {
  NodePtr at = !path.empty() && path[0] == '/' ? root_ : cwd_;
  std::vector<std::string_view> parts = Components(path);
  std::size_t walk = parts.size();
  if (parent_only) {
    if (parts.empty()) {
      *error = kDosFileNotFound;
      return nullptr;
    }
    --walk;
    *last = std::string(parts.back());
  }
  for (std::size_t i = 0; i < walk; ++i) {
    if (!at->dir) {
      *error = kDosPathNotFound;  // a file in the way (ENOTDIR)
      return nullptr;
    }
    if (parts[i] == "..") {
      // A removed directory has lost its parent link, so without this test it would pass for the
      // root below and ".." would stay where it is.
      if (at->removed) {
        *error = kDosFileNotFound;
        return nullptr;
      }
      if (NodePtr up = at->parent.lock()) at = up;  // the root's ".." is the root
      continue;
    }
    auto it = at->entries.find(parts[i]);
    if (it == at->entries.end()) {
      *error = kDosFileNotFound;
      return nullptr;
    }
    at = it->second;
  }
  // The loop tests a node only before stepping through it, so the directory it ends on is checked
  // here. Refusing a removed one keeps new entries out of a directory that no path reaches.
  if (parent_only && (!at->dir || at->removed)) {
    *error = at->dir ? kDosFileNotFound : kDosPathNotFound;
    return nullptr;
  }
  return at;
}

MemoryDisk::NodePtr MemoryDisk::Lookup(std::string_view path) const {
  std::uint16_t e = 0;
  return Walk(path, false, nullptr, &e);
}

DiskStat MemoryDisk::Stat(const std::string& path) {
  return StatOf(path);
}

DiskStat MemoryDisk::StatOf(std::string_view path) const {
  DiskStat st;
  NodePtr n = Lookup(path);
  if (!n) return st;
  st.kind = n->dir ? DiskStat::kDir : DiskStat::kFile;
  st.size = n->dir ? 0 : n->data.size();
  st.read_only = n->read_only;
  st.mtime_ns = n->mtime_ns;
  // The node's address serves as its identity: Rename moves the node itself, so the number
  // survives a rename, while a file put in its place has another one as long as both nodes live.
  st.inode = reinterpret_cast<std::uintptr_t>(n.get());
  return st;
}

std::uint16_t MemoryDisk::List(const std::string& dir, const NameVisitor& each) {
  std::uint16_t e = 0;
  NodePtr n = Walk(dir, false, nullptr, &e);
  if (!n) return e;
  if (!n->dir) return kDosPathNotFound;
  if (n->removed) return kDosFileNotFound;  // a removed directory cannot be read
  // The visitor runs while the map is being iterated, so it must not remove the entry it is called
  // for. Its returning false ends the listing early, which still counts as success.
  for (const auto& [name, node] : n->entries)
    if (!each(name)) break;
  return kDosOk;
}

std::uint16_t MemoryDisk::Open(const std::string& path, std::uint32_t flags, int& fd) {
  fd = -1;
  if ((flags & kOpenAccessMask) > kOpenReadWrite) return kDosBadAccessCode;
  std::string name;
  std::uint16_t e = 0;
  NodePtr dir = Walk(path, true, &name, &e);
  if (!dir) return e;
  NodePtr node;
  // No directory stores an entry called "..", so this name has to be resolved by a full walk.
  if (name == "..") {
    node = Lookup(path);
  } else {
    auto it = dir->entries.find(name);
    if (it != dir->entries.end()) node = it->second;
  }
  if (node) {
    if ((flags & kOpenCreate) && (flags & kOpenExclusive)) return kDosFileExists;
    // A directory can be opened for reading only, and Read then refuses its handle; this keeps
    // Write and Truncate away from directory nodes.
    if (node->dir && (flags & kOpenAccessMask) != kOpenRead) return kDosAccessDenied;
  } else {
    if (!(flags & kOpenCreate)) return kDosFileNotFound;
    node = std::make_shared<Node>();
    node->parent = dir;
    node->name = name;
    Touch(*node);
    dir->entries[name] = node;
  }
  // Numbers only count up and are not reused, so a handle used after Close gets kDosBadHandle
  // instead of reaching another file.
  fd = next_fd_++;
  open_[fd] = OpenFile{node, 0, flags};
  return kDosOk;
}

DiskStat MemoryDisk::FileStat(int fd) {
  DiskStat st;
  auto it = open_.find(fd);
  if (it == open_.end()) return st;
  const Node& n = *it->second.node;
  st.kind = n.dir ? DiskStat::kDir : DiskStat::kFile;
  st.size = n.dir ? 0 : n.data.size();
  st.read_only = n.read_only;
  st.mtime_ns = n.mtime_ns;
  st.inode = reinterpret_cast<std::uintptr_t>(&n);
  return st;
}

std::uint16_t MemoryDisk::Read(int fd, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  auto it = open_.find(fd);
  if (it == open_.end()) return kDosBadHandle;
  OpenFile& f = it->second;
  if ((f.flags & kOpenAccessMask) == kOpenWrite) return kDosAccessDenied;
  if (f.node->dir) return kDosAccessDenied;
  const std::string& data = f.node->data;
  // At or past the end nothing is copied and the call still succeeds; got staying 0 is how the
  // caller sees the end of the file.
  if (f.pos < data.size()) {
    got = std::min<std::size_t>(n, data.size() - f.pos);
    std::memcpy(buf, data.data() + f.pos, got);
    f.pos += got;
  }
  return kDosOk;
}

std::uint16_t MemoryDisk::Write(int fd, const void* buf, std::size_t n, std::size_t& put) {
  put = 0;
  auto it = open_.find(fd);
  if (it == open_.end()) return kDosBadHandle;
  OpenFile& f = it->second;
  if ((f.flags & kOpenAccessMask) == kOpenRead) return kDosAccessDenied;
  std::string& data = f.node->data;
  // The position moves to the end before each write, so appending handles on the same file do not
  // overwrite one another, whatever Seek did before.
  if (f.flags & kOpenAppend) f.pos = data.size();
  // Bytes beyond the end need room on the disk; what does not fit is cut.
  const std::uint64_t end = f.pos + n;
  const std::uint64_t growth = end > data.size() ? end - data.size() : 0;
  // The direct API ignores the capacity, and the capacity can be lowered later, so used_ may
  // exceed it; the min makes the room 0 then instead of letting the unsigned subtraction wrap.
  const std::uint64_t room = capacity_ - std::min(capacity_, used_);
  std::size_t take = n;
  // Only growth costs room; overwriting is free. With 10 bytes in the file, position 8, n = 5 and
  // 1 byte of room, end is 13 and growth 3, so take is 5 - (3 - 1) = 3: two bytes overwritten and
  // one added.
  if (growth > room) take = static_cast<std::size_t>(n - (growth - room));
  if (take > 0) {
    if (f.pos + take > data.size()) {
      used_ += f.pos + take - data.size();
      // If the position lies past the old end, resize fills the gap with zero bytes, and those
      // count in used_ too.
      data.resize(f.pos + take);
    }
    std::memcpy(data.data() + f.pos, buf, take);
    f.pos += take;
    Touch(*f.node);
  }
  put = take;
  return take == n ? std::uint16_t{kDosOk} : std::uint16_t{kIoDiskWriteError};
}

std::uint16_t MemoryDisk::Seek(int fd, std::int64_t offset, SeekFrom from, std::int64_t& pos) {
  auto it = open_.find(fd);
  if (it == open_.end()) return kDosBadHandle;
  OpenFile& f = it->second;
  std::int64_t base = from == kSeekStart     ? 0
                      : from == kSeekCurrent ? static_cast<std::int64_t>(f.pos)
                                             : static_cast<std::int64_t>(f.node->data.size());
  if (base + offset < 0) return kDosBadAccessCode;  // EINVAL
  // A position past the end is accepted and leaves the file's size alone until something is
  // written there.
  f.pos = static_cast<std::uint64_t>(base + offset);
  pos = base + offset;
  return kDosOk;
}

std::uint16_t MemoryDisk::Truncate(int fd, std::uint64_t size) {
  auto it = open_.find(fd);
  if (it == open_.end()) return kDosBadHandle;
  OpenFile& f = it->second;
  if ((f.flags & kOpenAccessMask) == kOpenRead) return kDosAccessDenied;
  std::string& data = f.node->data;
  // Detach has already taken a removed file's bytes out of used_, so resizing it through an open
  // handle must not count them again.
  if (!f.node->removed) {
    if (size > data.size()) {
      used_ += size - data.size();
    } else {
      used_ -= data.size() - size;
    }
  }
  data.resize(size);
  Touch(*f.node);
  return kDosOk;
}

std::uint16_t MemoryDisk::Close(int fd) {
  return open_.erase(fd) ? std::uint16_t{kDosOk} : std::uint16_t{kDosBadHandle};
}

std::uint16_t MemoryDisk::Sync(int fd) {
  return open_.count(fd) ? std::uint16_t{kDosOk} : std::uint16_t{kDosBadHandle};
}

std::uint16_t MemoryDisk::Lock(int fd, bool lock) {
  auto it = open_.find(fd);
  if (it == open_.end()) return kDosBadHandle;
  if (!lock) return kDosOk;
  // The holder is matched by node, not by path, so the lock follows a renamed file. With no holder
  // set, lock() gives null, which equals no open file's node.
  if (locked_elsewhere_.lock() == it->second.node) {
    if (clock_.millis() < locked_until_ms_) return kDosLockViolation;
    // The holder is cleared and the callback moved out before it runs, so it runs once, and a
    // callback that calls LockElsewhere again does not have its new holder wiped here.
    locked_elsewhere_.reset();
    if (auto release = std::move(on_release_)) release(*this);
  }
  return kDosOk;
}

void MemoryDisk::LockElsewhere(std::string_view path, std::int64_t until_ms,
                               std::function<void(MemoryDisk&)> release) {
  // The weak reference does not keep the file alive; a path that leads nowhere simply sets no
  // holder.
  locked_elsewhere_ = Lookup(path);
  locked_until_ms_ = until_ms;
  on_release_ = std::move(release);
}

std::uint16_t MemoryDisk::Rename(const std::string& from, const std::string& to) {
  std::uint16_t e = 0;
  std::string from_name, to_name;
  NodePtr from_dir = Walk(from, true, &from_name, &e);
  if (!from_dir) return e;
  NodePtr to_dir = Walk(to, true, &to_name, &e);
  if (!to_dir) return e;
  auto it = from_dir->entries.find(from_name);
  if (it == from_dir->entries.end()) return kDosFileNotFound;
  NodePtr node = it->second;
  auto old = to_dir->entries.find(to_name);
  if (old != to_dir->entries.end()) {
    // Renaming an entry onto itself must change nothing; going on would detach the very node being
    // moved.
    if (old->second == node) return kDosOk;
    if (old->second->dir || node->dir) return kDosAccessDenied;
    Detach(old->second);  // what a reader of the old file still has open stays readable
  }
  // The local pointer in node keeps the file alive between leaving the old directory and entering
  // the new one.
  from_dir->entries.erase(from_name);
  node->name = to_name;
  node->parent = to_dir;
  to_dir->entries[to_name] = node;
  return kDosOk;
}

std::uint16_t MemoryDisk::Unlink(const std::string& path) {
  NodePtr n = Lookup(path);
  if (!n) return kDosFileNotFound;
  // This refusal is what sets Unlink apart from Remove, which takes a directory with its whole
  // contents.
  if (n->dir) return kDosAccessDenied;
  return Remove(path);
}

std::uint16_t MemoryDisk::CreateStandIn(const std::string& of, const std::string& path, int& fd) {
  fd = -1;
  NodePtr model = Lookup(of);
  if (!model) return kDosFileNotFound;
  if (model->dir || refuse_stand_in_) return kDosAccessDenied;
  if (std::uint16_t e = Open(path, kOpenWrite | kOpenCreate | kOpenExclusive, fd)) return e;
  // The attribute is copied after the new file is opened, and the handle in fd stays writable
  // because Write looks at the handle's flags, not at read_only.
  open_[fd].node->read_only = model->read_only;
  return kDosOk;
}

std::uint16_t MemoryDisk::ChangeDir(const std::string& path) {
  std::uint16_t e = 0;
  NodePtr n = Walk(path, false, nullptr, &e);
  if (!n) return e;
  if (!n->dir) return kDosPathNotFound;
  cwd_ = n;
  return kDosOk;
}

std::uint16_t MemoryDisk::CurrentDir(std::string& path) {
  std::vector<const Node*> chain;
  // Climbs from the current directory to the root, collecting nodes from the innermost out; the
  // reverse pass below turns b, a into "/a/b". At the root the chain is empty and the path becomes
  // "/".
  for (NodePtr n = cwd_; n != root_; n = n->parent.lock()) {
    if (!n || n->removed) return kDosPathNotFound;  // removed: no name to tell
    chain.push_back(n.get());
  }
  path.clear();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += "/" + (*it)->name;
  if (path.empty()) path = "/";
  return kDosOk;
}

std::uint16_t MemoryDisk::HoldDir(int& hold) {
  hold = next_hold_++;
  // The hold keeps the node, not its path, so returning works even after the directory was renamed
  // or removed.
  holds_[hold] = cwd_;
  return kDosOk;
}

std::uint16_t MemoryDisk::ReturnToDir(int hold) {
  auto it = holds_.find(hold);
  if (it == holds_.end()) return kDosBadHandle;
  cwd_ = it->second;
  holds_.erase(it);
  return kDosOk;
}

// The entry in the parent's map is left alone: the caller must erase or overwrite it, or a removed
// node stays reachable by name. Children are detached first, so each file's bytes leave used_ and
// open handles find their node marked removed.
void MemoryDisk::Detach(const NodePtr& node) {
  if (node->dir) {
    for (auto& [name, child] : node->entries) Detach(child);
    node->entries.clear();
  } else {
    used_ -= std::min<std::uint64_t>(used_, node->data.size());
  }
  node->removed = true;
  node->parent.reset();
}

std::uint16_t MemoryDisk::Remove(const std::string& path) {
  std::uint16_t e = 0;
  NodePtr n = Walk(path, false, nullptr, &e);
  if (!n) return e;
  if (n == root_) return kDosAccessDenied;
  // Goes by the node's own name rather than the path's last component, so paths ending in "." or
  // ".." erase the right entry; Rename must therefore keep name and parent up to date.
  if (NodePtr parent = n->parent.lock()) parent->entries.erase(n->name);
  Detach(n);
  return kDosOk;
}

void MemoryDisk::MakeDirs(std::string_view path) {
  NodePtr at = !path.empty() && path[0] == '/' ? root_ : cwd_;
  for (std::string_view part : Components(path)) {
    if (part == "..") continue;
    auto& slot = at->entries[std::string(part)];
    if (!slot || !slot->dir) {
      // A file in the way is replaced by a directory; detaching it first gives its bytes back to
      // used_.
      if (slot) Detach(slot);
      slot = std::make_shared<Node>();
      slot->dir = true;
      slot->parent = at;
      slot->name = std::string(part);
      Touch(*slot);
    }
    at = slot;
  }
}

void MemoryDisk::WriteFile(std::string_view path, std::string_view bytes) {
  const std::size_t slash = path.rfind('/');
  // "/a/b" splits into "/a" and "b", and "/b" into "/" and "b"; the slash is kept there because an
  // empty directory part means the current directory.
  std::string_view dir = slash == std::string_view::npos ? std::string_view()
                         : slash == 0                    ? std::string_view("/")
                                                         : path.substr(0, slash);
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  MakeDirs(dir);
  NodePtr parent = Lookup(dir);
  NodePtr& slot = parent->entries[name];
  if (slot && slot->dir) {
    Detach(slot);
    slot.reset();
  }
  if (!slot) {
    slot = std::make_shared<Node>();
    slot->parent = parent;
    slot->name = name;
  }
  // An existing file keeps its node, so open handles see the new bytes; its old size leaves used_
  // before the new one is added.
  used_ -= std::min<std::uint64_t>(used_, slot->data.size());
  slot->data.assign(bytes);
  used_ += bytes.size();
  Touch(*slot);
}

std::optional<std::string> MemoryDisk::ReadFile(std::string_view path) const {
  NodePtr n = Lookup(path);
  if (!n || n->dir) return std::nullopt;
  return n->data;
}

bool MemoryDisk::SetReadOnly(std::string_view path, bool read_only) {
  NodePtr n = Lookup(path);
  if (!n) return false;
  n->read_only = read_only;
  return true;
}

std::vector<std::string> MemoryDisk::ListDir(std::string_view path) const {
  std::vector<std::string> names;
  NodePtr n = Lookup(path);
  if (!n || !n->dir) return names;
  for (const auto& [name, node] : n->entries) names.push_back(name);
  return names;  // std::map keeps them sorted
}

}  // namespace platform
