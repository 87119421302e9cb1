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
  kit::ExitProc = Second;  // puts back the procedure it saved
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
    kit::ExitProc = First;
    g_trace += "body;";
    kit::EndRun(3);
    g_trace += "not reached;";
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(g_trace, "body;first;second;");
  EXPECT_EQ(kit::ExitProc, nullptr);
}

TEST_F(RunTest, EndRunInsideTheChainEndsAtOnceWithTheNewCode) {
  int code = kit::RunProgram([] {
    kit::ExitProc = EndsAgain;
    kit::EndRun(1);
  });
  EXPECT_EQ(code, 9);
  EXPECT_EQ(g_trace, "again;");
}

TEST_F(RunTest, RunTimeErrorCarriesCodeAndFaultLocation) {
  int code = kit::RunProgram([] {
    kit::ExitProc = [] { g_trace = kit::ErrorAddr.set ? "fault" : "none"; };
    kit::CheckIo(0);
    kit::CheckIo(5);
  });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(g_trace, "fault");
  // The location names the place of the failing call: same place, same numbers.
  auto a = kit::FaultAt(std::source_location::current());
  auto b = kit::FaultAt(std::source_location::current());
  EXPECT_EQ(a.segment, b.segment);
  EXPECT_NE(a.offset, b.offset);
}

TEST_F(RunTest, FallingOffTheEndIsANormalEnd) {
  EXPECT_EQ(kit::RunProgram([] {}), 0);
  EXPECT_FALSE(kit::ErrorAddr.set);
}

}  // namespace
