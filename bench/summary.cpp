// The figures of one `make bench` with a goal, each beside the same figure
// of the run before: a figure that moved by more than kNoisyShare between
// the two is marked noisy, not met or missed, since the machine then moved
// it as much as the door did.
//
// Usage: summary RESULTS [PREVIOUS]   (lines "figure TAB value TAB goal", as
// bench_util.cpp records them; a value at most its goal meets it)
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kNoisyShare = 0.15;

struct Figure {
  std::string name;
  double value = 0, goal = 0;
};

std::vector<Figure> Read(const char* path) {
  std::vector<Figure> figures;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Figure f;
    std::string value, goal;
    if (std::getline(fields, f.name, '\t') && std::getline(fields, value, '\t') &&
        std::getline(fields, goal)) {
      f.value = std::stod(value);
      f.goal = std::stod(goal);
      figures.push_back(f);
    }
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: summary RESULTS [PREVIOUS]\n");
    return 2;
  }
  const std::vector<Figure> now = Read(argv[1]);
  std::map<std::string, double> before;
  if (argc > 2)
    for (const Figure& f : Read(argv[2])) before[f.name] = f.value;
  std::printf("Every figure with a goal, this run beside the run before (%s):\n",
              before.empty() ? "none recorded" : "moved more than 15 %: noisy");
  int met = 0, missed = 0, noisy = 0;
  for (const Figure& f : now) {
    std::printf("  %-92s %9.3f", f.name.c_str(), f.value);
    auto b = before.find(f.name);
    bool is_noisy = false;
    if (b != before.end() && b->second > 0) {
      const double moved = f.value / b->second - 1;
      is_noisy = std::fabs(moved) > kNoisyShare;
      std::printf("  before %9.3f (%+5.0f %%)", b->second, moved * 100);
    } else {
      std::printf("  %27s", "");
    }
    const char* verdict = is_noisy ? "NOISY" : f.value <= f.goal ? "met" : "MISSED";
    (is_noisy ? noisy : f.value <= f.goal ? met : missed)++;
    std::printf("  goal <= %g: %s\n", f.goal, verdict);
  }
  std::printf("  %d met, %d missed, %d noisy\n", met, missed, noisy);
  return 0;
}
