// Build settings: the file, the environment, the command line, and keys that do not exist.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/services/build_settings.h"
#include "support/test_support.h"

namespace strilka {
namespace {

// Later sources win: the file gives ads.fill as 1, the environment makes it 0.5. The environment
// variable holds several assignments separated by semicolons.
TEST(BuildSettings, FileThenEnvironmentThenCommandLine) {
  testing::TempDir dir;
  testing::WriteFile(dir / "settings.json", R"({"app.id":"com.strilka.game","ads.fill":"1"})");
  BuildSettings s = BuildSettings::Load(dir / "settings.json");
  EXPECT_EQ(s.Get("app.id"), "com.strilka.game");
  ::setenv("STRILKA_SET", "ads.fill=0.5;app.id=env.id", 1);
  s.ApplyEnvironment();
  ::unsetenv("STRILKA_SET");
  EXPECT_EQ(s.Get("ads.fill"), "0.5");
  s.Apply("app.id=a=b");  // the value runs to the end
  EXPECT_EQ(s.Get("app.id"), "a=b");
  // Reading an unknown key gives an empty string, while setting one is an error, as the cases
  // below show.
  EXPECT_EQ(s.Get("missing"), "");

  struct Case {
    const char* assignment;
    const char* message;
  };
  // The known keys are listed in alphabetical order, not in the file's, so the message can be
  // compared exactly.
  for (const Case& c : {Case{"nope=1", "unknown setting nope (the settings are ads.fill, app.id)"},
                        Case{"app.id", "a setting is given as key=value, not app.id"},
                        Case{"=1", "a setting is given as key=value, not =1"}}) {
    try {
      s.Apply(c.assignment);
      ADD_FAILURE() << c.assignment;
    } catch (const SettingsError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // Valid JSON is not enough: the top level must be an object and its values strings, so a bare
  // number is refused.
  for (const char* bad : {"[1,2]", R"({"a":1})", "{broken"}) {
    testing::WriteFile(dir / "bad.json", bad);
    EXPECT_THROW(BuildSettings::Load(dir / "bad.json"), SettingsError) << bad;
  }
}

}  // namespace
}  // namespace strilka
