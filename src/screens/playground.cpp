/*
 * Plays one crossword: shows its board, passes a chosen word to word entry and runs the win
 * sequence into the next puzzle. OnShow is the hub: on each return it either refreshes the letters
 * or, for another crossword, rebuilds the board. It compares solved, the state last seen here,
 * with Progress::CrosswordSolved and starts Win when that has turned true. Win opens a popup whose
 * callback is OnNext, and Next selects the following id and shows the screen again. In a wide
 * window Hide can leave the board drawn next to word entry, a state marked by beside_.
 */
#include "screens/playground.h"

#include "anim/anim_manager.h"
#include "anim/tween.h"
#include "content/cached_data.h"
#include "economy/ads_manager.h"
#include "gameplay/log_event.h"
#include "model/res_helper.h"
#include "model/text_helper.h"
#include "platform/base/log.h"
#include "platform/core/routine.h"
#include "platform/services/preferences.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/wide_rect.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/audio_manager.h"
#include "runtime/invoker.h"
#include "screens/input_screen.h"
#include "screens/localization.h"
#include "screens/message_manager.h"
#include "screens/popups.h"
#include "screens/win_popup.h"

namespace strilka {
void Playground::DeclareProperties(Props<Playground>& p) {
  p.Base<Component>();
  p.Add("board", &Playground::board);
  p.Add("textCrossId", &Playground::textCrossId);
  p.Add("textScore", &Playground::textScore);
  p.Add("buttonAd", &Playground::buttonAd);
  p.Add("rectsBoard", &Playground::rectsBoard);
}

void Playground::Awake() {
  if (instance_ && instance_ != this) {
    engine().Destroy(node());
    return;
  }
  instance_ = this;
}

void Playground::OnDestroy() {
  BaseScreen::OnDestroy();
  if (instance_ == this) instance_ = nullptr;
}

void Playground::Init() {
  if (buttonAd) buttonAd->onClick.Add([this] { OnAd(); });
  anim =
      std::make_shared<ActionAnimUI>(BaseAnimUIOptions{0.25f, 0, nullptr}, [this](float t) { SampleWin(t); });
  animId = AnimManager::NextId();
  if (board) {
    board->progress = &letters_;
    board->onQuestion = [this](Vec2i, const Word* word) {
      // winning_ keeps words from opening until Win has reached its popup.
      if (word && !winning_) ShowInput(*word);
    };
  }
}

void Playground::OnShow() {
  beside_ = false;
  if (!WinPopup::TryHardRate()) TryLoadWinAd();
  CachedData::TryLoadNext();
  if (buttonAd) buttonAd->node().SetActive(true);
  const Crossword* crossword = CachedData::Crossword();
  if (!crossword && CachedData::CrosswordId.Language != Language::NONE) crossword = Reselect();
  if (!crossword || !board) {
    engine_log::Error("[Playground] [OnShow] : no crossword selected");
    return;
  }
  // The same crossword with no rebuild requested, as after word entry: the board is kept, and only
  // letters and score are refreshed.
  if (!CachedData::ShouldUpdateBoard && CachedData::CrosswordId.Hash() == lastCrosswordId.Hash()) {
    board->UpdateLetters();
    if (textScore) textScore->SetText(Progress::CrosswordScore.Text());
    // solved holds the value from the last visit, so a crossword that was already solved when
    // opened does not play its win again.
    if (!solved) {
      if (Progress::CrosswordSolved) {
        // Win lifts this block once it has tried to open its popup.
        if (MenuManager* menu = MenuManager::Instance()) menu->Block(true);
        StartRoutine(Win());
      } else {
        TryShowIAd();
      }
    }
    JustSolvedWord = false;
    return;
  }
  TryShowIAd();
  // Cleared after TryShowIAd, which reads it, so one solved word leads to one ad attempt at most.
  JustSolvedWord = false;
  board->Init(*crossword);
  board->SetCrossword(crossword->words, CachedData::Images());
  lastCrosswordId = CachedData::CrosswordId;
  CachedData::ShouldUpdateBoard = false;
  if (textCrossId)
    textCrossId->SetText(Localization::StageTitle(lastCrosswordId.Stage) + " " +
                         std::to_string(lastCrosswordId.Id + 1));
  if (textScore) textScore->SetText(Progress::CrosswordScore.Text());
  solved = Progress::CrosswordSolved;
  LogEvent::CrossOpened();
  MessageManager::Offer(TutorId::CROSS);
  // The board's labels and pictures are laid out and rasterised now, while the screen change is under
  // way, rather than all in the first frame that shows them.
  engine().WarmDrawing(node());
}

const Crossword* Playground::Reselect() {
  // The crossword in play was let go (its file was replaced): read it again, or leave for the level list.
  try {
    CachedData::SelectCrossword(CachedData::CrosswordId);
    return CachedData::Crossword();
  } catch (const std::exception& e) {
    engine_log::Error(std::string("[Playground] [OnShow] : ") + e.what());
  }
  // Not from inside the screen change that is showing this screen.
  if (Invoker* invoker = Invoker::Instance()) invoker->DelayAction([] { Playground::LeaveToList(); }, 0);
  return nullptr;
}

void Playground::LeaveToList() {
  MenuManager* menu = MenuManager::Instance();
  // Checked when the delayed action runs, because the player may have left this screen in the
  // meantime.
  if (menu && menu->Current() == ScreenType::Playground) menu->Back();
}

// Undoes the shrinking by SampleWin, so the next showing starts at full size.
void Playground::OnHide() {
  for (Node* r : rectsBoard) {
    if (!r) continue;
    r->rect.localScale = {1, 1, 1};
    r->rect.anchoredPosition = {0, 0};
  }
}

void Playground::Hide() {
  // The screen already counts as hidden here, so BaseScreen::Hide would return early and leave the
  // canvas on. OpenScreen calls Hide on each change, which is how this branch is reached.
  if (beside_) {
    // Another screen than word entry: the board goes too.
    beside_ = false;
    if (canvas) canvas->SetEnabled(false);
    return;
  }
  if (!openingInput_ || !shows || !WideRect::Wide(node().rect.Size())) return BaseScreen::Hide();
  // Hidden as a screen (no input; shown again, it refreshes as after any word entry), still drawn.
  if (graphicRaycaster) graphicRaycaster->SetEnabled(false);
  shows = false;
  beside_ = true;
  OnHide();
}

void Playground::Update() {
  // The window became narrow while word entry was open: word entry alone.
  if (beside_ && !WideRect::Wide(node().rect.Size())) {
    beside_ = false;
    if (canvas) canvas->SetEnabled(false);
  }
}

void Playground::ShowInput(const Word& word) {
  MenuManager* menu = MenuManager::Instance();
  if (!menu) return;
  // Raised just around OpenScreen, which calls Hide on this screen before returning; Hide reads
  // the flag to tell word entry from other destinations.
  openingInput_ = true;
  BaseScreen* top = menu->OpenScreen(ScreenType::Input, true);
  openingInput_ = false;
  if (auto* input = dynamic_cast<InputScreen*>(top)) input->Show(word);
}

void Playground::Back() {
  if (MenuManager* menu = MenuManager::Instance()) menu->Back();
}

void Playground::OnNext() {
  // Ignores repeated calls while Next is under way; Next clears the flag on each of its exits.
  if (moving_) return;
  moving_ = true;
  StartRoutine(Next());
}

void Playground::TryRate() {
  const int first = RatePopup::IndexFirst;
  if (UserData::Progress::SolvedCount() < Preferences::Instance().GetInt(RatePopup::KEY, first)) return;
  if (Invoker* invoker = Invoker::Instance()) {
    invoker->DelayAction(
        [] {
          if (PopupManager* popups = PopupManager::Instance()) popups->Open<RatePopup>(3);
        },
        1.0);
  }
}

void Playground::TryShowIAd() {
  // Tested now to avoid a pointless delay, and again when the delay ends.
  if (!JustSolvedWord || !AdsManager::AdI_Play()) return;
  // The ad objects may be gone by the time the delay has passed.
  if (Invoker* invoker = Invoker::Instance()) {
    invoker->DelayAction(
        [] {
          if (AdsManager::IAdInterstitial* ad = AdsManager::AdI_Play()) ad->TryShow();
        },
        0.4);
  }
}

void Playground::TryLoadWinAd() {
  const DataCrosswordScore& score = Progress::CrosswordScore;
  // Also guards the division below.
  if (score.ScoreMax == 0) return;
  // A score of 9 out of 20 is 0.45 and refreshes the ad ahead of the win; 5 out of 20 is 0.25 and
  // does not.
  if (static_cast<float>(score.Score) / static_cast<float>(score.ScoreMax) > 0.4f) {
    if (AdsManager::IAdRewarded* ad = AdsManager::AdR_Win()) ad->Refresh();
  }
}

void Playground::OnAd() {
  AdsManager::IAdRewarded* ad = AdsManager::AdR_Store();
  // If no ad can be shown, the player gets the popup instead of a button that seems dead.
  if (ad && ad->TryShow()) {
    LogEvent::WatchVideoAd("Playground");
    return;
  }
  if (PopupManager* popups = PopupManager::Instance()) {
    if (auto* info = popups->Open<InfoPopup>(1)) info->SetNoVideo();
  }
}

void Playground::SampleWin(float progress) {
  // The scale runs from 1 at progress 0 to 0.6 at progress 1, fastest at the start.
  const float s = MathHelper::LerpWithFunction(1, 0.6f, progress, EasingFunction::CubicOut);
  for (Node* r : rectsBoard) {
    if (r) r->rect.localScale = {s, s, 1};
  }
}

// Entered with the menu blocked by OnShow. The waits space out the board's shrinking, the popup
// and the sounds.
Routine Playground::Win() {
  winning_ = true;
  if (buttonAd) buttonAd->node().SetActive(false);
  const CrossId current = CachedData::CrosswordId;
  CachedData::AddLevelItemsToRefresh(current);
  CachedData::AddLevelItemsToRefresh(CrossId(current.Language, current.Stage, current.Id + 1));
  // Set before the first wait, so another OnShow during the sequence does not start a second Win.
  solved = true;
  LogEvent::CrossSolved();
  co_await WaitForEndOfFrame();
  co_await WaitSeconds(0.75);
  if (AnimManager* anims = AnimManager::Instance()) anims->RegisterAnim(animId, anim);
  AudioManager::Play("win0", 1);
  Vibro::TapPeekVibrate();
  co_await WaitSeconds(0.5);
  if (PopupManager* popups = PopupManager::Instance()) {
    if (auto* win = popups->Open<WinPopup>(2)) win->Set([this] { OnNext(); });
  }
  // Released even if no popup opened, or the game would stay without input.
  if (MenuManager* menu = MenuManager::Instance()) menu->Block(false);
  winning_ = false;
  AudioManager::Play("win1", 0.75f);
  Vibro::TapPeekVibrate();
  co_await WaitSeconds(0.5);
  AudioManager::Play("win2", 1);
  Vibro::TapPeekVibrate();
}

Routine Playground::Next() {
  const CrossId next(lastCrosswordId.Language, lastCrosswordId.Stage, lastCrosswordId.Id + 1);
  // After the last crossword of a stage there is no file for Id + 1, so the player goes back
  // instead.
  if (!ResHelper::HasCrossFile(next)) {
    moving_ = false;
    Back();
    co_return;
  }
  // openingInput_ is false here, so this is a full hide; the wait gives it time before the content
  // is swapped.
  Hide();
  co_await WaitSeconds(0.25);
  try {
    CachedData::SelectCrossword(next);
  } catch (const std::exception& e) {
    engine_log::Error(std::string("[Playground] [Next] : ") + e.what());
    moving_ = false;
    Show();
    Back();
    co_return;
  }
  CachedData::AddLevelItemsToRefresh(next);
  moving_ = false;
  // OnShow finds an id that differs from lastCrosswordId and builds the new board.
  Show();
}

}  // namespace strilka
