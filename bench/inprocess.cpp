// Benchmark (not a test): the door's own work on TAGLINES.TXT, in process on
// the virtual machine, beside a reference measured in the same run.
//
// 1. First gathering (the count included): app::GatherTags on a fresh state,
//    after the kit's set-up as a local call reaches it; against one plain
//    sequential line-count read of the same file (read() and memchr, as
//    `wc -l` does). The draws follow the virtual clock, which stands at a
//    different time of day in every round, as calls come at different times.
// 2. A search that matches nothing, through the whole file, right after the
//    first gathering as in a call: app::SearchTags with the search text
//    typed on the local keyboard; against the process `grep -F -i -c` on
//    the same file.
//
// Usage: inprocess [ROUNDS [small]]   (from `make bench`; the median of ROUNDS
// rounds; "small" runs the 65,535-line file only, for a profiler)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/door.h"
#include "app/search.h"
#include "app/state.h"
#include "app/taglines.h"
#include "app/termination.h"
#include "bench/bench_util.h"
#include "kit/bbs/startup.h"
#include "kit/console/ansi.h"
#include "kit/core/run.h"
#include "kit/reset.h"
#include "platform/virtual/machine.h"

namespace {

using bench::Seconds;

// These figures are for finding where the time goes (a profiler runs this
// program well); the goals are the whole-process figures of bench_door.
constexpr double kNoGoal = 0;

void ResetEverything() {
  kit::ResetKit();
  app::ResetAppState();
  app::ResetTerminationState();
}

// Runs `body` inside the program's runner after the start-up stages and the
// kit's set-up of a local call; returns the exit code.
template <typename F>
int AfterSetup(F body) {
  return kit::RunProgram([&] {
    kit::KitBaseStartup();
    kit::AnsiStartup();
    kit::KitStartup();
    app::KitSetup();
    body();
  });
}

struct Sizes {
  std::size_t lines;
  double goal;
};

void RunFile(const Sizes& size, int rounds, const std::string& dir) {
  const std::string path = dir + "/TAGLINES-" + std::to_string(size.lines) + ".TXT";
  bench::WriteFile(path, bench::MakeTaglines(size.lines));
  const std::size_t bytes = bench::ReadFile(path).size();

  platform::VirtualMachine vm;
  vm.WriteFile("NODE/DORINFO1.DEF",
               "TEST BBS\r\nSYSOP\r\nPERSON\r\nCOM0\r\n38400 BAUD,N,8,1\r\n 0\r\nJANE\r\nCALLER\r\n"
               "Testville\r\n1\r\n100\r\n60\r\n");
  vm.WriteFile("NODE/MSGTMP", bench::kMessage);
  // The virtual machine's disk is in memory: the door reads its own copy.
  vm.WriteFile("DOOR/TAGLINES.TXT", bench::ReadFile(path));

  std::printf("TAGLINES.TXT of %zu lines (%.1f MB):\n", size.lines, bytes / 1e6);
  std::vector<double> gather, plain, search, grep;
  std::uint32_t counted = 0;
  double draws = 0;
  bool all_found_nothing = true;
  for (int r = 0; r < rounds; ++r) {
    // Reference first, the door right after, on the same warm file.
    Seconds t0 = bench::Now();
    std::size_t n = bench::PlainLineCount(path);
    plain.push_back(bench::Now() - t0);
    if (n != size.lines) std::printf("  (plain read counted %zu lines)\n", n);

    ResetEverything();
    vm.console.PushKeys(std::string(bench::kNoMatch) + "\r");
    Seconds took = 0, searched = 0;
    int code = AfterSetup([&] {
      vm.clock.SetTime(9 + r % 12, (r * 7) % 60, (r * 13) % 60, (r * 37) % 100);
      Seconds g0 = bench::Now();
      app::GatherTags();
      took = bench::Now() - g0;
      draws += app::DrawTagNumber();  // the clock stood still: what every pick drew
      // The search comes after the first gathering, as in a call.
      Seconds s0 = bench::Now();
      app::SearchTags();
      searched = bench::Now() - s0;
    });
    if (code != 0) std::printf("  (gathering or search ended with code %d)\n", code);
    gather.push_back(took);
    counted = app::App.TagCount;
    search.push_back(searched);
    for (const auto& slot : app::App.TagSlots)
      all_found_nothing = all_found_nothing && slot.empty();

    bench::ProcessRun g = bench::RunProcess({"grep", "-F", "-i", "-c", bench::kNoMatch, path});
    grep.push_back(g.wall);
  }
  ResetEverything();
  std::printf("  the door counted %u lines; the search found %s\n", counted,
              all_found_nothing ? "nothing (right)" : "SOMETHING (wrong)");
  // Each of the ten picks reads that many lines on: the gathering's work is
  // the count plus about ten draws, in lengths of the file.
  const double mean_draw = draws / rounds;
  std::printf("  mean draw %.0f lines: a gathering reads about %.2f times the file\n", mean_draw,
              1.0 + 10.0 * mean_draw / static_cast<double>(counted));
  bench::PrintFigure("first gathering, count included (in process)", bench::Median(gather) * 1e3,
                     "one plain line-count read", bench::Median(plain) * 1e3, "ms", size.goal);
  bench::PrintFigure("search without a match (in process)", bench::Median(search) * 1e3,
                     "grep -F -i -c (process)", bench::Median(grep) * 1e3, "ms", kNoGoal);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
  const std::string dir = bench::MakeTempDir("tvbench");
  std::printf("In process on the virtual machine, median of %d rounds:\n", rounds);
  RunFile({65535, kNoGoal}, rounds, dir);
  if (argc <= 2) RunFile({1000000, kNoGoal}, rounds, dir);  // any second argument: small only
  bench::RemoveTree(dir);
  return 0;
}
