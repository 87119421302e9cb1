// Callers sending garbage, by the thousand, on the virtual machine: each call
// a caller on COM1 who sends one to six random bursts (tests/support/
// garbage.h) with gaps under 40 ms and hangs up at once or after a quiet
// spell under 300 ms. Every call ends with 0, 1 or 3, the checks every whole
// call keeps hold (fuzz/support/call.h: the message untouched or with
// exactly the two lines, whole log entries, a bounded end), and a tagline
// typed in holds only bytes the line input takes. A failing call prints its
// seed. The real program's few cases are in tests/e2e/.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fuzz/support/call.h"
#include "tests/support/garbage.h"

namespace {

constexpr unsigned kCalls = 2000;
constexpr int kBurstsMax = 6;
constexpr int kGapMaxMs = 40;
constexpr int kQuietMaxMs = 300;
const std::string kMessage = "A message from the caller.\r\n";

tvfuzz::CallSetup GarbageCall(unsigned seed) {
  std::mt19937 rng(seed);
  tvfuzz::CallSetup c;
  c.drop =
      "TEST BBS\r\nSYSOP\r\nPERSON\r\nCOM1\r\n38400 BAUD,N,8,1\r\n 0\r\nJANE\r\nCALLER\r\n"
      "Testville\r\n1\r\n100\r\n60\r\n";
  std::string tags;
  for (int i = 1; i <= 40; ++i) tags += "Fault tagline number " + std::to_string(i) + "\r\n";
  c.taglines = tags;
  c.message = kMessage;
  c.pace_ms = 0;  // a fast machine's clock: it stands still while the door works
  c.hour = 9 + static_cast<int>(rng() % 12);
  c.minute = static_cast<int>(rng() % 60);
  c.second = static_cast<int>(rng() % 60);
  c.hundredths = static_cast<int>(rng() % 100);
  for (int i = 0, n = 1 + static_cast<int>(rng() % kBurstsMax); i < n; ++i)
    c.bursts.emplace_back(i == 0 ? 0 : static_cast<std::int64_t>(rng() % kGapMaxMs),
                          tvtest::Burst(rng));
  c.hang_up_after_ms = rng() % 2 ? static_cast<std::int64_t>(rng() % kQuietMaxMs) : 0;
  return c;
}

TEST(GarbageCallers, ThousandsOfGarbageCallsEndCleanlyWithMessageWholeOrUntouched) {
  const unsigned base = std::random_device{}();
  int by_code[4] = {}, appended = 0;
  for (unsigned i = 0; i < kCalls; ++i) {
    const unsigned seed = base + i;
    SCOPED_TRACE("call seed " + std::to_string(seed));
    const tvfuzz::CallSetup call = GarbageCall(seed);
    const tvfuzz::CallResult r = tvfuzz::RunWholeCall(call);
    ASSERT_EQ(tvfuzz::CheckCall(call, r), "");
    ASSERT_TRUE(r.code == 0 || r.code == 1 || r.code == 3) << "exit code " << r.code;
    ASSERT_TRUE(r.message);
    if (*r.message != kMessage) {
      ++appended;
      for (char ch : r.message->substr(
               kMessage.size() + 4, r.message->find('\r', kMessage.size()) - kMessage.size() - 4))
        ASSERT_TRUE(tvtest::LineInputTakes(static_cast<unsigned char>(ch)))
            << "a byte the line input refuses in the tagline line: " << *r.message;
    }
    ++by_code[r.code];
  }
  std::printf("%u garbage calls: exit 0 %d, 1 %d, 3 %d; %d appended\n", kCalls, by_code[0],
              by_code[1], by_code[3], appended);
  EXPECT_GT(appended, 0);  // the bursts do reach the append now and then
}

}  // namespace
