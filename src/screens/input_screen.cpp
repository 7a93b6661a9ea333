/*
 * Runs the entry of one answer. Show takes the word, fits its clue into the frame and has
 * UpdateWord size the slots, fill them from stored progress and select the first unsolved one.
 * On-screen keys and typed text both end in InputKey, which writes into the selected slot and then
 * compares the whole row with the answer; a match is recorded in Progress and FinishWord animates
 * and goes back. The paid hints fill in right letters themselves and join the same ending. Input
 * is accepted while taking_ is true, from Show until FinishWord, and Init has to run before Show
 * because the clue is fitted to the size read there.
 */
#include "screens/input_screen.h"

#include <algorithm>
#include <cmath>

#include "anim/anim_seq.h"
#include "content/cached_data.h"
#include "gameplay/board.h"
#include "gameplay/log_event.h"
#include "model/text_helper.h"
#include "platform/base/text.h"
#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "platform/core/scene_file.h"
#include "platform/formats/picture.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "platform/ui/trigger_animator.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/audio_manager.h"
#include "runtime/invoker.h"
#include "runtime/settings.h"
#include "screens/credits_popup.h"
#include "screens/message_manager.h"
#include "screens/playground.h"
#include "screens/popups.h"

namespace strilka {

// A slot.

void InputLetterItem::DeclareProperties(Props<InputLetterItem>& p) {
  p.Base<Component>();
  p.Add("panel", &InputLetterItem::panel);
  p.Add("frame", &InputLetterItem::frame);
  p.Add("button", &InputLetterItem::button);
  p.Add("text", &InputLetterItem::text);
  p.Add("animSeq", &InputLetterItem::animSeq);
}

// Slots are reused from word to word, so each trace of the last word is cleared here.
// ResetFromProgress then fills in what is already found.
void InputLetterItem::Init(int id, float size, bool solvedWord, std::function<void(int)> onClick) {
  Id = id;
  node().rect.sizeDelta = {size, size};
  if (button) {
    // Without this, each new word would add one more handler to the same slot.
    button->onClick.RemoveAll();
    button->onClick.Add([this, onClick = std::move(onClick)] {
      if (onClick) onClick(Id);
      AudioManager::Play("glass2", 0.65f);
      Vibro::TapPopVibrate();
    });
    button->interactable = !solvedWord;
  }
  // Has to come before Input, which ignores a solved slot: the last word's letter would stay.
  Solved = false;
  Input(u' ');
  // With Selected already false, Select(false) repaints the panel but starts no animation;
  // ResetAnim then puts the slot into its resting look.
  Selected = false;
  Select(false);
  if (animSeq) animSeq->ResetAnim(PlayAnimType::Out);
  if (frame) frame->SetGradient(ThemeGradient("cell free"));
}

// A space stands for an empty slot. A solved slot keeps its letter, so callers may write to any
// slot without checking.
void InputLetterItem::Input(char16_t value) {
  if (Solved) return;
  Value = value;
  if (text) text->SetText(text::Utf16ToUtf8(value));
}

// A solved slot keeps its solved panel, yet its animation and Selected still follow the selection.
// The animation runs on a change only, so repeated calls with the same value do not restart it.
void InputLetterItem::Select(bool select) {
  if (!Solved && panel) panel->SetGradient(ThemeGradient(select ? "celli selected" : "celli free"));
  if (select != Selected && animSeq)
    animSeq->PlayAnim(select ? PlayAnimType::In : PlayAnimType::Out, nullptr);
  Selected = select;
}

// The solved look is painted whatever the argument. An unsolved slot gets its own look back from
// the next Select, so a selection has to follow a call with false, as it does in UpdateWord and
// ClearInput.
void InputLetterItem::SetSolved(bool solved) {
  Solved = solved;
  if (panel) panel->SetGradient(ThemeGradient("cell solved"));
}

// Keys.

void KeyItem::DeclareProperties(Props<KeyItem>& p) {
  p.Base<Component>();
  p.Add("panel", &KeyItem::panel);
  p.Add("button", &KeyItem::button);
  p.Add("text", &KeyItem::text);
}

// The value is read before the button check, so HasKey knows a key even when it has no button. An
// empty label gives 0.
void KeyItem::Init(std::function<void(char16_t)> onClick) {
  const std::u16string label = text ? text::Utf8ToUtf16(text->text()) : std::u16string();
  value = label.empty() ? 0 : label[0];
  if (!button) return;
  button->onClick.RemoveAll();
  button->onClick.Add([this, onClick = std::move(onClick)] {
    if (onClick) onClick(value);
    AudioManager::Play("glass2", 0.65f);
  });
  // The vibration answers the press itself; the letter and the sound wait for the click.
  button->onDown.RemoveAll();
  button->onDown.Add([] { Vibro::TapPopVibrate(); });
}

void Keyboard::DeclareProperties(Props<Keyboard>& p) {
  p.Base<Component>();
  p.Add("horizontalLayouts", &Keyboard::horizontalLayouts);
  p.Add("horizontalLayoutsOffsets", &Keyboard::horizontalLayoutsOffsets);
  p.Add("keyItems", &Keyboard::keyItems);
}

void Keyboard::Init(std::function<void(char16_t)> onKey) {
  for (size_t i = 0; i < horizontalLayouts.size(); ++i) {
    LayoutGroup* row = horizontalLayouts[i];
    if (!row) continue;
    const float offset = i < horizontalLayoutsOffsets.size() ? horizontalLayoutsOffsets[i] : 0;
    // The side inset grows with the row beyond a width of 1064 and does not shrink below the plain
    // offset: an offset of 50 gives 100 on a row 2128 wide, but still 50 on one 532 wide.
    const float inset = std::round(std::max(offset / 1064.0f * row->node().rect.rect.width, offset));
    row->paddingLeft = row->paddingRight = inset;
    row->ForceRebuild();
  }
  for (KeyItem* key : keyItems) {
    if (key) key->Init(onKey);
  }
}

// An exact comparison, so the caller brings the character to upper case first, as Update does.
bool Keyboard::HasKey(char16_t value) const {
  return std::any_of(keyItems.begin(), keyItems.end(),
                     [value](const KeyItem* k) { return k && k->value == value; });
}

// The screen.

void InputScreen::DeclareProperties(Props<InputScreen>& p) {
  p.Base<Component>();
  p.Add("contentTr", &InputScreen::contentTr);
  p.Add("contentImage", &InputScreen::contentImage);
  p.Add("contentText", &InputScreen::contentText);
  p.Add("buttonCredits", &InputScreen::buttonCredits);
  p.Add("buttonBuyLetter", &InputScreen::buttonBuyLetter);
  p.Add("buttonBuyWord", &InputScreen::buttonBuyWord);
  p.Add("imBuyLetter", &InputScreen::imBuyLetter);
  p.Add("imBuyWord", &InputScreen::imBuyWord);
  p.Add("animBuyLetter", &InputScreen::animBuyLetter);
  p.Add("animBuyWord", &InputScreen::animBuyWord);
  p.Add("buyTexts", &InputScreen::buyTexts);
  p.Add("inputLetters", &InputScreen::inputLetters);
  p.Add("inputLetterGroup", &InputScreen::inputLetterGroup);
  p.Add("maxInputLetterSize", &InputScreen::maxInputLetterSize, Range{1, 1000});
  p.Add("rangeInputLetterSpace", &InputScreen::rangeInputLetterSpace);
  p.Add("keyboards", &InputScreen::keyboards);
  p.Add("animSeqContent", &InputScreen::animSeqContent);
  p.Add("animSeqGroup", &InputScreen::animSeqGroup);
  p.Add("finishDelay", &InputScreen::finishDelay, Range{0, 10});
}

// Moves from range.y to range.x as the word grows from 8 letters to all the slots. With the range
// {2, 12}, 10 letters of 12 slots give t = 2/4 and a gap of 7. The test for 8 slots or fewer also
// keeps the division from meeting zero, and the cap at 1 covers a word longer than the row.
float InputScreen::SlotGap(int n, int slots, Vec2 range) {
  const float t =
      n < 9 || slots <= 8 ? 0.0f : std::min(1.0f, static_cast<float>(n - 8) / static_cast<float>(slots - 8));
  return range.y + (range.x - range.y) * t;
}

// An equal share of the width, less the gap and 6 more, up to maxSize. At width 1000, 10 letters
// with a gap of 7 get 87; 4 letters with a gap of 12 would get 232 and are held to a maxSize of
// 140. An empty word counts as one letter.
float InputScreen::SlotSide(float width, int n, float gap, float maxSize) {
  return std::min(width / static_cast<float>(std::max(n, 1)) - gap - 6, maxSize);
}

// The tighter side decides: a 400 by 300 frame gives 400 by 200 for an aspect of 2 and 300 by 300
// for an aspect of 1. A frame without height or an aspect that is not positive returns the frame
// unchanged.
Vec2 InputScreen::Fit(Vec2 frame, float a) {
  if (frame.y <= 0 || a <= 0) return frame;
  const float A = frame.x / frame.y;
  return A >= a ? Vec2{frame.y * a, frame.y} : Vec2{frame.x, frame.x / a};
}

// Three letters give 0, 5, 95, 5, 95, 5; no letters leave the single 0.
std::vector<long> InputScreen::FinishPattern(size_t letters) {
  std::vector<long> pattern{0};
  for (size_t i = 0; i < letters; ++i) {
    if (i > 0) pattern.push_back(95);
    pattern.push_back(5);
  }
  return pattern;
}

// Handlers are added without removing earlier ones, so a second call would make one tap buy twice.
// The clue's size is taken here, before Show starts changing it.
void InputScreen::Init() {
  if (contentTr) baseRectSize = contentTr->rect.sizeDelta;
  if (buttonBuyLetter) buttonBuyLetter->onClick.Add([this] { BuyLetter(); });
  if (buttonBuyWord) buttonBuyWord->onClick.Add([this] { BuyWord(); });
  if (buttonCredits) {
    buttonCredits->onClick.Add([this] {
      if (PopupManager* popups = PopupManager::Instance()) {
        if (auto* credits = popups->Open<CreditsPopup>(1)) credits->Set(picture_, word);
      }
      AudioManager::Play("click3", 1);
    });
  }
  for (Keyboard* k : keyboards) {
    if (k) k->Init([this](char16_t v) { InputKey(v); });
  }
}

// Loops until OnHide stops the screen's routines; the first shine comes ten seconds after the
// screen is shown.
Routine InputScreen::ShineHint() {
  for (;;) {
    co_await WaitSeconds(10);
    if (animBuyLetter) animBuyLetter->SetTrigger("Play");
    if (animBuyWord) animBuyWord->SetTrigger("Play");
  }
}

void InputScreen::OnShow() {
  StartRoutine(ShineHint());
  const int language = static_cast<int>(Progress::Language);
  // Languages count from 1 and the keyboards from 0, hence the + 1.
  for (size_t i = 0; i < keyboards.size(); ++i) {
    if (keyboards[i]) keyboards[i]->node().SetActive(static_cast<int>(i) + 1 == language);
  }
  // Two texts for each language: indexes 0 and 1 belong to language 1, 2 and 3 to language 2.
  for (size_t i = 0; i < buyTexts.size(); ++i) {
    if (buyTexts[i]) buyTexts[i]->node().SetActive(static_cast<int>(i) / 2 + 1 == language);
  }
  MessageManager::Offer(TutorId::INPUT);
  // Swipes are listened to while the screen is shown; the returned handles are what OnHide needs
  // to remove them.
  if (MenuManager* menu = MenuManager::Instance(); menu && menu->swipeController) {
    swipeUp_ = menu->swipeController->SwipeUp.Add([this] { ClearInput(); });
    swipeLeft_ = menu->swipeController->SwipeLeft.Add([this] { ClearLetter(); });
  }
}

// Undoes OnShow. The handles go back to 0, which stands for no subscription, so a second call
// removes nothing.
void InputScreen::OnHide() {
  StopAllRoutines();
  if (MenuManager* menu = MenuManager::Instance(); menu && menu->swipeController) {
    if (swipeUp_) menu->swipeController->SwipeUp.Remove(swipeUp_);
    if (swipeLeft_) menu->swipeController->SwipeLeft.Remove(swipeLeft_);
  }
  swipeUp_ = swipeLeft_ = 0;
}

void InputScreen::OnColorChange() {
  if (imBuyLetter) imBuyLetter->SetGradient(ThemeGradient("buy letter"));
  if (imBuyWord) imBuyWord->SetGradient(ThemeGradient("buy word"));
}

// The order matters: the word is stored and the slots are added before UpdateWord, which lays out
// by both, and input opens after the slots hold the new word.
void InputScreen::Show(const Word& w) {
  picture_ = nullptr;
  if (w.question.type == Question::Type::Image) {
    if (contentText) contentText->node().SetActive(false);
    if (contentImage) contentImage->node().SetActive(true);
    if (buttonCredits) buttonCredits->node().SetActive(TextHelper::IsImageContainsInfo(w.question.content));
    if (std::shared_ptr<PictureSet> images = CachedData::Images())
      picture_ = images->Get(TextHelper::GetImageNameFromContent(w.question.content));
    Vec2 size = baseRectSize;
    if (picture_ && picture_->HasPixels()) {
      if (contentImage) contentImage->SetPicture(*picture_);
      // Fitted from the layout's own size, not the present one; otherwise each clue would shrink
      // inside the frame of the one before.
      size = Fit(baseRectSize, static_cast<float>(picture_->width) / static_cast<float>(picture_->height));
    } else if (contentImage) {
      contentImage->SetPicture(Picture{});  // a missing picture shows none, not the clue before's
    }
    if (contentTr) contentTr->rect.sizeDelta = size;
  } else {
    if (contentTr) contentTr->rect.sizeDelta = baseRectSize;
    if (contentImage) contentImage->node().SetActive(false);
    if (buttonCredits) buttonCredits->node().SetActive(false);
    if (contentText) {
      contentText->node().SetActive(true);
      std::string t = w.question.content;
      // Takes out each pair of dashes and leaves a single one: "a--b" becomes "ab", "a---b"
      // becomes "a-b".
      for (size_t at; (at = t.find("--")) != std::string::npos;)
        t.erase(at, 2);
      contentText->SetText(t);
    }
  }
  word = w;
  // As many slots as the board's longest answer can have: an Extra board's columns outgrow the layout's.
  int longest = static_cast<int>(w.letters.size());
  if (const Crossword* crossword = CachedData::Crossword())
    longest = std::max({longest, crossword->size.x, crossword->size.y});
  EnsureSlots(longest);
  UpdateWord();
  taking_ = true;
  node().SetActive(true);
}

// Each copy is built from the text of the layout's last slot. A failure leaves the slots made so
// far; a word longer than the row can still be shown in part, but TrySolve will not accept it.
void InputScreen::EnsureSlots(int count) {
  count = std::min(count, kMaxSlots);
  if (inputLetters.empty() || static_cast<int>(inputLetters.size()) >= count || !inputLetters.back() ||
      !inputLetters.back()->node().parent())
    return;
  Node& last = inputLetters.back()->node();
  Node& row = *last.parent();
  // Written once, before the loop, so that all the copies come from the same slot rather than from
  // one another.
  const std::string slot = WritePrefabText(last);
  while (static_cast<int>(inputLetters.size()) < count) {
    try {
      BuildNodesFromText(engine(), "InputScreen slot", slot, row);
    } catch (const std::exception& e) {
      engine_log::Error(std::string("[InputScreen] [EnsureSlots] : ") + e.what());
      return;
    }
    // The node just built is the row's last child, so it has to be picked up before anything else
    // joins the row.
    Node& copy = *row.children().back();
    copy.name = "L" + std::to_string(inputLetters.size());
    auto* item = copy.GetComponent<InputLetterItem>();
    if (!item) {
      engine().Destroy(copy);
      return;
    }
    inputLetters.push_back(item);
    if (animSeqGroup) {
      // The finishing animation plays through this group, so the copies have to be in it too.
      if (auto* seq = copy.GetComponent<AnimSeq>()) animSeqGroup->animSeqs.push_back(seq);
    }
  }
}

void InputScreen::TryAnim() {
  if (animSeqGroup) animSeqGroup->PlayAnim(PlayAnimType::Out, static_cast<int>(letters.size()), nullptr);
}

// Makes `letters` the slots in use, one for each letter of the word as far as the slots go, and
// hides the rest.
void InputScreen::UpdateWord() {
  const int n = static_cast<int>(word.letters.size());
  const int slots = static_cast<int>(inputLetters.size());
  const float gap = SlotGap(n, slots, rangeInputLetterSpace);
  // The slots' own row: the whole screen on a phone, one side of it on a wide screen.
  const float width = inputLetterGroup ? inputLetterGroup->node().rect.rect.width : node().rect.rect.width;
  const float side = SlotSide(width, n, gap, maxInputLetterSize);
  if (inputLetterGroup) inputLetterGroup->spacing = gap;
  const bool solvedWord = Progress::CheckSolved(word.letters);
  // Other methods index `letters` by a slot's id, so position and id have to agree: the first n
  // entries of inputLetters may not have a gap.
  letters.clear();
  for (int i = 0; i < slots; ++i) {
    InputLetterItem* slot = inputLetters[static_cast<size_t>(i)];
    if (!slot) continue;
    if (i < n) {
      slot->Init(i, side, solvedWord, [this](int id) { SelectLetter(id); });
      letters.push_back(slot);
    }
    slot->node().SetActive(i < n);
  }
  // Stored letters come after the slots' Init, which clears Solved, and before the selection,
  // which looks for the first unsolved slot.
  ResetFromProgress();
  SelectFirstLetter();
}

// Letters are looked up by their place on the board, so one found through a crossing word is
// filled in and solved here as well. Input goes before SetSolved because a solved slot refuses
// text.
void InputScreen::ResetFromProgress() {
  for (InputLetterItem* slot : letters) {
    const DataCrosswordLetter p =
        Progress::GetLetterWithPos(word.letters[static_cast<size_t>(slot->Id)].position);
    slot->Input(text::ToUpper(p.Value));
    slot->SetSolved(p.Value != u' ');
  }
}

void InputScreen::SelectFirstLetter() {
  for (InputLetterItem* slot : letters) {
    if (!slot->Solved) {
      SelectLetter(slot->Id);
      return;
    }
  }
  // Everything is solved: -1 matches no slot, so none stays selected.
  SelectLetter(-1);
  if (inputLetterGroup) inputLetterGroup->ForceRebuild();
}

void InputScreen::SelectLetter(int id) {
  selectedLetterId = id;
  for (InputLetterItem* slot : letters)
    slot->Select(slot->Id == id);
}

// With LSkip on, the selection jumps over solved slots; with it off, it takes the very next one.
// From slot 1 with slot 2 solved, that is 3 or 2. Past the end it becomes -1, and the next key
// then writes nothing but brings the selection back to the start of the word.
void InputScreen::SelectNextLetter() {
  const int n = static_cast<int>(letters.size());
  int next = -1;
  if (Settings::LSkip().Value()) {
    for (int i = selectedLetterId + 1; i < n; ++i) {
      if (!letters[static_cast<size_t>(i)]->Solved) {
        next = i;
        break;
      }
    }
  } else if (selectedLetterId + 1 < n) {
    next = selectedLetterId + 1;
  }
  SelectLetter(next);
}

// TrySolve moves the selection on even when SetKey refused the letter, so typing a whole word
// passes over letters already solved.
void InputScreen::InputKey(char16_t value) {
  if (!taking_) return;
  SetKey(value);
  TrySolve();
}

// Ignored when no slot is selected or the letter is already solved in Progress.
void InputScreen::SetKey(char16_t value) {
  if (selectedLetterId < 0 || selectedLetterId >= static_cast<int>(letters.size())) return;
  const Letter& letter = word.letters[static_cast<size_t>(selectedLetterId)];
  if (Progress::CheckSolved({letter})) return;
  letters[static_cast<size_t>(selectedLetterId)]->Input(value);
}

// Compares the whole row after each entry. On the first difference the selection moves on and the
// wrong letters stay where they are, unsaved; the player learns of the answer when all of it
// matches.
bool InputScreen::TrySolve() {
  // The whole answer: a word with more letters than there are slots is never solved by the slots.
  if (letters.size() != word.letters.size()) {
    SelectNextLetter();
    return false;
  }
  for (size_t i = 0; i < letters.size(); ++i) {
    if (letters[i]->Value != word.letters[i].Value()) {
      SelectNextLetter();
      return false;
    }
  }
  MarkSolved(word.letters);
  FinishWord();
  return true;
}

// The list may be one bought letter or the whole word; only the slots whose letters are in it
// change.
void InputScreen::MarkSolved(const std::vector<Letter>& list) {
  Progress::MarkSolved(list);
  for (InputLetterItem* slot : letters) {
    const Letter& l = word.letters[static_cast<size_t>(slot->Id)];
    if (std::find(list.begin(), list.end(), l) != list.end()) slot->SetSolved(true);
  }
}

// Input is closed first, so a key or a hint that comes during the animation cannot finish the word
// twice. The menu stays blocked until the closing step goes back.
void InputScreen::FinishWord() {
  Playground::JustSolvedWord = true;
  SelectLetter(-1);
  taking_ = false;
  Block(true);
  MenuManager* menu = MenuManager::Instance();
  if (menu) menu->Block(true);
  const double delay = finishDelay;
  // The closures hold the delay and not the screen, and look the menu up when they run. Without an
  // Invoker the screen closes with no delay.
  auto close = [delay] {
    auto back = [] {
      if (MenuManager* m = MenuManager::Instance()) {
        m->Block(false);
        m->Back();
      }
    };
    if (Invoker* invoker = Invoker::Instance())
      invoker->DelayAction(back, delay);
    else
      back();
  };
  if (animSeqGroup)
    animSeqGroup->PlayAnim(PlayAnimType::Out, static_cast<int>(letters.size()), close);
  else
    close();
  if (animSeqContent) animSeqContent->PlayAnim(PlayAnimType::Out, nullptr);
  AudioManager::Play("confirm2", 0.6f);
  if (Settings::Vibro().Value()) {
    const std::vector<long> pattern = FinishPattern(letters.size());
    if (Invoker* invoker = Invoker::Instance())
      invoker->DelayAction([pattern] { Vibro::TapVibratePattern(pattern, -1); }, 0.125);
  }
}

// Drops the typed letters: solved slots keep theirs, the others return to blank.
void InputScreen::ClearInput() {
  if (!taking_) return;
  ResetFromProgress();
  SelectFirstLetter();
}

// Steps back to the nearest unsolved slot and empties it: from slot 2 with slot 1 solved, that is
// slot 0. Slot 0 is emptied in place. With nothing selected the search starts from the last slot,
// and if no unsolved slot lies before, nothing changes.
void InputScreen::ClearLetter() {
  if (!taking_ || letters.empty()) return;
  if (selectedLetterId == 0) {
    letters[0]->Input(u' ');
    return;
  }
  const int start = selectedLetterId >= 0 ? selectedLetterId : static_cast<int>(letters.size());
  for (int i = start - 1; i >= 0; --i) {
    if (!letters[static_cast<size_t>(i)]->Solved) {
      SelectLetter(i);
      letters[static_cast<size_t>(i)]->Input(u' ');
      return;
    }
  }
}

// Buys the selected letter. When the lamps do not suffice, the store opens and nothing is changed.
void InputScreen::BuyLetter() {
  if (!taking_ || selectedLetterId < 0 || selectedLetterId >= static_cast<int>(letters.size())) return;
  const int index = selectedLetterId;
  const Letter letter = word.letters[static_cast<size_t>(index)];
  if (Progress::CheckSolved({letter})) return;
  if (!UserData::Currency::CanBuy(PRICE_LETTER)) {
    if (MenuManager* menu = MenuManager::Instance()) menu->OpenScreen(ScreenType::Store, true);
    return;
  }
  // The letter is recorded before the lamps go, in the same save: a kill or a failed save never takes
  // them for nothing.
  letters[static_cast<size_t>(index)]->Input(letter.Value());
  {
    UserData::OneSave once;
    MarkSolved({letter});
    UserData::Currency::CurrencySpend(PRICE_LETTER);
  }
  LogEvent::HintLetter(word, index);
  // The bought letter may have been the last one needed; then FinishWord has already played its
  // own sound.
  if (!TrySolve()) AudioManager::Play("glass1", 1);
  Vibro::TapPeekVibrate();
}

// The price is the same however many letters are still open. The word's own letters are recorded
// rather than the slots', so a word longer than the row is solved in full too.
void InputScreen::BuyWord() {
  if (!taking_ || Progress::CheckSolved(word.letters)) return;
  if (!UserData::Currency::CanBuy(PRICE_WORD)) {
    if (MenuManager* menu = MenuManager::Instance()) menu->OpenScreen(ScreenType::Store, true);
    return;
  }
  // Before MarkSolved, since a solved slot takes no more text.
  for (size_t i = 0; i < letters.size(); ++i)
    letters[i]->Input(word.letters[i].Value());
  {
    UserData::OneSave once;
    MarkSolved(word.letters);
    UserData::Currency::CurrencySpend(PRICE_WORD);
  }
  LogEvent::HintWord(word);
  FinishWord();
  Vibro::TapPeekVibrate();
}

// Typing is left alone while a popup, a hint or another screen is in front.
void InputScreen::Update() {
  if (!shows || !taking_) return;
  if (PopupManager* popups = PopupManager::Instance(); popups && popups->Opened()) return;
  if (MessageManager* hint = MessageManager::Instance(); hint && hint->Showing()) return;
  if (MenuManager* menu = MenuManager::Instance(); menu && menu->Current() != ScreenType::Input) return;
  const Input& in = engine().input();
  // A language outside the list gives no keyboard: typed letters are then ignored, but Backspace
  // still works.
  const int language = static_cast<int>(Progress::Language);
  const Keyboard* keyboard = language >= 1 && static_cast<size_t>(language) <= keyboards.size()
                                 ? keyboards[static_cast<size_t>(language - 1)]
                                 : nullptr;
  if (keyboard && !in.TypedText().empty()) {
    for (char16_t c : text::Utf8ToUtf16(in.TypedText())) {
      const char16_t key = text::ToUpper(c);
      // Only the letters of the crossword's language: a Latin key on a Cyrillic crossword does nothing.
      if (keyboard->HasKey(key)) InputKey(key);
      // One of the letters finished the word; the rest of the typed text is dropped.
      if (!taking_) return;
    }
  }
  if (in.KeyPressed(Key::Backspace)) {
    // A filled slot is emptied in place, otherwise the step goes back. After typing into slots 0
    // and 1, slot 2 is selected and empty: the first Backspace clears slot 1, the next one slot 0.
    InputLetterItem* selected = selectedLetterId >= 0 && selectedLetterId < static_cast<int>(letters.size())
                                    ? letters[static_cast<size_t>(selectedLetterId)]
                                    : nullptr;
    if (selected && !selected->Solved && selected->Value != u' ')
      selected->Input(u' ');
    else
      ClearLetter();
  }
}

}  // namespace strilka
