// The door's command line: the options it knows, the --help and --version
// texts, and the notes on unknown parameters; main.cpp and the start-up
// (NoteUnknownParams) use it.
#include "app/cli.h"

#include <cerrno>
#include <cstring>

#include "app/door.h"
#include "kit/bbs/startup.h"
#include "kit/core/debuglog.h"
#include "kit/core/door_info.h"
#include "platform/services.h"

namespace app {
namespace {

// Counted in bytes of the raw parameter, before Printable escapes them. One byte can become four
// characters, so the quoted part of a note can reach 256 characters, plus the dots.
constexpr std::size_t kNoteParamMax = 64;  // characters of an unknown parameter quoted in its note

// A raw string, printed exactly as it stands: the text begins right after the opening parenthesis,
// so there is no blank first line, and the line break before the closing one ends the output. The
// sequence of a closing parenthesis and a double quote must not occur inside it, as that would end
// the literal. The options it lists are matched separately in IsHelp, DoorKnows and KitKnows, so a
// new option has to be added in both places.
constexpr const char* kUsage =
    R"(Usage: tvtag [/N<node>] [/P<path>] [/C<connection>] [/DEBUG]
       tvtag --check [/N<node>] [/P<path>] [/C<connection>] [/DEBUG]
       tvtag --help | --version

Tessaravolin Tag, a tagline door. The BBS starts it in the node directory
after a caller has written a message; the caller picks a tagline, and the
door appends it and a signature line to the message file MSGTMP.

Options:
  /N<node>          node number, one to three digits (/N3 is node 003);
                    default: DOOR32.SYS's node, else 001
  /P<path>          the node directory, as if the door were started there
                    (default: the current directory); a drop file's path
                    names its directory and that drop file
  /C<connection>    the caller's connection, any value MX_COM1 takes (below);
                    wins over MX_COM<n> and MX_COM
  /DEBUG            write the debug log (also /debug)
  --check           tell what a run in the current directory would do and
                    end with the exit code it would end with (0: it would
                    run); opens no connection, writes no file
  -h, --help        show this help and exit (also -? and /?)
  --version         show the versions of the door and its kit and exit
  Other parameters are ignored, each with a note on standard error.

Node directory (the current directory):
  MSGTMP            the message; without it the door ends at once (code 0)
  DORINFO1.DEF      the drop file, looked for in this order: DORINFO1.DEF,
  DORINFOx.DEF      the node's DORINFOx.DEF (/N2: DORINFO2.DEF, node 10:
  DOOR32.SYS        DORINFO0.DEF, 11 to 36: DORINFOA.DEF to DORINFOZ.DEF),
  DOOR.SYS          DOOR32.SYS, DOOR.SYS (names in any letter case); with
                    none of them the door ends with code 1
  DYRA-ERR.LOG      the error log: one entry for every abnormal end

Door directory (the directory the tvtag file itself is in; when there is no
TAGLINES.TXT there: MX_DOOR_DIR, else PREFIX/etc/tvtag for a program in
PREFIX/bin, /etc/tvtag for /usr/bin/tvtag):
  TAGLINES.TXT      the taglines, one per line (needed)
  FFILTER.TXT       words masked where they stand as whole words (optional)
  PFILTER.TXT       words masked wherever they occur (optional)
  DEBUG<node>.MXD   the debug log, with /DEBUG or MX_DEBUG=ON: beside the
                    program when its files are beside it, otherwise in the
                    node directory (above)

The caller's connection:
  MX_COM<n>=VALUE   the connection of COM n (MX_COM1 for COM1):
                      stdio              standard input and output
                      fd:N               an inherited socket or terminal
                      serial:DEVICE      a serial line (DCD is the carrier),
                                         with ,SPEED and ,local (no modem
                                         control: DCD always there)
                      connect:HOST:PORT  a socket the door connects to
                      listen:HOST:PORT   wait for one caller there (a trial)
                    optionally followed by ,telnet or ,raw (default:
                    telnet on a socket the door is handed and on listen:,
                    raw on connect:, pipes and terminals) and by one of
                    ,cp437 (the default), ,utf8 (a UTF-8 terminal) and
                    ,auto (ask the terminal of a caller on a telnet socket
                    once; UTF-8 when it answers so, else code page 437)
  MX_COM<n>=auto    (or utf8, cp437) the connection the door finds
                    without a setting (below), with that character set
  MX_COM=VALUE      the same, for every port without an MX_COM<n>
  With no setting for the port: DOOR32.SYS comm type 2 with an open socket
  handle is that socket (telnet; comm type 1: a terminal device), a socket
  on standard input and output is that socket (telnet), and, when no
  setting names any connection, pipes on standard I/O, or one terminal the
  door's session was started on (as BBSes start doors), are the caller's
  (raw); a terminal on which the door runs as a job of a shell is the
  sysop's. A setting always wins, also over a drop file that says the call
  is local (comm type 0, COM0): the call then runs on COM1, as it does when
  standard I/O is the caller's; otherwise such a drop file is a local call.
  Nothing behind the port: code 30. --check says which reading it took.

Other environment variables:
  MX_DOOR_DIR=DIR   the door directory, when none is beside the program
  MX_CONSOLE=none   no sysop's screen; otherwise it is drawn on standard
                    output when that is a terminal, else on the controlling
                    terminal, never on the caller's terminal
  MX_LOG=FILE       a file that gets the door's diagnostics too
  MX_DEBUG=ON       the debug log, as /DEBUG
  MX_DRIVE_<X>=DIR  the directory that drive X: stands for (default /)
  OUTBUFF=ON        use the connection's transmit buffer freely
  RASEM=DIR         RemoteAccess's semaphore directory

Sysop's keys: F1 to F9 status bar layouts, F10 bar off, Alt-D local display.

Exit codes: 0 normal end, 1 carrier lost or no drop file, 2 time limit,
3 inactivity, 4 drop file not found where the kit looked, 6 directory error,
7 CTS time-out, 8 RAXIT semaphore, 30 no connection for the port,
31 TAGLINES.TXT, 32 MSGTMP, 34 PFILTER.TXT, 35 FFILTER.TXT, 130 SIGINT,
143 SIGTERM; run-time errors: 100-106 and 150-162 their own I/O and disk
codes (101, disk full, is silent), 200-255 DOS error n as 200 + n.

Diagnostics are "tvtag: ..." lines on standard error, also written to MX_LOG
and the debug log, never to the caller. More in tvtag(1).
)";

// This option and the next are compared whole and case-sensitively, so "--check=1" or "--Version"
// is not taken for them and ends up among the unknown parameters.
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kCheckOption = "--check";

bool IsHelp(std::string_view p) {
  return p == "--help" || p == "-h" || p == "-?" || p == "/?";
}

// Needed because a run or a check can still carry these words: with "--check --help" the check
// wins, and the --help left over must not be noted as unknown.
bool DoorKnows(std::string_view p) {
  return IsHelp(p) || p == kVersionOption || p == kCheckOption;
}

// What the kit reads: "/N" or "/n" and digits and "/DEBUG" or "/debug"
// exactly (ParseCommandLine), any "/P" or "/p" (the node directory); and
// what the host machine reads, any "/C" or "/c" (the caller's connection).
bool KitKnows(std::string_view p) {
  // /P and /C match by prefix, since a value follows directly, and a bare "/P" counts as known
  // too. The debug switch matches in two spellings only: "/Debug" gets a note. Node parameters go
  // through the kit's own test, so the two cannot disagree about what a node number looks like.
  return kit::IsNodeParam(p) || p == "/DEBUG" || p == "/debug" || p.starts_with("/P") ||
         p.starts_with("/p") || p.starts_with("/C") || p.starts_with("/c");
}

}  // namespace

// Position alone decides between the options, and other parameters are skipped over: "/N3
// --version --help" gives kVersion.
CliAction ReadCliAction(const std::vector<std::string>& params) {
  for (const std::string& p : params) {
    if (IsHelp(p)) return CliAction::kHelp;
    if (p == kVersionOption) return CliAction::kVersion;
    if (p == kCheckOption) return CliAction::kCheck;
  }
  return CliAction::kRun;
}

// Duplicates are kept, so a parameter given twice is noted twice. The result holds copies and does
// not depend on the caller's vector staying alive.
std::vector<std::string> UnknownParams(const std::vector<std::string>& params) {
  std::vector<std::string> unknown;
  for (const std::string& p : params) {
    if (!KitKnows(p) && !DoorKnows(p)) unknown.push_back(p);
  }
  return unknown;
}

std::string Printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  // The loop variable must be unsigned: where char is signed, a byte such as 0xE9 would be
  // negative, and the shift below would give an index outside kHex.
  for (unsigned char c : bytes) {
    // The upper bound leaves out DEL (0x7F), a control character. A backslash passes unchanged, so
    // a parameter that literally contains \x1B looks the same as an escaped byte.
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      // High half first: the escape byte 0x1B gives index 1 and then 11, written as \x1B.
      shown += kHex[c >> 4];
      shown += kHex[c & 0xF];
    }
  }
  return shown;
}

std::string UnknownParamNote(std::string_view param) {
  // The cut comes before the escaping, so it can never split a \xHH in the middle. substr stops at
  // the end of a shorter parameter. With 70 bytes the first 64 are shown and dots follow; with
  // exactly 64 there are no dots.
  std::string shown = Printable(param.substr(0, kNoteParamMax));
  if (param.size() > kNoteParamMax) shown += "...";
  return "ignoring unknown option \"" + shown + "\" (--help lists the options)";
}

std::string UsageText() {
  return kUsage;
}

std::string VersionText() {
  // The title is a plain character pointer, so it has to become a std::string before the literal
  // can be appended with +.
  return std::string(kDoorTitle) + "\nDoor kit: " + kit::kKitName + "\n";
}

std::optional<int> AnswerCommandLine(const std::vector<std::string>& params, std::FILE* out,
                                     std::FILE* err) {
  std::string text;
  switch (ReadCliAction(params)) {
    case CliAction::kRun:
    case CliAction::kCheck:
      // An empty result tells the caller to go on; it differs from 0, which means the text was
      // written and the program is finished.
      return std::nullopt;
    case CliAction::kHelp:
      text = UsageText();
      break;
    case CliAction::kVersion:
      text = VersionText();
      break;
  }
  // Cleared so that the message below cannot report an error left over from an earlier call.
  errno = 0;
  // fwrite may only fill the stream's buffer, so an error such as a full disk can first show in
  // fflush; without the flush the function could return 0 for text that never arrived. After a
  // short write the flush is skipped.
  if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0) {
    return 0;
  }
  // program_invocation_short_name is a GNU C library variable holding the name the program was
  // started by, without its directory.
  std::fprintf(err, "%s: cannot write to standard output: %s\n", program_invocation_short_name,
               std::strerror(errno));
  return 1;
}

// Takes the parameters from the installed machine, so one must be in place before the call.
// StartupStages calls it last, after KitStartup.
void NoteUnknownParams() {
  for (const std::string& p : UnknownParams(platform::dos().Params())) {
    // The text goes through UnknownParamNote first, so the notice carries the parameter already
    // escaped and cut.
    kit::SysopNotice(UnknownParamNote(p));
  }
}

}  // namespace app
