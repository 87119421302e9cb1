// Directories (LocateDir and the directory error), the BBS system
// directory, and the USERON.BBS look-up in its four record layouts; used by
// the start-up and the drop-file readers.
#include "kit/bbs/node.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "kit/bbs/dropfile.h"
#include "kit/bbs/startup.h"
#include "kit/console/textutil.h"
#include "kit/core/clock.h"
#include "kit/core/debuglog.h"
#include "kit/core/door_info.h"
#include "kit/core/env.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "kit/io/output.h"
#include "platform/services.h"

namespace kit {
namespace {
constexpr std::uint32_t kDirErrorPauseMs = 2000;
constexpr const char* kLostDirNotice =
    "could not return to the current directory after testing another; ending as a directory "
    "error";
constexpr std::uint32_t kWarningPauseMs = 2000;
constexpr std::int16_t kMaxLine = 255;

// USERON.BBS record sizes and offsets of the four layouts.
constexpr std::size_t kRa200Size = 214;
// These sizes do two jobs in ReadLayout: they turn a line number into a file offset and the file
// length into a record count.
constexpr std::size_t kRa11Size = 104;
constexpr std::size_t kQbbs276Size = 113;
constexpr std::size_t kQbbs275Size = 66;
constexpr std::size_t kNameField = 36;      // length byte and 35 characters
constexpr std::size_t kLineTextField = 26;  // length byte and 25 characters
// The layouts that FillCommon reads share this head: two 36-byte names end at 72, then come the
// line byte, a two-byte word and a 26-byte text ending at 101, where each layout's own bytes
// begin.
constexpr std::size_t kSecondNameAt = 36, kLineAt = 72, kLineWordAt = 73, kLineTextAt = 75;
// This layout holds one name instead of two, so each offset is 36 lower than in the common head;
// the text ends at 65, where the last byte of the record lies.
constexpr std::size_t kQ275LineAt = 36, kQ275LineWordAt = 37, kQ275LineTextAt = 39;
constexpr std::size_t kQ275Attr3At = 65;
constexpr std::uint8_t kOwnStatusCode = 255;  // RA 2.00: the status text follows at 103
constexpr std::size_t kRa200StatusAt = 101, kRa200AttrAt = 102, kRa200StatusTextAt = 103;
constexpr std::size_t kRa11Attr3At = 101, kRa11StatusAt = 102, kRa11AttrAt = 103;
constexpr std::uint8_t kRa11Attr6Code = 6;
constexpr std::size_t kQ276Attr3At = 101, kQ276StatusAt = 103;

constexpr std::array<const char*, 8> kStatusTableA = {"Browsing  ", "File Xfer ", "Messages  ",
                                                      "Door      ", "Sysop Chat", "Ans Q'nre ",
                                                      "User Chat ", "New User  "};
constexpr std::size_t kRa11StatusCodes = 6;  // RA 1.1x uses codes 0 to 5 of table A
constexpr std::array<const char*, 15> kStatusTableB = {
    "Browsing  ", "Door      ", "CBV       ", "Read Msgs ", "Write Msgs",
    "Sysop Chat", "User Chat ", "Ans Q'nre ", "View Text ", "Download  ",
    "Upload    ", "List Files", "FileSearch", "Login     ", "Logout    "};

// A length-byte text in a field of `field` bytes (length byte included) at
// `at`; a length beyond the field or the record is cut to what is there.
std::string LengthText(const std::vector<std::uint8_t>& rec, std::size_t at, std::size_t field) {
  // This test also keeps the subtraction below from wrapping round. The status text of RA 2.00 has
  // a field of 214 - 103 = 111 bytes, so a length byte of 200 is cut to 110.
  if (at >= rec.size()) return {};
  std::size_t room = std::min(field, rec.size() - at) - 1;
  std::size_t len = std::min<std::size_t>(rec[at], room);
  return std::string(reinterpret_cast<const char*>(rec.data() + at + 1), len);
}

// Low byte first: 34h 12h gives 1234h. There is no bounds check, so the record must reach at least
// to `at` + 1.
std::uint16_t Word(const std::vector<std::uint8_t>& rec, std::size_t at) {
  return static_cast<std::uint16_t>(rec[at] | (rec[at + 1] << 8));
}

bool Bit(std::uint8_t b, int n) {
  return (b >> n) & 1;
}

bool HasDrive(std::string_view d) {
  // The cast matters because isalpha is undefined for negative char values, which bytes above 127
  // can be.
  return d.size() >= 2 && d[1] == ':' && std::isalpha(static_cast<unsigned char>(d[0]));
}

bool AnyRa() {
  return DoorInfo.RA11 || DoorInfo.RA200;
}
bool AnyQbbs() {
  return DoorInfo.QBBS275 || DoorInfo.QBBS276 || DoorInfo.QBBS280;
}

// Fills `record` from one record of the type's layout.
void FillRa200(LineRecord& record, const std::vector<std::uint8_t>& rec) {
  std::uint8_t status = rec[kRa200StatusAt];
  // Codes 8 to 254 match neither branch and leave StatusText as it was.
  if (status < kStatusTableA.size()) {
    record.StatusText = kStatusTableA[status];
  } else if (status == kOwnStatusCode) {
    record.StatusText = LengthText(rec, kRa200StatusTextAt, rec.size() - kRa200StatusTextAt);
  }
  std::uint8_t attr = rec[kRa200AttrAt];
  record.Attr0 = Bit(attr, 0);
  record.Attr1 = Bit(attr, 1);
  record.Attr2 = Bit(attr, 2);
  record.Attr3 = Bit(attr, 3);
  record.Attr6 = Bit(attr, 6);
}

void FillRa11(LineRecord& record, const std::vector<std::uint8_t>& rec) {
  // Here Attr3 takes the whole byte, while FillRa200 reduces it to one bit, so it can hold more
  // than 0 or 1.
  record.Attr3 = rec[kRa11Attr3At];
  std::uint8_t status = rec[kRa11StatusAt];
  if (status < kRa11StatusCodes) record.StatusText = kStatusTableA[status];
  // Code 6 lies just past the codes that have a text, so a record with Attr6 set here gets no
  // StatusText. The assignment also replaces the default of true for the other codes.
  record.Attr6 = status == kRa11Attr6Code;
  record.Attr0 = Bit(rec[kRa11AttrAt], 0);
}

void FillQbbs276(LineRecord& record, const std::vector<std::uint8_t>& rec) {
  record.Attr3 = rec[kQ276Attr3At];
  std::uint8_t status = rec[kQ276StatusAt];
  if (status < kStatusTableB.size()) record.StatusText = kStatusTableB[status];
  record.Attr6 = false;
}

// Reads up to offset 100 without checking the size; ReadLayout hands over full records only, the
// smallest of these being 104 bytes.
void FillCommon(LineRecord& record, const std::vector<std::uint8_t>& rec) {
  record.Name = LengthText(rec, 0, kNameField);
  record.SecondName = LengthText(rec, kSecondNameAt, kNameField);
  record.Line = rec[kLineAt];
  record.LineWord = Word(rec, kLineWordAt);
  record.LineText = LengthText(rec, kLineTextAt, kLineTextField);
}

void FillQbbs275(LineRecord& record, const std::vector<std::uint8_t>& rec) {
  record.Name = LengthText(rec, 0, kNameField);
  record.SecondName = record.Name;
  record.Line = rec[kQ275LineAt];
  record.LineWord = Word(rec, kQ275LineWordAt);
  record.LineText = LengthText(rec, kQ275LineTextAt, kLineTextField);
  record.Attr3 = rec[kQ275Attr3At];
  // A record without a name keeps the true that LineInfo's reset gave Attr6.
  if (!record.Name.empty()) record.Attr6 = false;
}

enum class Layout { kRa200, kRa11, kQbbs276, kQbbs275 };

// One pass of LineInfo for one layout; leaves `record` alone when the file
// cannot be opened or has no such record.
void ReadLayout(LineRecord& record, std::uint8_t line, bool counting, Layout layout) {
  std::size_t size = layout == Layout::kRa200     ? kRa200Size
                     : layout == Layout::kRa11    ? kRa11Size
                     : layout == Layout::kQbbs276 ? kQbbs276Size
                                                  : kQbbs275Size;
  // GetSysDir can clear the BBS types and MultiNode here when the variable is missing. The file is
  // then looked for in the current directory, and the switch tests still to come in LineInfo are
  // false.
  Text<255> name = GetSysDir() + "useron.bbs";
  auto& dos = platform::dos();
  int h = -1;
  if (dos.Open(name, g_startup.FileMode, h) != platform::kDosOk) return;
  std::int64_t end = 0, pos = 0;
  std::uint16_t e = dos.Seek(h, 0, platform::kSeekEnd, end);
  if (counting) {
    // Closed before CheckIo, so the handle is released whatever that does about a failed seek.
    dos.Close(h);
    CheckIo(e);
    // The division drops an unfinished record at the end: 250 bytes of 104-byte records count as
    // 2.
    record.Line = static_cast<std::int16_t>(end / static_cast<std::int64_t>(size));
    return;
  }
  std::int64_t at = (static_cast<std::int64_t>(line) - 1) * static_cast<std::int64_t>(size);
  std::vector<std::uint8_t> rec(size);
  std::size_t got = 0;
  if (e || line < 1 || at + static_cast<std::int64_t>(size) > end ||
      dos.Seek(h, at, platform::kSeekStart, pos) != platform::kDosOk ||
      dos.Read(h, rec.data(), size, got) != platform::kDosOk || got != size) {
    dos.Close(h);
    return;
  }
  dos.Close(h);

  Text<45> message;
  std::string n = NumToStr(line).str();
  switch (layout) {
    case Layout::kRa200:
      FillCommon(record, rec);
      FillRa200(record, rec);
      break;
    case Layout::kRa11:
      FillCommon(record, rec);
      FillRa11(record, rec);
      break;
    case Layout::kQbbs276:
      FillCommon(record, rec);
      FillQbbs276(record, rec);
      break;
    case Layout::kQbbs275:
      FillQbbs275(record, rec);
      break;
  }
  if (layout == Layout::kRa200 || layout == Layout::kRa11) {
    message = DoorInfo.SemaphoreDir + "node" + n + ".ra";
  } else {
    message = GetSysDir() + "node0" + n + ".dat";
  }
  record.MessageWaiting = FileExists(message);
}
}  // namespace

[[noreturn]] void DirectoryError(const Text<255>& dir) {
  DoorPrintLn(0, 15, 0, "A Directory Change error has occured trying to locate");
  DoorPrintLn(0, 10, 0, dir);
  ConsoleDelay(kDirErrorPauseMs);
  LogDebug("Error Locating : " + dir);
  // The second pause, made only with the debug log on, doubles the wait to 4 seconds. EndRun must
  // not return, as this function is declared noreturn.
  if (DoorInfo.DebugLog) ConsoleDelay(kDirErrorPauseMs);
  EndRun(kExitDirectoryError);
}

Text<255> LocateDir(const Text<255>& dir) {
  std::string d(dir.view());
  if (!d.empty() && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  // A lone separator ends up here too, since it has just been stripped. GetEnvironment relies on
  // this result to recognise an unset RASEM and turns it back into an empty text.
  if (d.empty()) return "\\";  // nothing changes, so there is nothing to come back to

  auto& dos = platform::dos();
  std::uint8_t drive = dos.CurrentDrive();
  int hold = -1;
  // The hold has to be taken before any drive or directory changes, because ReturnToDir below
  // needs it to find the way back.
  if (!CurrentDirKnown() || dos.HoldCurrentDir(hold) != platform::kDosOk) UntoldCurrentDir(d);

  if (HasDrive(d))
    dos.SelectDrive(
        static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(d[0])) - 'A'));
  // The result is only kept for now: drive and directory are put back first, so that a failure is
  // reported from the place where the door was.
  const std::uint16_t entered = dos.ChangeDir(d);
  dos.SelectDrive(drive);
  // Tested before `entered`, because a lost current directory must end the run even when `dir`
  // itself could be entered.
  if (dos.ReturnToDir(hold) != platform::kDosOk) {
    SysopNotice(kLostDirNotice);
    DirectoryError(d);
  }
  if (entered != platform::kDosOk) {
    SysopNotice("cannot enter the directory " + dos.LinuxPath(d) + " (" + DosErrorWords(entered) +
                "); ending as a directory error");
    DirectoryError(d);
  }
  return d + "\\";
}

Text<kSysDirMax> GetSysDir() {
  Text<kSysDirMax> dir;
  if (AnyRa()) dir = EnvValue("RA");
  // With both kinds of switch set, the value of QUICK replaces that of RA, even when it is empty.
  if (AnyQbbs()) dir = EnvValue("QUICK");
  if (dir.empty()) {
    bool warn = (AnyQbbs() && EnvValue("QUICK").empty()) || (AnyRa() && EnvValue("RA").empty());
    if (warn) {
      DoorLocalPrint(0, 15, 0, std::string(1, kBullet) + " WARNING!  Environment Variable ");
      if (AnyQbbs()) DoorLocalPrint(0, 14, 0, "QUICK ");
      if (AnyRa()) DoorLocalPrint(0, 14, 0, "RA ");
      DoorLocalPrintLn(0, 15, 0, "is not set.");
      DoorLocalPrintLn(0, 13, 1,
                       std::string(1, kBullet) + " Multi-Node FUNCTIONs have been disabled!");
      ConsoleDelay(kWarningPauseMs);
      // Must follow the prints above, which ask the switches for the variables to name. With the
      // switches cleared, the next call takes the current directory without warning again.
      ClearBbsTypes();
      DoorInfo.MultiNode = false;
    }
    dir = ".\\";
  }
  return LocateDir(dir);
}

void LineInfo(LineRecord& record, std::uint8_t line) {
  LogDebug("LineInfo Begin");
  // Has to be read before the reset below, which wipes the Name that carries the request.
  bool counting = record.Name == "MAXNODES";
  record = LineRecord{};  // zero fill, Line -1, Attr6 true
  // The switches are tested independently: with several set, each layout is read in turn and the
  // later one overwrites the fields it fills.
  if (DoorInfo.RA200) ReadLayout(record, line, counting, Layout::kRa200);
  if (DoorInfo.RA11) ReadLayout(record, line, counting, Layout::kRa11);
  if (DoorInfo.QBBS276) ReadLayout(record, line, counting, Layout::kQbbs276);
  if (DoorInfo.QBBS275) ReadLayout(record, line, counting, Layout::kQbbs275);
}

std::int16_t MaxNodes() {
  LogDebug("MaxNodes Begin");
  LineRecord record;
  record.Name = "MAXNODES";
  // The line number is ignored when counting. If no layout is switched on or the file cannot be
  // opened, Line keeps its default of -1, which becomes the result.
  LineInfo(record, 1);
  LogDebug("MaxNodes = " + NumToStr(record.Line));
  LogDebug("MaxNodes End");
  return record.Line;
}

std::int16_t GetNode() {
  LogDebug("GetNode - THISNODE = " + DoorInfo.THISNODE);
  std::int32_t node = 0;
  std::uint16_t err = 0;
  StrToNum(DoorInfo.THISNODE, node, err);
  // "012" gives 12 and is taken as it stands. The start-up's default "001" gives 1, which cannot
  // be told from a node 1 that was really named, so it goes on to the look-up.
  if (err == 0 && node >= 2) {
    LogDebug("Shortcut - Leaving GetNode");
    return static_cast<std::int16_t>(node);
  }
  LogDebug("Checking UserOn.BBS");
  if (!(DoorInfo.RA200 || DoorInfo.RA11 || DoorInfo.QBBS275 || DoorInfo.QBBS276) ||
      !DoorInfo.MultiNode)
    return 1;
  std::int16_t n = MaxNodes();
  Text<255> caller = UpCaseString(DoorInfo.UserName);
  std::int16_t last = std::min<std::int16_t>(n, kMaxLine);  // line numbers are 8-bit
  for (std::int16_t i = 1; i <= last; ++i) {
    LineRecord record;  // a fresh record each time, so a user named MAXNODES cannot count
    LineInfo(record, static_cast<std::uint8_t>(i));
    // Case is ignored and the first match wins. The result is the record's position in the file,
    // not its stored line number.
    if (UpCaseString(record.Name) == caller) return i;
  }
  return -1;
}

}  // namespace kit
