// The virtual machine's DOS: a disk in memory under the same DOS-name rules
// as the host's, the virtual clock, and a settable environment, command line,
// DOS version and network/multitasker answers.
#pragma once

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/services.h"
#include "platform/virtual/disk.h"

namespace platform {

// Reads of the time (2Ch) in a row that find the clock where it was, after
// which the run counts as hung (VirtualSpin).
inline constexpr std::uint64_t kSpinReads = 1'000'000;

class VirtualDos : public FileSystemDos {
 public:
  explicit VirtualDos(VirtualClock& clock);

  MemoryDisk& disk() { return *disk_; }
  const MemoryDisk& disk() const { return *disk_; }

  // What the machine answers; tests change these before the kit starts.
  struct Config {
    std::uint8_t dos_major = 6, dos_minor = 22;  // 30h
    bool desqview = false;                       // 2B01h
    std::uint8_t desqview_major = 2, desqview_minor = 42;
    bool netware = false;  // DCh, EA00h
    std::uint8_t netware_major = 3, netware_minor = 26;
  } config;

  std::map<std::string, std::string> env;  // names compared without case
  std::vector<std::string> params;
  std::string program_path = "C:\\DOOR\\TVTAG.EXE";
  std::vector<Regs> int21_calls;          // every register-level call, as made
  bool recording = true;                  // off: int21_calls stays empty
  std::vector<std::string> stderr_lines;  // what the program said on standard error

  void Int21(Regs& r) override;
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::string ProgramPath() override { return program_path; }
  std::vector<std::string> Params() override { return params; }
  void StdErrLine(std::string_view line) override { stderr_lines.emplace_back(line); }

  // An end asked from outside, as the host's SIGINT (130) or SIGTERM (143):
  // from the clock millis `at` on, EndRequested() answers `code`.
  void AskEndAt(std::int64_t at, std::uint8_t code) {
    end_asked_at_ = at;
    end_asked_code_ = code;
  }
  void AskEndAfter(std::int64_t delay_ms, std::uint8_t code) {
    AskEndAt(clock_.millis() + delay_ms, code);
  }
  std::uint64_t ClockSets() override { return clock_.changes(); }
  std::uint8_t EndRequested() override {
    return clock_.millis() >= end_asked_at_ ? end_asked_code_ : 0;
  }
  // A local call's terminal hangs up at the clock millis `at`.
  void HangUpLocalCallAt(std::int64_t at) { local_hangup_at_ = at; }
  bool LocalCallHungUp() override { return clock_.millis() >= local_hangup_at_; }

 private:
  VirtualClock& clock_;
  MemoryDisk* disk_;  // owned by fs()
  std::int64_t last_read_ms_ = -1;
  std::uint64_t same_reads_ = 0;
  std::int64_t end_asked_at_ = 0;
  std::uint8_t end_asked_code_ = 0;
  std::int64_t local_hangup_at_ = std::numeric_limits<std::int64_t>::max();
};

}  // namespace platform
