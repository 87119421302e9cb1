// The whole virtual PC for tests: clock, DOS over a disk in memory, FOSSIL,
// video, multiplex and console. Constructing one installs it, with the disk's
// faults (`faults`) over its DOS: every file call of the program goes through
// the schedule a test sets there.
//
// Layout of its disk: drive C: is the disk's root; the door's executable is
// C:\DOOR\TVTAG.EXE (so its own directory is /DOOR) and the current
// directory is the node directory /NODE.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/virtual/console.h"
#include "platform/virtual/disk.h"
#include "platform/virtual/dos.h"
#include "platform/virtual/faulty_dos.h"
#include "platform/virtual/fossil.h"
#include "platform/virtual/multiplex.h"
#include "platform/virtual/video.h"

namespace platform {

class VirtualMachine {
 public:
  VirtualMachine();
  ~VirtualMachine();
  VirtualMachine(const VirtualMachine&) = delete;
  VirtualMachine& operator=(const VirtualMachine&) = delete;

  void Install();

  // Files on the disk, by exact path from its root ("NODE/MSGTMP"); these
  // bypass the DOS rules, the capacity and read-only files.
  void WriteFile(std::string_view rel, std::string_view bytes);  // directories made on the way
  std::string ReadFile(std::string_view rel) const;              // "" when there is no such file
  bool FileExists(std::string_view rel) const;                   // a file or a directory
  bool IsDir(std::string_view rel) const;
  void MakeDir(std::string_view rel);  // with the directories on the way
  void Remove(std::string_view rel);   // a file, or a directory with all it holds
  std::vector<std::string> ListDir(std::string_view rel) const;  // sorted names
  void SetReadOnly(std::string_view rel, bool read_only = true);
  // The disk's paths of its root and the two directories, as the machine's
  // LinuxPath names them ("" + "/BBS" is the disk's /BBS).
  std::string root() const { return ""; }
  std::string door_dir() const { return "/DOOR"; }
  std::string node_dir() const { return "/NODE"; }

  MemoryDisk& disk() { return dos.disk(); }
  const MemoryDisk& disk() const { return dos.disk(); }

  VirtualClock clock;
  VirtualConsole console;
  VirtualDos dos;
  // Over dos: the DOS the machine installs.
  FaultyDos faults{dos, [this](const std::string& path) { disk().Remove(path); }};
  VirtualFossil fossil;
  VirtualVideo video;
  VirtualMultiplex multiplex;
};

}  // namespace platform
