// A BBS's many nodes running the door at the same moment from one program
// directory: each node's debug trail is its own and whole, and a hundred
// calls reading one TAGLINES.TXT at once all get their tagline.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

constexpr int kDebugNodes = 50;
constexpr int kReadingCalls = 100;
constexpr std::size_t kStampLength = 24;  // " % MM-DD-YY  HH:MM:SS.hh"

class ConcurrentNodes : public ::testing::Test {
 protected:
  ConcurrentNodes() { MakeDoorDirectory(door()); }
  fs::path door() const { return root_.path() / "door"; }
  fs::path node(int n) const { return root_.path() / ("node" + std::to_string(n)); }

  // One whole call on node n: Y, then a listed digit (n % 10 where it can);
  // the exit code.
  int TakeALine(int n, const std::vector<std::string>& args, std::string* seen, char* digit) {
    Call call(1, node(n), door());
    // Each node's caller on a port of its own, COM<n + 1>, which its trail names.
    Write(node(n) / "DORINFO1.DEF", tvtest::DorinfoDef(n + 1, true));
    Door d;
    d.Start(call, args);
    if (d.WaitFor("Add a TagLine to your Message?")) d.Send("Y");
    *digit = static_cast<char>('0' + n % 10);
    if (d.WaitFor("Main Menu")) {
      *digit = ListedDigit(d.caller_seen(), *digit);
      d.Send(std::string(1, *digit));
    }
    int code = d.WaitForExit();
    *seen = d.caller_seen();
    return code;
  }

  tvtest::TempDir root_{"tvnodes"};
};

TEST_F(ConcurrentNodes, FiftyNodesWithDebugOnEachWriteTheirOwnWholeTrail) {
  std::vector<int> codes(kDebugNodes + 1, -1);
  std::vector<std::string> seen(kDebugNodes + 1);
  std::vector<char> digits(kDebugNodes + 1, '0');
  std::vector<std::thread> threads;
  for (int n = 1; n <= kDebugNodes; ++n)
    threads.emplace_back([&, n] {
      codes[static_cast<std::size_t>(n)] =
          TakeALine(n, {"/N" + std::to_string(n), "/DEBUG"}, &seen[static_cast<std::size_t>(n)],
                    &digits[static_cast<std::size_t>(n)]);
    });
  for (auto& t : threads) t.join();

  static const std::regex line(R"( % \d\d-\d\d-\d\d  \d\d:\d\d:\d\d\.\d\d   [^\r\n]*\r\n)");
  for (int n = 1; n <= kDebugNodes; ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    EXPECT_EQ(codes[static_cast<std::size_t>(n)], 0);
    char name[16];
    std::snprintf(name, sizeof name, "DEBUG%03d.MXD", n);
    const std::string trail = Read(door() / name);
    ASSERT_FALSE(trail.empty());
    // Nothing but whole stamped lines ...
    EXPECT_EQ(std::regex_replace(trail, line, ""), "") << trail;
    // ... of this node's own call, once from its start to its end.
    auto count = [&](const std::string& text) {
      int k = 0;
      for (std::size_t at = trail.find(text); at != std::string::npos;
           at = trail.find(text, at + 1))
        ++k;
      return k;
    };
    EXPECT_EQ(trail.find("   GetEnvironment Begin\r\n"), kStampLength) << trail;
    EXPECT_EQ(count("GetEnvironment Begin\r\n"), 1);
    EXPECT_EQ(count("GetDorinfo completed successfully!\r\n"), 1);
    EXPECT_EQ(count("Comm Port : "), 1);
    EXPECT_NE(trail.find("Comm Port : " + std::to_string(n + 1) + "\r\n"), std::string::npos)
        << trail;
  }
}

TEST_F(ConcurrentNodes, HundredCallsReadingOneTaglineFileAtOnceAllGetTheirLine) {
  std::vector<int> codes(kReadingCalls + 1, -1);
  std::vector<std::string> seen(kReadingCalls + 1);
  std::vector<char> digits(kReadingCalls + 1, '0');
  std::vector<std::thread> threads;
  for (int n = 1; n <= kReadingCalls; ++n)
    threads.emplace_back([&, n] {
      codes[static_cast<std::size_t>(n)] = TakeALine(n, {}, &seen[static_cast<std::size_t>(n)],
                                                     &digits[static_cast<std::size_t>(n)]);
    });
  for (auto& t : threads) t.join();
  for (int n = 1; n <= kReadingCalls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    const auto i = static_cast<std::size_t>(n);
    EXPECT_EQ(codes[i], 0);
    const std::string tag = Listed(seen[i], digits[i]);
    EXPECT_EQ(tag.rfind("Fault tagline number ", 0), 0u) << tag;
    EXPECT_EQ(Read(node(n) / "MSGTMP"), kMessage + "... " + tag + " \r\n" + kSignature);
    EXPECT_FALSE(fs::exists(node(n) / "DYRA-ERR.LOG"));
  }
}

}  // namespace
