// The door's reset: every fact of its state, moved away from its start
// value, is equal to a fresh record afterwards, and the text files are
// closed. A field the reset misses fails here.
#include <gtest/gtest.h>

#include "app/filters.h"
#include "app/state.h"
#include "app/taglines.h"
#include "tests/support/vm_fixture.h"

namespace {

class AppResetTest : public tvtest::VmTest {};

TEST_F(AppResetTest, EveryFactIsBackAtItsStartValueAndTheFilesAreClosed) {
  vm().WriteFile("DOOR/TAGLINES.TXT", "one\r\ntwo\r\n");
  vm().WriteFile("DOOR/FFILTER.TXT", "bad\r\n");
  vm().WriteFile("DOOR/PFILTER.TXT", "worse\r\n");
  auto& a = app::App;
  a.AppDir = "C:\\DOOR\\";
  ASSERT_EQ(a.TaglineFile.Reset(a.AppDir + app::kTaglineFileName), platform::kDosOk);
  ASSERT_EQ(a.FFilterFile.Reset(a.AppDir + app::kFFilterName), platform::kDosOk);
  ASSERT_EQ(a.PFilterFile.Reset(a.AppDir + app::kPFilterName), platform::kDosOk);
  a.ChosenTag = "... one ";
  a.TagAccepted = true;
  a.TagCount = 2;
  a.DistinctTags = 2;
  a.TagLines.utf8 = true;
  a.TagLines.valid = true;
  a.TagLines.size = 10;
  a.TagLines.mtime_ns = 1;
  a.TagLines.end = 10;
  a.TagLines.first_blank = true;
  a.TagLines.spacing = 256;
  a.TagLines.marks = {0, 5};
  a.TagLines.line_known = true;
  a.TagLines.line = 1;
  a.TagSlots[app::kTagSlots - 1] = "two";
  a.MenuKey = 'T';
  a.Message.cut = 10;
  a.Message.size = 11;
  a.Message.tail = "\x1A";
  a.Message.lf_only = true;

  app::ResetAppState();

  EXPECT_TRUE(static_cast<const app::AppFacts&>(a) == app::AppFacts{});
  EXPECT_FALSE(a.TaglineFile.is_open());
  EXPECT_FALSE(a.FFilterFile.is_open());
  EXPECT_FALSE(a.PFilterFile.is_open());
}

}  // namespace
