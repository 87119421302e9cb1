// The run's end: EndRun, run-time errors, the exit chain and the single
// runner RunProgram that main, the tests and the fuzz targets call.
#include "kit/core/run.h"

#include <algorithm>
#include <string_view>

#include "kit/core/clock.h"
#include "platform/services.h"

namespace kit {

RunState g_run;

bool RunEnding() {
  return g_run.Ending;
}

void EndRun(std::uint8_t code) {
  g_run.ExitCode = code;
  g_run.ErrorAddr = FaultLocation{};
  g_run.RunTime = false;
  throw RunEnded{};
}

void EndRunIfAsked() {
  if (g_run.Ending) return;
  if (const std::uint8_t code = platform::dos().EndRequested()) EndRun(code);
}

void Pause(std::uint32_t ms) {
  ConsoleDelay(ms);
  EndRunIfAsked();
}

FaultLocation FaultAt(const std::source_location& where) {
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  std::uint32_t h = 2166136261u;  // FNV-1a over the file's base name
  for (char c : file) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return FaultLocation{true, static_cast<std::uint16_t>(h ^ (h >> 16)),
                       static_cast<std::uint16_t>(where.line())};
}

void RunTimeError(std::uint16_t code, std::source_location where) {
  g_run.ExitCode = static_cast<std::uint8_t>(code);
  g_run.ErrorAddr = FaultAt(where);
  g_run.RunTime = true;
  throw RunEnded{};
}

std::uint8_t RunTimeExitCode(std::uint16_t code) {
  constexpr std::uint16_t kOwnCodesFrom = 100;  // I/O, critical and fatal errors
  constexpr std::uint16_t kDosErrorBase = 200;
  constexpr std::uint16_t kHighest = 255;
  if (code >= kOwnCodesFrom) return static_cast<std::uint8_t>(std::min(code, kHighest));
  return static_cast<std::uint8_t>(std::min<std::uint16_t>(kDosErrorBase + code, kHighest));
}

int RunProgram(const std::function<void()>& body) {
  g_run.ExitCode = 0;
  g_run.ErrorAddr = FaultLocation{};
  g_run.RunTime = false;
  try {
    body();  // falling off the end is a normal end with code 0
  } catch (const RunEnded&) {
  }
  g_run.Ending = true;
  try {
    while (g_run.ExitProc) {
      Hook p = g_run.ExitProc;
      g_run.ExitProc = nullptr;
      p();
    }
  } catch (const RunEnded&) {
    // An end from inside the exit chain ends at once with its code.
  }
  g_run.Ending = false;
  g_run.ExitProc = nullptr;
  return g_run.RunTime ? RunTimeExitCode(g_run.ExitCode) : g_run.ExitCode;
}

void ResetRunState() {
  g_run = RunState{};
}

}  // namespace kit
