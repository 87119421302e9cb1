// The host's environment, read in one pass: looked up by name, and listed by
// the beginning of the names, as the process had it when it was read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/dos.h"

namespace {

TEST(HostEnvTest, OnePassServesEveryLookAndEveryList) {
  ::setenv("TVENV_PORT2", "b", 1);
  ::setenv("TVENV_PORT1", "a", 1);
  ::setenv("TVENV_PORTX", "", 1);
  ::setenv("TVENVPORT", "not this one", 1);
  ::unsetenv("TVENV_NONE");
  platform::ReadHostEnvironment();
  EXPECT_EQ(platform::HostEnv("TVENV_PORT1"), "a");
  EXPECT_EQ(platform::HostEnv("TVENV_PORTX"), "");  // set, and empty
  EXPECT_EQ(platform::HostEnv("TVENV_NONE"), std::nullopt);
  EXPECT_EQ(platform::HostEnv("TVENV_PORT"), std::nullopt);  // a beginning is no name
  EXPECT_EQ(platform::HostEnvNames("TVENV_PORT"),
            (std::vector<std::string_view>{"TVENV_PORT1", "TVENV_PORT2", "TVENV_PORTX"}));
  // What changes afterwards is seen once the environment is read again.
  ::setenv("TVENV_PORT1", "changed", 1);
  EXPECT_EQ(platform::HostEnv("TVENV_PORT1"), "a");
  platform::ReadHostEnvironment();
  EXPECT_EQ(platform::HostEnv("TVENV_PORT1"), "changed");
  for (const char* n : {"TVENV_PORT1", "TVENV_PORT2", "TVENV_PORTX", "TVENVPORT"}) ::unsetenv(n);
  platform::ReadHostEnvironment();
}

}  // namespace
