/*
 * Holds one pending action between Set and the player's answer: confirming runs it, declining or
 * going back drops it, and either way the popup hides. Set fills in the title, level number, stage
 * and colour for one crossword and replaces an action left from before. The load flag changes only
 * the title; the work itself is in the action.
 */
#include "screens/file_load_popup.h"

#include <string>

#include "anim/anim_seq.h"
#include "model/text_helper.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "runtime/audio_manager.h"
#include "runtime/containers.h"
#include "screens/localization.h"

namespace strilka {

void FileLoadPopup::DeclareProperties(Props<FileLoadPopup>& p) {
  p.Base<Component>();
  p.Add("animSeq", &FileLoadPopup::animSeq);
  p.Add("buttonYes", &FileLoadPopup::buttonYes);
  p.Add("buttonNo", &FileLoadPopup::buttonNo);
  p.Add("textYes", &FileLoadPopup::textYes);
  p.Add("textNo", &FileLoadPopup::textNo);
  p.Add("imPanels", &FileLoadPopup::imPanels);
  p.Add("textTitle", &FileLoadPopup::textTitle);
  p.Add("imLevel", &FileLoadPopup::imLevel);
  p.Add("textLevel", &FileLoadPopup::textLevel);
  p.Add("textStage", &FileLoadPopup::textStage);
}

void FileLoadPopup::Init() {
  if (buttonNo) buttonNo->onClick.Add([this] { OnDecline(); });
  if (buttonYes) buttonYes->onClick.Add([this] { OnConfirm(); });
}

void FileLoadPopup::Set(bool load, const CrossId& crossId, std::function<void()> action) {
  if (textTitle) textTitle->SetText(TextHelper::Localize(load ? "FILE.LOAD" : "FILE.DELETE"));
  // Ids count from 0 and the player sees them from 1: Id 0 reads 1.
  if (textLevel) textLevel->SetText(std::to_string(crossId.Id + 1));
  if (imLevel) {
    if (ColorManager* colors = ColorManager::Instance())
      imLevel->SetGradient(colors->GetGradientPreset(crossId.StageId()).Get("level"));
  }
  if (textStage) textStage->SetText(Localization::StageTitle(crossId.Stage));
  onConfirm_ = std::move(action);
}

void FileLoadPopup::Open() {
  BasePopup::Open();
  AudioManager::Play("max8", 0.5f);
}

void FileLoadPopup::OnConfirm() {
  if (PopupManager* popups = PopupManager::Instance()) popups->Hide(*this);
  // Taken out first: a second tap while the popup closes runs nothing again.
  std::function<void()> action = std::move(onConfirm_);
  // A moved-from std::function may still hold something, so it is emptied explicitly. This comes
  // before the call, so an action that calls Set for a new question does not lose the new action.
  onConfirm_ = nullptr;
  if (action) action();
  AudioManager::Play("min8", 0.5f);
  ClickEffect();
}

// Dropping the action also frees what it captured, and a later confirm tap finds nothing to run.
void FileLoadPopup::OnDecline() {
  if (PopupManager* popups = PopupManager::Instance()) popups->Hide(*this);
  onConfirm_ = nullptr;
  AudioManager::Play("min8", 0.5f);
  ClickEffect();
}

void FileLoadPopup::OnLanguageChange() {
  if (textYes) textYes->SetText(TextHelper::Localize("YES"));
  if (textNo) textNo->SetText(TextHelper::Localize("NO"));
}

void FileLoadPopup::OnColorChange() {
  ColorManager* colors = ColorManager::Instance();
  if (!colors) return;
  for (Image* panel : imPanels) {
    if (panel) panel->SetGradient(colors->ActiveGradientPreset().Get("buy word"));
  }
}

}  // namespace strilka
