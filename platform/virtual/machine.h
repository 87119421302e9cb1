// The whole virtual PC for tests: clock, DOS over a temporary directory,
// FOSSIL, video, multiplex and console. Constructing one installs it; the
// temporary directory goes away with it.
//
// Layout of the temporary tree: drive C: is its root; the door's executable is
// C:\DOOR\TVTAG.EXE (so its own directory is <root>/DOOR) and the current
// directory is the node directory <root>/NODE.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/virtual/console.h"
#include "platform/virtual/dos.h"
#include "platform/virtual/fossil.h"
#include "platform/virtual/multiplex.h"
#include "platform/virtual/video.h"

namespace platform {

class VirtualMachine {
  std::string root_;  // first: the devices below are built on it

 public:
  VirtualMachine();
  ~VirtualMachine();
  VirtualMachine(const VirtualMachine&) = delete;
  VirtualMachine& operator=(const VirtualMachine&) = delete;

  void Install();

  const std::string& root() const { return root_; }
  std::string door_dir() const { return root_ + "/DOOR"; }
  std::string node_dir() const { return root_ + "/NODE"; }

  // Files in the tree, by Linux path relative to the root ("NODE/MSGTMP").
  void WriteFile(std::string_view rel, std::string_view bytes) const;
  std::string ReadFile(std::string_view rel) const;
  bool FileExists(std::string_view rel) const;

  VirtualClock clock;
  VirtualConsole console;
  VirtualDos dos;
  VirtualFossil fossil;
  VirtualVideo video;
  VirtualMultiplex multiplex;

 private:
  static std::string MakeRoot();
};

}  // namespace platform
