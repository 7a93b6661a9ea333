/*
 * Shows the player's switches as toggles and lets the player choose the content language in a
 * popup. SettingScreen::Init copies each stored setting into its toggle and then has the toggle
 * write to the same setting object, so the two stay in step. It also either wires up the developer
 * panel or destroys it. The language popup closes through PopupManager, and its Hide does the
 * loading and the sounds for each way out.
 */
#include "screens/settings_screen.h"

#include "anim/anim_seq.h"
#include "content/cached_data.h"
#include "gameplay/board.h"
#include "model/text_helper.h"
#include "platform/core/engine.h"
#include "platform/services/build_settings.h"
#include "platform/services/device.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "playerdata/cloud_sync.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/audio_manager.h"
#include "runtime/settings.h"
#include "screens/init_it.h"
#include "screens/win_popup.h"

namespace strilka {

void SettingScreen::DeclareProperties(Props<SettingScreen>& p) {
  p.Base<Component>();
  p.Add("imPanel", &SettingScreen::imPanel);
  p.Add("title", &SettingScreen::title);
  p.Add("ims", &SettingScreen::ims);
  p.Add("toggleVibro", &SettingScreen::toggleVibro);
  p.Add("toggleSound", &SettingScreen::toggleSound);
  p.Add("toggleMusic", &SettingScreen::toggleMusic);
  p.Add("toggleLoad", &SettingScreen::toggleLoad);
  p.Add("toggleDelete", &SettingScreen::toggleDelete);
  p.Add("toggleLSkip", &SettingScreen::toggleLSkip);
  p.Add("buttonStorePage", &SettingScreen::buttonStorePage);
  p.Add("buttonPrivacyPolice", &SettingScreen::buttonPrivacyPolice);
  p.Add("testContainer", &SettingScreen::testContainer);
  p.Add("showTest", &SettingScreen::showTest);
  p.Add("bReload", &SettingScreen::bReload);
  p.Add("bOpenAll", &SettingScreen::bOpenAll);
  p.Add("bResetProgress", &SettingScreen::bResetProgress);
  p.Add("bAddCurrency", &SettingScreen::bAddCurrency);
}

void SettingScreen::Init() {
  const bool developer = showTest || BuildSettings::Current().Get("developer") == "1";
  if (!developer) {
    if (testContainer) engine().Destroy(*testContainer);
    testContainer = nullptr;
    // Cleared along with the container, so that no member is left pointing at a button destroyed
    // with it.
    bReload = bOpenAll = bResetProgress = bAddCurrency = nullptr;
  } else {
    if (testContainer) testContainer->SetActive(true);
    for (Button* b : {bReload, bOpenAll, bResetProgress, bAddCurrency}) {
      if (b) b->node().SetActive(true);
    }
    // The handlers capture the engine and not the screen, because loading a scene can take the
    // screen away while the engine is all they need.
    Engine* e = &engine();
    if (bReload) bReload->onClick.Add([e] { e->LoadSceneAsync(1, false); });
    if (bResetProgress) {
      bResetProgress->onClick.Add([e] {
        CloudSave::DeleteCloudData();
        // The main scene's own start-up component runs the whole start-up again.
        InitIt::Initited = false;
        e->LoadSceneAsync(1, false);
      });
    }
    if (bAddCurrency) bAddCurrency->onClick.Add([] { UserData::Currency::CurrencyEarn(10); });
  }
  struct Row {
    Toggle* toggle;
    SettingItem<bool>& setting;
  };
  for (const Row& row : {Row{toggleVibro, Settings::Vibro()}, Row{toggleSound, Settings::Sound()},
                         Row{toggleMusic, Settings::Music()}, Row{toggleLoad, Settings::AutoLoad()},
                         Row{toggleDelete, Settings::AutoDelete()}, Row{toggleLSkip, Settings::LSkip()}}) {
    if (!row.toggle) continue;
    // Set before the handler is added, so that filling in the stored value neither saves it again
    // nor plays the click.
    row.toggle->SetIsOn(row.setting.Value(), false);
    // The row is gone after the loop, so the handler keeps the address of the setting itself,
    // which must outlive the toggle.
    SettingItem<bool>* setting = &row.setting;
    row.toggle->onValueChanged.Add([setting](bool on) {
      // The setting first: switching the sound off is silent, switching vibration off does not shake.
      setting->SetValue(on);
      AudioManager::Play("click2", 0.6f);
      Vibro::TapPeekVibrate();
    });
  }
  if (buttonStorePage) buttonStorePage->onClick.Add([] { OpenStorePage(); });
  if (buttonPrivacyPolice) {
    Engine* e = &engine();
    buttonPrivacyPolice->onClick.Add([e] {
      // The address is read at the click, not at Init. Without a device the button does nothing.
      if (e->device) e->device->OpenUrl(BuildSettings::Current().Get("privacyPolicy.url"));
    });
  }
}

void SettingScreen::OnLanguageChange() {
  if (title) title->SetText(TextHelper::Localize("SETTINGS"));
}

void SettingScreen::OnColorChange() {
  if (imPanel) imPanel->SetGradient(ThemeGradient("store back panel"));
  for (Image* im : ims) {
    if (im) im->SetGradient(ThemeGradient("store item button"));
  }
}

// The language picker.

void LanguageSelectPopup::DeclareProperties(Props<LanguageSelectPopup>& p) {
  p.Base<Component>();
  p.Add("button", &LanguageSelectPopup::button);
  p.Add("imBack", &LanguageSelectPopup::imBack);
  p.Add("textBack", &LanguageSelectPopup::textBack);
  p.Add("buttonUA", &LanguageSelectPopup::buttonUA);
  p.Add("buttonEN", &LanguageSelectPopup::buttonEN);
  p.Add("buttonRU", &LanguageSelectPopup::buttonRU);
  p.Add("seqGroup", &LanguageSelectPopup::seqGroup);
}

void LanguageSelectPopup::Init() {
  if (button) {
    button->onClick.Add([this] {
      if (PopupManager* popups = PopupManager::Instance()) popups->Hide(*this);
    });
  }
  if (buttonUA) buttonUA->onClick.Add([this] { SelectLanguage(Language::UA); });
  if (buttonEN) buttonEN->onClick.Add([this] { SelectLanguage(Language::EN); });
  if (buttonRU) buttonRU->onClick.Add([this] { SelectLanguage(Language::RU); });
}

// Replaces the base Open, since this popup animates through seqGroup and not animSeq. The label is
// set at each opening because the class has no language handler of its own; a language picked last
// time shows up here.
void LanguageSelectPopup::Open() {
  node().SetActive(true);
  if (textBack) textBack->SetText(TextHelper::Localize("BACK"));
  if (seqGroup) seqGroup->PlayAnim(PlayAnimType::In, nullptr);
  AudioManager::Play("max6", 0.5f);
}

void LanguageSelectPopup::Hide() {
  // Runs at each close, whether or not a language was picked. The node is switched off only after
  // the out-animation, or at once when there is no seqGroup, and is kept for the next opening.
  CachedData::TryLoadFirst();
  if (seqGroup) {
    seqGroup->PlayAnim(PlayAnimType::Out, [this] { node().SetActive(false); });
  } else {
    node().SetActive(false);
  }
  AudioManager::Play("min6", 0.5f);
  ClickEffect();
}

bool LanguageSelectPopup::OnBack() {
  // No click effect here, unlike InfoPopup::OnBack: Hide already makes it, and a second call would
  // double it.
  if (PopupManager* popups = PopupManager::Instance()) popups->Hide(*this);
  return true;
}

void LanguageSelectPopup::SelectLanguage(Language language) {
  // The change comes before the close, so that CachedData::TryLoadFirst in Hide runs with the new
  // language already selected. Picking the current language skips the change and just closes the
  // popup.
  if (language != Language::NONE && language != Progress::Language) Progress::SelectLanguage(language);
  if (PopupManager* popups = PopupManager::Instance()) popups->Hide(*this);
}

void LanguageSelectPopup::OnColorChange() {
  if (imBack) imBack->SetGradient(ThemeGradient("buy word"));
}

}  // namespace strilka
