// The drop files' number rule on any text: a success leaves no error
// position and reads back as the same number; a failure gives 0 and points
// inside the text (or just past it).
#include "fuzz/support/fuzz_vm.h"
#include "kit/bbs/dropfile.h"
#include "kit/console/textutil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kit::Text<255> text(std::string_view(reinterpret_cast<const char*>(data), size));
  std::int32_t value = -1;
  std::uint16_t errpos = 0;
  bool ok = kit::StrToNum(text, value, errpos);
  tvfuzz::Require(ok == (errpos == 0), "errpos is 0 exactly on success");
  tvfuzz::Require(ok || value == 0, "a failed conversion gives 0");
  tvfuzz::Require(errpos <= text.size() + 1, "errpos inside the text");
  tvfuzz::Require(kit::NumOf(text) == value, "NumOf agrees with StrToNum");
  if (ok) tvfuzz::Require(kit::NumOf(kit::NumToStr(value)) == value, "the number reads back");
  return 0;
}
