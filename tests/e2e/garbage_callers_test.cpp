// Callers sending garbage: real door processes, many at once, each with a
// caller on a socket pair that sends random bursts (tests/support/garbage.h)
// and then hangs up, at once or after a short quiet spell. No run dies of a
// signal, every exit code is one of the door's, and MSGTMP is either
// untouched or has exactly one sound tagline line and the signature more.
// Each call's seed is printed when it fails. The thousands of cases run on
// the virtual machine (tests/app/garbage_callers_test.cpp); these few show
// the same on the real program, over a real connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <random>
#include <thread>

#include "tests/e2e/fault_process.h"
#include "tests/support/garbage.h"

namespace {

using namespace faulttest;
using tvtest::Burst;
using tvtest::LineInputTakes;

constexpr unsigned kCalls = 48;
constexpr unsigned kParallelMax = 24;  // each door mostly waits
constexpr std::size_t kLineMax = 70;   // the tagline line as it is appended
constexpr int kBurstsMax = 6;
constexpr int kGapMaxMs = 40;     // between two bursts
constexpr int kQuietMaxMs = 300;  // a quiet spell before the hang-up
const std::string kAppendNotice = "Adding TagLine to message";

struct Outcome {
  unsigned seed = 0;
  int code = kNotEnded;
  std::string message;
  bool appended_notice = false;
};

Outcome OneCall(unsigned seed, const fs::path& door_dir) {
  Outcome out;
  out.seed = seed;
  std::mt19937 rng(seed);
  Call call(1, {}, door_dir);
  Door door;
  door.Start(call);
  for (int i = 0, n = 1 + static_cast<int>(rng() % kBurstsMax); i < n; ++i) {
    door.Send(Burst(rng));
    door.Idle(static_cast<int>(rng() % kGapMaxMs));
    if (door.caller_seen().find(kAppendNotice) != std::string::npos) break;
  }
  out.appended_notice = door.caller_seen().find(kAppendNotice) != std::string::npos;
  // Hang up: at once, after a quiet spell, or (once the tagline is being
  // added) a moment after the notice rather than after the reading pause.
  if (out.appended_notice)
    door.Idle(static_cast<int>(rng() % 20));
  else if (rng() % 2)
    door.Idle(static_cast<int>(rng() % kQuietMaxMs));
  door.HangUp();
  out.code = door.WaitForExit();
  out.message = call.Message();
  return out;
}

// True when `msg` is the message untouched, or it with one tagline line
// ("... ", at most 66 bytes the line input takes and a space, cut to 70) and the
// signature, CR LF ends.
bool UntouchedOrOneSoundLine(const std::string& msg, std::string* why) {
  if (msg == kMessage) return true;
  if (msg.rfind(kMessage, 0) != 0) return *why = "message text damaged", false;
  std::string added = msg.substr(kMessage.size());
  if (added.size() < kSignature.size() ||
      added.compare(added.size() - kSignature.size(), kSignature.size(), kSignature) != 0)
    return *why = "no signature line at the end", false;
  std::string line = added.substr(0, added.size() - kSignature.size());
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0)
    return *why = "tagline line without CR LF", false;
  line.resize(line.size() - 2);
  if (line.rfind("... ", 0) != 0) return *why = "tagline line without its prefix", false;
  if (line.size() > kLineMax) return *why = "tagline line longer than 70", false;
  if (line.size() < kLineMax && line.back() != ' ') return *why = "tagline line cut short", false;
  for (char c : line)
    if (!LineInputTakes(static_cast<unsigned char>(c)))
      return *why = "a byte the line input refuses in the tagline line", false;
  return true;
}

void IgnoreSigpipe(int) {}  // a write to a door that ended fails with EPIPE

TEST(GarbageCallers, RandomBytesThenHangUpEndCleanlyWithMessageWholeOrUntouched) {
  // A handler rather than SIG_IGN: the doors started get the default again.
  std::signal(SIGPIPE, IgnoreSigpipe);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned calls = kCalls;
  const unsigned parallel = std::min(kParallelMax, std::max(8u, cores * 4));
  const unsigned base = std::random_device{}();
  std::string t = (fs::temp_directory_path() / "tvgarbage.XXXXXX").string();
  const fs::path root = ::mkdtemp(t.data());
  MakeDoorDirectory(root / "door");

  std::vector<Outcome> outcomes(calls);
  std::atomic<unsigned> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < parallel; ++w)
    workers.emplace_back([&] {
      for (unsigned i; (i = next++) < calls;) outcomes[i] = OneCall(base + i, root / "door");
    });
  for (auto& w : workers) w.join();
  fs::remove_all(root);

  int appended = 0, by_code[4] = {};
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE("call seed " + std::to_string(o.seed));
    EXPECT_LT(o.code, kSignalled) << "the door died of signal " << o.code - kSignalled;
    EXPECT_TRUE(o.code == 0 || o.code == 1 || o.code == 3) << "exit code " << o.code;
    std::string why;
    EXPECT_TRUE(UntouchedOrOneSoundLine(o.message, &why)) << why << ": " << o.message;
    if (o.message != kMessage) ++appended;
    if (o.code >= 0 && o.code <= 3) ++by_code[o.code];
  }
  std::printf("%u garbage calls, %u at once: exit 0 %d, 1 %d, 3 %d; %d appended\n", calls, parallel,
              by_code[0], by_code[1], by_code[3], appended);
}

}  // namespace
