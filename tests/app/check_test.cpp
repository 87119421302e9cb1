// tvtag --check on the virtual machine: what it reports for a node and a door
// directory, that it writes nothing, and that the code it predicts is the
// code the real run ends with on the same machine and files.
#include "app/check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/door.h"
#include "kit/core/debuglog.h"
#include "platform/virtual/machine.h"
#include "tests/app/door_fixture.h"
#include "tests/support/vm_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Setup = std::function<void(platform::VirtualMachine&)>;

// Ends in CR LF and has no Ctrl-Z. The main test reads MSGTMP back before and after the check and
// expects the same bytes.
const std::string kMessage = "Hello there.\r\n";

// Ends each line with CR LF, the last one too, so an empty string in the list becomes a blank line
// and an empty list gives an empty file. The tagline and filter cases below count on those blank
// lines.
std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// The lines the check's report says the run would put on standard error.
std::vector<std::string> PredictedStdErr(const std::string& report) {
  // Stays empty when the report has no such heading, which the main test then compares with a run
  // that said nothing. The heading for a node without a message ("a run with a MSGTMP would say")
  // does not match the search text, so its lines are not collected.
  std::vector<std::string> lines;
  const std::size_t at = report.find("standard error the run would say:\n");
  if (at == std::string::npos) return lines;
  // The search text includes the line end, so this finds the heading's own newline and steps to
  // the first character after it.
  std::size_t from = report.find('\n', at) + 1;
  // Takes one line per pass. A last line without a newline would be left out, because the loop
  // stops when no further line end is found.
  for (std::size_t end; (end = report.find('\n', from)) != std::string::npos; from = end + 1) {
    const std::string line = report.substr(from, end - from);
    // The two-space indent marks the lines that belong to the heading, so the first line without
    // it ends the block. The indent is cut off below because the run's real lines are compared
    // without it.
    if (!line.starts_with("  ")) break;
    lines.push_back(line.substr(2));
  }
  return lines;
}

// The port goes into the fourth line: Dorinfo(1) gives COM1, and Dorinfo(0) gives COM0, which the
// report treats as a local call. The last line, 60, is what the report shows as the minutes left.
std::string Dorinfo(int port) {
  return Lines({"TEST BBS", "SYSOP", "PERSON", "COM" + std::to_string(port), "38400 BAUD,N,8,1",
                " 0", "JANE", "CALLER", "Testville", "1", "100", "60"});
}

// Stands in for what the check asks of the world outside the virtual machine, with fixed answers.
// Tests that need other answers take this probe and replace one of its functions.
app::CheckProbe Probe() {
  app::CheckProbe p;
  // The port comes in counted from zero, so a drop file with COM1 makes the report say "port 0".
  p.connection = [](std::uint8_t port) {
    return "the test's line on port " + std::to_string(port);
  };
  // An empty reason means the file can be written; other text is shown in brackets after "cannot
  // be written".
  p.why_not_writable = [](const std::string&) { return std::string(); };
  return p;
}

// A node with a message and a caller on COM1, and a door directory with 40
// taglines: a call that goes through.
void Node(platform::VirtualMachine& vm) {
  // Most cases that start from this node then spoil or replace one thing, so the expected code can
  // be traced to that change. No filter file is written here, which is why the plain case reports
  // FFILTER.TXT as none.
  vm.WriteFile("NODE/MSGTMP", kMessage);
  vm.WriteFile("NODE/DORINFO1.DEF", Dorinfo(1));
  vm.WriteFile("DOOR/TAGLINES.TXT", tvtest::NumberedTaglines(40));
}

// One machine set-up that is used twice: first for the check, then for the real run on the files
// the check has left. Both must end with the same code.
struct Case {
  const char* name;
  Setup setup;
  // Given to both runs; the test adds --check for the first one alone.
  std::vector<std::string> params;
  std::string keys;  // what the caller types in the real run
  int code;
  // Each text must occur somewhere in the report; their order is not tested. A text that spans a
  // line end also pins which line follows.
  std::vector<std::string> says;
  std::vector<std::string> does_not_say = {};
};

// Keys that take a tagline from any list: the first digit with a line.
const std::string kTakeOne = "Y0123456789";

// Each setup gets a fresh machine, so the cases do not depend on their order. Where the run is
// expected to end before it asks anything, the keys are empty.
const Case kCases[] = {
    {"an empty directory",
     [](platform::VirtualMachine& vm) {
       // Neither a message nor a drop file is there. The missing message decides, giving 0, and
       // the report adds that with a message the missing drop file would give 1.
       vm.WriteFile("DOOR/TAGLINES.TXT", tvtest::NumberedTaglines(40));
     },
     {},
     "",
     0,
     {"MSGTMP         none: the run would end at once", "Drop file      none: no DORINFO1.DEF",
      "Exit code      0 at once: no MSGTMP, nothing to do",
      "               with a MSGTMP: 1 at once (no drop file)",
      "On standard error a run with a MSGTMP would say:\n  no DORINFO1.DEF, DOOR32.SYS or "
      "DOOR.SYS in "}},
    {"a node whose call would go through but for its MSGTMP",
     [](platform::VirtualMachine& vm) {
       // The node is made whole first and then loses its message, so nothing else can account for
       // the early end. The report must not mistake the missing file for one that cannot be
       // opened, which would be code 32.
       Node(vm);
       vm.Remove("NODE/MSGTMP");
     },
     {},
     "",
     0,
     {"Exit code      0 at once: no MSGTMP, nothing to do\n"
      "               with a MSGTMP: 0 after the caller's answer: the door would run\n"},
     {"exit code 32", "On standard error"}},
    {"a message but no drop file",
     [](platform::VirtualMachine& vm) {
       vm.WriteFile("NODE/MSGTMP", kMessage);
       vm.WriteFile("DOOR/TAGLINES.TXT", tvtest::NumberedTaglines(40));
     },
     {},
     "",
     1,
     {"Exit code      1 at once (no drop file)"}},
    {"a node whose call goes through",
     Node,
     {},
     kTakeOne,
     0,
     {"/NODE/MSGTMP\n", "/NODE/DORINFO1.DEF\n", "  caller       Jane Caller, Testville\n",
      "  line         COM1, 38400 BAUD,N,8,1\n", "  ANSI         yes\n", "  minutes left 60\n",
      "  node         001\n", "Connection     the test's line on port 0\n",
      "/DOOR (beside the program)\n", "/DOOR/TAGLINES.TXT: 40 taglines, ten or more different\n",
      "FFILTER.TXT    none (", "/NODE/DYRA-ERR.LOG: can be written\n",
      "Debug log      off (on with /DEBUG or MX_DEBUG=ON)\n",
      "Exit code      0 after the caller's answer: the door would run\n"},
     {"On standard error", "the run would add"}},
    {"the DORINFO<x>.DEF of node 2, and none for node 3",
     [](platform::VirtualMachine& vm) {
       vm.WriteFile("NODE/MSGTMP", kMessage);
       // The name is in lower case on purpose: it must be found for /N2 all the same, and the
       // report must show it as it is stored. The COM1 inside has nothing to do with the node
       // number.
       vm.WriteFile("NODE/dorinfo2.def", Dorinfo(1));
       vm.WriteFile("DOOR/TAGLINES.TXT", tvtest::NumberedTaglines(40));
     },
     {"/N2"},
     kTakeOne,
     0,
     {"Drop file      /NODE/dorinfo2.def\n", "  caller       Jane Caller, Testville\n",
      "Exit code      0 after the caller's answer"}},
    {"a drop file's path on the command line",
     [](platform::VirtualMachine& vm) {
       vm.WriteFile("DOOR/TAGLINES.TXT", tvtest::NumberedTaglines(40));
       // Nothing is put in NODE, so the message, the drop file and the error log's place must all
       // come from the directory part of the /P path.
       vm.WriteFile("DROP/NODE2/MSGTMP", kMessage);
       vm.WriteFile("DROP/NODE2/DORINFO2.DEF", Dorinfo(1));
     },
     {"/P/DROP/NODE2/DORINFO2.DEF"},
     kTakeOne,
     0,
     {"tvtag --check in /DROP/NODE2: ", "Node directory /DROP/NODE2 (/P/DROP/NODE2/DORINFO2.DEF)\n",
      "Drop file      /DROP/NODE2/DORINFO2.DEF (named by /P)\n",
      "Error log      /DROP/NODE2/DYRA-ERR.LOG: can be written\n",
      "Exit code      0 after the caller's answer"}},
    {"no drop file for node 3",
     [](platform::VirtualMachine& vm) {
       vm.WriteFile("NODE/MSGTMP", kMessage);
       // The same file that serves node 2 above must not be taken for node 3. The report names
       // DORINFO1.DEF and DORINFO3.DEF as the ones looked for, and the code is 1.
       vm.WriteFile("NODE/dorinfo2.def", Dorinfo(1));
       vm.WriteFile("DOOR/TAGLINES.TXT", tvtest::NumberedTaglines(40));
     },
     {"/N3"},
     "",
     1,
     {"Drop file      none: no DORINFO1.DEF, DORINFO3.DEF, DOOR32.SYS or DOOR.SYS here\n",
      "Exit code      1 at once (no drop file)"}},
    {"a local drop file, and a connection for COM1 all the same",
     [](platform::VirtualMachine& vm) {
       Node(vm);
       // Replaces the COM1 drop file that Node wrote.
       vm.WriteFile("NODE/DORINFO1.DEF", Dorinfo(0));
       // With a connection on the first port the call counts as one on COM1 although the drop file
       // says local, so the report must not say that no connection is needed.
       vm.fossil.port_connection = true;
     },
     {},
     kTakeOne,
     0,
     {"  line         COM1 (the drop file says a local call; COM1's connection takes it), 38400 "
      "BAUD,N,8,1\n",
      "Connection     the test's line on port 0\n", "Exit code      0 after the caller's answer"},
     {"none needed"}},
    {"a local call with no terminal for the sysop's screen and keys",
     [](platform::VirtualMachine& vm) {
       Node(vm);
       vm.WriteFile("NODE/DORINFO1.DEF", Dorinfo(0));
       // A local call is played on the sysop's screen and keys. Without a terminal there is nobody
       // to answer, and the run ends as if the caller had hung up, with code 1.
       vm.console.set_terminal(false);
     },
     {},
     "",
     1,
     {"  line         a local call, 38400 BAUD,N,8,1\n",
      "Connection     none needed: a local call; no terminal for the sysop's screen and keys\n",
      "the run would add: Program Termination: Carrier Lost\n",
      "  a local call, but no terminal for the sysop's screen and keys; ending as a hang-up with "
      "exit code 1\n",
      "Exit code      1 at once (Carrier Lost: a local call, and no terminal for the sysop)\n"}},
    {"a local drop file that COM1's connection takes, with no terminal for the sysop",
     [](platform::VirtualMachine& vm) {
       Node(vm);
       vm.WriteFile("NODE/DORINFO1.DEF", Dorinfo(0));
       // The same drop file and missing terminal as in the case before, but the connection turns
       // it into a call on COM1. The sysop's terminal is then not needed and the code is 0, not 1.
       vm.fossil.port_connection = true;
       vm.console.set_terminal(false);
     },
     {},
     kTakeOne,
     0,
     {"Connection     the test's line on port 0\n", "Exit code      0 after the caller's answer"},
     {"no terminal"}},
    {"no driver for the caller's port",
     [](platform::VirtualMachine& vm) {
       Node(vm);
       // No driver answers for COM1, so the run ends with 30 before the caller is asked anything.
       vm.fossil.signature = platform::VirtualFossil::Signature::kNone;
     },
     {},
     "",
     30,
     {"the run would add: Program Termination: FOSSIL not found!\n",
      "  COM1 has no connection; set MX_COM1 (see tvtag(1))\n",
      "Exit code      30 at once (FOSSIL not found!)\n"}},
    {"a drop file that cannot be read",
     [](platform::VirtualMachine& vm) {
       // A directory under the drop file's name is found but cannot be read as a file. That is a
       // run-time error, not a missing drop file: the log entry gives 5, and the exit code is 205,
       // which is 200 more.
       vm.WriteFile("NODE/MSGTMP", kMessage);
       vm.WriteFile("NODE/DORINFO1.DEF/inside", "");  // a directory of that name
       vm.WriteFile("DOOR/TAGLINES.TXT", tvtest::NumberedTaglines(40));
     },
     {},
     "",
     205,
     {"cannot be read (a run-time error: File access denied)\n",
      "Connection     not known without the drop file\n",
      "the run would add: Run-time error occurred: Exitcode = 5\n",
      "Exit code      205 at once (a run-time error: File access denied)\n"}},
    {"a DOOR32.SYS without minutes, ending at the first watch",
     [](platform::VirtualMachine& vm) {
       vm.WriteFile("NODE/MSGTMP", kMessage);
       // Six of eleven lines: the one with the minutes is among the missing. It reads as empty, so
       // the minutes left are 0 and the run ends with 2 for the time limit.
       vm.WriteFile("NODE/DOOR32.SYS", Lines({"0", "0", "38400", "TEST BBS", "1", "Jane Caller"}));
       vm.WriteFile("DOOR/TAGLINES.TXT", tvtest::NumberedTaglines(40));
     },
     {},
     "",
     2,
     {"/NODE/DOOR32.SYS\n", "  line         a local call, 38400 BAUD,N,8,1\n", "  minutes left 0\n",
      "Connection     none needed: a local call\n",
      "  DOOR32.SYS has 6 of its 11 lines; the missing ones read as empty\n",
      "Exit code      2 at once (Time Limit Exceeded)\n"}},
    {"no TAGLINES.TXT",
     [](platform::VirtualMachine& vm) {
       // No tagline file is written. The run finds that out only after the caller has said yes, so
       // one key, Y, is enough to reach code 31.
       vm.WriteFile("NODE/MSGTMP", kMessage);
       vm.WriteFile("NODE/DORINFO1.DEF", Dorinfo(1));
     },
     {},
     "Y",
     31,
     {"/DOOR/TAGLINES.TXT: cannot be opened (no such file)\n",
      "/DOOR/TAGLINES.TXT (no such file), ending with exit code 31\n",
      "Exit code      31 once the caller answers Y (TAGLINES.TXT not found!)\n"}},
    {"a TAGLINES.TXT that cannot be opened",
     [](platform::VirtualMachine& vm) {
       Node(vm);
       // The file has to go before a directory can take its name. The cause then reads "access
       // denied" instead of "no such file", but the code stays 31.
       vm.Remove("DOOR/TAGLINES.TXT");
       vm.WriteFile("DOOR/TAGLINES.TXT/inside", "");
     },
     {},
     "Y",
     31,
     {"  cannot open /DOOR/TAGLINES.TXT (access denied), ending with exit code 31\n",
      "Exit code      31 once the caller answers Y (TAGLINES.TXT not found!)\n"}},
    {"a TAGLINES.TXT without a tagline",
     [](platform::VirtualMachine& vm) {
       Node(vm);
       // The file opens, yet a line that is empty or has only spaces or a tab is no tagline. The
       // count is therefore 0, which ends with 31 like a missing file but with its own wording.
       vm.WriteFile("DOOR/TAGLINES.TXT", "\r\n   \r\n\t\r\n");
     },
     {},
     "Y",
     31,
     {"/DOOR/TAGLINES.TXT: holds no tagline\n",
      "  /DOOR/TAGLINES.TXT holds no tagline, ending with exit code 31\n",
      "Exit code      31 once the caller answers Y (TAGLINES.TXT holds no taglines!)\n"}},
    {"an FFILTER.TXT that cannot be opened",
     [](platform::VirtualMachine& vm) {
       Node(vm);
       // A filter is opened only once a tagline has been chosen, so the real run needs the keys
       // that take one before it can end with 35.
       vm.WriteFile("DOOR/FFILTER.TXT/inside", "");
     },
     {},
     kTakeOne,
     35,
     {"/DOOR/FFILTER.TXT: cannot be opened\n",
      "  cannot open /DOOR/FFILTER.TXT (access denied), ending with exit code 35\n",
      "Exit code      35 once the caller has chosen a tagline (FFILTER.TXT is defective.)\n"}},
    {"a read-only MSGTMP",
     [](platform::VirtualMachine& vm) {
       Node(vm);
       // The message exists, so the run does not end at once. The refusal comes when the file is
       // opened for appending, after the choice of a tagline, and gives 32.
       vm.SetReadOnly("NODE/MSGTMP");
     },
     {},
     kTakeOne,
     32,
     {"MSGTMP         /NODE/MSGTMP: cannot be opened for appending\n",
      "the run would add: Program Termination: Error opening MSGTMP\n",
      "  cannot open /NODE/MSGTMP for appending (access denied), ending with exit code 32\n",
      "Exit code      32 once the caller has chosen a tagline (Error opening MSGTMP)\n"}},
    {"a read-only MSGTMP and a filter that cannot be opened: the filter comes first",
     [](platform::VirtualMachine& vm) {
       Node(vm);
       // Two faults that would end the run with different codes, 32 for the message and 34 for the
       // filter. Expecting 34 pins the order in which the run, and so the check, meets them.
       vm.SetReadOnly("NODE/MSGTMP");
       vm.WriteFile("DOOR/PFILTER.TXT/inside", "");
     },
     {},
     kTakeOne,
     34,
     {"MSGTMP         /NODE/MSGTMP: cannot be opened for appending\n",
      "Exit code      34 once the caller has chosen a tagline (PFILTER.TXT is defective.)\n"},
     {"exit code 32"}},
    {"a few taglines and a part-word filter",
     [](platform::VirtualMachine& vm) {
       Node(vm);
       // Replaces the 40 taglines. The blank line does not count, which leaves 4; "One" occurs
       // twice, which leaves 3 different ones, and a list can show no more than those 3.
       vm.WriteFile("DOOR/TAGLINES.TXT", Lines({"One", "Two", "", "One", "  Three"}));
       // The blank line is no entry, so there are 2: "darn", and "***", which is counted but
       // skipped because it has nothing except asterisks.
       vm.WriteFile("DOOR/PFILTER.TXT", Lines({"darn", "", "***"}));
     },
     {},
     kTakeOne,
     0,
     {"/DOOR/TAGLINES.TXT: 4 taglines, 3 different: a list shows 3\n",
      "/DOOR/PFILTER.TXT: 2 entries, 1 of them only asterisks (skipped)\n",
      "Exit code      0 after the caller's answer"}},
    {"a drop file with control bytes for the sysop's terminal",
     [](platform::VirtualMachine& vm) {
       Node(vm);
       // The town holds escape sequences and a bell. The report must spell them out, as in \x1B,
       // or the sysop's terminal would obey them when the report is shown.
       vm.WriteFile("NODE/DORINFO1.DEF",
                    Lines({"TEST BBS", "SYSOP", "PERSON", "COM1", "38400 BAUD,N,8,1", " 0", "JANE",
                           "CALLER", "Town\x1B]0;owned\x07\x1B[2J\x9B", "1", "100", "60"}));
     },
     {},
     kTakeOne,
     0,
     {"  caller       Jane Caller, Town\\x1B]0;owned\\x07\\x1B[2J\\x9B\n"}},
    {"the debug log on and an unknown option",
     Node,
     {"/DEBUG", "-x", "/N7"},
     kTakeOne,
     0,
     {"Debug log      on\n", "/DOOR/DEBUG007.MXD: can be written\n", "  node         007\n",
      "  " + app::UnknownParamNote("-x") + "\n", "lines to "},
     {"\"--check\""}},
};

// Whether the run left the files the check said it would: the error log's
// entry and the debug log.
TEST(Check, ReportsWhatTheRunWouldDoWritesNothingAndPredictsItsCode) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    platform::VirtualMachine vm;
    tvtest::ResetEverything();
    c.setup(vm);
    // Empty for a case without a message in NODE; such a case skips the comparison of standard
    // error further down.
    const std::string message = vm.ReadFile("NODE/MSGTMP");
    vm.dos.params = c.params;
    vm.dos.params.push_back("--check");
    const app::CheckResult checked = app::CheckDoor(Probe());
    EXPECT_EQ(checked.code, c.code);
    for (const std::string& s : c.says) EXPECT_THAT(checked.report, HasSubstr(s));
    for (const std::string& s : c.does_not_say) EXPECT_THAT(checked.report, Not(HasSubstr(s)));
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(vm.dos.stderr_lines.empty())
        << "the check said on standard error: " << vm.dos.stderr_lines.front();
    // Nothing written: no error log, no debug log, the message as it was.
    EXPECT_FALSE(vm.FileExists("NODE/DYRA-ERR.LOG"));
    // 001 is the log's number when no node is given, and 007 belongs to the case with /N7.
    EXPECT_FALSE(vm.FileExists("DOOR/DEBUG001.MXD"));
    EXPECT_FALSE(vm.FileExists("DOOR/DEBUG007.MXD"));
    EXPECT_EQ(vm.ReadFile("NODE/MSGTMP"), message);
    // Works whether char is signed or not: byte 9B is either negative and below 20h, or 155 and
    // above 7Eh. The assertion leaves the whole test at the first bad byte, so later cases do not
    // run.
    for (char ch : checked.report) {
      ASSERT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << "byte " << int(ch);
    }

    // The real run on the same machine ends with the code the check gave,
    // says on standard error what it said the run would, and writes what
    // it said the run would.
    tvtest::ResetEverything();
    // Assigning the case's own parameters also drops the --check added above. The files are not
    // set up again: this run starts from what the check left.
    vm.dos.params = c.params;
    // The keys are queued beforehand because the next call plays the whole run and returns only at
    // its end.
    vm.fossil.Type(c.keys);
    EXPECT_EQ(app::RunProgramMain(), c.code);
    // Without a message the report speaks of a different run, one that has a MSGTMP, so its lines
    // foretell nothing about this one.
    if (!message.empty()) {
      EXPECT_EQ(vm.dos.stderr_lines, PredictedStdErr(checked.report));
    }
    // Compared as a yes or no, so the test fails both when an announced entry is not written and
    // when a log appears that was not announced.
    const bool entry = checked.report.find("the run would add: ") != std::string::npos;
    EXPECT_EQ(vm.FileExists("NODE/DYRA-ERR.LOG"), entry);
    // The one case in the table with /DEBUG also has /N7, hence the fixed 007 in the name.
    const bool debug = checked.report.find("lines to ") != std::string::npos;
    EXPECT_EQ(vm.FileExists("DOOR/DEBUG007.MXD"), debug);
  }
}

TEST(Check, ThePortsConnectionIsAskedOnlyForACallOnAPort) {
  platform::VirtualMachine vm;
  tvtest::ResetEverything();
  Node(vm);
  // Declared outside the function that fills it, which holds a reference to it; it keeps the ports
  // of both checks in the order they were asked for.
  std::vector<int> asked;
  app::CheckProbe probe = Probe();
  probe.connection = [&](std::uint8_t port) {
    asked.push_back(port);
    return std::string("asked");
  };
  vm.WriteFile("NODE/DORINFO1.DEF", Dorinfo(3));
  EXPECT_THAT(app::CheckDoor(probe).report, HasSubstr("Connection     asked\n"));
  // COM3 is port 2 counted from zero. Comparing the whole list also proves that the port was asked
  // for just once.
  EXPECT_EQ(asked, std::vector<int>{2});
  tvtest::ResetEverything();
  vm.WriteFile("NODE/DORINFO1.DEF", Dorinfo(0));
  EXPECT_THAT(app::CheckDoor(probe).report, HasSubstr("none needed: a local call"));
  // Still the single entry from the COM3 check: the local call added none.
  EXPECT_EQ(asked.size(), 1u);
}

TEST(Check, AnInstalledDoorsDebugLogIsNamedInTheNodeDirectoryWhereTheRunWritesIt) {
  platform::VirtualMachine vm;
  tvtest::ResetEverything();
  Node(vm);
  // The program now lies apart from its data, which is in ETC/TVTAG. The debug log must go to
  // neither place but to the node directory.
  vm.dos.program_path = "C:\\USR\\BIN\\TVTAG";
  vm.WriteFile("ETC/TVTAG/TAGLINES.TXT", tvtest::NumberedTaglines(12));
  // Puts a file in the program's directory so that it exists; a log missing from there later is
  // then not due to a missing directory.
  vm.WriteFile("USR/BIN/keep", "");
  vm.dos.params = {"/DEBUG", "--check"};
  const std::string report = app::CheckDoor(Probe()).report;
  EXPECT_THAT(report, HasSubstr("               /NODE/DEBUG001.MXD: can be written\n"));
  EXPECT_THAT(report, HasSubstr(" lines to /NODE/DEBUG001.MXD\n"));
  EXPECT_THAT(report, Not(HasSubstr("/USR/BIN/DEBUG")));
  EXPECT_THAT(report, Not(HasSubstr("/ETC/TVTAG/DEBUG")));

  tvtest::ResetEverything();
  // The same machine again, now without --check, to see that the log really lands where the report
  // said and not in the two other directories.
  vm.dos.params = {"/DEBUG"};
  vm.fossil.Type(kTakeOne);
  EXPECT_EQ(app::RunProgramMain(), 0);
  EXPECT_THAT(vm.ReadFile("NODE/DEBUG001.MXD"), HasSubstr("GetEnvironment Begin\r\n"));
  EXPECT_FALSE(vm.FileExists("USR/BIN/DEBUG001.MXD"));
  EXPECT_FALSE(vm.FileExists("ETC/TVTAG/DEBUG001.MXD"));
}

TEST(Check, LogsTheRunCouldNotWriteAreSaidSoWithTheLinesTheRunWouldSay) {
  platform::VirtualMachine vm;
  tvtest::ResetEverything();
  vm.WriteFile("NODE/MSGTMP", kMessage);
  vm.WriteFile("NODE/DORINFO1.DEF", Dorinfo(1));  // and no TAGLINES.TXT: 31, with an entry
  // Both logs are created empty and then made read-only. Their being empty at the end shows that
  // the real run wrote nothing to them.
  vm.WriteFile("NODE/DYRA-ERR.LOG", "");
  vm.WriteFile("DOOR/DEBUG001.MXD", "");
  vm.SetReadOnly("NODE/DYRA-ERR.LOG");
  vm.SetReadOnly("DOOR/DEBUG001.MXD");
  app::CheckProbe probe = Probe();
  // The probe does not look at the virtual machine, so its answer has to be kept in step by hand
  // with the two files marked read-only above.
  probe.why_not_writable = [](const std::string& path) {
    return path.ends_with("/DYRA-ERR.LOG") || path.ends_with("/DEBUG001.MXD")
               ? std::string("read-only")
               : std::string();
  };
  vm.dos.params = {"/DEBUG", "--check"};
  const app::CheckResult checked = app::CheckDoor(probe);
  EXPECT_EQ(checked.code, 31);
  EXPECT_THAT(checked.report, HasSubstr("/NODE/DYRA-ERR.LOG: cannot be written (read-only)\n"));
  EXPECT_THAT(checked.report, HasSubstr("/DOOR/DEBUG001.MXD: cannot be written (read-only)\n"));
  // An entry that cannot be written must not be announced as added. Its text turns up on standard
  // error instead, as the lost entry expected below.
  EXPECT_THAT(checked.report, Not(HasSubstr("the run would add")));
  const std::vector<std::string> said = PredictedStdErr(checked.report);
  EXPECT_THAT(said, ::testing::Contains(HasSubstr(
                        "cannot write the debug log /DOOR/DEBUG001.MXD (access denied)")));
  EXPECT_THAT(said, ::testing::Contains(HasSubstr(
                        "cannot write the error log /NODE/DYRA-ERR.LOG (access denied); lost "
                        "entry: Program Termination: C:\\DOOR\\TAGLINES.TXT not found!")));

  tvtest::ResetEverything();
  vm.dos.params = {"/DEBUG"};
  vm.fossil.Type("Y");
  EXPECT_EQ(app::RunProgramMain(), 31);
  // The two expectations above look for one matching line each; this one demands the same lines,
  // in the same number and order, from the real run.
  EXPECT_EQ(vm.dos.stderr_lines, said);
  EXPECT_EQ(vm.ReadFile("NODE/DYRA-ERR.LOG"), "");
  EXPECT_EQ(vm.ReadFile("DOOR/DEBUG001.MXD"), "");
}

TEST(Check, LeavesTheMachineAsItFoundIt) {
  platform::VirtualMachine vm;
  tvtest::ResetEverything();
  Node(vm);
  // Held as a copy, not a reference, so that a service the check puts in place of another and does
  // not put back would show in the comparison.
  const platform::Machine before = platform::Installed();
  app::CheckDoor(Probe());
  EXPECT_EQ(platform::Installed().dos, before.dos);
  EXPECT_EQ(platform::Installed().fossil, before.fossil);
}

}  // namespace
