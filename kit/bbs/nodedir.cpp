// Entering the node directory that "/P" names, and the drop file it may
// name; see nodedir.h.
#include "kit/bbs/nodedir.h"

#include <string>
#include <string_view>

#include "kit/bbs/node.h"
#include "kit/core/debuglog.h"
#include "platform/services.h"

namespace kit {

NodeDirState g_nodedir;

namespace {

constexpr std::size_t kParamPrefix = 2;  // "/P"
constexpr std::uint8_t kFindAnyAttr = 0x3F;

bool IsNodeDirParam(std::string_view p) {
  return p.starts_with("/P") || p.starts_with("/p");
}

}  // namespace

void EnterNodeDirectory() {
  g_nodedir = NodeDirState{};
  for (const std::string& p : platform::dos().Params()) {
    if (!IsNodeDirParam(p)) continue;
    g_nodedir.Given = true;
    g_nodedir.Path = std::string_view(p).substr(kParamPrefix);
  }
  if (!g_nodedir.Given) return;
  auto& dos = platform::dos();
  std::string dir(g_nodedir.Path.view());
  // A root ("/", "C:\") keeps its separator; any other directory drops it.
  auto without_separator = [](std::string& d, std::size_t slash) {
    const char sep = d[slash];
    d.erase(slash);
    if (d.empty() || d.back() == ':') d += sep;
  };
  if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
    without_separator(dir, dir.size() - 1);
  platform::DirEntry e;
  const bool found = !dir.empty() && dos.FindFirst(dir, kFindAnyAttr, e) == platform::kDosOk;
  if (found && !(e.attr & platform::kAttrDirectory)) {
    // A file: the drop file, in its directory.
    const std::size_t slash = dir.find_last_of("\\/");
    g_nodedir.DropFile = slash == std::string::npos ? dir : dir.substr(slash + 1);
    if (slash == std::string::npos) {
      dir.clear();
    } else {
      without_separator(dir, slash);
    }
  }
  if (dir.empty()) return;  // a drop file in the current directory
  if (!found || dos.ChangeDir(dir) != platform::kDosOk) {
    SysopNotice("/P" + g_nodedir.Path.str() + " names no node directory the door can enter; " +
                "ending as a directory error");
    DirectoryError(dir);
  }
}

Text<255> GivenDropFile() {
  return g_nodedir.DropFile;
}

void ResetNodeDirState() {
  g_nodedir = NodeDirState{};
}

}  // namespace kit
