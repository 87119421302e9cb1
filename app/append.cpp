#include "app/append.h"

#include "app/boxes.h"
#include "app/door.h"
#include "app/state.h"
#include "app/termination.h"
#include "kit/bbs/run.h"
#include "kit/io/output.h"
#include "platform/services.h"

namespace app {
namespace {

constexpr const char* kMessageFileName = "MsgTmp.";
constexpr const char* kSignature = "[+] Tessaravolin Tag v1.01";
constexpr std::uint32_t kReadingPauseMs = 5000;

constexpr std::uint8_t kNoticeCol = 23;
constexpr std::uint8_t kNoticeWidth = 29;
constexpr std::uint8_t kNoticeTop = 8;
constexpr std::uint8_t kTagCol = 2;
constexpr std::uint8_t kTagBoxWidth = 78;
constexpr std::uint8_t kTagTop = 12;
constexpr std::uint8_t kTagTextCol = 4;

}  // namespace

void OpenMessageFile() {
  if (App.MessageFile.is_open()) return;
  if (App.MessageFile.Append(kMessageFileName) != platform::kDosOk)
    ExitWithReason(kit::kExitMsgTmp);
}

void AppendTag() {
  ShowTitle();
  BoxTop(kNoticeTop, kNoticeCol, kNoticeWidth, LineEnd::kYes);
  BoxTitle(kNoticeTop + 1, kNoticeCol, "\xBA ", "Adding TagLine to message", " \xBA",
           LineEnd::kYes);
  BoxBottom(kNoticeTop + 2, kNoticeCol, kNoticeWidth, LineEnd::kYes);
  BoxTop(kTagTop, kTagCol, kTagBoxWidth, LineEnd::kYes);
  BoxEmpty(kTagTop + 1, kTagCol, kTagBoxWidth, LineEnd::kYes);
  BoxBottom(kTagTop + 2, kTagCol, kTagBoxWidth, LineEnd::kYes);
  kit::DoorGotoXY(kTagTop + 1, kTagTextCol);
  Put(kLightGreen, App.ChosenTag);

  OpenMessageFile();
  kit::CheckIo(App.MessageFile.WriteLine(App.ChosenTag));
  kit::CheckIo(App.MessageFile.WriteLine(kSignature));
  kit::CheckIo(App.MessageFile.Close());
  platform::console().Delay(kReadingPauseMs);
}

}  // namespace app
