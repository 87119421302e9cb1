// The host FOSSIL's reading of a terminal's cursor-position reports (the
// ",auto" question) out of whatever a caller sends meanwhile: each report
// taken is the leftmost ESC [ row ; column R with numbers of 1 to 4 digits,
// its numbers are the ones written there, and everything else stays, in
// order, for the door.
// Input: the bytes that came from the caller.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_vm.h"
#include "platform/host/fossil.h"

namespace {

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// The digits of a number at `i`, 1 to kReportDigits of them; 0 when none.
std::size_t Digits(const std::string& s, std::size_t i) {
  std::size_t n = 0;
  while (i + n < s.size() && n < platform::kReportDigits && Digit(s[i + n])) ++n;
  return n;
}

// Where the leftmost whole report starts, its length and its numbers; npos
// when there is none.
std::size_t FindReport(const std::string& s, std::size_t& length, int& row, int& column) {
  for (std::size_t at = 0; at + 1 < s.size(); ++at) {
    if (s[at] != '\x1B' || s[at + 1] != '[') continue;
    const std::size_t rows = Digits(s, at + 2);
    std::size_t i = at + 2 + rows;
    if (rows == 0 || i >= s.size() || s[i] != ';') continue;
    const std::size_t columns = Digits(s, i + 1);
    if (columns == 0 || i + 1 + columns >= s.size() || s[i + 1 + columns] != 'R') continue;
    row = std::stoi(s.substr(at + 2, rows));
    column = std::stoi(s.substr(i + 1, columns));
    length = i + 2 + columns - at;
    return at;
  }
  return std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size), want = in;
  for (;;) {
    std::size_t length = 0;
    int row = 0, column = 0;
    const std::size_t at = FindReport(want, length, row, column);
    const auto report = platform::TakeCursorReport(in);
    tvfuzz::Require(report.has_value() == (at != std::string::npos),
                    "a report is taken exactly when one is there");
    if (!report) break;
    tvfuzz::Require(report->first == row && report->second == column,
                    "its numbers are the ones written");
    want.erase(at, length);
    tvfuzz::Require(in == want, "only the report is taken out, the leftmost");
  }
  return 0;
}
