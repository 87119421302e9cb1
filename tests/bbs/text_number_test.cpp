// The drop files' number rule and the kit's clock texts.
#include <gtest/gtest.h>

#include "kit/bbs/dropfile.h"
#include "kit/core/clock.h"
#include "kit/core/debuglog.h"
#include "tests/support/vm_fixture.h"

namespace {

// Checks two small text conversions. A table of strings goes through kit::StrToNum, which must
// agree on the value, the error position and the returned flag, and the date and time texts are
// read back after the virtual machine's clock is set to fixed moments.
struct NumCase {
  const char* text;
  std::int32_t value;
  std::uint16_t errpos;  // 0: converted
};

// Error positions count from 1. "2147483648" fails at 10, the digit that overflows, and a text
// that ends too early reports one past its length, so "-" gives 2.
TEST(StrToNum, FollowsTheDropFileRule) {
  const NumCase cases[] = {
      {"42", 42, 0},         {"  42", 42, 0},     {"+7", 7, 0},
      {"-12", -12, 0},       {"$1F", 31, 0},      {"$ff", 255, 0},
      {"-$10", -16, 0},      {"0", 0, 0},         {"2147483647", 2147483647, 0},
      {"2147483648", 0, 10}, {"$80000000", 0, 9}, {"2:", 0, 2},
      {"42 ", 0, 3},         {"", 0, 1},          {"   ", 0, 4},
      {"x", 0, 1},           {"-", 0, 2},         {"$", 0, 2},
      {"$G", 0, 2},          {"1F", 0, 2},        {"4 2", 0, 2},
  };
  for (const auto& c : cases) {
    // Neither start value is expected by a row, so an output the call left unwritten would show
    // up.
    std::int32_t v = -99;
    std::uint16_t e = 99;
    bool ok = kit::StrToNum(c.text, v, e);
    EXPECT_EQ(v, c.value) << "'" << c.text << "'";
    EXPECT_EQ(e, c.errpos) << "'" << c.text << "'";
    EXPECT_EQ(ok, c.errpos == 0) << "'" << c.text << "'";
  }
}

class ClockTexts : public tvtest::VmTest {};

TEST_F(ClockTexts, TwoDigitFieldsWithLeadingZeros) {
  vm().clock.Set(2000, 1, 1, 9, 5, 3, 42);
  EXPECT_EQ(kit::DateText(), "01-01-00");
  EXPECT_EQ(kit::TimeText(), "09:05:03");
  EXPECT_EQ(kit::LogTimeText(), "09:05:03.42");
  vm().clock.Set(1995, 12, 31, 23, 59, 58, 7);
  EXPECT_EQ(kit::DateText(), "12-31-95");
  EXPECT_EQ(kit::LogTimeText(), "23:59:58.07");
}

}  // namespace
