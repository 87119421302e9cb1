// Reading DOOR.SYS in its three layouts into DoorInfo; GetDorinfo calls it.
#include "kit/bbs/doorsys.h"

#include <string>
#include <vector>

#include "kit/bbs/dropfile.h"
#include "kit/bbs/node.h"
#include "kit/console/textutil.h"
#include "kit/core/debuglog.h"
#include "kit/core/door_info.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "platform/textfile.h"

namespace kit {
namespace {
constexpr std::size_t kGapLines = 21;  // lines read of each layout
constexpr std::size_t kRa200Lines = 31;
constexpr std::size_t kRa111Lines = 6;
constexpr std::size_t kGapColonAt = 4;      // "COMn:": the fifth character
constexpr std::size_t kRa200FirstLine = 4;  // "COMn"
constexpr std::size_t kPortPrefix = 3;      // "COM"
constexpr const char* kBaudSuffix = " BAUD,N,8,1";

// Lines from 1; a line the file does not have reads as empty.
struct Lines {
  std::vector<Text<255>> text;
  // Counts from 1, so line(10) is text[9]. The index is not checked: n must stay within the count
  // the layout's reader passed to ReadUpTo.
  const Text<255>& operator()(std::size_t n) const { return text[n - 1]; }
};

void ReadUpTo(platform::TextFile& f, Lines& lines, std::size_t count) {
  std::string s;
  while (lines.text.size() < count) {
    CheckIo(f.ReadLine(s, kDropLineKeep));
    lines.text.emplace_back(s);
  }
}

bool BeginsWith(const Text<255>& line, std::string_view start) {
  return line.view().find(start) == 0;
}

// The fixed BBS and sysop texts and the caller's name split at its first blank.
void SetNames(const Text<255>& user) {
  DoorInfo.BbsName = "BBS";
  DoorInfo.SysopFirstName = "Sysop";
  DoorInfo.SysopLastName.clear();
  DoorInfo.SysopName = "Sysop";
  DoorInfo.UserName = user;
  // Works on DoorInfo.UserName, so the name has to be stored before this call.
  SplitUserName();
}

void ReadGap(platform::TextFile& f, Lines& line) {
  LogDebug("Door.Sys is a GAP/PCBoard Style");
  ReadUpTo(f, line, kGapLines);
  SetNames(ProperCase(line(10)));
  if (line(1).view().find("COM0:") != std::string_view::npos) {
    DoorInfo.LocalMode = true;
  } else {
    // COM2: loses its prefix and everything from the colon on, which leaves 2. That is stored as
    // 1, because ComPort counts from 0.
    std::string_view port = line(1).view();
    port.remove_prefix(std::min(port.size(), kPortPrefix));
    port = port.substr(0, port.find(':'));
    DoorInfo.ComPort = static_cast<std::uint8_t>(NumOf(port) - 1);
    DoorInfo.LocalMode = false;
  }
  DoorInfo.BaudString = line(5) + kBaudSuffix;
  DoorInfo.TimeLeft = static_cast<std::int16_t>(NumOf(line(19)));
  DoorInfo.Ansi = BeginsWith(line(20), "GR");
  DoorInfo.Location = line(11);
  DoorInfo.SecurityLevel = static_cast<std::uint16_t>(NumOf(line(15)));
}

void ReadRa200(platform::TextFile& f, Lines& line) {
  DoorInfo.LocalMode = false;
  LogDebug("Door.Sys is RemoteAccess 2.00 Style");
  ReadUpTo(f, line, kRa200Lines);
  // The name stays as the file writes it; the other two layouts proper-case it.
  SetNames(line(10));
  LogDebug("Port : |" + line(1) + "|");
  // ReadDoorSys picks this layout only for a line of exactly four characters, so there is one
  // character after the prefix. COM2 gives 2, which the decrement below makes 1; COM0 gives 0, a
  // local call.
  DoorInfo.ComPort = static_cast<std::uint8_t>(NumOf(line(1).view().substr(kPortPrefix, 1)));
  if (DoorInfo.ComPort == 0) DoorInfo.LocalMode = true;
  --DoorInfo.ComPort;
  if (DoorInfo.LocalMode) LogDebug("Local Mode");
  DoorInfo.BaudString = line(2) + kBaudSuffix;
  std::int32_t minutes = 0;
  std::uint16_t err = 0;
  // A text that is no number leaves minutes at 0, and err then holds the position where reading
  // stopped.
  StrToNum(line(19), minutes, err);
  DoorInfo.TimeLeft = static_cast<std::int16_t>(minutes);
  LogDebug("Err  : " + NumToStr(err));
  DoorInfo.Ansi = BeginsWith(line(20), "GR");
  DoorInfo.Location = line(11);
  DoorInfo.SecurityLevel = static_cast<std::uint16_t>(NumOf(line(15)));
}

void ReadRa111(platform::TextFile& f, Lines& line) {
  DoorInfo.LocalMode = false;
  LogDebug("Door.Sys is RemoteAccess 1.11 Style");
  ReadUpTo(f, line, kRa111Lines);
  SetNames(ProperCase(line(1)));
  LogDebug("Port : |" + line(2) + "|");
  std::int32_t port = 0;
  std::uint16_t err = 0;
  // A port that cannot be read is logged and stays 0, so the test below takes the call as local.
  if (!StrToNum(line(2), port, err)) LogDebug("Error Converting Port Number : " + NumToStr(err));
  DoorInfo.ComPort = static_cast<std::uint8_t>(port);
  if (DoorInfo.ComPort == 0) {
    DoorInfo.LocalMode = true;
  } else {
    --DoorInfo.ComPort;
  }
  if (DoorInfo.LocalMode) LogDebug("Local Mode");
  DoorInfo.BaudString = line(3) + kBaudSuffix;
  DoorInfo.TimeLeft = static_cast<std::int16_t>(NumOf(line(4)));
  DoorInfo.Ansi = BeginsWith(line(5), "G");
  // None of the six lines read supplies a location or level, so fixed values replace what DoorInfo
  // held.
  DoorInfo.Location = "Unknown";
  DoorInfo.SecurityLevel = 0;
}
}  // namespace

void ReadDoorSys(const Text<255>& path) {
  Text<255> name = kDoorSysFile;
  if (!path.empty()) {
    Text<255> dir = LocateDir(path);
    name = dir + kDoorSysFile;
    LogDebug("Looking for " + name);
  }
  if (!FileExists(name)) {
    LogDebug("Could not find " + name);
    EndRun(kExitNoDropFile);
  }
  platform::TextFile f;
  CheckFileIo(f.Reset(name));
  Lines line;
  ReadUpTo(f, line, 1);
  // This view points into an element of line.text, which the readers below extend and may move, so
  // it is used only to choose the layout. COM1: has its colon at index 4, COM1 is four characters
  // long, and anything else, such as a caller's name, goes to ReadRa111.
  std::string_view first = line(1);
  if (first.size() > kGapColonAt && first[kGapColonAt] == ':') {
    ReadGap(f, line);
  } else if (first.starts_with("COM") && first.size() == kRa200FirstLine) {
    ReadRa200(f, line);
  } else {
    ReadRa111(f, line);
  }
  CheckIo(f.Close());
  LogDebug("Succesfully read Door.Sys");
}

}  // namespace kit
