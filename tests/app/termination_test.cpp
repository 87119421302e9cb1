// How a run ends: the reasons' texts, the screen lines and DYRA-ERR.LOG.
#include "app/termination.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/state.h"
#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "tests/support/vm_fixture.h"

namespace {

using kit::DoorInfo;

// Works on the global App without the virtual machine fixture: it sets the one field the texts
// depend on, walks two tables of code and expected text, and resets the state by hand at the end.
TEST(ReasonTexts, EveryExitReasonAndErrorClassByteForByte) {
  // Must be set before the first lookup, because the texts for 31, 34 and 35 carry the full path.
  // The directory ends in a backslash and the file name follows it directly.
  app::App.AppDir = "C:\\DOOR\\";
  // A code with no text of its own comes back as its decimal number, as 12, 33 and 255 show.
  const std::vector<std::pair<int, std::string>> reasons = {
      {0, "Normal Termination"},
      {1, "Carrier Lost"},
      {2, "Time Limit Exceeded"},
      {3, "User Inactivity Timeout"},
      {4, "Cannot Find Dorinfo1.def"},
      {5, "Cannot Find ExitInfo.Bbs"},
      {6, "Directory Change/Read Error"},
      {7, "CTS Timeout"},
      {8, "Forced Exit via RAXIT Semaphore"},
      {9, "Cannot Find Door.Sys"},
      {30, "FOSSIL not found!"},
      {31, "C:\\DOOR\\TAGLINES.TXT not found!"},
      {32, "Error opening MSGTMP"},
      {34, "C:\\DOOR\\PFILTER.TXT is defective."},
      {35, "C:\\DOOR\\FFILTER.TXT is defective."},
      {130, "Interrupted by SIGINT"},
      {143, "Terminated by SIGTERM"},
      {12, "12"},
      {33, "33"},
      {255, "255"},
  };
  for (const auto& [code, text] : reasons)
    EXPECT_EQ(app::ReasonLogText(static_cast<std::uint8_t>(code)).view(), text) << code;

  // The class follows from the code's range, and the rows without a text of their own mark its
  // reach: 99 is still DOS, 107 I/O, 199 critical and 249 fatal, while 0 and 250 fall outside as
  // unknown. The class name is padded to 15 characters, so the colon stands in the same column for
  // every class.
  const std::vector<std::pair<int, std::string>> errors = {
      {2, "DOS ERROR      :File not found"},
      {3, "DOS ERROR      :Path not found"},
      {4, "DOS ERROR      :Too many open files"},
      {5, "DOS ERROR      :File access denied"},
      {6, "DOS ERROR      :Bad file handle"},
      {12, "DOS ERROR      :Bad file access code"},
      {15, "DOS ERROR      :Bad drive number"},
      {16, "DOS ERROR      :Can't remove current dir"},
      {17, "DOS ERROR      :Can't rename across drives"},
      {99, "DOS ERROR      :99"},
      {100, "I/O ERROR      :Disk read error, read past eof on Typed File"},
      {101, "I/O ERROR      :Disk write error"},
      {102, "I/O ERROR      :File not assigned"},
      {103, "I/O ERROR      :File not open"},
      {104, "I/O ERROR      :File not open for input"},
      {105, "I/O ERROR      :File not open for output"},
      {106, "I/O ERROR      :Bad numeric format"},
      {107, "I/O ERROR      :107"},
      {150, "CRITICAL ERROR :Disk is write-protected"},
      {151, "CRITICAL ERROR :Unknown diskette unit"},
      {152, "CRITICAL ERROR :Drive not ready"},
      {153, "CRITICAL ERROR :Unknown command"},
      {154, "CRITICAL ERROR :CRC error in data"},
      {155, "CRITICAL ERROR :Bad drive request structure length"},
      {156, "CRITICAL ERROR :Disk seek error"},
      {157, "CRITICAL ERROR :Unknown diskette type"},
      {158, "CRITICAL ERROR :Sector not found"},
      {159, "CRITICAL ERROR :Printer out of paper"},
      {160, "CRITICAL ERROR :Device write fault"},
      {161, "CRITICAL ERROR :Device read fault"},
      {162, "CRITICAL ERROR :Hardware failure"},
      {199, "CRITICAL ERROR :199"},
      {200, "FATAL ERROR    :Division by zero"},
      {201, "FATAL ERROR    :Range check"},
      {202, "FATAL ERROR    :Stack overflow"},
      {203, "FATAL ERROR    :Heap overflow (Not enough memory to run)"},
      {204, "FATAL ERROR    :Bad pointer operation"},
      {205, "FATAL ERROR    :Floating point overflow"},
      {206, "FATAL ERROR    :Floating point underflow"},
      {207, "FATAL ERROR    :Bad floating point operation"},
      {249, "FATAL ERROR    :249"},
      {0, "UNKNOWN ERROR  :0"},
      {250, "UNKNOWN ERROR  :250"},
  };
  for (const auto& [code, text] : errors)
    EXPECT_EQ(app::ErrorClassText(static_cast<std::uint16_t>(code)).view(), text) << code;
  // App outlives this test, so the directory set above would otherwise still be there for a later
  // test in the same process.
  app::ResetAppState();
}

// Fixes the clock, node number and program name so that whole log entries can be compared byte for
// byte. The log and the screen carry over from one Run to the next within a test, which some tests
// rely on and others undo with ClrScr or Remove.
class TerminationTest : public tvtest::VmTest {
 protected:
  TerminationTest() {
    vm().clock.Set(1994, 6, 15, 9, 5, 30);
    DoorInfo.THISNODE = "001";
    DoorInfo.ProgramName = "Tessaravolin Tag1.01";
    app::App.AppDir = "C:\\DOOR\\";
  }

  // Runs `body` as the program with the door's hook installed behind the
  // kit's exit procedure.
  int Run(const std::function<void()>& body) {
    return kit::RunProgram([&] {
      // The old exit procedure has to be saved before the next line replaces it; afterwards the
      // saved pointer would be KitExitProc itself.
      kit::g_fossil.SavedExitProc = kit::g_run.ExitProc;
      kit::g_run.ExitProc = kit::KitExitProc;
      // Set before the body runs, so that even an end in the body's first statement reaches the
      // hook.
      DoorInfo.OnExitHook = app::TerminationHook;
      body();
    });
  }

  // Rows are trimmed on the right and empty rows dropped only at the bottom. An empty row between
  // others stays, so index 0 is always screen row 1.
  std::vector<std::string> ScreenLines() {
    std::vector<std::string> rows;
    for (int y = 1; y <= 25; ++y) {
      std::string r = vm().console.RowText(y);
      // For a row of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
      // whole row is erased.
      r.erase(r.find_last_not_of(' ') + 1);
      rows.push_back(r);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  std::string Log() { return vm().ReadFile("NODE/DYRA-ERR.LOG"); }
  bool HasLog() { return vm().FileExists("NODE/DYRA-ERR.LOG"); }
};

TEST_F(TerminationTest, NormalEndShowsAndLogsNothing) {
  EXPECT_EQ(Run([] { kit::EndRun(0); }), 0);
  EXPECT_TRUE(ScreenLines().empty());
  EXPECT_FALSE(HasLog());
}

TEST_F(TerminationTest, FirstEntryGetsTheHeaderAndLaterOnesDoNot) {
  EXPECT_EQ(Run([] { kit::EndRun(3); }), 3);
  EXPECT_EQ(Log(),
            "Error Log Generated by Tessaravolin Tag1.01\r\n \r\n"
            "Date : 06-15-94 At 09:05:30\r\nProgram Termination\r\nNode : 001\r\n"
            "User Inactivity Timeout\r\n\r\n");
  // Four rows repeat the entry; the fifth is the reason's separate screen text, which differs from
  // the log text in its capitals.
  EXPECT_EQ(ScreenLines(), (std::vector<std::string>{
                               "Date : 06-15-94 At 09:05:30", "Program Termination", "Node : 001",
                               "User Inactivity Timeout", "User inactivity timeout"}));
  // A later time tells the second entry from the first.
  vm().clock.Set(1994, 6, 15, 9, 7, 0);
  EXPECT_EQ(Run([] { kit::EndRun(12); }), 12);
  const std::string second =
      "Date : 06-15-94 At 09:07:00\r\nProgram Termination\r\nNode : 001\r\n12\r\n\r\n";
  // Guards the substr below: with a shorter log the unsigned difference would wrap and substr
  // would throw.
  ASSERT_GE(Log().size(), second.size());
  EXPECT_EQ(Log().substr(Log().size() - second.size()), second);
  // Starting at 10 passes over the header at offset 0, so only a second one would be found.
  EXPECT_EQ(Log().find("Error Log Generated", 10), std::string::npos);
}

TEST_F(TerminationTest, AppEndShowsItsTextTwiceAndRaxitOnlyTheFourLines) {
  EXPECT_EQ(Run([] { app::ExitWithReason(30); }), 30);
  // ExitWithReason shows the text once before the hook's four lines, and it appears again after
  // them. The screen form ends in a full stop, the logged form in an exclamation mark.
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{"FOSSIL not found.", "Date : 06-15-94 At 09:05:30",
                                      "Program Termination", "Node : 001", "FOSSIL not found!",
                                      "FOSSIL not found."}));
  // Without this the six rows of the first run would be counted with the second run's four.
  vm().console.ClrScr();
  EXPECT_EQ(Run([] { kit::EndRun(8); }), 8);
  EXPECT_EQ(ScreenLines().size(), 4u);
  EXPECT_EQ(ScreenLines().back(), "Forced Exit via RAXIT Semaphore");
}

// The door's end ends the run for every code, with a screen text or without
// one (RAXIT's, a signal's), and the hook writes the code's entry.
TEST_F(TerminationTest, TheDoorsEndNeverReturnsWhateverTheCode) {
  for (const std::uint8_t code : {kit::kExitRaxit, kit::kExitNoDoorSys, kit::kExitInterrupted}) {
    SCOPED_TRACE(int(code));
    bool went_on = false;
    EXPECT_EQ(Run([&] {
                // The type of a function pointer carries no noreturn attribute, so the assignment
                // after the call is not treated as unreachable on that ground.
                void (*end)(std::uint8_t) = app::ExitWithReason;
                end(code);
                went_on = true;
              }),
              code);
    EXPECT_FALSE(went_on);
    // The log grows over the three passes, so the entry is searched for by this code's own text
    // and not by its position.
    EXPECT_NE(Log().find("Program Termination\r\nNode : 001\r\n" +
                         std::string(app::ReasonLogText(code)) + "\r\n\r\n"),
              std::string::npos)
        << Log();
  }
}

TEST_F(TerminationTest, RunTimeErrorEntryHasNineLinesAndNoHeader) {
  int code = Run([] { kit::RunTimeError(2); });
  // Run-time error 2 ends the program with 202, while the entry below still says 2.
  EXPECT_EQ(code, 202);  // the entry keeps the error's own code
  std::string log = Log();
  // rfind with position 0 matches only at the very start, so this also proves that no header comes
  // first.
  EXPECT_EQ(log.rfind("Date : 06-15-94 At 09:05:30\r\nRun-time error occurred\r\nNode : 001\r\n"
                      "Exitcode = 2\r\nDOS ERROR      :File not found\r\nAddress of error:\r\n"
                      "  Segment: ",
                      0),
            0u);
  EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n");
  // Nine lines: eight texts and the empty line; four hex digits each half.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 9);
  // Both labels are 11 characters long, so adding 11 lands on the first digit. The address itself
  // varies, hence only the form of the digits is checked.
  auto seg = log.find("  Segment: ") + 11;
  auto off = log.find("  Offset:  ") + 11;
  for (auto p : {seg, off})
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(log[p + i])));
  // Eight, not nine: the entry's closing empty line is dropped by ScreenLines, and no separate
  // screen text follows.
  EXPECT_EQ(ScreenLines().size(), 8u);
  // A later end by exit code in that file gets no header either.
  EXPECT_EQ(Run([] { kit::EndRun(1); }), 1);
  EXPECT_EQ(Log().find("Error Log Generated"), std::string::npos);
}

TEST_F(TerminationTest, DiskWriteErrorIsSilentEitherWay) {
  EXPECT_EQ(Run([] { kit::EndRun(101); }), 101);
  // Unlike error 2, which ends as 202, this one keeps its number as the exit code.
  EXPECT_EQ(Run([] { kit::RunTimeError(101); }), 101);
  EXPECT_FALSE(HasLog());
  EXPECT_TRUE(ScreenLines().empty());
}

TEST_F(TerminationTest, ExistingLogKeepsItsEntries) {
  vm().WriteFile("NODE/DYRA-ERR.LOG", "earlier entry\r\n\r\n");
  EXPECT_EQ(Run([] { kit::EndRun(2); }), 2);
  // The date following directly on the old text shows both that it was kept and that no header was
  // put in between.
  EXPECT_EQ(Log().rfind("earlier entry\r\n\r\nDate : ", 0), 0u);
}

// The log is best effort: its failure is told on standard error, with the
// entry's reason, and the run ends with its own code and screen lines.
TEST_F(TerminationTest, FailingLogWriteIsToldAndTheRunEndsWithItsOwnCode) {
  struct Case {
    std::function<void()> end;
    int code;
    // The lost text is what standard error reports after "lost entry: "; the screen line is
    // compared as a prefix only, since the offset's digits vary.
    std::string lost, last_screen_line;
  } cases[] = {
      {[] { kit::EndRun(2); }, 2, "Program Termination: Time Limit Exceeded",
       "Time limit exceeded"},
      {[] { kit::RunTimeError(2); }, 202, "Run-time error occurred: Exitcode = 2", "  Offset:  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lost);
    vm().console.ClrScr();
    vm().dos.stderr_lines.clear();
    vm().faults.set_write_error(platform::kDosAccessDenied);
    EXPECT_EQ(Run(c.end), c.code);
    // Lifted before the checks, so that a failed assertion cannot leave the fault switched on.
    vm().faults.set_write_error(0);
    EXPECT_EQ(vm().dos.stderr_lines,
              std::vector<std::string>{"cannot write the error log " + vm().node_dir() +
                                       "/DYRA-ERR.LOG (access denied); lost entry: " + c.lost});
    auto lines = ScreenLines();
    ASSERT_FALSE(lines.empty());
    // The second row is the entry's heading, which is the lost text up to its first colon:
    // "Run-time error occurred: Exitcode = 2" gives "Run-time error occurred".
    EXPECT_EQ(lines[1], c.lost.substr(0, c.lost.find(':')));
    EXPECT_EQ(lines.back().rfind(c.last_screen_line, 0), 0u) << lines.back();
  }
}

// A disk that fills in the middle of an entry leaves the log as it was:
// whole entries only, the earlier ones kept, in a new file no header alone.
TEST_F(TerminationTest, AnEntryCutShortByAFullDiskIsTakenBack) {
  const std::string earlier =
      "Date : 01-02-95 At 03:04:05\r\nProgram Termination\r\n"
      "Node : 001\r\nCarrier Lost\r\n\r\n";
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "a log with an entry" : "no log yet");
    // Written once for all three limits, so each run must hand the file on intact to the next.
    if (existing) vm().WriteFile("NODE/DYRA-ERR.LOG", earlier);
    // The entry is 85 bytes long, so each limit cuts it short: 1 and 20 in the date line, 60 in
    // the node line. In a new log 48 bytes of header come first, and 60 then falls in the date
    // line.
    for (std::uint64_t fits : {1, 20, 60}) {
      SCOPED_TRACE(fits);
      // Each pass has to begin without a file, or it would test an existing log instead of a new
      // one.
      if (!existing) vm().Remove("NODE/DYRA-ERR.LOG");
      vm().faults.set_write_limit(fits);
      EXPECT_EQ(Run([] { kit::EndRun(2); }), 2);
      vm().faults.set_write_limit(platform::FaultyDos::kNoWriteLimit);
      EXPECT_EQ(vm().ReadFile("NODE/DYRA-ERR.LOG"), existing ? earlier : "");
    }
  }
}

TEST_F(TerminationTest, EndsBeforeTheHookIsInstalledShowNothing) {
  // The same chaining as in Run but without OnExitHook. Code 1 would otherwise write a "Carrier
  // Lost" entry, so the missing file shows that the hook alone does the logging.
  EXPECT_EQ(kit::RunProgram([] {
              kit::g_fossil.SavedExitProc = kit::g_run.ExitProc;
              kit::g_run.ExitProc = kit::KitExitProc;
              kit::EndRun(1);
            }),
            1);
  EXPECT_FALSE(HasLog());
  EXPECT_TRUE(ScreenLines().empty());
}

}  // namespace
