// The real door keeps the caller's message whatever else runs beside it: a
// tagline file replaced during the call, a second door on the same node, a
// kill at any system call of the append.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Waits until the main menu has been shown `n` times.
bool WaitForMenu(Door& door, int n) {
  for (int i = 0; i < 200 && Count(door.caller_seen(), "Main Menu") < n; ++i) door.Idle(50);
  return Count(door.caller_seen(), "Main Menu") >= n;
}

// What the last list shows, digit by digit ("" for a digit it leaves out).
std::vector<std::string> LastList(const Door& door) {
  const std::string seen = door.caller_seen();
  const std::string last = seen.substr(seen.rfind("Tessaravolin Tag v1.01"));
  std::vector<std::string> lines;
  for (char d = '0'; d <= '9'; ++d) lines.push_back(Listed(last, d));
  return lines;
}

// TAGLINES.TXT replaced with `mv` while a caller is in the menu: the call
// goes on with the file it opened (its count, its picks, its search), and
// the next call reads the new one.
TEST(MessageSafety, TaglineFileReplacedDuringTheCallChangesNothingForThisCaller) {
  Call call;
  Door door;
  door.Start(call);
  ASSERT_TRUE(door.WaitFor("Add a TagLine to your Message?")) << door.caller_seen();
  door.Send("Y");
  ASSERT_TRUE(WaitForMenu(door, 1)) << door.caller_seen();
  const fs::path tags = call.door() / "TAGLINES.TXT";
  std::string fresh;
  for (int i = 1; i <= 12; ++i) fresh += "Fresh line " + std::to_string(i) + "\r\n";
  Write(call.door() / "TAGLINES.new", fresh);
  fs::rename(call.door() / "TAGLINES.new", tags);

  // Forty old lines, ten picks a list, each up to 39 lines on: every list
  // below reads on past the old file's end more than once.
  for (int round = 2; round <= 5; ++round) {
    door.Send("T");
    ASSERT_TRUE(WaitForMenu(door, round)) << door.caller_seen();
    for (const std::string& line : LastList(door)) {
      EXPECT_EQ(line.rfind("Fault tagline number ", 0), 0u) << "round " << round << ": " << line;
    }
  }
  door.Send("Snumber 4\r");
  ASSERT_TRUE(WaitForMenu(door, 6)) << door.caller_seen();
  const std::vector<std::string> found = LastList(door);
  EXPECT_EQ(found[0], "Fault tagline number 4");
  EXPECT_EQ(found[1], "Fault tagline number 40");
  door.Send("0");
  // The lines are in before the reading pause: a hang-up then ends it with 0.
  const std::string line = "... Fault tagline number 4 \r\n";
  for (int i = 0; i < 200 && Read(call.node() / "MSGTMP").find(line) == std::string::npos; ++i)
    door.Idle(20);
  door.HangUp();
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_NE(Read(call.node() / "MSGTMP").find(line), std::string::npos);

  // The next call reads the new file.
  Write(call.node() / "MSGTMP", kMessage);
  Door next;
  next.Start(call);
  ASSERT_TRUE(next.WaitFor("Add a TagLine to your Message?")) << next.caller_seen();
  next.Send("Y");
  ASSERT_TRUE(WaitForMenu(next, 1)) << next.caller_seen();
  for (const std::string& line : LastList(next)) {
    if (!line.empty()) {
      EXPECT_EQ(line.rfind("Fresh line ", 0), 0u) << line;
    }
  }
  next.HangUp();
  EXPECT_EQ(next.WaitForExit(), 1);
}

// Takes the caller to the main menu; false when the door is not there.
bool ToTheMenu(Door& door) {
  if (!door.WaitFor("Add a TagLine to your Message?")) return false;
  door.Send("Y");
  return door.WaitFor("Main Menu");
}

// The line the door appends for the tagline listed under `d`.
std::string LineFor(const Door& door, char d) {
  return "... " + Listed(door.caller_seen(), d) + " \r\n" + kSignature;
}

// Two real doors on one node directory, round after round, both picking at
// the same moment: the message gets both blocks whole, one after the other,
// and neither door ends with 0 without its lines in it.
TEST(MessageSafety, TwoDoorsOnOneMessageAppendOneAfterTheOther) {
  constexpr int kRounds = 20;
  Call call;
  const fs::path msg = call.node() / "MSGTMP";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Write(msg, kMessage);
    Door a, b;
    a.Start(call);
    b.Start(call);
    ASSERT_TRUE(ToTheMenu(a)) << a.caller_seen();
    ASSERT_TRUE(ToTheMenu(b)) << b.caller_seen();
    const char da = ListedDigit(a.caller_seen(), '3'), db = ListedDigit(b.caller_seen(), '5');
    const std::string la = LineFor(a, da), lb = LineFor(b, db);
    a.Send(std::string(1, da));
    b.Send(std::string(1, db));
    // Both lines are in before the reading pauses: hang up then.
    for (int i = 0; i < 500 && Count(Read(msg), "[+] Tessaravolin") < 2; ++i) a.Idle(10);
    a.HangUp();
    b.HangUp();
    EXPECT_EQ(a.WaitForExit(), 0);
    EXPECT_EQ(b.WaitForExit(), 0);
    const std::string m = Read(msg);
    EXPECT_TRUE(m == kMessage + la + lb || m == kMessage + lb + la) << m;
  }
}

// A kill at every system call of the append on the message and the new
// message beside it (strace's fault injection: SIGKILL at the k-th call of
// each kind that touches those two files), over a Ctrl-Z tail longer than
// the two lines: MSGTMP is the message as it was, or it with exactly its two
// lines, never anything between.
TEST(MessageSafety, AKillAtAnySystemCallOfTheAppendLeavesTheMessageOrTheWholeResult) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot trace here";
  const std::string original = kMessage + "\x1A" + std::string(100, 'x');
  struct Run {
    int code = kNotEnded;
    std::string message;
  };
  auto run = [&](const Call& call, const std::vector<std::string>& strace) {
    Write(call.node() / "MSGTMP", original);
    Door door;
    door.wrapper = strace;
    // LeakSanitizer looks for leaks at the end through ptrace, which a
    // traced program cannot give it (it would end the door with 1).
    door.env = {"ASAN_OPTIONS=detect_leaks=0"};
    door.Start(call);
    Run r;
    if (!ToTheMenu(door)) return r;
    door.Send(std::string(1, ListedDigit(door.caller_seen(), '3')));
    for (int i = 0; i < 300 && door.Running(); ++i) {
      if (Read(call.node() / "MSGTMP").find(kSignature) != std::string::npos) break;
      door.Idle(10);
    }
    door.HangUp();
    r.code = door.WaitForExit();
    r.message = Read(call.node() / "MSGTMP");
    return r;
  };
  Call call;
  const fs::path msg = call.node() / "MSGTMP", beside = call.node() / "MSGTMP.$$$";
  // Both as the door names them (relative to the node) and as their
  // descriptors read (absolute).
  const std::vector<std::string> files = {
      "strace", "-P", "MSGTMP", "-P", "MSGTMP.$$$", "-P", msg.string(), "-P", beside.string()};

  // One whole run, traced: the calls on the two files, from the message's
  // opening for the append on.
  const fs::path trace = call.node().parent_path() / "trace";
  std::vector<std::string> traced = files;
  traced.insert(traced.end(), {"-o", trace.string()});
  const Run whole = run(call, traced);
  ASSERT_EQ(whole.code, 0);
  std::string why;
  ASSERT_TRUE(whole.message != original && WholeOrUntouched(whole.message, &why)) << why;
  std::vector<std::pair<std::string, int>> calls;  // name, its number among those of its name
  std::map<std::string, int> seen;
  bool appending = false;
  std::ifstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.find('(') == std::string::npos) continue;  // "+++ exited ..."
    const std::string name = line.substr(0, line.find('('));
    const int n = ++seen[name];
    appending = appending || (name == "openat" && line.find("O_RDWR") != std::string::npos);
    if (appending) calls.emplace_back(name, n);
  }
  ASSERT_GT(calls.size(), 5u) << Read(trace);
  ASSERT_GT(seen["rename"], 0) << "the new message was not renamed in: " << Read(trace);

  std::size_t killed = 0;
  for (const auto& [name, n] : calls) {
    SCOPED_TRACE("SIGKILL at " + name + " number " + std::to_string(n));
    std::vector<std::string> kill = files;
    kill.insert(kill.end(), {"-o", "/dev/null", "-e",
                             "inject=" + name + ":signal=SIGKILL:when=" + std::to_string(n)});
    const Run r = run(call, kill);
    // The last calls, after the rename, may come after the caller's hang-up
    // in one run and not in another: such a run ends with 0, its lines in.
    if (r.code == kSignalled + SIGKILL) {
      ++killed;
    } else {
      EXPECT_EQ(r.code, 0);
      EXPECT_NE(r.message, original);
    }
    EXPECT_TRUE(r.message == original || WholeOrUntouched(r.message, &why))
        << why << ": " << r.message;
  }
  EXPECT_GE(killed + 2, calls.size());
}

}  // namespace
