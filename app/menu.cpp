// The main menu box and its key loop, which RunDoor enters after the first
// gathering.
#include "app/menu.h"

#include "app/boxes.h"
#include "app/filters.h"
#include "app/search.h"
#include "app/state.h"
#include "app/taglines.h"
#include "kit/console/textutil.h"
#include "kit/io/input.h"
#include "kit/io/output.h"

namespace app {
namespace {

constexpr std::uint8_t kMenuCol = 24;
constexpr std::uint8_t kMenuWidth = 32;
constexpr std::uint8_t kMenuTop = 15;

// With the two-character left edge, the key and the right edge, a row comes to 2 + 1 + 28 + 1 =
// 32, which is kMenuWidth.
struct MenuItem {
  char key;
  const char* rest;  // 28 characters, padded with spaces
};

constexpr MenuItem kItems[] = {
    {'T', "en more random TagLines     "},
    {'S', "earch TagLines              "},
    {'W', "rite your own TagLine       "},
};

bool IsMenuKey(char c) {
  return (c >= '0' && c <= '9') || c == 'S' || c == 'T' || c == 'W';
}

}  // namespace

void ShowMainMenu() {
  BoxTop(kMenuTop, kMenuCol, kMenuWidth, LineEnd::kYes);
  BoxTitle(kMenuTop + 1, kMenuCol, "\xBA ", "          Main Menu          ", "\xBA", LineEnd::kYes);
  BoxSeparator(kMenuTop + 2, kMenuCol, kMenuWidth, LineEnd::kYes);
  // The three items take rows 18 to 20, which leaves row at 21 for the bottom edge.
  std::uint8_t row = kMenuTop + 3;
  for (const MenuItem& item : kItems) {
    kit::DoorGotoXY(row++, kMenuCol);
    Put(kMagenta, "\xBA ");
    Put(kYellow, std::string(1, item.key));
    Put(kLightRed, item.rest);
    Put(kMagenta, "\xBA", LineEnd::kYes);
  }
  BoxBottom(row, kMenuCol, kMenuWidth, LineEnd::kNo);
}

char ReadMenuKey() {
  char c;
  do {
    c = kit::UpCaseAscii(kit::DoorGetKey());
  } while (!IsMenuKey(c));
  App.MenuKey = c;
  return c;
}

// Relies on TagAccepted being false on entry: a digit for an empty slot leaves it untouched, and
// if it were true the old ChosenTag would go to the filters.
void RunMainMenu() {
  ShowTagList();
  ShowMainMenu();
  for (;;) {
    // The returned key is tested rather than App.MenuKey, which SearchTags overwrites with its own
    // 'Y' and continue answer.
    const char key = ReadMenuKey();
    if (key >= '0' && key <= '9') {
      const auto& slot = App.TagSlots[static_cast<std::size_t>(key - '0')];
      if (!slot.empty()) {
        App.ChosenTag = slot;
        App.TagAccepted = true;
      }
    } else if (key == 'S') {
      // SearchTags redraws the list and menu itself, unlike GatherTags below.
      SearchTags();
    } else if (key == 'T') {
      GatherTags();
      ShowTagList();
      ShowMainMenu();
    } else if (key == 'W') {
      AskPersonalTag();
      if (App.ChosenTag.empty()) {
        App.TagAccepted = false;
        ShowTagList();
        ShowMainMenu();
      } else {
        App.TagAccepted = true;
      }
    }
    if (App.TagAccepted) FilterAndConfirm();
    // Tested again because FilterAndConfirm clears TagAccepted when the caller declines the masked
    // line; the loop then waits for another key.
    if (App.TagAccepted) return;
  }
}

}  // namespace app
