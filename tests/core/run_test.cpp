// The run's end: EndRun and run-time errors unwind to the single runner,
// which runs the exit chain once.
#include "kit/core/run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_trace;

void Second() {
  g_trace += "second;";
}
void First() {
  g_trace += "first;";
  kit::g_run.ExitProc = Second;  // puts back the procedure it saved
}
void EndsAgain() {
  g_trace += "again;";
  kit::EndRun(9);
}

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResetRunState();
    g_trace.clear();
  }
  void TearDown() override { kit::ResetRunState(); }
};

TEST_F(RunTest, ExitChainRunsOnceAfterTheBodyInOrder) {
  int code = kit::RunProgram([] {
    kit::g_run.ExitProc = First;
    g_trace += "body;";
    kit::EndRun(3);
    g_trace += "not reached;";
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(g_trace, "body;first;second;");
  EXPECT_EQ(kit::g_run.ExitProc, nullptr);
}

TEST_F(RunTest, EndRunInsideTheChainEndsAtOnceWithTheNewCode) {
  int code = kit::RunProgram([] {
    kit::g_run.ExitProc = EndsAgain;
    kit::EndRun(1);
  });
  EXPECT_EQ(code, 9);
  EXPECT_EQ(g_trace, "again;");
}

TEST_F(RunTest, RunTimeErrorCarriesCodeAndFaultLocation) {
  int code = kit::RunProgram([] {
    kit::g_run.ExitProc = [] {
      g_trace =
          (kit::g_run.ErrorAddr.set ? "fault " : "none ") + std::to_string(kit::g_run.ExitCode);
    };
    kit::CheckIo(0);
    kit::CheckIo(5);
  });
  // The exit chain sees the error's own code; the process ends with its own range.
  EXPECT_EQ(code, 205);
  EXPECT_EQ(g_trace, "fault 5");
  // The location names the place of the failing call: same place, same numbers.
  auto a = kit::FaultAt(std::source_location::current());
  auto b = kit::FaultAt(std::source_location::current());
  EXPECT_EQ(a.segment, b.segment);
  EXPECT_NE(a.offset, b.offset);
}

// A BBS reads 1-8 and 30-35 as reasons (carrier lost, time limit, drop file
// missing ...): a run-time error never ends with one of them, nor with 0.
TEST_F(RunTest, RunTimeErrorsEndWithCodesOfTheirOwn) {
  struct Case {
    std::uint16_t error;
    int exit;
  } cases[] = {{2, 202},  {4, 204},   {5, 205},   {6, 206},   {33, 233},  {55, 255},
               {80, 255}, {100, 100}, {101, 101}, {103, 103}, {154, 154}, {162, 162}};
  for (const Case& c : cases) {
    EXPECT_EQ(kit::RunProgram([&] { kit::RunTimeError(c.error); }), c.exit) << c.error;
  }
  for (std::uint16_t e = 1; e < 256; ++e) {
    const int code = kit::RunTimeExitCode(e);
    EXPECT_FALSE(code <= 8 || (code >= 30 && code <= 35)) << e << " ends with " << code;
  }
  // An end by exit code from inside the chain is no run-time error any more.
  kit::g_run.ExitProc = [] { kit::EndRun(31); };
  EXPECT_EQ(kit::RunProgram([] { kit::RunTimeError(2); }), 31);
}

TEST_F(RunTest, FallingOffTheEndIsANormalEnd) {
  EXPECT_EQ(kit::RunProgram([] {}), 0);
  EXPECT_FALSE(kit::g_run.ErrorAddr.set);
}

}  // namespace
