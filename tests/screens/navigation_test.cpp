// Screen navigation: the back stack, overlays, the back key with its double press, the top bar, swipes.

#include "screens/navigation.h"

#include <gtest/gtest.h>

#include "model/text_helper.h"
#include "platform/base/process_state.h"
#include "platform/fake/recording_device.h"
#include "platform/ui/text.h"
#include "playerdata/user_data.h"
#include "registry/components.h"
#include "support/test_host.h"

namespace strilka {
namespace {

// A screen of any type, counting what it is told.
class TestScreen : public BaseScreen {
 public:
  // Filled from the scene text and cast straight to ScreenType, so the numbers in the fixture's
  // scene must match the enum: 2 is Main, 3 Levels, 4 Playground, 64 Settings and 65 Store.
  int kind = 0;
  int shown = 0, hidden = 0;
  ScreenType type() const override { return static_cast<ScreenType>(kind); }
  void OnShow() override { ++shown; }
  void OnHide() override { ++hidden; }
  // Makes kind settable from the scene text; Base brings in what Component itself declares.
  static void DeclareProperties(Props<TestScreen>& p) {
    p.Base<Component>();
    p.Add("kind", &TestScreen::kind);
  }
};

// Builds the scene text of one screen node by joining raw strings around the two arguments.
// Screen("Levels", 3) gives a stretched node named Levels whose TestScreen has kind 3. The name is
// pasted in unescaped, so it must not hold quotes.
std::string Screen(const char* name, int kind) {
  return std::string(R"({"name":")") + name + R"(","rect":{"stretch":true},"components":[{"type":"Canvas"},
      {"type":"InputSwitch"},{"type":"TestScreen","kind":)" +
         std::to_string(kind) + "}]}";
}

// Loads a small menu of five test screens, a real TopPanel and a blocking image, and records
// sounds and device calls instead of performing them.
struct Navigation : ::testing::Test {
  std::unique_ptr<testing::TestHost> host;
  RecordingDevice device;
  std::vector<std::string> sounds;
  MenuManager* menu = nullptr;
  TopPanel* top = nullptr;

  void SetUp() override {
    ProcessState::ResetAll();
    // SetUp runs before each test but the component registry is filled once per process; the
    // static initialiser runs on the first pass only.
    static const bool registered = [] {
      ComponentRegistry::Add<TestScreen>("TestScreen");
      return true;
    }();
    (void)registered;
    // Records "id volume" with the volume cut to three characters: 0.8 becomes "0.800000" and then
    // "0.8".
    MenuManager::playSound = [this](std::string_view id, float volume) {
      sounds.push_back(std::string(id) + " " + std::to_string(volume).substr(0, 3));
    };
    host = std::make_unique<testing::TestHost>();
    // Set before the scene loads, so toasts and the quit request land in the recorder from the
    // start.
    host->engine->device = &device;
    host->LoadText(R"({"nodes":[{"name":"Menu","rect":{"stretch":true},"components":[
        {"type":"MenuManager","screens":["Top","Main","Levels","Play","Settings","Store"],"block":"Block",
         "swipeController":""},{"type":"SwipeController","thresholdCoef":0.2}],
      "children":[)" +
                   Screen("Main", 2) + "," + Screen("Levels", 3) + "," + Screen("Play", 4) + "," +
                   Screen("Settings", 64) + "," + Screen("Store", 65) + R"(,
        {"name":"Top","rect":{"stretch":true},"components":[{"type":"Canvas"},{"type":"InputSwitch"},
          {"type":"TopPanel","textCurrency":"Lamps","buttonBack":"Back","buttonSettings":"Gear","buttonStore":"Shop"}],
         "children":[{"name":"Lamps","components":[{"type":"Text"}]},
           {"name":"Back","rect":{"anchor":[0.1,0.95]},"components":[{"type":"Image"},{"type":"Button"}]},
           {"name":"Gear","rect":{"anchor":[0.5,0.95]},"components":[{"type":"Image"},{"type":"Button"}]},
           {"name":"Shop","rect":{"anchor":[0.9,0.95]},"components":[{"type":"Image"},{"type":"Button"}]}]},
        {"name":"Block","rect":{"stretch":true},"components":[{"type":"Image","color":"#00000000"}]}]}]})");
    host->Advance(0.1);
    menu = MenuManager::Instance();
    // A menu that failed to start leaves top null here, so the first test reports it through its
    // asserts instead of SetUp crashing.
    top = menu ? menu->screenTop : nullptr;
  }
  void TearDown() override {
    // The recording lambda holds this fixture's address and must not outlive it.
    MenuManager::playSound = AudioManager::Play;
    // The engine keeps a pointer to device, which as a later member would be destroyed before
    // host; ending the host here keeps the pointer valid for as long as the engine runs.
    host.reset();
    ProcessState::ResetAll();
  }
  // Bottom of the stack first. The screen now showing is part of the stack and comes last, so a
  // lone Main means there is nowhere to go back to.
  std::vector<ScreenType> Stack() const {
    std::vector<ScreenType> out;
    for (BaseScreen* s : menu->previousStack)
      out.push_back(s->type());
    return out;
  }
  TestScreen& Get(const char* name) { return host->Get<TestScreen>(std::string("Menu/") + name); }
};

using T = ScreenType;

TEST_F(Navigation, TheStartOpensTheMainScreenOverTheTopBar) {
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(Stack(), (std::vector<T>{T::Main}));
  EXPECT_TRUE(Get("Main").shows);
  EXPECT_FALSE(Get("Levels").shows);
  EXPECT_FALSE(host->At("Menu/Block").activeSelf());  // input taken from now on
  EXPECT_FALSE(top->CanGoBack());                     // nothing to go back to from the main screen
  EXPECT_EQ(host->Get<Text>("Menu/Top/Lamps").text(), "x" + std::to_string(UserData::Currency::Value()));
  UserData::Currency::SyncCurrency(37);  // the balance changes: the bar follows
  EXPECT_EQ(host->Get<Text>("Menu/Top/Lamps").text(), "x37");
}

// Follows the stack through a push, an overlay swap and three ways back: from an overlay, by
// reopening the current screen, and at the root.
TEST_F(Navigation, PushOverlayReplacementAndBack) {
  int changes = 0;
  menu->OnScreenChange.Add([&] { ++changes; });
  menu->OpenScreen(T::Levels, true);
  EXPECT_EQ(Stack(), (std::vector<T>{T::Main, T::Levels}));
  EXPECT_TRUE(top->CanGoBack());
  menu->OpenScreen(T::Settings, true);
  menu->OpenScreen(T::Store, true);  // an overlay on top is replaced, not stacked
  EXPECT_EQ(Stack(), (std::vector<T>{T::Main, T::Levels, T::Store}));
  // Three screens were opened but only two opening sounds are recorded; the list is compared
  // whole, so an extra one would fail.
  EXPECT_EQ(sounds, (std::vector<std::string>{"max8 0.8", "max8 0.8"}));
  menu->Back();
  EXPECT_EQ(Stack(), (std::vector<T>{T::Main, T::Levels}));
  EXPECT_EQ(sounds.back(), "min8 0.8");
  EXPECT_TRUE(Get("Levels").shows);
  EXPECT_FALSE(Get("Store").shows);
  menu->OpenOrBack(T::Levels, true);  // the current screen: back instead
  EXPECT_EQ(Stack(), (std::vector<T>{T::Main}));
  // Starts the count afresh, so the 1 below belongs to the single Back at the root.
  changes = 0;
  // Back returns the screen that is on top afterwards, which at the root is the same one as
  // before.
  EXPECT_EQ(menu->Back(), &Get("Main"));  // at the root nothing goes, the change is still told
  EXPECT_EQ(Stack(), (std::vector<T>{T::Main}));
  EXPECT_EQ(changes, 1);
}

TEST_F(Navigation, TheTopBarButtons) {
  host->Tap("Menu/Top/Gear");
  EXPECT_EQ(menu->Current(), T::Settings);
  host->Tap("Menu/Top/Gear");  // settings again while settings is current: back
  EXPECT_EQ(menu->Current(), T::Main);
  host->Tap("Menu/Top/Shop");
  EXPECT_EQ(menu->Current(), T::Store);
  host->Advance(0.5);
  host->Tap("Menu/Top/Back");
  EXPECT_EQ(menu->Current(), T::Main);
  // One click per tap: gear twice, shop once, back once.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "click3 1.0"), 4);
}

// Covers the three answers to the key: ignored while the top bar is blocked, one step back while
// there is a screen below, and warn-then-quit at the root.
TEST_F(Navigation, TheBackKey) {
  menu->OpenScreen(T::Levels, true);
  menu->BlockTop(true);  // the top bar is blocked
  host->driver->PressKey(Key::Back);
  EXPECT_EQ(menu->Current(), T::Levels);
  menu->BlockTop(false);
  host->driver->PressKey(Key::Back);
  EXPECT_EQ(menu->Current(), T::Main);
  // The exit warning belongs to the root only; a press that moved back shows none.
  EXPECT_TRUE(device.toasts.empty());

  // On the main screen, the bottom of the stack: the first press warns, a second within a second quits.
  host->driver->PressKey(Key::Back);
  EXPECT_EQ(Stack(), (std::vector<T>{T::Main}));
  EXPECT_EQ(device.toasts, (std::vector<std::string>{TextHelper::Localize("EXIT.AGAIN")}));
  EXPECT_FALSE(device.quit);
  host->Advance(1.2);  // too late: counted afresh
  // Counting from the first press, the presses come at 0, 1.2 and 1.5 s. The second misses the
  // one-second window and so only warns again; the third is 0.3 s after that warning and quits.
  host->driver->PressKey(Key::Back);
  EXPECT_FALSE(device.quit);
  EXPECT_EQ(device.toasts.size(), 2u);
  host->Advance(0.3);
  host->driver->PressKey(Key::Back);
  EXPECT_TRUE(device.quit);
}

TEST_F(Navigation, ScriptsExpectTheScreen) {
  // The script command asks the test which screen is current through this hook, so it must be set
  // before the first expect-screen line.
  host->driver->currentScreen = [this] { return std::string(ScreenTypeName(menu->Current())); };
  host->driver->RunLine("expect-screen Main");
  menu->OpenScreen(T::Store, true);
  host->driver->RunLine("expect-screen Store");
  try {
    host->driver->RunLine("expect-screen Levels");
    // Reached only if the wrong screen was accepted; a mismatch has to throw.
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "expect-screen: the screen is Store, not Levels");
  }
}

// The same gesture is tried on two screens: on the level list it changes nothing, on the play
// screen it steps back. Upward swipes do not navigate here but reach whoever listens on the swipe
// controller.
TEST_F(Navigation, ARightSwipeGoesBackOnlyFromPlayAndInput) {
  menu->OpenScreen(T::Levels, true);
  host->driver->Swipe("right");
  EXPECT_EQ(menu->Current(), T::Levels);
  menu->OpenScreen(T::Playground, true);
  host->driver->Swipe("right");
  EXPECT_EQ(menu->Current(), T::Levels);
  int up = 0;
  menu->swipeController->SwipeUp.Add([&] { ++up; });
  host->driver->Swipe("up");
  EXPECT_EQ(up, 1);
}

}  // namespace
}  // namespace strilka
