// Whole files as bytes and temporary directories, for the tests and the
// benchmarks that set up and check node and door directories on the real
// file system (tests/e2e/, the host tests in tests/platform/, bench/).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tvtest {

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& p);
// Creates or empties the file and writes the bytes.
void WriteFileBytes(const std::filesystem::path& p, std::string_view bytes);

// A fresh directory "<stem>.XXXXXX" under the system's temporary directory;
// an empty path when none could be made.
std::filesystem::path MakeTempDir(std::string_view stem);

// A fresh temporary directory (MakeTempDir), removed with all it holds when
// the object goes.
class TempDir {
 public:
  explicit TempDir(std::string_view stem) : path_(MakeTempDir(stem)) {}
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tvtest
