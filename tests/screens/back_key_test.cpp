// The device back key over what lies on top of the screens: each popup closes as its own close button
// closes it, a first-visit hint leaves with its screen, an ad keeps the key, and the main screen warns
// before it quits, in the player's language.

#include <gtest/gtest.h>

#include "platform/ui/ad_overlay.h"
#include "screens/play_fixture.h"

namespace strilka {
namespace {

struct BackKey : Play {
  void Back() { host->driver->PressKey(Key::Back); }
  // Opens popup T with its back style and sets it up; false when it did not open.
  template <class T, class SetUp>
  static std::function<bool()> Opening(uint8_t style, SetUp setUp) {
    return [style, setUp] {
      T* popup = PopupManager::Instance()->Open<T>(style);
      if (popup) setUp(*popup);
      return popup != nullptr;
    };
  }
};

TEST_F(BackKey, ClosesTheOpenPopupAndOnlyThat) {
  PopupManager& popups = *PopupManager::Instance();
  bool ran = false;
  Word pictured;
  pictured.question = Question({0, 0}, {1, 1}, Question::Type::Image, "sun*|\nСонце|\nStrilka|\n|\nCC0|");
  struct Case {
    const char* what;
    std::function<bool()> open;
    bool closes;
  };
  const Case cases[] = {
      {"language", Opening<LanguageSelectPopup>(3, [](auto&) {}), true},
      {"bonus", Opening<BonusPopup>(4, [](BonusPopup& p) { p.Set(nullptr); }), true},
      {"download",
       Opening<FileLoadPopup>(1, [&](FileLoadPopup& p) { p.Set(true, kUa1, [&] { ran = true; }); }), true},
      {"info", Opening<InfoPopup>(1, [&](InfoPopup& p) { p.Set("!", [&] { ran = true; }); }), true},
      {"question", Opening<ActionPopup>(1, [&](ActionPopup& p) { p.Set("?", [&] { ran = true; }); }), true},
      {"credits", Opening<CreditsPopup>(1, [&](CreditsPopup& p) { p.Set(nullptr, pictured); }), true},
      {"rating", Opening<RatePopup>(3, [](auto&) {}), true},
      // The win popup leads on by its own buttons only.
      {"win", Opening<WinPopup>(2, [](auto&) {}), false},
  };

  Menu().OpenScreen(ScreenType::Levels, true);
  host->Advance(0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ran = false;
    ASSERT_TRUE(c.open());
    host->Advance(0.5);
    Back();
    host->Advance(0.5);
    EXPECT_EQ(popups.Opened(), !c.closes);
    EXPECT_FALSE(ran) << "closing is not confirming";
    EXPECT_EQ(Menu().Current(), ScreenType::Levels) << "the screen under the popup stays";
    if (popups.Opened()) {
      popups.Hide(*popups.Get<WinPopup>());
      host->Advance(0.5);
    }
  }
}

TEST_F(BackKey, AHintLeavesWithItsScreenAndAnAdKeepsTheKey) {
  Settings::Tutor().SetValue(0);  // no hint seen yet
  Menu().OpenScreen(ScreenType::Levels, true);
  host->Advance(1.0);
  MessageManager& hint = *MessageManager::Instance();
  ASSERT_TRUE(hint.Showing()) << "the level list's first-visit hint";
  Back();
  host->Advance(0.5);
  EXPECT_EQ(Menu().Current(), ScreenType::Main);
  EXPECT_FALSE(hint.Showing()) << "not left over the main screen";

  AdOverlay& ad = host->engine->activeScene()->root->AddChild("Ads").AddComponent<AdOverlay>();
  Menu().OpenScreen(ScreenType::Levels, true);
  host->Advance(0.5);
  bool ended = false;
  ad.Open("video", 5, [&](bool) { ended = true; });
  Back();
  Back();
  EXPECT_TRUE(ad.Showing());
  EXPECT_FALSE(ended);
  EXPECT_EQ(Menu().Current(), ScreenType::Levels) << "the game under the ad does not move";
  EXPECT_TRUE(device.toasts.empty());
}

TEST_F(BackKey, TheMainScreenWarnsInThePlayersLanguageBeforeItQuits) {
  struct Case {
    Language language;
    const char* toast;
  };
  const Case cases[] = {{Language::UA, "Натисніть ще раз, щоб вийти"},
                        {Language::EN, "Tap again to exit"},
                        {Language::RU, "Нажмите ещё раз, чтобы выйти"}};
  ASSERT_EQ(Menu().Current(), ScreenType::Main);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast);
    Progress::SelectLanguage(c.language);
    device.toasts.clear();
    Back();
    EXPECT_EQ(device.toasts, std::vector<std::string>{c.toast});
    EXPECT_FALSE(device.quit);
    host->Advance(1.2);  // too late for a second press: counted afresh
  }
  Back();
  Back();
  EXPECT_TRUE(device.quit);
}

}  // namespace
}  // namespace strilka
