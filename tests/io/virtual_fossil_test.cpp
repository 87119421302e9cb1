// The scripted FOSSIL itself: typed bytes appear at their clock times, the
// receive call waits like a real one, and every call moves the clock on.
#include "platform/virtual/fossil.h"
#include "tests/support/vm_fixture.h"

namespace {

class VirtualFossilTest : public tvtest::VmTest {
 protected:
  platform::Regs Call(std::uint8_t ah) {
    platform::Regs r;
    r.set_ah(ah);
    vm().fossil.Int14(r);
    return r;
  }
  bool DataReady() { return (Call(0x03).ah() & 0x01) != 0; }
};

TEST_F(VirtualFossilTest, TypedBytesBecomeReadyAtTheirTimeInTimeOrder) {
  auto& f = vm().fossil;
  f.TypeAfter(1'000, "b");
  f.Type("a");
  f.TypeAfter(1'000, "c");  // same time as "b": behind it
  EXPECT_TRUE(DataReady());
  EXPECT_EQ(Call(0x02).al(), 'a');
  EXPECT_FALSE(DataReady());
  const std::int64_t before = vm().clock.millis();
  EXPECT_EQ(Call(0x02).al(), 'b');  // waits for it
  EXPECT_GE(vm().clock.millis() - before, 998);
  EXPECT_EQ(Call(0x02).al(), 'c');
  EXPECT_EQ(f.Pending(), 0u);
}

TEST_F(VirtualFossilTest, ReceiveWithNothingScriptedRunsAway) {
  EXPECT_THROW(Call(0x02), platform::VirtualRunaway);
}

TEST_F(VirtualFossilTest, CarrierDropsAtItsTimeAndCallsTakeTime) {
  auto& f = vm().fossil;
  f.DropCarrierAfter(3);
  EXPECT_EQ(Call(0x03).al() & 0x80, 0x80);
  EXPECT_EQ(Call(0x03).al() & 0x80, 0x80);
  EXPECT_EQ(Call(0x03).al() & 0x80, 0x80);
  EXPECT_EQ(Call(0x03).al() & 0x80, 0);  // three calls took 3 ms
  EXPECT_EQ(f.trace.back(), "INT14 AH=03 DX=0000 -> AX=6008");
}

}  // namespace
