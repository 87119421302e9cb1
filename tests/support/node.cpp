// The door and the node directories and the list read back (node.h).
#include "tests/support/node.h"

#include <cctype>
#include <mutex>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace tvtest {

namespace fs = std::filesystem;

// Sets up the directories for a door run and picks results out of the text it sends. DorinfoDef
// builds CR LF lines that MakeNode can write as the drop file, beside the message file. The
// reading helpers work on text alone and touch no files.
std::string DorinfoDef(int port, bool ansi, int minutes) {
  return "TEST BBS\r\nSYSOP\r\nPERSON\r\nCOM" + std::to_string(port) +
         "\r\n38400 BAUD,N,8,1\r\n 0\r\nJANE\r\nCALLER\r\nTestville\r\n" + (ansi ? "1" : "0") +
         "\r\n100\r\n" + std::to_string(minutes) + "\r\n";
}

fs::path InstallProgram(const fs::path& built, const fs::path& dir) {
  fs::create_directories(dir);
  const fs::path program = dir / "tvtag";
  {
    // A child forked during the copy could inherit the open write descriptor, and running the
    // program would then fail as busy.
    std::lock_guard<std::mutex> lock(ForkLock());
    fs::copy_file(built, program, fs::copy_options::overwrite_existing);
  }
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

void MakeNode(const fs::path& dir, std::string_view dorinfo, std::string_view message) {
  fs::create_directories(dir);
  WriteFileBytes(dir / "DORINFO1.DEF", dorinfo);
  WriteFileBytes(dir / "MSGTMP", message);
}

std::string WithoutAnsi(std::string_view seen) {
  std::string out;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i] != '\x1B') {
      out += seen[i];
      continue;
    }
    while (i + 1 < seen.size() && !std::isalpha(static_cast<unsigned char>(seen[i + 1]))) ++i;
    // For ESC[1;5H the loop stops on the 5; this steps onto H, and the for loop moves past it.
    ++i;  // the final letter
  }
  return out;
}

std::optional<std::string> FindListed(std::string_view received, char d) {
  const std::string head = std::string(" [") + d + "] ... ";
  // The last match wins when an entry was listed more than once.
  std::size_t at = received.rfind(head);
  if (at == std::string_view::npos) return std::nullopt;
  at += head.size();
  // Without a CR LF the count stays huge, so substr takes the rest.
  return std::string(received.substr(at, received.find("\r\n", at) - at));
}

std::string ListedText(std::string_view received, char d) {
  return FindListed(received, d).value_or("");
}

}  // namespace tvtest
