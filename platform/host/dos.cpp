// The host machine's DOS: the Linux clock as INT 21h tells it (2Ah, 2Ch, at
// MX_TEST_CLOCK_RATE times its pace when set), the answers of a DOS 6.22
// machine, the environment and the program's own path and parameters, with
// the files through DosFs on the Linux disk; see dos.h.
#include "platform/host/dos.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/host/disk.h"
#include "platform/host/restore.h"
#include "platform/interrupts.h"

extern char** environ;

namespace platform {
namespace {

// The program's own executable file: /proc/self/exe, else argv[0].
std::string OwnProgramPath(const char* argv0) {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
  return argv0 ? argv0 : "";
}

}  // namespace

namespace {

// NAME and value of every variable, sorted by name; views of the
// environment's own strings, which the door never changes.
using EnvEntry = std::pair<std::string_view, std::string_view>;
std::vector<EnvEntry>& Environment() {
  static std::vector<EnvEntry> entries;
  return entries;
}
bool g_environment_read = false;

const std::vector<EnvEntry>& TheEnvironment() {
  if (!g_environment_read) ReadHostEnvironment();
  return Environment();
}

}  // namespace

void ReadHostEnvironment() {
  std::vector<EnvEntry>& entries = Environment();
  entries.clear();
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    const std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    entries.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }
  // The first of a name wins, as getenv finds it.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const EnvEntry& a, const EnvEntry& b) { return a.first < b.first; });
  g_environment_read = true;
}

std::optional<std::string> HostEnv(std::string_view name) {
  const std::vector<EnvEntry>& entries = TheEnvironment();
  auto it = std::lower_bound(entries.begin(), entries.end(), name,
                             [](const EnvEntry& e, std::string_view n) { return e.first < n; });
  if (it == entries.end() || it->first != name) return std::nullopt;
  return std::string(it->second);
}

std::vector<std::string_view> HostEnvNames(std::string_view prefix) {
  std::vector<std::string_view> names;
  const std::vector<EnvEntry>& entries = TheEnvironment();
  auto it = std::lower_bound(entries.begin(), entries.end(), prefix,
                             [](const EnvEntry& e, std::string_view n) { return e.first < n; });
  for (; it != entries.end() && it->first.starts_with(prefix); ++it)
    if (names.empty() || names.back() != it->first) names.push_back(it->first);
  return names;
}

std::unique_ptr<HostDos> HostDos::ForProgram(int argc, char** argv, LineSink stderr_line) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  return std::make_unique<HostDos>(DosFs::ToDosForm(OwnProgramPath(argc > 0 ? argv[0] : nullptr)),
                                   std::move(params), std::move(stderr_line));
}

HostDos::HostDos(std::string program_path, std::vector<std::string> params, LineSink stderr_line)
    : FileSystemDos(std::make_unique<PosixDisk>()),
      program_path_(std::move(program_path)),
      params_(std::move(params)),
      stderr_line_(std::move(stderr_line)) {
  // A drive letter X: maps to the directory in MX_DRIVE_X, else to "/".
  constexpr std::string_view kDrivePrefix = "MX_DRIVE_";
  for (std::string_view name : HostEnvNames(kDrivePrefix)) {
    if (name.size() != kDrivePrefix.size() + 1) continue;
    const char c = name.back();
    const std::optional<std::string> v = HostEnv(name);
    if (c >= 'A' && c <= 'Z' && v && !v->empty()) fs().set_drive_root(c, *v);
  }
  if (const std::optional<std::string> v = HostEnv("MX_TEST_CLOCK_RATE")) {
    long rate = std::strtol(v->c_str(), nullptr, 10);
    if (rate > 1 && rate <= kMaxClockRate) clock_rate_ = rate;
  }
  ::gettimeofday(&started_, nullptr);
}

timeval HostDos::Now() const {
  timeval tv;
  ::gettimeofday(&tv, nullptr);
  if (clock_rate_ == 1) return tv;
  constexpr long long kUs = 1'000'000;
  long long since = (tv.tv_sec - started_.tv_sec) * kUs + (tv.tv_usec - started_.tv_usec);
  long long at = started_.tv_sec * kUs + started_.tv_usec + since * clock_rate_;
  return timeval{static_cast<time_t>(at / kUs), static_cast<suseconds_t>(at % kUs)};
}

void HostDos::Int21(Regs& r) {
  switch (r.ah()) {
    case kDosGetDate:
    case kDosGetTime: {
      timeval tv = Now();
      std::tm tm;
      time_t secs = tv.tv_sec;
      ::localtime_r(&secs, &tm);
      if (r.ah() == kDosGetDate) {
        r.cx = static_cast<std::uint16_t>(tm.tm_year + 1900);
        r.set_dh(static_cast<std::uint8_t>(tm.tm_mon + 1));
        r.set_dl(static_cast<std::uint8_t>(tm.tm_mday));
        r.set_al(static_cast<std::uint8_t>(tm.tm_wday));
      } else {
        r.set_ch(static_cast<std::uint8_t>(tm.tm_hour));
        r.set_cl(static_cast<std::uint8_t>(tm.tm_min));
        r.set_dh(static_cast<std::uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec));
        r.set_dl(static_cast<std::uint8_t>(tv.tv_usec / 10000));
      }
      break;
    }
    case kDosGetVersion:  // DOS 6.22
      r.set_al(6);
      r.set_ah(22);
      break;
    case kDosSetDate:  // no DESQview (and the date is not set)
      r.set_al(kDosNoDesqview);
      break;
    case kDosNetwareConnection:  // no NetWare shell
      r.set_al(0);
      break;
    case kDosIoctl:
      r.flags &= static_cast<std::uint16_t>(~Regs::kCarry);
      break;
    default:
      break;
  }
}

std::uint8_t HostDos::EndRequested() {
  return static_cast<std::uint8_t>(EndAsked());
}

bool HostDos::LocalCallHungUp() {
  return LocalCallLost();
}

std::optional<std::string> HostDos::GetEnv(std::string_view name) {
  return HostEnv(name);
}

}  // namespace platform
