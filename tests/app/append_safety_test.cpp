// The append on the virtual machine, against what can happen beside it: a
// kill at every DOS call of a whole call, a second door holding the
// message's lock, a message in UTF-8. Each call runs on a fresh machine
// (fuzz/support/call.h) and keeps the checks every whole call keeps.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/support/call.h"
#include "platform/virtual/faulty_dos.h"

namespace {

const std::string kMessage = "Hello there.\r\n";
const std::string kSignature = "[+] Tessaravolin Tag v1.01";

tvfuzz::CallSetup Call(const std::string& message, const std::string& keys = "Y0") {
  tvfuzz::CallSetup c;
  c.drop =
      "TEST BBS\r\nSYSOP\r\nPERSON\r\nCOM1\r\n38400 BAUD,N,8,1\r\n 0\r\nJANE\r\nCALLER\r\n"
      "Testville\r\n1\r\n100\r\n60\r\n";
  c.taglines = "Only tagline\r\n";
  c.message = message;
  c.keys = keys;
  c.hang_up_after_ms = 3000;  // in the reading pause after the append: exit 0
  return c;
}

// A kill at each DOS call of the call in turn leaves MSGTMP as it was or
// with exactly its two lines, never anything between: with a Ctrl-Z tail
// longer than the lines, shorter, as long, or none, and the new message
// renamed in. Written in place (no stand-in possible), a tail longer than
// the lines cannot be cut in the same step as the write: there a kill may
// leave the old tail's rest behind a Ctrl-Z, which the checks name.
TEST(AppendSafety, AKillAtAnyDosCallLeavesTheMessageOrTheWholeResult) {
  const std::string lines = "... Only tagline \r\n" + kSignature + "\r\n";
  const struct {
    const char* name;
    std::string tail;
  } tails[] = {
      {"no Ctrl-Z", ""},
      {"a longer tail", "\x1A" + std::string(100, 'x')},
      {"a shorter tail", "\x1Ajunk"},
      {"a tail as long", "\x1A" + std::string(lines.size() - 1, 'y')},
  };
  for (bool in_place : {false, true}) {
    for (const auto& t : tails) {
      SCOPED_TRACE(std::string(t.name) + (in_place ? ", in place" : ", renamed in"));
      tvfuzz::CallSetup c = Call(kMessage + t.tail);
      c.stand_in_refused = in_place;
      const tvfuzz::CallResult whole = tvfuzz::RunWholeCall(c);
      ASSERT_EQ(whole.code, 0);
      ASSERT_EQ(whole.message, kMessage + lines);
      int untouched = 0, done = 0;
      for (std::uint64_t call = 1;; ++call) {
        tvfuzz::CallSetup k = c;
        k.faults = {platform::DosFault::Kill(call)};
        const tvfuzz::CallResult r = tvfuzz::RunWholeCall(k);
        if (!r.killed) break;  // past the call's last DOS call
        const bool original = r.message == kMessage + t.tail;
        const bool result = r.message == kMessage + lines;
        untouched += original;
        done += result;
        if (in_place && t.tail.size() > lines.size() && !original && !result) {
          EXPECT_EQ(r.message, kMessage + lines + "\x1A" + t.tail.substr(lines.size() + 1))
              << "kill at call " << call;
          continue;
        }
        EXPECT_TRUE(original || result) << "kill at call " << call << ": " << *r.message;
        EXPECT_EQ(tvfuzz::CheckCall(k, r), "") << "kill at call " << call;
      }
      EXPECT_GT(untouched, 0);
      EXPECT_GT(done, 0);  // a kill after the lines went in (the close, the log ...)
    }
  }
}

// The node directory removed at any DOS call of a call: a directory error
// (6) until the lines are in, 0 after, never the 32 of a message that could
// not be opened or a run-time error's "file not found".
TEST(AppendSafety, ANodeDirectoryRemovedDuringTheCallIsADirectoryError) {
  const tvfuzz::CallSetup c = Call(kMessage);
  const std::uint64_t calls = tvfuzz::RunWholeCall(c).dos_calls;
  ASSERT_GT(calls, 20u);
  bool appended = false;
  for (std::uint64_t call = 1; call <= calls; ++call) {
    tvfuzz::CallSetup v = c;
    v.faults = {platform::DosFault::Vanish(call, "C:\\NODE")};
    const int code = tvfuzz::RunWholeCall(v).code;
    appended = appended || code == 0;
    EXPECT_EQ(code, appended ? 0 : 6) << "removed at call " << call;
  }
  EXPECT_TRUE(appended);
}

// Another door on the same node: it holds the message's lock while this
// door wants to append, then lets it go with its own two lines in (in the
// file, or in a new file put in the old one's place). This door waits and
// appends after them; a lock held past its wait ends with 32 and leaves the
// message as it was.
TEST(AppendSafety, ASecondDoorsLockIsWaitedForAndItsLinesKept) {
  const std::string ours = "... Only tagline \r\n" + kSignature + "\r\n";
  const std::string theirs = tvfuzz::AppendedByADoor(kMessage, "Another caller's tagline");
  const struct {
    const char* name;
    std::int64_t held_ms;
    bool replaces;
    int code;
    std::string message;
  } cases[] = {
      {"let go in time", 3000, false, 0, theirs + ours},
      {"a new file in its place", 3000, true, 0, theirs + ours},
      {"held too long", 60000, false, 32, kMessage},
  };
  for (const auto& d : cases) {
    SCOPED_TRACE(d.name);
    tvfuzz::CallSetup c = Call(kMessage);
    c.other_door_ms = d.held_ms;
    c.other_door_replaces = d.replaces;
    const tvfuzz::CallResult r = tvfuzz::RunWholeCall(c);
    EXPECT_EQ(r.code, d.code);
    EXPECT_EQ(r.message, d.message);
    EXPECT_EQ(tvfuzz::CheckCall(c, r), "");
  }
}

// A UTF-8 message gets UTF-8 lines, from a code page 437 tagline file and a
// UTF-8 one alike; a code page 437 (or ASCII) message gets code page 437.
// The 70-character cut counts characters.
TEST(AppendSafety, TheLinesComeInTheMessagesOwnEncoding) {
  const std::string long_cp437 = std::string(30, '\x82') + std::string(40, 'e');  // é x 30
  const struct {
    const char* name;
    std::string message, taglines, line;
  } cases[] = {
      {"UTF-8, code page 437 file",
       "Gr\xC3\xBC\xC3\x9F"
       "e\r\n",
       "Caf\x82\r\n", "... Caf\xC3\xA9 "},
      {"UTF-8, UTF-8 file",
       "Gr\xC3\xBC\xC3\x9F"
       "e\r\n",
       "Caf\xC3\xA9 na\xC3\xAFve\r\n", "... Caf\xC3\xA9 na\xC3\xAFve "},
      {"a byte order mark", "\xEF\xBB\xBFHello\r\n", "Caf\x82\r\n", "... Caf\xC3\xA9 "},
      {"code page 437",
       "Gr\x81\xE1"
       "e\r\n",
       "Caf\xC3\xA9\r\n", "... Caf\x82 "},
      {"ASCII", "Hello\r\n", "Caf\x82\r\n", "... Caf\x82 "},
      {"UTF-8, cut at 70 characters", "\xC3\xBC\r\n", long_cp437 + "\r\n",
       [] {
         std::string s = "... ";
         for (int i = 0; i < 30; ++i) s += "\xC3\xA9";
         return s + std::string(36, 'e');
       }()},
  };
  for (const auto& e : cases) {
    SCOPED_TRACE(e.name);
    tvfuzz::CallSetup c = Call(e.message);
    c.taglines = e.taglines;
    const tvfuzz::CallResult r = tvfuzz::RunWholeCall(c);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.message, e.message + e.line + "\r\n" + kSignature + "\r\n");
    EXPECT_EQ(tvfuzz::CheckCall(c, r), "");
  }
}

}  // namespace
