// One reset of the whole kit: every field of every unit's record of state,
// moved away from its start value, is back at it afterwards. The fields are
// reached through tests/support/fields.h, so a field added to a record is
// covered as it is; a unit whose reset ResetKit does not call fails here.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "kit/bbs/startup.h"
#include "kit/console/ansi.h"
#include "kit/console/detect.h"
#include "kit/console/screen.h"
#include "kit/core/clock.h"
#include "kit/core/door_info.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "kit/io/input.h"
#include "kit/io/output.h"
#include "kit/io/status.h"
#include "kit/reset.h"
#include "tests/support/fields.h"

namespace {

using testsupport::FieldsOf;
using testsupport::MoveAway;

// Each record of the kit's state, and its name for the messages.
template <class F>
void ForEachRecord(F f) {
  f("DoorInfo", kit::DoorInfo);
  f("g_run", kit::g_run);
  f("g_ansi", kit::g_ansi);
  f("g_screen", kit::g_screen);
  f("g_detect", kit::g_detect);
  f("g_fossil", kit::g_fossil);
  f("g_input", kit::g_input);
  f("g_output", kit::g_output);
  f("g_status", kit::g_status);
  f("g_startup", kit::g_startup);
  f("g_clock", kit::g_clock);
  f("g_files", kit::g_files);
}

// Field i of a start-value record, moved away alone, makes the record
// compare unequal to its start: MoveAway reaches it and == looks at it.
template <class R, std::size_t... I>
void ExpectEachFieldCounts(const char* name, std::index_sequence<I...>) {
  auto one = [&](auto i) {
    R r{};
    MoveAway(std::get<i.value>(FieldsOf(r)));
    EXPECT_FALSE(r == R{}) << name << " field " << i.value << " did not move";
  };
  (one(std::integral_constant<std::size_t, I>{}), ...);
}

TEST(KitResetTest, EveryFieldOfEveryRecordIsSeen) {
  ForEachRecord([](const char* name, auto& record) {
    using R = std::remove_reference_t<decltype(record)>;
    ExpectEachFieldCounts<R>(name, std::make_index_sequence<testsupport::FieldCount<R>()>{});
  });
}

TEST(KitResetTest, EveryRecordIsBackAtItsStartValues) {
  kit::ResetKit();
  ForEachRecord([](const char*, auto& record) { MoveAway(record); });
  ForEachRecord([](const char* name, auto& record) {
    using R = std::remove_reference_t<decltype(record)>;
    EXPECT_FALSE(record == R{}) << name << " did not move away from its start";
  });

  kit::ResetKit();

  ForEachRecord([](const char* name, auto& record) {
    using R = std::remove_reference_t<decltype(record)>;
    EXPECT_TRUE(record == R{}) << name << " is not back at its start values";
  });
}

}  // namespace
