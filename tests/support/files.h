// Whole files as bytes, for tests that set up and check node and door
// directories on the real file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tvtest {

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& p);
// Creates or empties the file and writes the bytes.
void WriteFileBytes(const std::filesystem::path& p, std::string_view bytes);

}  // namespace tvtest
