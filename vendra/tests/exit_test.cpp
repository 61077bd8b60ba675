// The process ends while the plug-in is still loaded: its unload code, which runs after
// the host library's statics are gone, still reaches the host safely.
#include <gtest/gtest.h>
#include <cstdlib>
#include "simhost/testapi.h"

#if !defined(_WIN32)
TEST(VendraExit, ProcessEndsWithThePluginStillLoaded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        simhost::resetSession(true);
        if (!simhost::loadApplication(simhost::pluginBesideExecutable(L"Vendra"), simhost::Form::Arx)) std::exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif
