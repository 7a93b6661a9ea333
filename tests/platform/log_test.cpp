// What the log channels leave on standard error: a shipped build shows warnings and errors only.

#include "platform/base/log.h"

#include <gtest/gtest.h>

namespace strilka {
namespace {

TEST(LogChannels, AShippedBuildKeepsStandardErrorForTrouble) {
  struct Case {
    bool debug;  // the debug channel on (development builds) or off (release)
    void (*write)(std::string_view);
    const char* message;
    bool shown;
  };
  const Case cases[] = {
      {false, engine_log::Plain, "OnCloudLoadComplete True", false},
      {false, engine_log::Error, "cannot read the file", true},
      {false, Log::D, "a debug line", false},
      {true, engine_log::Plain, "OnCloudLoadComplete True", true},
      {true, Log::D, "a debug line", true},
  };
  const bool was = Log::Enabled();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Log::SetEnabled(c.debug);
    ::testing::internal::CaptureStderr();
    c.write(c.message);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find(c.message) != std::string::npos, c.shown) << err;
  }
  Log::SetEnabled(was);
}

}  // namespace
}  // namespace strilka
