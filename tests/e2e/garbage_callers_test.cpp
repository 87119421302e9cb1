// Callers sending garbage: thousands of real door processes, many at once,
// each with a caller on a socket pair that sends random bursts (telnet
// commands cut in half, 0xFF runs, NULs, long bursts, escape sequences, CR
// and LF mixes, digits and letters among them) and then hangs up, at once or
// after a short quiet spell. No run dies of a signal, every exit code is one
// of the door's, and MSGTMP is either untouched or has exactly one sound
// tagline line and the signature more. Each call's seed is printed when it
// fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <random>
#include <thread>

#include "tests/e2e/fault_process.h"

namespace {

using namespace faulttest;

constexpr unsigned kCallsPerCore = 134;  // 2000 calls on 15 cores
constexpr unsigned kCallsMin = 300;
constexpr unsigned kCallsMax = 2000;
constexpr unsigned kParallelMax = 48;  // each door mostly waits
constexpr std::size_t kLineMax = 70;   // the tagline line as it is appended
constexpr int kBurstsMax = 6;
constexpr int kGapMaxMs = 40;     // between two bursts
constexpr int kQuietMaxMs = 300;  // a quiet spell before the hang-up
const std::string kAppendNotice = "Adding TagLine to message";

// One random burst of the caller's bytes.
std::string Burst(std::mt19937& rng) {
  auto pick = [&](std::string_view from) { return from[rng() % from.size()]; };
  auto count = [&](unsigned max) { return 1 + rng() % max; };
  std::string b;
  switch (rng() % 9) {
    case 0: {  // a telnet command cut anywhere
      static const std::string kCommands[] = {"\xFF\xFB\x01", "\xFF\xFD\x03",
                                              "\xFF\xFA\x18\x00xterm\xFF\xF0",
                                              "\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0", "\xFF\xF4"};
      const std::string& c = kCommands[rng() % std::size(kCommands)];
      b = c.substr(0, 1 + rng() % c.size());
      break;
    }
    case 1:
      b.assign(count(64), '\xFF');
      break;
    case 2:
      b.assign(count(32), '\0');
      break;
    case 3:  // a long burst of any bytes
      for (unsigned i = 0, n = 200 + rng() % 1800; i < n; ++i) b += static_cast<char>(rng());
      break;
    case 4: {
      static const std::string kEscapes[] = {"\x1B",   "\x1B[A",    "\x1B[1;5H", "\x1B[2J",
                                             "\x1BOP", "\x1B[?25l", "\x1B[",     "\x1B[21~"};
      b = kEscapes[rng() % std::size(kEscapes)];
      break;
    }
    case 5:
      for (unsigned i = 0, n = count(8); i < n; ++i) b += pick("\r\n\r\n\0");
      break;
    case 6:  // the keys the door's screens take
      for (unsigned i = 0, n = count(4); i < n; ++i) b += pick("YNyn0123456789QSCP\r");
      break;
    default:
      for (unsigned i = 0, n = count(20); i < n; ++i)
        b += pick("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \x08");
      break;
  }
  return b;
}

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

// The bytes the door's line input puts into a typed line: codes 32-126 and
// the control codes it does not refuse (BEL, LF, VT, FF, 29-31); not NUL,
// CR, the erase keys (8, 16, 127) nor its refused set (1-6, 9, 14, 15,
// 17-28, 128-255).
bool LineInputTakes(unsigned char c) {
  if (c >= 32 && c <= 126) return true;
  return c == 7 || c == 10 || c == 11 || c == 12 || (c >= 29 && c <= 31);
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
  const unsigned calls = std::clamp(cores * kCallsPerCore, kCallsMin, kCallsMax);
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
