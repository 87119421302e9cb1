#include "kit/bbs/dropfile.h"

#include <string>

namespace kit {

// Placeholders until the drop-file reader lands.
void GetDorinfo(const Text<2>&, const Text<255>&) {}

Text<255> TrimLeft(const Text<255>& s) {
  std::string_view v = s;
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  return v;
}
Text<255> TrimRight(const Text<255>& s) {
  std::string_view v = s;
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}
std::int16_t LastPos(const Text<255>& part, const Text<255>& text) {
  if (part.empty() || text.empty() || text.size() <= part.size()) return 0;
  for (std::size_t k = text.size() - part.size() + 1; k >= 1; --k)
    if (text.view().substr(k - 1, part.size()) == part.view()) return static_cast<std::int16_t>(k);
  return 0;
}
Text<11> NumToStr(std::int32_t value) { return std::to_string(value); }

}  // namespace kit
