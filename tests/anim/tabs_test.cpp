// Tabs with their panels, the marquee, and the rectangle helpers.

#include "anim/tabs.h"

#include <gtest/gtest.h>

#include "model/text_helper.h"
#include "platform/base/process_state.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "playerdata/progress.h"
#include "runtime/containers.h"
#include "screens/localization.h"
#include "screens/moving_string.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {
namespace {

// Loads small screens from JSON text, drives them with taps and simulated time, and reads back the
// nodes' sprites, colours, positions and active flags. In the tab tests the fixture loads one bar
// and its panels, and each test calls Init to choose the starting tab before it taps. A tab finds
// its panel by a path relative to its own node, so the names in the bar and under Panels have to
// match. The marquee test also changes process-wide assets and localization, which it puts back at
// its end.
std::string Tab(const char* name, float x) {
  return std::string(R"({"name":")") + name + R"(","rect":{"anchor":[)" + std::to_string(x) +
         R"(,0.9]},"components":[{"type":"Image"},{"type":"Button"},{"type":"ToggleWithPanel","image":"","button":"",
         "title":"Title","panel":"../../Panels/)" +
         name + R"(","buttonSprites":["on","off"],
         "titleColors":["#ffffff","#333333"]}],"children":[{"name":"Title","components":[{"type":"Text"}]}]})";
}

// From Screen/Bar/A the path ../../Panels/A climbs to Screen and comes down to Screen/Panels/A, so
// moving either branch of the scene breaks the link.
struct Tabs : ::testing::Test {
  testing::TestHost host;
  ToggleWithPanelGroup* group = nullptr;
  void SetUp() override {
    host.LoadText(R"({"nodes":[{"name":"Anim","components":[{"type":"AnimManager"}]},
      {"name":"Screen","rect":{"stretch":true},"children":[
        {"name":"Bar","rect":{"stretch":true},"components":[{"type":"ToggleWithPanelGroup","tabs":["A","B","C"]}],
         "children":[)" +
                  Tab("A", 0.2f) + "," + Tab("B", 0.5f) + "," + Tab("C", 0.8f) + R"(]},
        {"name":"Panels","rect":{"stretch":true},"children":[{"name":"A","rect":{"stretch":true}},
          {"name":"B","rect":{"stretch":true}},{"name":"C","rect":{"stretch":true}}]}]}]})");
    // One frame passes before the group is looked up. Init is left to each test, because the
    // starting index is part of what is tested.
    host.Frame();
    group = &host.Get<ToggleWithPanelGroup>("Screen/Bar");
  }
  bool Shown(const char* panel) { return host.At(std::string("Screen/Panels/") + panel).activeSelf(); }
  ToggleWithPanel& Get(const char* tab) {
    return host.Get<ToggleWithPanel>(std::string("Screen/Bar/") + tab);
  }
};

TEST_F(Tabs, AnIndexPastTheLastSelectsTheLast) {
  // With three tabs the valid indexes are 0 to 2, so 7 is clamped to 2.
  group->Init(7);
  EXPECT_EQ(group->lastId, 2);
  EXPECT_TRUE(Get("C").Selected());
  EXPECT_FALSE(Shown("A"));
  EXPECT_TRUE(Shown("C"));
  // The first entry of buttonSprites marks the selected tab and the second marks the others;
  // titleColors is ordered the same way.
  EXPECT_EQ(host.Get<Image>("Screen/Bar/C").sprite, "on");
  EXPECT_EQ(host.Get<Image>("Screen/Bar/A").sprite, "off");
  // The second title colour is #333333, and 0x33 is 51, so each channel is 51 / 255 = 0.2.
  EXPECT_EQ(host.Get<Text>("Screen/Bar/A/Title").color, (Rgba{0.2f, 0.2f, 0.2f, 1}));
}

TEST_F(Tabs, ATapSelectsTheTabAndTheOldPanelSlidesOut) {
  group->Init(0);
  group->SelectTab(0);  // the selected one: nothing
  EXPECT_TRUE(Shown("A"));
  host.Tap("Screen/Bar/C");
  EXPECT_EQ(group->lastId, 2);
  EXPECT_TRUE(Shown("C"));
  EXPECT_TRUE(Shown("A"));  // still sliding out, to the left
  host.Advance(0.1);
  // The slide direction follows the tab order: going from index 0 to 2 sends the old panel left,
  // and going back from 2 to 0 sends it right.
  EXPECT_LT(host.At("Screen/Panels/A").rect.anchoredPosition.x, 0);
  host.Advance(0.3);
  EXPECT_FALSE(Shown("A"));
  host.Tap("Screen/Bar/A");  // back: the panel returns to its place
  EXPECT_TRUE(Shown("A"));
  // The position is exact straight after the tap, so the returning panel is put in place at once
  // and only the leaving one moves.
  EXPECT_EQ(host.At("Screen/Panels/A").rect.anchoredPosition, (Vec2{0, 0}));
  host.Advance(0.1);
  EXPECT_GT(host.At("Screen/Panels/C").rect.anchoredPosition.x, 0);  // to the right this time
}

TEST(TransformHelpers, SizesCopiesParentsAndChildren) {
  testing::TestHost host;
  host.LoadText(R"({"nodes":[{"name":"Top","rect":{"anchor":[0.5,0.5],"size":[400,300]},"children":[
      {"name":"Band","rect":{"anchorMin":[0,0.5],"anchorMax":[1,0.5],"pivot":[0,1],"pos":[5,6],"size":[-20,40]},
       "children":[{"name":"Leaf"},{"name":"Leaf2"}]},{"name":"Copy"}]}]})");
  host.Frame();
  Node& band = host.At("Top/Band");
  // Band stretches across its parent, so its stored size of -20 is relative to Top's width of 400.
  // SetSize takes the real size wanted, whatever the anchors are.
  TransformHelper::SetSize(band, {300, 80});
  host.Frame();
  EXPECT_EQ(band.rect.Size(), (Vec2{300, 80}));
  Node& copy = host.At("Top/Copy");
  TransformHelper::SetRectTransform(copy, band);
  host.Frame();
  EXPECT_EQ(copy.rect.Size(), (Vec2{300, 80}));
  EXPECT_EQ(copy.rect.anchoredPosition, (Vec2{5, 6}));
  EXPECT_EQ(copy.rect.pivot, (Vec2{0, 1}));
  // The nearest parent comes first. The limit of 5 is more than the chain holds, so the walk ends
  // at Top.
  EXPECT_EQ(TransformHelper::GetParentRects(host.At("Top/Band/Leaf"), 5),
            (std::vector<Node*>{&band, &host.At("Top")}));
  EXPECT_EQ(TransformHelper::GetParentRects(host.At("Top/Band/Leaf"), 1), (std::vector<Node*>{&band}));
  EXPECT_TRUE(TransformHelper::GetParentRects(host.At("Top"), 5).empty());  // a top-level rectangle
  EXPECT_TRUE(TransformHelper::GetParentRects(band, 0).empty());
  TransformHelper::DestroyAllChildren(band);
  host.Frame();
  EXPECT_TRUE(band.children().empty());
}

TEST(Marquee, ScrollsAsABandAndTakesTheStagesTrack) {
  ProcessState::ResetAll();
  testing::TempDir assets;
  std::filesystem::create_directories(assets.path() / "containers");
  testing::WriteFile(
      assets / "containers/ContainerAudioMusic.json",
      R"({"items":[{"id":"Morning fields","item":"m0.ogg"},{"id":"River","item":"m1.ogg"}],"default":""})");
  // Only the second track has a name of its own.
  testing::WriteFile(assets / "containers/ContainerRSDLocalization.json",
                     R"({"items":[{"id":"MUSIC.River","item":{"UA":"Річка","EN":"River","RU":"Река"}}],
                         "default":{"UA":"","EN":"","RU":""}})");
  // Assets, localizer and language are set before the scene loads, because the label is checked
  // right after its first frame.
  Source::SetAssets(assets.path().string());
  Localization::Install();
  Progress::Language = Language::UA;
  testing::TestHost host;
  host.LoadText(R"({"nodes":[{"name":"Colors","components":[{"type":"ColorManager",
      "colorPresets":["Colors_Easy","Colors_Normal"],"gradientPresets":["Gradients_Easy","Gradients_Normal"]}]},
    {"name":"Marquee","rect":{"anchor":[0.5,0.5],"size":[500,60]},
      "components":[{"type":"MovingString","texts":["A","B"],"speed":100,"spacing":20,"update":false}],
      "children":[{"name":"A","rect":{"anchor":[0,0.5],"pivot":[0,0.5],"size":[200,60]},"components":[{"type":"Text"}]},
        {"name":"B","rect":{"anchor":[0,0.5],"pivot":[0,0.5],"size":[200,60]},"components":[{"type":"Text"}]}]}]})");
  host.Frame();
  auto& marquee = host.Get<MovingString>("Marquee");
  // The first track has no MUSIC. entry, so the empty default applies and the note sign is left
  // out too.
  EXPECT_EQ(host.Get<Text>("Marquee/A").text(), "") << "a track without a name shows nothing";
  host.Get<ColorManager>("Colors").SetMidIndex(1);  // the stage changes: the title follows, even while still
  EXPECT_EQ(host.Get<Text>("Marquee/A").text(), "\u266A  Річка");
  host.Advance(1);
  EXPECT_EQ(host.At("Marquee/A").rect.anchoredPosition, (Vec2{0, 0}));  // not scrolling
  marquee.update = true;
  host.Advance(1);  // 100 units left
  // A scrolling band starts one spacing in, at 20, and one second at speed 100 brings A to -80. B
  // follows by a label and its spacing, 200 + 20 = 220, at 140. The tolerance of 2 units is 0.02
  // seconds of travel.
  EXPECT_NEAR(host.At("Marquee/A").rect.anchoredPosition.x, 20 - 100, 2);
  EXPECT_NEAR(host.At("Marquee/B").rect.anchoredPosition.x, 20 - 100 + 220, 2);
  host.Advance(1.5);  // past one label and its spacing: the first goes to the end of the band
  // After 2.5 seconds of scrolling A would be near 20 - 250 = -230 and B near -10. The rects list
  // is kept in screen order, so B is now its front.
  EXPECT_EQ(marquee.rects.front(), &host.At("Marquee/B"));
  EXPECT_GT(host.At("Marquee/A").rect.anchoredPosition.x, host.At("Marquee/B").rect.anchoredPosition.x);
  // Both settings outlive this test, and later ones would otherwise look for assets in its
  // temporary folder.
  Source::SetAssets(STRILKA_ASSETS_DIR);
  TextHelper::SetLocalizer(nullptr);
}

}  // namespace
}  // namespace strilka
