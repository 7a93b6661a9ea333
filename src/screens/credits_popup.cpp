/*
 * Shows a clue's picture in a frame of the same shape, with those credit lines that have a value
 * closed up without gaps, and lets the player copy or open the source address. Init records the
 * frame size and line positions as laid out, and Set works from those records, so Init must come
 * before the first Set. Set also keeps the source that CopySource and OpenSource use later.
 */
#include "screens/credits_popup.h"

#include "anim/anim_seq.h"
#include "gameplay/board.h"
#include "model/text_helper.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/formats/picture.h"
#include "platform/services/device.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "runtime/audio_manager.h"
#include "screens/input_screen.h"

namespace strilka {

void CreditsPopup::DeclareProperties(Props<CreditsPopup>& p) {
  p.Base<Component>();
  p.Add("animSeq", &CreditsPopup::animSeq);
  p.Add("button", &CreditsPopup::button);
  p.Add("imBack", &CreditsPopup::imBack);
  p.Add("textBack", &CreditsPopup::textBack);
  p.Add("contentTr", &CreditsPopup::contentTr);
  p.Add("contentImage", &CreditsPopup::contentImage);
  p.Add("textName", &CreditsPopup::textName);
  p.Add("textAuthor", &CreditsPopup::textAuthor);
  p.Add("textChanges", &CreditsPopup::textChanges);
  p.Add("textLicense", &CreditsPopup::textLicense);
  p.Add("textSource", &CreditsPopup::textSource);
  p.Add("textSourceCopy", &CreditsPopup::textSourceCopy);
  p.Add("textSourceOpen", &CreditsPopup::textSourceOpen);
}

// Measures before anything moves; run again after a Set, it would take moved lines and a resized
// frame for the layout. Lower lines have a smaller y, so the step is author minus changes: -100
// and -140 give 40.
void CreditsPopup::Init() {
  if (contentTr) baseRectSize = contentTr->rect.sizeDelta;
  if (textAuthor) lineTop_ = textAuthor->node().rect.anchoredPosition.y;
  if (textAuthor && textChanges)
    lineStep_ = textAuthor->node().rect.anchoredPosition.y - textChanges->node().rect.anchoredPosition.y;
  if (button) button->onClick.Add([this] { Exit(); });
  // The two links are labels that act as buttons.
  if (textSourceCopy) {
    if (auto* b = textSourceCopy->node().GetComponent<Button>()) b->onClick.Add([this] { CopySource(); });
  }
  if (textSourceOpen) {
    if (auto* b = textSourceOpen->node().GetComponent<Button>()) b->onClick.Add([this] { OpenSource(); });
  }
}

void CreditsPopup::Open() {
  BasePopup::Open();
  AudioManager::Play("max8", 0.5f);
}

void CreditsPopup::Set(const Picture* picture, const Word& word) {
  // The frame takes the picture's shape; the picture fills the frame.
  if (contentImage && picture && picture->width > 0 && picture->height > 0) {
    contentImage->SetPicture(*picture);
    // Fitted from the recorded size and not the present one, so pictures of different shapes shown
    // in turn do not change the frame cumulatively. The ratio is width over height: 800 by 600
    // gives about 1.33.
    if (contentTr)
      contentTr->rect.sizeDelta = InputScreen::Fit(
          baseRectSize, static_cast<float>(picture->width) / static_cast<float>(picture->height));
  } else {
    // No picture: none shows, rather than the one of the clue before.
    if (contentImage) contentImage->SetPicture(Picture{});
    if (contentTr) contentTr->rect.sizeDelta = baseRectSize;
  }
  info = TextHelper::GetImageInfoFromContent(word.question.content);
  const Fields f = ReadFields(info);
  source_ = f.source;
  if (textName) textName->SetText(f.title);
  // A field without a value leaves out its line.
  auto line = [](Text* text, const char* label, const std::string& value) {
    if (!text) return;
    // Set both ways on each call, so a line hidden for one clue comes back for the next.
    text->node().SetActive(!value.empty());
    text->SetText(TextHelper::Localize(label) + ": " + value);
  };
  line(textAuthor, "AUTHOR", f.author);
  line(textChanges, "CHANGES", f.changes);
  line(textLicense, "LICENSE", f.license);
  if (textSource) {
    textSource->node().SetActive(!f.source.empty());
    textSource->SetText(TextHelper::Localize("SOURCE") + ": ");
  }
  for (Text* t : {textSourceCopy, textSourceOpen}) {
    // The links are switched through their parents, so whatever else lies under the parent goes
    // along; a label with no parent is left as it is.
    if (t && t->node().parent()) t->node().parent()->SetActive(!f.source.empty());
  }
  // The lines shown close up under the title.
  float y = lineTop_;
  // The list gives the order from the top down. With a top of -100 and a step of 40, a clue
  // without changes puts the author at -100, the license at -140 and the source at -180.
  for (Text* t : {textAuthor, textChanges, textLicense, textSource}) {
    if (!t || !t->node().activeSelf()) continue;
    t->node().rect.anchoredPosition.y = y;
    y -= lineStep_;
  }
}

CreditsPopup::Fields CreditsPopup::ReadFields(const std::vector<std::string>& groups) {
  return ImageCredits::Read(groups);
}

void CreditsPopup::Exit() {
  AudioManager::Play("click3", 1);
  AudioManager::Play("min8", 0.5f);
  if (PopupManager* popups = PopupManager::Instance()) popups->Hide(*this);
}

void CreditsPopup::CopySource() {
  TextHelper::CopyToClipboard(sourceLink());
  ClickEffect();
}

void CreditsPopup::OpenSource() {
  // A crossword file comes from outside: only a web address is handed to the browser, never a local
  // file or a program's own scheme.
  const std::string link = sourceLink();
  const bool web = link.rfind("https://", 0) == 0 || link.rfind("http://", 0) == 0;
  // An address holding a space, tab, line break, quote or angle bracket is logged and not opened,
  // whatever its prefix.
  if (web && link.find_first_of(" \t\r\n\"'<>") == std::string::npos) {
    if (Device* device = engine().device) device->OpenUrl(link);
  } else {
    Log::W("[Credits] not a web address: " + link);
  }
  ClickEffect();
}

void CreditsPopup::OnLanguageChange() {
  if (textBack) textBack->SetText(TextHelper::Localize("BACK"));
  if (textSourceCopy) textSourceCopy->SetText(TextHelper::Localize("LINK.COPY"));
  if (textSourceOpen) textSourceOpen->SetText(TextHelper::Localize("LINK.OPEN"));
}

void CreditsPopup::OnColorChange() {
  if (imBack) imBack->SetGradient(ThemeGradient("buy word"));
  const Rgba color = ThemeColor("text button");
  if (textSourceCopy) textSourceCopy->color = color;
  if (textSourceOpen) textSourceOpen->color = color;
}

}  // namespace strilka
