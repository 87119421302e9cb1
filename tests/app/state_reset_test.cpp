// The door's reset: every fact of its state, moved away from its start
// value (every field, through tests/support/fields.h), is equal to a fresh
// record afterwards, and the text files are closed. A field the reset
// misses fails here.
#include <gtest/gtest.h>

#include "app/filters.h"
#include "app/state.h"
#include "app/taglines.h"
#include "tests/support/fields.h"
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
  auto& facts = static_cast<app::AppFacts&>(a);
  testsupport::MoveAway(facts);
  ASSERT_FALSE(facts == app::AppFacts{});

  app::ResetAppState();

  EXPECT_TRUE(facts == app::AppFacts{});
  EXPECT_FALSE(a.TaglineFile.is_open());
  EXPECT_FALSE(a.FFilterFile.is_open());
  EXPECT_FALSE(a.PFilterFile.is_open());
}

}  // namespace
