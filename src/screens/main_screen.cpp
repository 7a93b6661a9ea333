/*
 * Runs the menu screen with its play, language and bonus buttons, its animated title and its bonus
 * indicator. Init wires the buttons and shows the title of the current language; later language
 * changes swap titles by animation, with langIndex remembering which one is up. While the screen
 * is shown, an update subscription keeps the bonus indicator current, and hiding or destroying the
 * screen ends it.
 */
#include "screens/main_screen.h"

#include "anim/anim_seq.h"
#include "content/cached_data.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/trigger_animator.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/audio_manager.h"
#include "runtime/containers.h"
#include "runtime/invoker.h"
#include "runtime/settings.h"
#include "screens/bonus.h"
#include "screens/moving_string.h"
#include "screens/popups.h"
#include "screens/settings_screen.h"

namespace strilka {

void MainScreen::DeclareProperties(Props<MainScreen>& p) {
  p.Base<Component>();
  p.Add("buttonPlay", &MainScreen::buttonPlay);
  p.Add("buttonLanguage", &MainScreen::buttonLanguage);
  p.Add("buttonBonus", &MainScreen::buttonBonus);
  p.Add("textLanguage", &MainScreen::textLanguage);
  p.Add("imsCells", &MainScreen::imsCells);
  p.Add("animsTitle", &MainScreen::animsTitle);
  p.Add("imBonus", &MainScreen::imBonus);
  p.Add("animBonus", &MainScreen::animBonus);
  p.Add("movingString", &MainScreen::movingString);
}

void MainScreen::Init() {
  if (buttonPlay) buttonPlay->onClick.Add([this] { Play(); });
  if (buttonLanguage) buttonLanguage->onClick.Add([this] { Lanuage(); });
  if (buttonBonus) buttonBonus->onClick.Add([this] { Bonus(); });
  const int language = static_cast<int>(Progress::Language);
  if (textLanguage) textLanguage->SetText(std::string(LanguageName(Progress::Language)));
  // Titles are indexed from 0, one below the language's value: language 2 gives langIndex 1, so
  // the loop leaves just animsTitle[1] active.
  langIndex = language - 1;
  for (size_t i = 0; i < animsTitle.size(); ++i) {
    if (animsTitle[i]) animsTitle[i]->node().SetActive(static_cast<int>(i) == langIndex);
  }
  initDone_ = true;
}

void MainScreen::OnLanguageChange() {
  // Called once while the screen is set up, before Init: Init places the title itself.
  if (!initDone_) return;
  const int language = static_cast<int>(Progress::Language);
  // With langIndex 1 and language 2 the right title is already up; going on would play Out and In
  // on the same sequence.
  if (language == langIndex + 1) return;
  if (textLanguage) textLanguage->SetText(std::string(LanguageName(Progress::Language)));
  if (langIndex >= 0 && static_cast<size_t>(langIndex) < animsTitle.size() &&
      animsTitle[static_cast<size_t>(langIndex)]) {
    AnimSeq* old = animsTitle[static_cast<size_t>(langIndex)];
    // The node has to stay active for the Out animation to be seen, so it is switched off in the
    // callback. That captures the sequence itself, because langIndex moves on below.
    old->PlayAnim(PlayAnimType::Out, [old] { old->node().SetActive(false); });
  }
  langIndex = language - 1;
  if (langIndex >= 0 && static_cast<size_t>(langIndex) < animsTitle.size() &&
      animsTitle[static_cast<size_t>(langIndex)]) {
    AnimSeq* fresh = animsTitle[static_cast<size_t>(langIndex)];
    fresh->node().SetActive(true);
    fresh->PlayAnim(PlayAnimType::In, nullptr);
  }
}

void MainScreen::OnShow() {
  RefreshBonus();
  // The id check keeps a second OnShow without an OnHide between from subscribing twice and losing
  // the first id.
  if (Invoker* invoker = Invoker::Instance(); invoker && !updateSubscription_)
    updateSubscription_ = invoker->OnUpdate.Add([this] { RefreshBonus(); });
  if (movingString) {
    movingString->node().SetActive(Settings::Music().Value());
    movingString->update = true;
  }
  CachedData::TryLoadFirst();
}

void MainScreen::OnHide() {
  if (Invoker* invoker = Invoker::Instance(); invoker && updateSubscription_)
    invoker->OnUpdate.Remove(updateSubscription_);
  // Cleared even when the invoker is already gone, so that the next OnShow can subscribe afresh.
  updateSubscription_ = 0;
  if (movingString) movingString->update = false;
}

void MainScreen::OnDestroy() {
  // Destruction may come while the screen is still shown, and the update callback holds this.
  OnHide();
  BaseScreen::OnDestroy();
}

bool MainScreen::BonusGlows() const {
  return imBonus && imBonus->enabled();
}

void MainScreen::RefreshBonus() {
  // The bonus is available once its time is strictly in the past; at the very same tick it still
  // counts as waiting.
  const bool available = UserData::Time::NextBonusTimeDT() < BinaryDateTime::NowLocalTicks();
  if (imBonus) imBonus->SetEnabled(available);
  if (animBonus) {
    animBonus->SetEnabled(available);
    // Stopping the animator midway could leave the node enlarged or shrunk, so its scale goes back
    // to 1.
    if (!available) animBonus->node().rect.localScale = {1, 1, 1};
  }
}

void MainScreen::Play() {
  if (MenuManager* menu = MenuManager::Instance()) menu->OpenScreen(ScreenType::Levels, true);
  AudioManager::Play("click3", 1);
  Vibro::TapPopVibrate();
}

void MainScreen::Lanuage() {
  if (PopupManager* popups = PopupManager::Instance()) popups->Open<LanguageSelectPopup>(3);
  AudioManager::Play("click3", 1);
  Vibro::TapPopVibrate();
}

void MainScreen::Bonus() {
  if (PopupManager* popups = PopupManager::Instance()) {
    // The popup gets a callback into this screen, through which it can have the indicator
    // recomputed at once.
    if (auto* bonus = popups->Open<BonusPopup>(4)) bonus->Set([this] { RefreshBonus(); });
  }
  AudioManager::Play("click3", 1);
  Vibro::TapPopVibrate();
}

void MainScreen::OnColorChange() {
  ColorManager* colors = ColorManager::Instance();
  if (!colors) return;
  // The title cells and the bonus image share one gradient, so they change colour together;
  // without a colour manager they keep what they have.
  const Gradient& title = colors->ActiveGradientPreset().Get("title");
  for (ImageSubGroup* group : imsCells) {
    if (group) group->ChangeGradient(title);
  }
  if (imBonus) imBonus->SetGradient(title);
}

}  // namespace strilka
