// Popups: one at a time, stacked copies, the back panel's styles and fade, the generic popups.

#include <gtest/gtest.h>

#include "model/text_helper.h"
#include "platform/base/process_state.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/containers.h"
#include "runtime/invoker.h"
#include "screens/localization.h"
#include "screens/popups.h"
#include "support/cut_writes.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {
namespace {

// A popup kind the manager does not have.
class NotListedPopup : public BasePopup {
 public:
  // Its only job here is to be a type outside the manager's list, so it declares no properties of
  // its own.
  static void DeclareProperties(Props<NotListedPopup>& p) { p.Base<Component>(); }
};

// Each test gets its own asset folder with two small prefabs, a scene built from them, and a
// manager that is already initialised. The texts come from the real localization container, which
// is why the tests can compare whole sentences.
struct Popups : ::testing::Test {
  testing::TempDir assets;
  std::unique_ptr<testing::TestHost> host;
  PopupManager* manager = nullptr;
  // Messages of level Error only, collected from before the scene is loaded, so whatever Init logs
  // during SetUp can still be checked in the test body.
  std::vector<std::string> errors;
  // The sink in place before the test. The one installed in SetUp captures this fixture, so it has
  // to be replaced by the old one before the fixture is destroyed.
  LogSink old;

  void SetUp() override {
    ProcessState::ResetAll();
    old = Log::SetSink([this](LogLevel l, std::string_view m) {
      if (l == LogLevel::Error) errors.emplace_back(m);
    });
    std::filesystem::create_directories(assets.path() / "prefabs");
    std::filesystem::create_directories(assets.path() / "containers");
    std::filesystem::copy_file(std::string(STRILKA_ASSETS_DIR) + "/containers/ContainerRSDLocalization.json",
                               assets / "containers/ContainerRSDLocalization.json");
    // The popup finds its parts by paths relative to its own node: "Ok/Label" is the text inside
    // the button, while "Ok" is the button itself.
    testing::WriteFile(assets / "prefabs/Info.json", R"({"name":"Info","rect":{"size":[600,400]},
        "components":[{"type":"Image"},{"type":"InfoPopup","button":"Ok","buttonText":"Ok/Label","message":"Message"}],
        "children":[{"name":"Message","components":[{"type":"Text"}]},
          {"name":"Ok","rect":{"anchor":[0.5,0.2]},"components":[{"type":"Image"},{"type":"Button"}],
           "children":[{"name":"Label","components":[{"type":"Text"}]}]}]})");
    testing::WriteFile(assets / "prefabs/Action.json", R"({"name":"Action","rect":{"size":[600,400]},
        "components":[{"type":"Image"},{"type":"ActionPopup","buttonNo":"No","buttonYes":"Yes","textNo":"No/Label",
          "textYes":"Yes/Label","message":"Message"}],
        "children":[{"name":"Message","components":[{"type":"Text"}]},
          {"name":"No","rect":{"anchor":[0.3,0.2]},"components":[{"type":"Image"},{"type":"Button"}],
           "children":[{"name":"Label","components":[{"type":"Text"}]}]},
          {"name":"Yes","rect":{"anchor":[0.7,0.2]},"components":[{"type":"Image"},{"type":"Button"}],
           "children":[{"name":"Label","components":[{"type":"Text"}]}]}]})");
    Source::SetAssets(assets.path().string());
    Localization::Install();
    host = std::make_unique<testing::TestHost>(false, Vec2{540, 960}, assets.path().string());
    // Info and Info2 come from the same prefab, so the list names two popups of type InfoPopup and
    // Init has a duplicate to report. The blur and tint arrays are indexed by the style given to
    // Open: style 1 takes 0.6 and #00000080, style 4 takes 1 and #ffffff40.
    host->LoadText(R"({"nodes":[{"name":"Managers","components":[{"type":"Invoker"},{"type":"AnimManager"}]},
      {"name":"Popups","rect":{"stretch":true},"components":[{"type":"PopupManager","backPanel":"Back",
         "list":["Info","Action","Info2"],"backPanelBlur":[0,0.6,0.3,0.8,1],
         "backPanelTint":["#00000000","#00000080","#10203090","#000000c0","#ffffff40"]}],
       "children":[{"name":"Back","rect":{"stretch":true},
          "components":[{"type":"Image","material":{"floats":[{"name":"_AlphaLerp","value":0}]}}]},
         {"name":"Info","prefab":"Info"},{"name":"Action","prefab":"Action"},{"name":"Info2","prefab":"Info","active":false}]}]})");
    host->Frame();
    manager = PopupManager::Instance();
    // Init is called by hand once a frame has run, so the duplicate popup is already reported when
    // a test body starts.
    manager->Init();
  }
  void TearDown() override {
    // The host goes first, while the fixture's sink is still in place and the temporary assets
    // still exist.
    host.reset();
    Log::SetSink(old);
    TextHelper::SetLocalizer(nullptr);
    // The temporary folder is removed with the fixture, so the shared asset path is put back for
    // the tests that follow.
    Source::SetAssets(STRILKA_ASSETS_DIR);
    ProcessState::ResetAll();
  }
  Node& Back() { return host->At("Popups/Back"); }
};

TEST_F(Popups, OneAtATimeAndHideClosesTheOpenOne) {
  // Searched for among all the errors, since others may have been logged while the scene was
  // starting.
  EXPECT_NE(std::find(errors.begin(), errors.end(),
                      "[PopupManager] [Init] : Popup of type InfoPopup already added to popups!"),
            errors.end());
  EXPECT_FALSE(Back().activeSelf());
  // An unlisted type gives null and an error, unlike the refusal further down, where the type is
  // listed but another popup is open.
  EXPECT_EQ(manager->Open<NotListedPopup>(1), nullptr);
  EXPECT_EQ(errors.back(), "[PopupManager] [Open] : Popup of type NotListedPopup not exists!");
  InfoPopup* info = manager->Open<InfoPopup>(1);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->node().activeSelf());
  EXPECT_TRUE(Back().activeSelf());
  EXPECT_EQ(manager->Open<ActionPopup>(3), nullptr);  // dropped: one is open
  EXPECT_FALSE(host->At("Popups/Action").activeSelf());
  manager->Hide(*manager->Get<ActionPopup>());  // another popup passed: the open one goes
  EXPECT_FALSE(info->node().activeSelf());
  EXPECT_FALSE(manager->Opened());
}

TEST_F(Popups, TheBackPanelTakesTheStyleAndFadesOutAfterADelay) {
  struct Style {
    uint8_t style;
    Rgba tint;
    float blur;
  };
  // The expected colours are the scene's hex tints divided by 255: #10203090 gives 16, 32, 48 and
  // an alpha of 144. Each round ends with the panel gone, so the next style starts from a hidden
  // panel and not from the previous tint.
  for (const Style& s : {Style{1, {0, 0, 0, 128 / 255.0f}, 0.6f},
                         Style{2, {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 144 / 255.0f}, 0.3f},
                         Style{4, {1, 1, 1, 64 / 255.0f}, 1.0f}}) {
    SCOPED_TRACE(int(s.style));
    ASSERT_NE(manager->Open<InfoPopup>(s.style), nullptr);
    host->Advance(0.3);
    const Image& back = host->Get<Image>("Popups/Back");
    EXPECT_NEAR(back.color.a, s.tint.a, 1e-3);
    EXPECT_NEAR(back.color.r, s.tint.r, 1e-3);
    EXPECT_NEAR(back.material.floats.at("_AlphaLerp"), s.blur, 1e-3);
    manager->Hide(*manager->Get<InfoPopup>());
    host->Advance(0.1);
    EXPECT_TRUE(Back().activeSelf());  // still fading, after its delay
    // Half a second after Hide in all, which covers both the delay and the fade.
    host->Advance(0.4);
    EXPECT_FALSE(Back().activeSelf());
  }
  // Opening again within the fade reverses it: the panel never goes.
  manager->Open<InfoPopup>(1);
  host->Advance(0.3);
  manager->Hide(*manager->Get<InfoPopup>());
  // Inside the window measured above: the panel is still active 0.1 s after Hide and gone by 0.5
  // s.
  host->Advance(0.2);
  manager->Open<InfoPopup>(1);
  // This brings the time since Hide to 0.5 s, when the loop above found the panel inactive. A
  // fade-out left running by the second Open would therefore show here as a missing panel.
  host->Advance(0.3);
  EXPECT_TRUE(Back().activeSelf());
  EXPECT_NEAR(host->Get<Image>("Popups/Back").color.a, 128 / 255.0f, 1e-3);
}

TEST_F(Popups, TheInfoPopupRunsItsActionOnceAndTheInvokerOpensIt) {
  Progress::SelectLanguage(Language::EN);  // the popups re-text at the switch
  int runs = 0;
  InfoPopup* info = manager->Open<InfoPopup>(1);
  info->Set("Saved", [&] { ++runs; });
  EXPECT_EQ(host->Get<Text>("Popups/Info/Ok/Label").text(), "OK");
  host->Frame();
  host->Tap("Popups/Info/Ok");
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(manager->Opened());
  // Set with a null action has to replace the earlier one. If it kept the old lambda, the next tap
  // would raise runs to 2.
  manager->Open<InfoPopup>(1)->Set("Again", nullptr);
  host->Frame();
  host->Tap("Popups/Info/Ok");
  EXPECT_EQ(runs, 1);  // no action left from before

  manager->Open<ActionPopup>(3)->Set("Delete?", [] {});
  // Execute returns true even though the popup is refused, so its result tells that the command
  // ran, not that anything was shown.
  ASSERT_TRUE(Invoker::Instance()->Execute("PopupManager.Open.Info.NoConnection"));
  host->Frame();
  EXPECT_FALSE(host->At("Popups/Info").activeSelf());  // one was open: nothing shown
  EXPECT_EQ(host->Get<Text>("Popups/Action/Yes/Label").text(), "Так");
  host->Tap("Popups/Action/No");
  // The same command works once the question is closed, which shows that the earlier refusal came
  // from the open popup alone.
  ASSERT_TRUE(Invoker::Instance()->Execute("PopupManager.Open.Info.NoConnection"));
  host->Frame();
  EXPECT_TRUE(host->At("Popups/Info").activeSelf());
  EXPECT_EQ(host->Get<Text>("Popups/Info/Message").text(),
            "No internet connection. Check your network and try again.");
}

// A save that fails is told once, in the game's language, when the popup already open has gone.
TEST_F(Popups, ASaveThatFailsIsToldOnceAfterTheOpenPopup) {
  // Declared first so that it is destroyed last: the folder has to outlive the Reset at the end of
  // the test.
  testing::DataFolder data;
  UserData::LoadData();
  Progress::SelectLanguage(Language::EN);
  manager->Open<ActionPopup>(3)->Set("Delete?", [] {});
  {
    // Writes fail with ENOSPC, the error for a full device, until the end of this block. The guard
    // ends before UserData::Reset runs.
    testing::CutWritesFrom full(1, ENOSPC);
    // Changes the player data so that there is something to save; the 1.5 s that follow leave time
    // for the save to be tried and to fail.
    UserData::Currency::CurrencyEarn(3);
    host->Advance(1.5);
    EXPECT_FALSE(host->At("Popups/Info").activeSelf()) << "not over the open one";
    host->Tap("Popups/Action/No");
    // The notice was held back, not dropped as a second Open would be, so it appears after the
    // question has gone.
    host->Advance(1.5);
    ASSERT_TRUE(host->At("Popups/Info").activeSelf());
    EXPECT_EQ(
        host->Get<Text>("Popups/Info/Message").LabelText(),
        "Progress is not being saved The device has no free space left. Free some space; what was saved "
        "before is kept.");
    host->Tap("Popups/Info/Ok");
    // Two more changes while writes still fail, followed by a longer wait than the one that
    // brought up the first notice. Silence here means the failure was not told again.
    UserData::Currency::CurrencyEarn(3);
    UserData::Currency::CurrencyEarn(3);
    host->Advance(2.5);
    EXPECT_FALSE(manager->Opened()) << "told once";
  }
  UserData::Reset();
}

TEST_F(Popups, StackedCopiesOpenOnEachOther) {
  // The two copies ask for different styles, 4 and then 1, so that the check of backStyle can tell
  // whose style is kept.
  InfoPopup* first = manager->OpenStacked<InfoPopup>(4);
  InfoPopup* second = manager->OpenStacked<InfoPopup>(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(first->IsStacked());
  EXPECT_NE(&first->node(), &host->At("Popups/Info"));  // copies, not the registered popup
  EXPECT_EQ(manager->backStyle(), 4);                   // the style of the first
  // A reference to the live list, in which later siblings are drawn in front. From the front the
  // order is the second copy, the panel, the first copy.
  const auto& children = host->At("Popups").children();
  // Each copy comes in front of the back panel, which is brought in front of the copies before it.
  EXPECT_EQ(children.back().get(), &second->node());
  EXPECT_EQ(children[children.size() - 2].get(), &Back());
  EXPECT_EQ(children[children.size() - 3].get(), &first->node());
  // Takes off the top copy only. The panel then has to move back below the first copy, or it would
  // cover the popup that is still open.
  manager->HideStacked();
  host->Frame();
  EXPECT_EQ(Back().SiblingIndex() + 1, first->node().SiblingIndex());  // just under the copy now on top
  EXPECT_TRUE(manager->Opened());
  manager->Hide(*first);  // a copy goes through the stack
  // Long enough for the panel's delay and fade, so it can be checked as inactive.
  host->Advance(0.5);
  EXPECT_FALSE(manager->Opened());
  EXPECT_FALSE(Back().activeSelf());
  // The panel is the first child in the scene and returns to that place once the stack is empty,
  // behind the listed popups.
  EXPECT_EQ(Back().SiblingIndex(), 0);
}

}  // namespace
}  // namespace strilka
