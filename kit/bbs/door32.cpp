// Reading DOOR32.SYS into DoorInfo and handing its connection handle to the
// FOSSIL; GetDorinfo calls them.
#include "kit/bbs/door32.h"

#include <array>
#include <string>

#include "kit/bbs/dropfile.h"
#include "kit/bbs/node.h"
#include "kit/bbs/startup.h"
#include "kit/console/textutil.h"
#include "kit/core/debuglog.h"
#include "kit/core/door_info.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "kit/io/fossil_ext.h"
#include "platform/services.h"
#include "platform/textfile.h"

namespace kit {
namespace {

constexpr const char* kBaudSuffix = " BAUD,N,8,1";
constexpr std::int32_t kCommLocal = 0;
constexpr std::int32_t kCommSerial = 1;
constexpr std::int32_t kCommTelnet = 2;
constexpr std::int32_t kLastEmulation = 4;  // max graphics
constexpr std::int32_t kLastNode = 999;     // THISNODE holds three digits
constexpr std::size_t kNodeDigits = 3;

// What the last ReadDoor32 found on lines 1 and 2.
struct Door32Line {
  bool read = false;        // ReadDoor32 has run
  std::int32_t comm = -1;   // the comm type, -1 when it is no number
  bool has_handle = false;  // line 2 holds a handle
  std::uint32_t handle = 0;
};
Door32Line g_line;

using Lines = std::array<Text<255>, kDoor32Lines>;

Text<255> FileIn(const Text<255>& path) {
  return path.empty() ? Text<255>(kDoor32File) : LocateDir(path) + kDoor32File;
}

// Lines 1 to `count`, trimmed; the number of lines the file really has.
std::size_t ReadLines(const Text<255>& name, Lines& line, std::size_t count) {
  platform::TextFile f;
  CheckFileIo(f.Reset(name));
  const std::size_t present = ReadDropFileLines(f, std::span(line).first(count));
  for (std::size_t i = 0; i < count; ++i) line[i] = TrimLeft(TrimRight(line[i]));
  CheckIo(f.Close());
  return present;
}

// Lines 1 and 2 into a Door32Line, with the sysop told what is wrong with them.
Door32Line CommLines(const Lines& line) {
  Door32Line d;
  std::int32_t v = 0;
  std::uint16_t err = 0;
  if (StrToNum(line[0], v, err)) d.comm = v;
  if (d.comm != kCommLocal && d.comm != kCommSerial && d.comm != kCommTelnet) {
    SysopNotice("DOOR32.SYS line 1 is \"" + line[0].str() +
                "\", not a comm type (0 local, 1 serial, 2 telnet)");
    return d;
  }
  if (d.comm == kCommLocal) return d;
  if (StrToNum(line[1], v, err) && v >= 0) {
    d.has_handle = true;
    d.handle = static_cast<std::uint32_t>(v);
  } else if (line[1] == "-1") {
    // No handle: the BBS keeps the socket and relays the caller to the
    // door's standard I/O (ENiGMA's comm type 2, Synchronet's type 0).
    LogDebug("No handle (-1): the caller is where the BBS put the door's standard I/O");
  } else {
    SysopNotice("DOOR32.SYS line 2 is \"" + line[1].str() + "\", not the caller's handle");
  }
  return d;
}

bool GivesNode() {
  for (const std::string& p : platform::dos().Params())
    if (IsNodeParam(p)) return false;
  return true;
}

}  // namespace

void ReadDoor32(const Text<255>& path) {
  Text<255> name = FileIn(path);
  if (!path.empty()) LogDebug("Looking for " + name);
  if (!FileExists(name)) {
    LogDebug("Could not find " + name);
    EndRun(kExitNoDropFile);
  }
  LogDebug("Reading Door32.Sys");
  Lines line;
  const std::size_t present = ReadLines(name, line, kDoor32Lines);
  if (present < kDoor32Lines)
    SysopNotice("DOOR32.SYS has " + std::to_string(present) + " of its " +
                std::to_string(kDoor32Lines) + " lines; the missing ones read as empty");

  LogDebug("Comm Type : |" + line[0] + "|");
  LogDebug("Handle : |" + line[1] + "|");
  g_line = CommLines(line);
  g_line.read = true;
  DoorInfo.LocalMode = g_line.comm == kCommLocal;
  if (DoorInfo.LocalMode) {
    LogDebug("Local Mode");
  } else {
    DoorInfo.ComPort = 0;  // COM1: the port the handle goes to
  }

  DoorInfo.BaudString = line[2] + kBaudSuffix;
  DoorInfo.BbsName = line[3].empty() ? Text<255>("BBS") : line[3];
  DoorInfo.SysopFirstName = "Sysop";
  DoorInfo.SysopLastName.clear();
  DoorInfo.SysopName = "Sysop";
  DoorInfo.UserName = line[5].empty() ? line[6] : line[5];
  SplitUserName();
  DoorInfo.Location = "Unknown";
  DoorInfo.SecurityLevel = static_cast<std::uint16_t>(NumOf(line[7]));
  DoorInfo.TimeLeft = static_cast<std::int16_t>(NumOf(line[8]));
  const std::int32_t emulation = NumOf(line[9]);
  DoorInfo.Ansi = emulation >= 1 && emulation <= kLastEmulation;

  const std::int32_t node = NumOf(line[10]);
  LogDebug("Node : |" + line[10] + "|");
  if (node >= 1 && node <= kLastNode && GivesNode()) {
    std::string digits = std::to_string(node);
    const Text<3> thisnode = std::string(kNodeDigits - digits.size(), '0') + digits;
    // Said in the log kept so far; the rest goes to the new node's log.
    LogDebug("THISNODE = " + thisnode + " from Door32.Sys: DEBUG" + thisnode + ".MXD goes on");
    DoorInfo.THISNODE = thisnode;
  }
  LogDebug("Successfully read Door32.Sys");
}

void HandOverDoor32Handle(const Text<255>& path) {
  if (DoorInfo.LocalMode) return;
  Door32Line d = g_line;
  if (!d.read) {
    // Another drop file was read: a DOOR32.SYS beside it may still say
    // where the caller is.
    Text<255> name = FileIn(path);
    if (!FileExists(name)) return;
    LogDebug("Reading the caller's handle from " + name);
    Lines line;
    ReadLines(name, line, 2);
    d = CommLines(line);
  }
  if (!d.has_handle) return;
  const bool socket = d.comm == kCommTelnet;
  const std::string handle = std::to_string(d.handle);
  if (FossilHandOver(DoorInfo.ComPort, socket ? HandedKind::kSocket : HandedKind::kSerial,
                     d.handle)) {
    LogDebug("Handle " + handle + " handed to the FOSSIL");
  } else {
    SysopNotice("DOOR32.SYS gives the caller's handle " + handle + ", which is not an open " +
                (socket ? "socket" : "serial line or terminal"));
  }
}

void ResetDoor32State() {
  g_line = Door32Line{};
}

}  // namespace kit
