// The shell as a player sees it: the top bar over an empty screen, the information popup and the question
// popup over the blurred back panel, in each content language.

#include <gtest/gtest.h>

#include "model/text_helper.h"
#include "platform/base/process_state.h"
#include "platform/formats/png.h"
#include "platform/services/files.h"
#include "platform/ui/ad_overlay.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/containers.h"
#include "screens/bonus.h"
#include "screens/file_load_popup.h"
#include "screens/localization.h"
#include "screens/navigation.h"
#include "screens/popups.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {
namespace {

// A screen with nothing on it, standing for the main screen until it exists.
class EmptyMainScreen : public BaseScreen {
 public:
  ScreenType type() const override { return ScreenType::Main; }
  static void DeclareProperties(Props<EmptyMainScreen>& p) { p.Base<Component>(); }
};

// Sibling order decides what covers what: the top bar lies over the screens, the popups over the
// menu, and the ad over everything. The popup styles have two entries, so the tests open with
// style 1, a blur of 0.7 and a tint of #0d1626a0. Both screen sizes used below have an aspect of
// 0.5625, so they fall on the same side of widthBelowAspect and differ only in scale.
constexpr const char* kShell = R"({"nodes":[
  {"name":"Managers","components":[{"type":"Invoker"},{"type":"AnimManager"},{"type":"ColorManager",
     "colorPresets":["Colors_Easy","Colors_Normal","Colors_Hard","Colors_Extra"],
     "gradientPresets":["Gradients_Easy","Gradients_Normal","Gradients_Hard","Gradients_Extra"]}]},
  {"name":"Canvas","rect":{"stretch":true},"components":[{"type":"CanvasScaler","referenceResolution":[1080,1920],
     "widthBelowAspect":0.5525},{"type":"Canvas"}],
   "children":[
    {"name":"Background","rect":{"stretch":true},"components":[{"type":"Image","raycastTarget":false,
       "gradient":{"stops":[{"color":"#c3d1ec"},{"at":1,"color":"#eef4fd"}]}}]},
    {"name":"Menu","rect":{"stretch":true},"components":[{"type":"MenuManager","screens":["Top","Main","Store"],
       "mainCanvasScaler":"../"}],
     "children":[
       {"name":"Main","rect":{"stretch":true},"components":[{"type":"Canvas"},{"type":"InputSwitch"},
         {"type":"EmptyMainScreen"}]},
       {"name":"Store","prefab":"screens/StoreScreen"},
       {"name":"Top","prefab":"screens/TopPanel"}]},
    {"name":"Popups","rect":{"stretch":true},"components":[{"type":"PopupManager","backPanel":"Back",
       "list":["Info","Action","Bonus","FileLoad"],"backPanelBlur":[0,0.7],"backPanelTint":["#0d162600","#0d1626a0"]}],
     "children":[
       {"name":"Back","rect":{"stretch":true},
        "components":[{"type":"Image","material":{"floats":[{"name":"_AlphaLerp","value":0}]}}]},
       {"name":"Info","prefab":"popups/InfoPopup"},
       {"name":"Action","prefab":"popups/ActionPopup"},
       {"name":"Bonus","prefab":"popups/BonusPopup"},
       {"name":"FileLoad","prefab":"popups/FileLoadPopup"}]},
    {"name":"Ads","rect":{"stretch":true},"components":[{"type":"AdOverlay"}]}]}]})";

// Each shot has a reference in one language and size; every language is drawn at both sizes and kept
// for looking at.
struct LookCase {
  Language language;
  // A file name in the fixtures folder. An empty string means that the shot is drawn and kept but
  // compared with nothing.
  const char* topReference;
  const char* infoReference;
  const char* actionReference;
};

// The fixture holds no host. Each shot or test builds its own, so popups, screens and animations
// never carry over from one to the next.
struct ShellLook : ::testing::Test {
  void SetUp() override {
    ProcessState::ResetAll();
    // A static local is initialised once per process, so the type is registered a single time
    // however many tests run SetUp. It has to happen before kShell is loaded, because the scene
    // names this component by its type string.
    static const bool registered = [] {
      ComponentRegistry::Add<EmptyMainScreen>("EmptyMainScreen");
      return true;
    }();
    (void)registered;
    Source::SetAssets(STRILKA_ASSETS_DIR);
    Localization::Install();
    // A fixed balance, so that a shot which shows it can match a stored picture.
    UserData::Currency::SyncCurrency(25);
  }
  void TearDown() override {
    // No host is released here: the hosts are locals of the tests and of Shot, and are gone by
    // now.
    TextHelper::SetLocalizer(nullptr);
    ProcessState::ResetAll();
  }
  void AllShots(Vec2 size, const std::vector<LookCase>& cases);
  // The shot of a fresh shell in `language` after `act`, kept for a person to look at and compared
  // with its reference when one is named.
  void Shot(Language language, Vec2 size, const std::string& what, const std::function<void()>& act,
            const std::string& reference = "") {
    testing::TestHost host(true, size);
    // The language is chosen before the scene is loaded, so the shell is built in it from the
    // start.
    Progress::SelectLanguage(language);
    host.LoadText(kShell);
    // The shell settles before the action, and the 0.8 s after it let the transitions finish. A
    // picture taken halfway through a fade would not repeat reliably.
    host.Advance(0.5);
    act();
    host.Advance(0.8);
    png::Image shot = host.engine->painter().Screenshot();
    // The size is part of the name, so the two sizes do not overwrite each other; an information
    // shot on the phone ends in _540x960.
    const std::string name = what + "_" + std::string(LanguageName(language)) + "_" +
                             std::to_string(static_cast<int>(size.x)) + "x" +
                             std::to_string(static_cast<int>(size.y));
    // Written before any comparison, so the picture is there to look at when the comparison fails,
    // and also when no reference is named.
    files::WriteAtomic((std::filesystem::temp_directory_path() / ("strilka-" + name + ".png")).string(),
                       png::Encode(shot));
    if (reference.empty()) return;
    std::string file = std::string(STRILKA_FIXTURES_DIR) + "/" + reference;
    // Being set is enough, even to an empty value. The reference is then replaced by this shot
    // before it is read back, so the comparison below compares the shot with itself and passes;
    // the new file has to be judged by eye.
    if (std::getenv("STRILKA_UPDATE_REFERENCES")) files::WriteAtomic(file, png::Encode(shot));
    png::Image expected = png::Decode(files::ReadBytes(file));
    // The two limits catch different changes. If 1 % of the picture is off by 100, the mean moves
    // by only 1 and stays under its limit, while a tile lying inside that spot differs by about
    // 100 and fails the second check.
    EXPECT_LT(testing::MeanDifference(shot, expected), 2.0) << name;
    EXPECT_LT(testing::LargestTileDifference(shot, expected), 24.0) << name;
  }
};

// Takes three shots for each language, each in a fresh shell. The order of the cases does not
// matter.
void ShellLook::AllShots(Vec2 size, const std::vector<LookCase>& cases) {
  for (const LookCase& c : cases) {
    SCOPED_TRACE(LanguageName(c.language));
    Shot(
        c.language, size, "top", [] {}, c.topReference);
    // The result of Open is used unchecked: it is null while another popup is open, and a fresh
    // shell has none.
    Shot(
        c.language, size, "info", [] { PopupManager::Instance()->Open<InfoPopup>(1)->SetNoConnection(); },
        c.infoReference);
    Shot(
        c.language, size, "action",
        [] {
          // Localize is called inside the action, which Shot runs after selecting the language.
          // Calling it while the arguments are built would give the text in the language selected
          // earlier.
          PopupManager::Instance()->Open<ActionPopup>(1)->Set(TextHelper::Localize("FILE.DELETE"), [] {});
        },
        c.actionReference);
  }
}

TEST_F(ShellLook, TheTopBarAndBothPopupsInEveryLanguageOnAPhone) {
  // Each look has its reference in a different language, so three pictures cover all three looks
  // and all three languages.
  AllShots({540, 960}, {{Language::UA, "shell_top_540x960.png", "", ""},
                        {Language::EN, "", "shell_info_540x960.png", ""},
                        {Language::RU, "", "", "shell_action_540x960.png"}});
}

TEST_F(ShellLook, TheTopBarAndBothPopupsInEveryLanguageOnALargeScreen) {
  AllShots({1080, 1920}, {{Language::UA, "", "", "shell_action_1080x1920.png"},
                          {Language::EN, "", "", ""},
                          {Language::RU, "", "", ""}});
}

// The store with a no-ads period running, the bonus popup on the first and the last day of its cycle,
// and the full-screen ad.
TEST_F(ShellLook, TheStoreTheBonusAndTheAdInEveryLanguage) {
  constexpr int64_t hour = 3600 * BinaryDateTime::kTicksPerSecond;
  auto store = [] {
    // Counted from the current time whenever the shot runs, so the period is always still running:
    // 53 hours are 2 days and 5 hours.
    UserData::Time::NoAdsTime = BinaryDateTime::ToBinary(BinaryDateTime::NowLocalTicks() + 53 * hour + 600);
    MenuManager::Instance()->OpenScreen(ScreenType::Store, true);
  };
  auto bonus = [](int day) {
    // The day is captured by value because this outer lambda has returned by the time Shot runs
    // the inner one. Days count from zero, so 0 is the first and 6 the seventh.
    return [day] {
      UserData::Time::BonusDay = day;
      UserData::Time::NextBonusTime = 0;
      if (auto* popup = PopupManager::Instance()->Open<BonusPopup>(1)) popup->Set(nullptr);
    };
  };
  struct Case {
    Language language;
    const char *store, *bonus1, *bonus7, *ad;
  };
  const Case cases[] = {{Language::UA, "store_540x960.png", "", "", "ad_540x960.png"},
                        {Language::EN, "", "bonus_day1_540x960.png", "", ""},
                        {Language::RU, "", "", "bonus_day7_540x960.png", ""}};
  // Sixteen shots in all: four looks in three languages on the phone, and four in one language on
  // the large screen. Four of them, all on the phone, have a reference.
  for (Vec2 size : {Vec2{540, 960}, Vec2{1080, 1920}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(LanguageName(c.language));
      const bool phone = size.x == 540;
      // The large screen in one language: the layout scales, the texts were seen on the phone.
      if (!phone && c.language != Language::UA) continue;
      Shot(c.language, size, "store", store, phone ? c.store : "");
      Shot(c.language, size, "bonus_day1", bonus(0), phone ? c.bonus1 : "");
      Shot(c.language, size, "bonus_day7", bonus(6), phone ? c.bonus7 : "");
      Shot(
          c.language, size, "ad",
          [] {
            if (AdOverlay* overlay = AdOverlay::Instance()) overlay->Open("rewardedVideo", 5, [](bool) {});
          },
          phone ? c.ad : "");
    }
  }
}

// The ad speaks the language in play and never shows the network's name for its slot.
TEST_F(ShellLook, TheAdSpeaksTheLanguageInPlayAndNeverNamesItsUnit) {
  struct Case {
    Language language;
    const char *counting, *close, *skip;
  };
  const Case cases[] = {{Language::UA, "Реклама · 3", "Закрити", "Пропустити"},
                        {Language::EN, "Ad · 3", "Close", "Skip"},
                        {Language::RU, "Реклама · 3", "Закрыть", "Пропустить"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(LanguageName(c.language));
    testing::TestHost host;
    Progress::SelectLanguage(c.language);
    host.LoadText(kShell);
    host.Advance(0.5);
    // The second argument is where the countdown starts: 3 gives "Ad · 3".
    AdOverlay::Instance()->Open("rewardedVideo", 3, [](bool) {});
    // A single frame, so the countdown has not yet moved on from its first number.
    host.Frame();
    const std::string panel = "Canvas/Ads/AdPanel/";
    EXPECT_EQ(host.Get<Text>(panel + "Countdown/Label").text(), c.counting);
    EXPECT_EQ(host.Get<Text>(panel + "Skip/Label").text(), c.skip);
    EXPECT_EQ(host.Get<Text>(panel + "Close/Label").text(), c.close);
    // The slot name goes into Open as an argument, so this makes sure it does not come out again
    // in the caption.
    EXPECT_EQ(host.Get<Text>(panel + "Caption/Label").text().find("rewardedVideo"), std::string::npos);
  }
}

// The file popup names the crossword meant and runs the caller's action only when confirmed, once.
TEST_F(ShellLook, TheFilePopupNamesTheCrosswordAndRunsItsActionOnlyOnConfirm) {
  testing::TestHost host;
  Progress::SelectLanguage(Language::EN);
  host.LoadText(kShell);
  host.Advance(0.5);
  const std::string at = "Canvas/Popups/FileLoad/";
  int ran = 0;
  // Whether no popup was open at the moment the action ran. The order matters to callers: Open
  // refuses a second popup, so an action that opens one of its own needs this popup closed first.
  bool hiddenFirst = false;
  auto action = [&] {
    ++ran;
    hiddenFirst = !PopupManager::Instance()->Opened();
  };
  auto open = [&](bool load, CrossId id) {
    FileLoadPopup* popup = PopupManager::Instance()->Open<FileLoadPopup>(1);
    // A failed ASSERT leaves only this lambda, not the test, so the checks after the call would
    // still run.
    ASSERT_NE(popup, nullptr);
    popup->Set(load, id, action);
    host.Advance(0.8);
  };

  // The number shown is the index plus one: 0 is shown as 1 here, and 11 as 12 further down.
  open(true, CrossId(Language::UA, Stage::Hard, 0));
  EXPECT_EQ(host.Get<Text>(at + "Title").text(), "Download this crossword?");
  EXPECT_EQ(host.Get<Text>(at + "Level/Number").text(), "1");
  EXPECT_EQ(host.Get<Text>(at + "Stage").text(), TextHelper::Localize("HARD"));
  EXPECT_EQ(host.Get<Text>(at + "Yes/Label").text(), TextHelper::Localize("YES"));
  EXPECT_EQ(host.Get<Text>(at + "No/Label").text(), TextHelper::Localize("NO"));
  // Preset 2 is the third name in the gradientPresets of kShell, Gradients_Hard, which matches the
  // stage of the crossword opened above.
  const Gradient hard = ColorManager::Instance()->GetGradientPreset(2).Get("level");
  const Image& badge = host.Get<Image>(at + "Level");
  // The sizes are asserted first because front and back may not be called on an empty list. One
  // channel at each end is then enough to tell that the badge took this gradient.
  ASSERT_EQ(badge.gradient.size(), hard.stops.size());
  EXPECT_EQ(badge.gradient.front().color.r, hard.stops.front().color.r);
  EXPECT_EQ(badge.gradient.back().color.g, hard.stops.back().color.g);
  host.Tap(at + "No");
  host.Advance(0.8);
  EXPECT_EQ(ran, 0);
  EXPECT_FALSE(PopupManager::Instance()->Opened());

  open(false, CrossId(Language::EN, Stage::Extra, 11));
  EXPECT_EQ(host.Get<Text>(at + "Title").text(), "Remove this crossword from the device?");
  EXPECT_EQ(host.Get<Text>(at + "Level/Number").text(), "12");
  host.Tap(at + "Yes");
  // Called directly because the popup has closed. Get still returns the hidden popup, and its
  // action must be spent by then, or ran would reach 2.
  PopupManager::Instance()->Get<FileLoadPopup>()->OnConfirm();  // a late second press
  host.Advance(0.8);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(hiddenFirst);
}

TEST_F(ShellLook, TheFilePopupInEveryLanguage) {
  struct Case {
    Language language;
    bool load;
    CrossId id;
    const char* reference;
  };
  // Index 104 makes the level number three digits long, the widest text the badge is given here.
  const Case cases[] = {{Language::UA, true, {Language::UA, Stage::Hard, 0}, "file_load_540x960.png"},
                        {Language::EN, false, {Language::EN, Stage::Extra, 11}, ""},
                        {Language::RU, true, {Language::RU, Stage::Easy, 104}, ""}};
  for (Vec2 size : {Vec2{540, 960}, Vec2{1080, 1920}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(LanguageName(c.language));
      Shot(
          c.language, size, c.load ? "file_load" : "file_delete",
          [&c] {
            if (auto* popup = PopupManager::Instance()->Open<FileLoadPopup>(1))
              popup->Set(c.load, c.id, [] {});
          },
          size.x == 540 ? c.reference : "");
    }
  }
}

}  // namespace
}  // namespace strilka
