// Helpers of the kit's BBS-interface tests (tests/bbs/) and its detection
// tests (tests/console/detect_test.cpp): the debug log read back line by
// line with its stamps checked, binary records built byte by byte, and the
// virtual machine set up as DESQview.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/door_info.h"
#include "platform/virtual/machine.h"

namespace bbstest {

inline constexpr std::size_t kStampLength = 27;  // " % MM-DD-YY  HH:MM:SS.hh   "

// The raw lines of a file ending its lines in CR LF; a missing CR LF at the
// end is a fault and fails the test.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR LF at the end: " << bytes.substr(at);
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The texts of the debug log `name` in the door's directory, each line's
// stamp checked for its form and removed.
inline std::vector<std::string> LogTextsOf(const std::string& bytes) {
  static const std::regex stamp(R"( % \d\d-\d\d-\d\d  \d\d:\d\d:\d\d\.\d\d   )");
  std::vector<std::string> texts;
  for (const auto& line : CrLfLines(bytes)) {
    if (line.size() < kStampLength || !std::regex_match(line.substr(0, kStampLength), stamp)) {
      ADD_FAILURE() << "bad stamp: '" << line << "'";
      continue;
    }
    texts.push_back(line.substr(kStampLength));
  }
  return texts;
}

// The debug log on, for node 001 of a door in C:\DOOR\ (the log LogTexts
// reads back by default).
inline void DebugLogOn() {
  kit::DoorInfo.ProgramDir = "C:\\DOOR\\";
  kit::DoorInfo.THISNODE = "001";
  kit::DoorInfo.DebugLog = true;
}

inline std::vector<std::string> LogTexts(const platform::VirtualMachine& vm,
                                         std::string_view name = "DEBUG001.MXD") {
  return LogTextsOf(vm.ReadFile("DOOR/" + std::string(name)));
}

// A record of `size` zero bytes with fields written into it.
struct Record {
  explicit Record(std::size_t size) : bytes(size, '\0') {}
  Record& Byte(std::size_t at, std::uint8_t v) {
    bytes[at] = static_cast<char>(v);
    return *this;
  }
  Record& Word(std::size_t at, std::uint16_t v) {
    return Byte(at, static_cast<std::uint8_t>(v & 0xFF))
        .Byte(at + 1, static_cast<std::uint8_t>(v >> 8));
  }
  Record& Text(std::size_t at, std::string_view s) {  // length byte, then the characters
    Byte(at, static_cast<std::uint8_t>(s.size()));
    bytes.replace(at + 1, s.size(), s);
    return *this;
  }
  std::string bytes;
};

// DESQview in window `window`: its installation check (INT 21h 2B01h), its
// window number (INT 15h DE07h) and its shadow buffer (INT 10h FEh).
inline void SetDesqview(platform::VirtualMachine& vm, std::uint16_t window) {
  vm.dos.config.desqview = true;
  vm.multiplex.config.desqview = true;
  vm.multiplex.config.desqview_window = window;
  vm.video.desqview = true;
}

// The local screen's rows that hold text, right blanks removed.
inline std::vector<std::string> ScreenLines(const platform::VirtualMachine& vm) {
  std::vector<std::string> rows;
  for (int y = 1; y <= platform::kScreenRows; ++y) {
    std::string row = vm.console.RowText(y);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

}  // namespace bbstest
