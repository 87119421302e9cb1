// The door's own command line: which parameters ask for help or the version,
// which ones nobody knows, the note each of those gets, and how a run on the
// virtual machine goes on past them.
#include "app/cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/core/door_info.h"
#include "tests/app/door_fixture.h"

namespace {

using app::CliAction;
using Params = std::vector<std::string>;

// Each row fixes one rule of the scan: it goes left to right, passes over what it doesn't know and
// stops at the first match. So "/N3", "-x", "--version" gives kVersion, and "--version" before
// "--help" never reaches the help. The match is on the whole word and on letter case.
TEST(CommandLine, HelpVersionAndCheckAreFoundAnywhereAndTheFirstWins) {
  struct Case {
    Params params;
    CliAction action;
  };
  const Case cases[] = {
      {{}, CliAction::kRun},
      {{"/N3", "/DEBUG"}, CliAction::kRun},
      {{"--help"}, CliAction::kHelp},
      {{"-h"}, CliAction::kHelp},
      {{"-?"}, CliAction::kHelp},
      {{"/?"}, CliAction::kHelp},
      {{"/N3", "-x", "--version"}, CliAction::kVersion},
      {{"--version", "--help"}, CliAction::kVersion},
      {{"/?", "--version"}, CliAction::kHelp},
      {{"/N2", "--check"}, CliAction::kCheck},
      {{"--check", "--help"}, CliAction::kCheck},
      {{"--version", "--check"}, CliAction::kVersion},
      // Near misses run the door.
      {{"--CHECK"}, CliAction::kRun},
      {{"-check"}, CliAction::kRun},
      {{"/check"}, CliAction::kRun},
      {{"--HELP"}, CliAction::kRun},
      {{"-help"}, CliAction::kRun},
      {{"/h"}, CliAction::kRun},
      {{"--version=1"}, CliAction::kRun},
      {{"-v"}, CliAction::kRun},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::ReadCliAction(c.params), c.action) << ::testing::PrintToString(c.params);
  }
}

TEST(CommandLine, UnknownAreWhatNeitherTheKitNorTheDoorReads) {
  // After /N come digits or nothing: "/N" and "/N1234" pass, while "/N-7" and "/Node2" below fail
  // on their first non-digit. /P and /C take any text after them, in either case of the letter.
  // /DEBUG passes in all capitals or all small letters only.
  EXPECT_THAT(app::UnknownParams({"/N3", "/n12", "/N", "/N1234", "/DEBUG", "/debug", "--help", "-h",
                                  "-?", "/?", "--version", "--check", "/P/bbs/node1", "/ptmp/1",
                                  "/Cstdio", "/cconnect:127.0.0.1:4000"}),
              ::testing::IsEmpty());
  // Other letter cases of /DEBUG, options of other programs, plain words.
  const Params unknown = {"/Debug", "/DEBUG1", "-N3", "-debug", "--check-this",
                          "3",      "",        "/D",  "/N-7",   "/Node2"};
  // Known parameters stand at both ends, so equality with the unknown list shows that they are
  // dropped, that the order is kept and that the empty string counts as unknown.
  Params mixed = {"/N3"};
  mixed.insert(mixed.end(), unknown.begin(), unknown.end());
  mixed.push_back("/DEBUG");
  EXPECT_EQ(app::UnknownParams(mixed), unknown);
}

TEST(CommandLine, NoteQuotesTheParameterWithControlBytesEscapedAndCut) {
  EXPECT_EQ(app::UnknownParamNote("-x"),
            "ignoring unknown option \"-x\" (--help lists the options)");
  // The literal is split after \x9B because a hex escape takes every hex digit that follows, and
  // would swallow the "1". Printable bytes such as "[2J" come through as they are.
  EXPECT_EQ(app::UnknownParamNote("\x1B[2J\x07\x9B"
                                  "1m\x7F"),
            "ignoring unknown option \"\\x1B[2J\\x07\\x9B1m\\x7F\" (--help lists the options)");
  // 68 characters go in; the first 64 stay and "..." replaces "tail".
  const std::string note = app::UnknownParamNote(std::string(64, 'a') + "tail");
  EXPECT_EQ(note, "ignoring unknown option \"" + std::string(64, 'a') +
                      "...\" (--help lists the options)");
}

// What AnswerCommandLine wrote to a stream.
std::string Written(std::FILE* f) {
  // The stream has just been written, so it stands at its end; C also requires a reposition
  // between writing and reading the same stream.
  std::rewind(f);
  std::string s;
  // An int keeps EOF apart from a byte of 0xFF.
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

TEST(CommandLine, AnswersHelpAndVersionOnItsStreamAndLetsARunGoOn) {
  struct Case {
    Params params;
    // An empty optional means that the run goes on; a value is the exit code to end with. --check
    // also gives an empty one, so its work is left to the caller.
    std::optional<int> code;
    std::string out;
  };
  const Case cases[] = {
      {{"-?"}, 0, app::UsageText()},
      {{"/N2", "--version"}, 0, "Tessaravolin Tag v1.01\nDoor kit: Mubrix 4.1\n"},
      {{"/N2", "-x"}, std::nullopt, ""},
      {{"--check"}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    EXPECT_EQ(app::AnswerCommandLine(c.params, out, err), c.code);
    EXPECT_EQ(Written(out), c.out);
    // This holds for "-x" too: the note on an unknown option comes from the run, not from here.
    EXPECT_EQ(Written(err), "");
    std::fclose(out);
    std::fclose(err);
  }
}

TEST(CommandLine, HelpThatCannotBeWrittenEndsWithOneAndSaysWhy) {
  // /dev/full opens normally but fails writes with "no space". Since stdio buffers, the error may
  // show only at a flush, so a check of the print call alone could miss it.
  std::FILE* full = std::fopen("/dev/full", "w");
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(full && err);
  EXPECT_EQ(app::AnswerCommandLine({"--help"}, full, err), 1);
  EXPECT_THAT(Written(err), ::testing::HasSubstr("cannot write to standard output"));
  std::fclose(full);
  std::fclose(err);
}

TEST(CommandLine, HelpNamesTheOptionsVariablesDropFilesAndLogs) {
  const std::string help = app::UsageText();
  for (const char* word : {"/N<node>",       "/DEBUG",          "--help",      "--version",
                           "MX_COM<n>",      "MX_COM=",         "serial:",     "MX_LOG",
                           "MX_CONSOLE",     "MX_DEBUG",        "MX_DRIVE_",   "OUTBUFF",
                           "RASEM",          "DORINFO1.DEF",    "DOOR32.SYS",  "DOOR.SYS",
                           "MSGTMP",         "TAGLINES.TXT",    "FFILTER.TXT", "PFILTER.TXT",
                           "DYRA-ERR.LOG",   "DEBUG<node>.MXD", "F10",         "Alt-D",
                           "--check",        "MX_DOOR_DIR",     "/etc/tvtag",  ",local",
                           ",utf8",          ",cp437",          ",auto",       "/P<path>",
                           "/C<connection>", "DORINFOx.DEF"}) {
    EXPECT_THAT(help, ::testing::HasSubstr(word));
  }
  // It fits an 80-column terminal.
  std::size_t start = 0;
  // With line ends at 10 and 25, the second line starts at 11 and measures 14, its line end not
  // counted.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
  // The loop doesn't measure text after the last line end, so this check makes sure there is none.
  EXPECT_EQ(start, help.size()) << "the last line has no line end";
}

// GoogleTest doesn't let TEST and TEST_F share a suite name, hence a second one.
class CommandLineRun : public tvtest::DoorTest {};

TEST_F(CommandLineRun, UnknownParametersAreNotedAndTheRunGoesOnWithTheKnownOnes) {
  vm().dos.params = {"-x", "/N7", "/Debug", "/DEBUG"};
  // MSGTMP but no drop file: the run reaches the drop-file test.
  EXPECT_EQ(Run(), 1);
  Params notes;
  // Standard error also carries the notice of the missing drop file, so only the notes are picked
  // out.
  for (const std::string& l : vm().dos.stderr_lines) {
    if (l.find("unknown option") != std::string::npos) notes.push_back(l);
  }
  EXPECT_EQ(notes, (Params{app::UnknownParamNote("-x"), app::UnknownParamNote("/Debug")}));
  EXPECT_EQ(kit::DoorInfo.THISNODE, "007");
  // With the debug log on, the notes are in it too.
  const std::string log = vm().ReadFile("DOOR/DEBUG007.MXD");
  EXPECT_THAT(log, ::testing::HasSubstr(app::UnknownParamNote("-x") + "\r\n"));
  EXPECT_THAT(log, ::testing::HasSubstr(app::UnknownParamNote("/Debug") + "\r\n"));
}

}  // namespace
