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

// A release waits for the next thing that can happen: input no release has
// returned for ends it at once, else the clock jumps to the first of its
// deadline, a byte or key falling due and the carrier going. Input nobody
// reads holds no later release, so a local call's ignored port lets time move.
TEST_F(VirtualFossilTest, ReleaseWaitsForTheNextThingThatCanHappen) {
  auto release = [&](std::uint16_t cx) {
    platform::Regs r;
    r.ax = 0x1680;
    r.cx = cx;
    const std::int64_t before = vm().clock.millis();
    vm().multiplex.Int2F(r);
    return vm().clock.millis() - before;
  };
  auto& f = vm().fossil;
  f.TypeAfter(300, "a");
  EXPECT_EQ(release(5'000), 300);
  EXPECT_EQ(release(5'000), 0);      // "a" has come
  EXPECT_EQ(release(5'000), 5'000);  // nobody read it: the deadline
  EXPECT_EQ(Call(0x02).al(), 'a');
  EXPECT_EQ(release(0), platform::kTimerTickMs);  // no deadline given: one tick
  vm().console.PushKeysAt(vm().clock.millis() + 200, "k");
  f.DropCarrierAfter(1'000);
  EXPECT_EQ(release(60'000), 200);
  EXPECT_EQ(release(60'000), 0);
  EXPECT_EQ(vm().console.ReadKey(), 'k');
  EXPECT_EQ(release(60'000), 800);  // the carrier goes
  EXPECT_EQ(release(60'000), 60'000);
}

// A hang-up at any byte: once the caller has received n bytes, or once n
// of its own have been read.
TEST_F(VirtualFossilTest, CarrierCanGoAtAByteEitherWay) {
  auto& f = vm().fossil;
  auto carrier = [&] { return (Call(0x03).al() & 0x80) != 0; };
  f.carrier_drop_at_output = 3;
  auto send = [&] {
    platform::Regs r;
    r.set_ah(0x0B);
    r.set_al('x');
    f.Int14(r);
  };
  send();
  send();
  EXPECT_TRUE(carrier());
  send();
  EXPECT_FALSE(carrier());

  f.carrier_drop_at_output = SIZE_MAX;
  f.carrier_drop_at_input = 1;
  f.Type("ab");
  EXPECT_TRUE(carrier());
  EXPECT_EQ(Call(0x02).al(), 'a');
  EXPECT_FALSE(carrier());
}

// A telnet caller: the door reads what the client's wire bytes decode to,
// and what it sends goes out in telnet form.
TEST_F(VirtualFossilTest, TelnetCallersBytesAreDecodedAndTheDoorsEncoded) {
  auto& f = vm().fossil;
  f.SpeakTelnet();
  EXPECT_EQ(f.output.substr(0, 3), "\xFF\xFB\x01");  // WILL ECHO first
  f.output.clear();
  f.Type(std::string("\xFF\xFD\x03") + "a\r\n");
  f.TypeAfter(500, "\xFF\xFF");
  EXPECT_EQ(Call(0x02).al(), 'a');
  EXPECT_EQ(Call(0x02).al(), '\r');  // CR LF from the client is CR
  EXPECT_FALSE(DataReady());
  EXPECT_EQ(Call(0x02).al(), 0xFF);  // waits for the doubled 0xFF
  platform::Regs r;
  r.set_ah(0x0B);
  r.set_al(0xFF);
  f.Int14(r);
  EXPECT_EQ(f.output.substr(f.output.size() - 2), "\xFF\xFF");
}

// A call that does its work costs nothing; one the driver refuses costs
// time, so a kit loop over a refusing driver sees time pass: a short block a
// millisecond, a refused character until the refusal ends (a second at most).
TEST_F(VirtualFossilTest, CarrierDropsAtItsTimeAndOnlyRefusedCallsTakeTime) {
  auto& f = vm().fossil;
  f.DropCarrierAfter(3);
  const std::int64_t start = vm().clock.millis();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Call(0x03).al() & 0x80, 0x80);
  EXPECT_EQ(vm().clock.millis(), start);
  f.block_limit = 1;
  const std::uint8_t block[2] = {'a', 'b'};
  for (int i = 0; i < 3; ++i) {
    platform::Regs r;
    r.set_ah(0x19);
    r.cx = 2;
    f.Int14(r, block);
    EXPECT_EQ(r.ax, 1);
  }
  EXPECT_EQ(Call(0x03).al() & 0x80, 0);  // three short blocks took 3 ms
  EXPECT_EQ(f.trace.back(), "INT14 AH=03 DX=0000 -> AX=6008");
  f.RefuseCharsFor(300);
  EXPECT_EQ(Call(0x0B).ax, 0);
  EXPECT_EQ(vm().clock.millis(), start + 303);
  f.refuse_chars = true;
  EXPECT_EQ(Call(0x0B).ax, 0);
  EXPECT_EQ(vm().clock.millis(), start + 1303);
  f.call_ms = 2;  // a slower driver
  Call(0x03);
  EXPECT_EQ(vm().clock.millis(), start + 1305);
}

}  // namespace
