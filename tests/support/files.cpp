// Whole files and temporary directories (files.h).
#include "tests/support/files.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace tvtest {

// Moves whole files through binary streams, so CR LF and NUL bytes pass unchanged, and ties a
// temporary directory's life to an object.
std::string ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path MakeTempDir(std::string_view stem) {
  std::string t =
      (std::filesystem::temp_directory_path() / (std::string(stem) + ".XXXXXX")).string();
  if (!::mkdtemp(t.data())) return {};
  return t;
}

TempDir::~TempDir() {
  // Takes the removal's error so that a failed delete does not throw out of the destructor.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace tvtest
