// The FOSSIL port layer against the scripted driver: the calls it makes
// (compared as traces), the fallback to function 04h, flow control, the
// character and block transmit loops and the exit procedure.
#include "kit/io/fossil.h"

#include <vector>

#include "kit/io/input.h"
#include "tests/io/io_fixture.h"

namespace {

using iotest::IoTest;
using platform::VirtualFossil;
using Trace = std::vector<std::string>;

class FossilTest : public IoTest {};

// The probe goes to port FFh first, and only a driver answering 1954h gets the second call, which
// opens the door's own port. ComPort reaches DX unchanged, so 1 shows as 0001. Flow control comes
// last because it is set on the opened port.
TEST_F(FossilTest, StartFindsDriverOn1CAndTurnsOnFlowControl) {
  kit::DoorInfo.ComPort = 1;
  EXPECT_TRUE(kit::FossilStart());
  EXPECT_EQ(kit::g_fossil.FossilInitFunction, 0x1C);
  EXPECT_EQ(vm().fossil.trace, (Trace{
                                   "INT14 AH=1C BX=0000 DX=00FF -> AX=1954",
                                   "INT14 AH=1C BX=0000 DX=0001 -> AX=1954",
                                   "INT14 AH=0F AL=02 DX=0001",
                               }));
}

// AX=1C00 is not the 1954h signature, so the start goes on to function 04h and repeats probe and
// open with it.
TEST_F(FossilTest, DriverAnsweringOnlyFunction04IsDeinitialisedWith05) {
  vm().fossil.signature = VirtualFossil::Signature::kOnly04;
  kit::DoorInfo.ComPort = 2;
  EXPECT_TRUE(kit::FossilStart());
  EXPECT_EQ(kit::g_fossil.FossilInitFunction, 0x04);
  // The stop depends on the init function recorded at the start: 04h is undone with 05h, 1Ch with
  // 1Dh.
  kit::FossilStop();
  EXPECT_FALSE(kit::g_fossil.FossilFound);
  EXPECT_EQ(vm().fossil.trace, (Trace{
                                   "INT14 AH=1C BX=0000 DX=00FF -> AX=1C00",
                                   "INT14 AH=04 BX=0000 DX=00FF -> AX=1954",
                                   "INT14 AH=04 BX=0000 DX=0002 -> AX=1954",
                                   "INT14 AH=0F AL=02 DX=0002",
                                   "INT14 AH=05 DX=0002",
                               }));
}

TEST_F(FossilTest, NoDriverMeansStartFails) {
  vm().fossil.signature = VirtualFossil::Signature::kNone;
  EXPECT_FALSE(kit::FossilStart());
  EXPECT_FALSE(kit::g_fossil.FossilFound);
  // Counts both init functions together, so a probe added to or dropped from the failing start
  // shows up here.
  EXPECT_EQ(vm().fossil.TraceOf({0x1C, 0x04}).size(), 3u);
}

TEST_F(FossilTest, OutputBufferingLeavesFlowControlAlone) {
  kit::DoorInfo.OutputBuffering = true;
  EXPECT_TRUE(kit::FossilStart());
  EXPECT_EQ(vm().fossil.flow_control_calls, 0u);
}

// The waiting key and the dropped carrier are set to contradict the expected answers: a reply
// taken from the driver would show at once. FossilFound still becomes true, though no driver was
// asked.
TEST_F(FossilTest, LocalModeAnswersWithoutAnyCall) {
  kit::DoorInfo.LocalMode = true;
  vm().fossil.Type("x");
  vm().fossil.carrier = false;
  EXPECT_TRUE(kit::FossilStart());
  EXPECT_TRUE(kit::g_fossil.FossilFound);
  EXPECT_TRUE(kit::FossilCarrier());
  EXPECT_FALSE(kit::FossilCharReady());
  EXPECT_EQ(kit::FossilReceive(), 0);
  EXPECT_TRUE(kit::FossilOutputEmpty());
  kit::FossilSendChar('a');
  kit::FossilSendBlock("abc");
  kit::FossilStop();
  EXPECT_TRUE(vm().fossil.calls.empty());
}

TEST_F(FossilTest, StatusQuestionsReadTheirBits) {
  auto& f = vm().fossil;
  EXPECT_FALSE(kit::FossilCharReady());
  f.Type("A");
  EXPECT_TRUE(kit::FossilCharReady());
  EXPECT_EQ(kit::FossilReceive(), 'A');
  EXPECT_TRUE(kit::FossilCarrier());
  f.carrier = false;
  EXPECT_FALSE(kit::FossilCarrier());
  EXPECT_TRUE(kit::FossilOutputEmpty());
  f.output_empty = false;
  EXPECT_FALSE(kit::FossilOutputEmpty());
}

TEST_F(FossilTest, IgnoreCarrierNeverSeesTheCarrierGo) {
  kit::g_fossil.IgnoreCarrier = true;
  vm().fossil.carrier = false;
  EXPECT_TRUE(kit::FossilCarrier());
  EXPECT_TRUE(vm().fossil.calls.empty());
  // The carrier is down, yet the watch returns and the run ends with 0 instead of a carrier-lost
  // code.
  EXPECT_EQ(Run([] { kit::DoorWatch(); }), 0);
}

// Function 03h is asked for an empty output buffer before 0Bh sends the character (5Ah is 'Z').
// With OutputBuffering on, that question is skipped.
TEST_F(FossilTest, SendCharWaitsForEmptyBufferUnlessOutputBuffering) {
  kit::FossilSendChar('Z');
  EXPECT_EQ(vm().fossil.trace, (Trace{
                                   "INT14 AH=03 DX=0000 -> AX=6088",
                                   "INT14 AH=0B AL=5A DX=0000 -> AX=0001",
                               }));
  vm().fossil.Forget();
  kit::DoorInfo.OutputBuffering = true;
  kit::FossilSendChar('Y');
  EXPECT_EQ(vm().fossil.trace, (Trace{"INT14 AH=0B AL=59 DX=0000 -> AX=0001"}));
  EXPECT_EQ(vm().fossil.output, "Y");
}

// Twenty seconds of refusal stay below the one-minute limit, so the retry loop must deliver the
// character once, not give up.
TEST_F(FossilTest, RefusedCharacterIsRetriedUntilTaken) {
  vm().fossil.RefuseCharsFor(20'000);
  EXPECT_EQ(Run([] { kit::FossilSendChar('k'); }), 0);
  EXPECT_EQ(vm().fossil.output, "k");
  EXPECT_GE(Elapsed(), 20'000);
}

TEST_F(FossilTest, CharacterRefusedForAMinuteEndsWithCode7) {
  vm().fossil.refuse_chars = true;
  EXPECT_EQ(Run([] { kit::FossilSendChar('k'); }), kit::kExitCtsTimeout);
  EXPECT_EQ(vm().fossil.output, "");
  // 61 changes of the seconds text: just over a minute.
  EXPECT_GE(Elapsed(), 60'000);
  // The count starts partway through a second: begun at .4, the first change comes after 0.6 s and
  // the 61st at 60.6 s. The bound leaves room for that.
  EXPECT_LE(Elapsed(), 62'000);
  EXPECT_GT(vm().fossil.TraceOf({0x0B}).size(), 60u);  // tried again and again
}

TEST_F(FossilTest, BufferThatNeverDrainsEndsWithCode7WithoutSending) {
  vm().fossil.output_empty = false;
  EXPECT_EQ(Run([] { kit::FossilSendChar('k'); }), kit::kExitCtsTimeout);
  // The wait for an empty buffer comes before the transmit call, so its time-out leaves the
  // character unsent.
  EXPECT_TRUE(vm().fossil.TraceOf({0x0B}).empty());
  EXPECT_GE(Elapsed(), 60'000);
  EXPECT_LE(Elapsed(), 62'000);
}

// Each call offers what AX left over: 11 bytes (0Bh) with 4 taken leave 7, then 3, which the last
// call takes whole.
TEST_F(FossilTest, ShortBlockWritesOfferTheRestAgain) {
  vm().fossil.block_limit = 4;
  kit::FossilSendBlock("Hello world");
  EXPECT_EQ(vm().fossil.output, "Hello world");
  EXPECT_EQ(vm().fossil.TraceOf({0x19}), (Trace{
                                             "INT14 AH=19 CX=000B DX=0000 -> AX=0004",
                                             "INT14 AH=19 CX=0007 DX=0000 -> AX=0004",
                                             "INT14 AH=19 CX=0003 DX=0000 -> AX=0003",
                                         }));
  // The block registers are cleared: nothing left over from a former call.
  EXPECT_EQ(vm().fossil.calls.back().bx, 0);
}

// The call is made before the remainder is checked, and AX=0 with nothing left counts as done, not
// as a refusal to retry.
TEST_F(FossilTest, EmptyBlockMakesOneCallWithNothing) {
  kit::FossilSendBlock("");
  EXPECT_EQ(vm().fossil.TraceOf({0x19}), (Trace{"INT14 AH=19 CX=0000 DX=0000 -> AX=0000"}));
}

// Unlike a single character, a refused block has no one-minute limit: it is still being offered at
// 90 seconds, until the carrier goes. LocalMode is then on, which keeps later port calls away from
// the driver.
TEST_F(FossilTest, BlockNobodyTakesEndsOnCarrierLossOrTimeLimit) {
  vm().fossil.block_limit = 0;
  vm().fossil.DropCarrierAfter(90'000);
  EXPECT_EQ(Run([] { kit::FossilSendBlock("stuck"); }), kit::kExitCarrierLost);
  EXPECT_TRUE(kit::DoorInfo.LocalMode);
  EXPECT_GE(Elapsed(), 90'000);
}

TEST_F(FossilTest, BlockNobodyTakesEndsWhenTimeRunsOut) {
  vm().fossil.block_limit = 0;
  kit::DoorInfo.TimeLeft = 3;  // the first watch counts one of them
  EXPECT_EQ(Run([] { kit::FossilSendBlock("stuck"); }), kit::kExitTimeLimit);
  // One of the three minutes goes at the first watch, and the other two run out as the clock
  // reaches minute 2.
  EXPECT_EQ(vm().clock.Now().minute, 2);
}

// The exit chain: the kit's procedure runs first, puts the former one back,
// and the console colour ends light grey on black.
std::vector<std::string> g_order;

TEST_F(FossilTest, ExitProcKeepsPortByDefaultAndResetsColour) {
  g_order.clear();
  kit::DoorInfo.OnExitHook = [] { g_order.push_back("hook"); };
  // Stands in for a procedure installed before the kit's. It runs only if KitExitProc puts it back
  // into the chain, so "earlier" after "hook" proves both the restoring and the order.
  kit::g_fossil.SavedExitProc = [] { g_order.push_back("earlier"); };
  kit::FossilStart();
  // Drops the calls of the start, so the empty list below speaks for the exit alone.
  vm().fossil.Forget();
  vm().console.SetTextAttr(0x1E);
  EXPECT_EQ(Run([] {
              kit::g_run.ExitProc = kit::KitExitProc;
              kit::EndRun(3);
            }),
            3);
  EXPECT_EQ(g_order, (std::vector<std::string>{"hook", "earlier"}));
  EXPECT_EQ(vm().console.TextAttr(), 0x07);
  EXPECT_TRUE(vm().fossil.calls.empty());
}

TEST_F(FossilTest, ExitProcReleasesPortWhenAsked) {
  kit::g_fossil.KeepPortActive = false;
  kit::FossilStart();
  vm().fossil.Forget();
  // No EndRun here: the exit procedure also runs when the code simply returns.
  Run([] { kit::g_run.ExitProc = kit::KitExitProc; });
  EXPECT_EQ(vm().fossil.trace, (Trace{"INT14 AH=1D DX=0000"}));
}

TEST_F(FossilTest, StopBeforeAnyStartMakesNoCall) {
  // There is no deinitialise call to match: AH would be 01h, "transmit".
  kit::FossilStop();
  EXPECT_TRUE(vm().fossil.calls.empty());
}

}  // namespace
