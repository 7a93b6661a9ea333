/*
 * Shows the levels of the content language, one page for each stage, and lets the player open,
 * download or delete them. LevelsScreen keeps a list for each stage, indexed by level id, and
 * fills it with pooled rows just for the part in view; an entry out of view is null. Each
 * LevelItem draws its lock, score and file state, and enters itself in the shared map shown_,
 * through which a finished or failed download finds the row now showing its crossword. DraggedList
 * turns the pages as a ring with a left, a middle and a right one, and hands vertical drags to the
 * middle page's scroll. Choosing a level that has its file selects the crossword and opens the
 * playground.
 */
#include "screens/levels.h"

#include <algorithm>
#include <cmath>

#include "anim/anim_manager.h"
#include "content/cached_data.h"
#include "content/storage_helper.h"
#include "gameplay/board.h"
#include "model/loader.h"
#include "model/res_helper.h"
#include "model/text_helper.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/audio_manager.h"
#include "runtime/containers.h"
#include "runtime/invoker.h"
#include "screens/file_load_popup.h"
#include "screens/localization.h"
#include "screens/message_manager.h"
#include "screens/popups.h"

namespace strilka {
namespace {

void ShowNode(Node* n, bool on) {
  if (n) n->SetActive(on);
}
int SolvedIn(const CrossId& id) {
  return UserData::Progress::SolvedPerStage[id.LanguageId()][id.StageId()];
}

}  // namespace

// A level item.

void LevelItem::DeclareProperties(Props<LevelItem>& p) {
  p.Base<Component>();
  p.Add("goOpen", &LevelItem::goOpen);
  p.Add("goClose", &LevelItem::goClose);
  p.Add("button", &LevelItem::button);
  p.Add("imPanel", &LevelItem::imPanel);
  p.Add("textLevel", &LevelItem::textLevel);
  p.Add("textScore", &LevelItem::textScore);
  p.Add("textScoreSide", &LevelItem::textScoreSide);
  p.Add("imSolved", &LevelItem::imSolved);
  p.Add("imLock", &LevelItem::imLock);
  p.Add("imFile", &LevelItem::imFile);
  p.Add("imLoadButton", &LevelItem::imLoadButton);
  p.Add("textLoadProgress", &LevelItem::textLoadProgress);
  p.Add("buttonLoad", &LevelItem::buttonLoad);
}

// The first call sets up the shared pool from this item; later calls do nothing.
void LevelItem::RegisterItem(int count) {
  if (!PoolOf<LevelItem>::Exists()) PoolOf<LevelItem>::Setup(node(), count);
}

// Cuts the row loose from its crossword before it is used for another. An empty onSelect_ also
// tells OnEnable that the row has no crossword yet.
void LevelItem::ResetItem() {
  // The download's completion stays registered: it belongs to the download, not to this row, and
  // finds whichever row shows the crossword when it ends.
  StopAllRoutines();
  loading_ = false;
  Forget();
  if (button) button->onClick.RemoveAll();
  if (buttonLoad) buttonLoad->onClick.RemoveAll();
  onSelect_ = nullptr;
}

// The entry is erased only when it still points here: another row may have taken over the same
// crossword, and its entry must stay.
void LevelItem::Forget() {
  auto it = shown_.find(CrossId);
  if (it != shown_.end() && it->second == this) shown_.erase(it);
}

// Null when no row shows the crossword, for example when it is scrolled out of view.
LevelItem* LevelItem::Showing(const strilka::CrossId& crossId) {
  auto it = shown_.find(crossId);
  return it != shown_.end() ? it->second : nullptr;
}

// The map holds plain pointers, so a row has to leave it before it goes.
void LevelItem::OnDestroy() {
  Forget();
}

// Ties a pooled row to a crossword; it may run again on the same row, so old handlers are removed
// first.
void LevelItem::Init(const strilka::CrossId& crossId, std::function<void(const strilka::CrossId&)> onSelect) {
  // Has to run while CrossId is still the old one, since that is the key it looks up.
  Forget();
  CrossId = crossId;
  shown_[crossId] = this;
  onSelect_ = std::move(onSelect);
  if (button) {
    button->onClick.RemoveAll();
    button->onClick.Add([this] { OnClick(); });
  }
  if (buttonLoad) {
    buttonLoad->onClick.RemoveAll();
    buttonLoad->onClick.Add([this] { OnLoadClick(); });
  }
  if (imPanel) {
    if (ColorManager* colors = ColorManager::Instance())
      imPanel->SetGradient(colors->GetGradientPreset(crossId.StageId()).Get("level"));
  }
  node().rect.localScale = {1, 1, 1};
  // Ids count from 0, the player's numbers from 1.
  if (textLevel) textLevel->SetText(std::to_string(crossId.Id + 1));
  ShowPart(textLoadProgress, false);
  SubInit();
  FollowDownload();
}

// Levels open in order: a level is locked while fewer levels of its stage are solved than its id.
// With 2 solved, ids 0 to 2 are open and 3 is locked.
void LevelItem::SubInit() {
  locked_ = SolvedIn(CrossId) < CrossId.Id;
  ShowNode(goClose, locked_);
  ShowNode(goOpen, !locked_);
  if (button) button->interactable = !locked_;
  RefreshTextScore();
  RefreshFileStatus();
}

// The score is written to both texts, of which one shows: the side one once the level is solved. A
// level without a score shows dashes.
void LevelItem::RefreshTextScore() {
  const bool solved = UserData::Progress::HasSolved(CrossId);
  ShowPart(imSolved, solved);
  ShowPart(textScore, !solved);
  ShowPart(textScoreSide, solved);
  DataCrosswordScore score;
  const std::string text = UserData::Progress::TryGetScore(CrossId, score) ? score.Text() : "--/--";
  if (textScore) textScore->SetText(text);
  if (textScoreSide) textScoreSide->SetText(text);
}

void LevelItem::RefreshFileStatus() {
  ShowPart(buttonLoad, true);
  // A refresh in the middle of a download must not hide the percentage that LoadProgress is
  // showing.
  if (!loading_) ShowPart(textLoadProgress, false);
  const bool file = ResHelper::HasCrossFile(CrossId);
  const ContainerSprite& icons = Source::Icons();
  if (imLoadButton) imLoadButton->sprite = icons.Get(file ? "Cross" : "Download");
  if (imFile) imFile->sprite = icons.Get(file ? "MemoryCart" : "Cloud");
}

// With the file present the level opens; while its download is under way a tap does nothing;
// otherwise the player is asked before the download starts.
void LevelItem::OnClick() {
  if (ResHelper::HasCrossFile(CrossId)) {
    if (onSelect_) onSelect_(CrossId);
    AudioManager::Play("rollover2", 0.85f);
    Vibro::TapPopVibrate();
    return;
  }
  float progress = 0;
  if (StorageHelper::OnLoad(CrossId, progress)) return;
  PopupManager* popups = PopupManager::Instance();
  if (auto* popup = popups ? popups->Open<FileLoadPopup>(1) : nullptr)
    popup->Set(true, CrossId, [this] { LoadCross(); });
}

// The small button does the opposite of what is there: it asks before deleting a file, but starts
// a download without asking.
void LevelItem::OnLoadClick() {
  if (ResHelper::HasCrossFile(CrossId)) {
    PopupManager* popups = PopupManager::Instance();
    if (auto* popup = popups ? popups->Open<FileLoadPopup>(1) : nullptr) {
      popup->Set(false, CrossId, [this] {
        try {
          Loader::Delete(Loader::PathType::Crosswords, Loader::PatternType::bytes, CrossId.FileName());
        } catch (const std::exception& e) {
          engine_log::Error(std::string("[LevelItem] [Delete] : ") + e.what());
        }
        // Runs after a failed deletion too, so the icons show what is really stored.
        RefreshFileStatus();
      });
    }
  } else {
    float progress = 0;
    if (StorageHelper::OnLoad(CrossId, progress)) return;
    LoadCross();
  }
  AudioManager::Play("click3", 1);
  Vibro::TapPopVibrate();
}

// Starts the download. The callbacks hold the crossword's id and name instead of the row, which
// may show another level by the time they run.
void LevelItem::LoadCross() {
  const strilka::CrossId id = CrossId;
  const std::string name = id.FileName();
  // Registered before the start, so that a download which ends at once still finds its completion.
  if (Invoker* invoker = Invoker::Instance())
    invoker->Register([id] { LoadEnded(id); }, "LevelItem", "OnLoadCross", name);
  // Set by a failure that comes before the start below (offline, on this thread).
  auto failed = std::make_shared<bool>(false);
  StorageHelper::LoadCrossword(
      id,
      [name] {
        if (Invoker* i = Invoker::Instance()) i->Execute("LevelItem", "OnLoadCross", name);
      },
      [failed, id](bool offline) {
        *failed = true;
        Invoker* i = Invoker::Instance();
        if (!i) return;
        i->Execute("PopupManager", "Open.Info", offline ? "NoConnection" : "Fail");
        // The offline answer comes on the main thread: the percentage goes at once, before the popup.
        if (offline)
          LoadFailed(id);
        else
          i->DelayAction([id] { LoadFailed(id); }, 0);
      },
      true);
  // A row that is hidden by now starts no loop; OnEnable picks the download up when it is shown
  // again.
  if (!*failed && node().ActiveInHierarchy()) StartProgress();
}

// Runs when the file has arrived. The stored progress is checked against it even when no row shows
// the crossword; a row, if there is one, is redrawn as well.
void LevelItem::LoadEnded(const strilka::CrossId& crossId) {
  if (Invoker* invoker = Invoker::Instance())
    invoker->Unregister("LevelItem", "OnLoadCross", crossId.FileName());
  if (LevelItem* item = Showing(crossId)) {
    item->OnLoadCross();
  } else {
    Validate(crossId);
  }
}

void LevelItem::LoadFailed(const strilka::CrossId& crossId) {
  // The completion stays: after an offline answer the transfer is still tried, and may yet end well.
  LevelItem* item = Showing(crossId);
  if (!item) return;
  // The stopped loop does not reach its own closing lines, so they are repeated here. loading_ has
  // to be false before the refresh, or the percentage would stay.
  item->StopAllRoutines();
  item->loading_ = false;
  item->RefreshFileStatus();
  ShowPart(item->imLoadButton, true);
}

// Stops the earlier loop first, so that two of them do not write to the same text.
void LevelItem::StartProgress() {
  StopAllRoutines();
  StartRoutine(LoadProgress());
}

// Asks the store about the download every half second and ends when there is none. The percentage
// is cut, not rounded: 0.756 shows 75%.
Routine LevelItem::LoadProgress() {
  loading_ = true;
  for (;;) {
    float progress = 0;
    if (!StorageHelper::OnLoad(CrossId, progress)) break;
    // Below zero the download waits for a retry: no transfer runs, so no percentage either.
    const bool transferring = progress >= 0;
    ShowPart(imLoadButton, !transferring);
    ShowPart(textLoadProgress, transferring);
    if (textLoadProgress && transferring)
      textLoadProgress->SetText(std::to_string(static_cast<int>(progress * 100)) + "%");
    co_await WaitSeconds(0.5);
  }
  ShowPart(imLoadButton, true);
  ShowPart(textLoadProgress, false);
  loading_ = false;
  RefreshFileStatus();
}

void LevelItem::FollowDownload() {
  // Rows come and go with the scroll and the pages: a row picks up its crossword's download from the
  // store whenever it is shown.
  StopAllRoutines();
  // A loop stopped from outside leaves this flag set, so it is cleared by hand.
  loading_ = false;
  float progress = 0;
  // Language NONE marks a row that has no crossword.
  if (CrossId.Language != Language::NONE && StorageHelper::OnLoad(CrossId, progress)) {
    StartRoutine(LoadProgress());
  } else {
    ShowPart(textLoadProgress, false);
    ShowPart(imLoadButton, true);
  }
}

void LevelItem::OnEnable() {
  // A pooled row is enabled before it is given its crossword; Init follows the download then.
  if (onSelect_) FollowDownload();
}

void LevelItem::OnLoadCross() {
  ShowPart(textLoadProgress, false);
  ValidateFileProgress();
  RefreshFileStatus();
}

// A solved crossword is left as it is. Otherwise the check may have changed the progress, so the
// score is written again.
void LevelItem::ValidateFileProgress() {
  if (UserData::Progress::HasSolved(CrossId)) return;
  Validate(CrossId);
  RefreshTextScore();
}

// Fits the stored progress to the crossword's file, with or without a row on the screen. The copy
// in memory is dropped afterwards, and the board is told to update if this is the current
// crossword.
void LevelItem::Validate(const strilka::CrossId& crossId) {
  if (UserData::Progress::HasSolved(crossId)) return;
  Progress::ValidateCrosswordProgress(crossId);
  if (CachedData::CrosswordId == crossId) CachedData::ShouldUpdateBoard = true;
  CachedData::UncacheCrossword(crossId);
  // The check has made the level solved, so the next one may open: after id 4, id 5 is queued for
  // OnShow. Past the last level the queued id finds no row and does nothing.
  if (UserData::Progress::HasSolved(crossId))
    CachedData::AddLevelItemsToRefresh(strilka::CrossId(crossId.Language, crossId.Stage, crossId.Id + 1));
}

// A page.

void DraggedListItem::DeclareProperties(Props<DraggedListItem>& p) {
  p.Base<Component>();
  p.Add("canvasGroup", &DraggedListItem::canvasGroup);
  p.Add("Content", &DraggedListItem::Content);
  p.Add("sidePos", &DraggedListItem::sidePos);
  p.Add("sideScale", &DraggedListItem::sideScale, Range{0, 10});
  p.Add("sideAlpha", &DraggedListItem::sideAlpha, Range{0, 1});
  p.Enum("easing", &DraggedListItem::easing, EasingNames());
}

// RefreshPages leaves this on for the middle page alone, so the side pages take no taps.
void DraggedListItem::Interact(bool on) {
  if (canvasGroup) {
    canvasGroup->interactable = on;
    canvasGroup->blocksRaycasts = on;
  }
}

// Places the page for a drag from -1 (towards the next page) to 1 (towards the previous). p is the
// distance from the centre: 0 in the middle, 1 at the side. At -0.3 the middle page has p = 0.3 on
// its way left, the right page has p = 0.7 on its way in, and the left page, which takes no part,
// stays at 1.
void DraggedListItem::Drag(float value) {
  dragSide = value < 0 && index >= 0 ? -1 : value > 0 && index <= 0 ? 1 : 0;
  const int a = dragSide != 0 ? -dragSide : index;
  const int side = index != 0 ? a : -a;
  const float p =
      index != 0 ? 1 - static_cast<float>(dragSide) * value : static_cast<float>(dragSide) * value;
  auto lerp = [this](float from, float to, float t) {
    return MathHelper::LerpWithFunction(from, to, t, easing);
  };
  node().rect.anchoredPosition = {lerp(0, sidePos.x * static_cast<float>(side), p),
                                  lerp(0, sidePos.y * static_cast<float>(side), p)};
  const float s = lerp(1, sideScale, p);
  node().rect.localScale = {s, s, s};
  // The fade runs ahead of the movement: the side alpha is reached at p = 0.83, before the page is
  // fully aside.
  if (canvasGroup) canvasGroup->alpha = lerp(1, sideAlpha, std::clamp(1.2f * p, 0.0f, 1.0f));
}

// The carousel.

void DraggedList::DeclareProperties(Props<DraggedList>& p) {
  p.Base<Component>();
  p.Add("draggedList", &DraggedList::draggedList);
  p.Add("scrollRect", &DraggedList::scrollRect);
  p.Add("buttonRight", &DraggedList::buttonRight);
  p.Add("buttonLeft", &DraggedList::buttonLeft);
  p.Add("lerpIms", &DraggedList::lerpIms);
  p.Add("dragScale", &DraggedList::dragScale, Range{0.01, 10});
  p.Add("dragNext", &DraggedList::dragNext, Range{0, 1});
  p.Add("animTime", &DraggedList::animTime, Range{0.01, 10});
}

// The second remainder handles negative numbers: with 5 pages, -1 gives 4 and 5 gives 0. An empty
// list counts as one page, so there is no division by zero.
int DraggedList::Wrap(int i) const {
  const int n = std::max(1, static_cast<int>(draggedList.size()));
  return ((i % n) + n) % n;
}

// Opens on the stored stage. One animation object is made here and reused; Release and Swap set
// its fields anew for each change.
void DraggedList::Start() {
  dragSpace = dragScale * engine().painter().OutputSize().x;
  if (buttonRight) buttonRight->onClick.Add([this] { Swap(true); });
  if (buttonLeft) buttonLeft->onClick.Add([this] { Swap(false); });
  midIndex = Wrap(ColorManager::StoredStage());
  RefreshPages();
  anim = std::make_shared<ActionAnimUI>(BaseAnimUIOptions{0.35f, 0, nullptr}, nullptr);
  animId = AnimManager::NextId();
}

// Gives the pages around midIndex their parts and hides the others. The middle page is set last:
// with a single page, which is also its own left and right, the middle index has to win.
void DraggedList::RefreshPages() {
  if (draggedList.empty()) return;
  const int left = Wrap(midIndex - 1), right = Wrap(midIndex + 1);
  for (int i = 0; i < static_cast<int>(draggedList.size()); ++i) {
    if (!draggedList[static_cast<size_t>(i)]) continue;
    draggedList[static_cast<size_t>(i)]->node().SetActive(i == left || i == midIndex || i == right);
    draggedList[static_cast<size_t>(i)]->Interact(false);
  }
  itemLeft = draggedList[static_cast<size_t>(left)];
  itemMid = draggedList[static_cast<size_t>(midIndex)];
  itemRight = draggedList[static_cast<size_t>(right)];
  if (itemLeft) itemLeft->SetIndex(-1);
  if (itemRight) itemRight->SetIndex(1);
  if (itemMid) {
    itemMid->SetIndex(0);
    itemMid->Interact(true);
  }
  // Vertical drags go through this one scroll, so it has to move the content of the page now in
  // the middle.
  if (scrollRect && itemMid) scrollRect->content = itemMid->Content;
  if (ColorManager* colors = ColorManager::Instance()) colors->SetMidIndex(midIndex);
  LayOut(0);
}

// Puts pages, colours and images at one point of the change; drags and animations both draw
// through it.
void DraggedList::LayOut(float t) {
  // With fewer than three pages a page can be two of them: it is laid out once, as the middle.
  for (DraggedListItem* page : {itemLeft, itemRight, itemMid}) {
    if (page) page->Drag(t);
  }
  if (ColorManager* colors = ColorManager::Instance()) colors->AnimDoubleSide(t);
  // The images fade out by the half-way point and come back: alpha is 1 at t = 0, 0.5 at 0.25, 0
  // at 0.5 and 1 again at either end.
  const float a = std::fabs(std::fabs(t) - 0.5f) * 2;
  for (Image* im : lerpIms) {
    if (im) im->color = Rgba{1, 1, 1, a};
  }
}

// The direction is still open here; OnDrag settles it at the first real movement.
void DraggedList::OnBeginDrag(PointerEvent& e) {
  if (animating_) return;
  firstDrag = true;
  vertDrag = false;
  horizontal_ = false;
  enterPos = lastPos = e.position;
}

void DraggedList::OnDrag(PointerEvent& e) {
  if (animating_) return;
  lastPos = e.position;
  if (firstDrag) {
    const float dx = lastPos.x - enterPos.x, dy = lastPos.y - enterPos.y;
    // Too small a movement to tell a direction; the decision waits for the next event.
    if (dx * dx + dy * dy < 1.1f) return;
    firstDrag = false;
    // A drag turns pages only when it is at least twice as wide as it is high: 10 across and 4
    // down turns them, 10 across and 6 down scrolls. The choice holds until the drag ends.
    vertDrag = std::fabs(dx) < 2 * std::fabs(dy);
    horizontal_ = !vertDrag;
    if (vertDrag && scrollRect) {
      // The scroll gets its start at the point first touched, so the movement made before the
      // decision is not lost.
      PointerEvent begin = e;
      begin.position = enterPos;
      scrollRect->OnBeginDrag(begin);
    }
  }
  if (vertDrag) {
    if (scrollRect) scrollRect->OnDrag(e);
    return;
  }
  // The pointer is in layout units; the drag space is a part of the screen's width in pixels.
  const float pixels = (lastPos.x - enterPos.x) * engine().CanvasScale();
  // With a drag space of 500 pixels, 125 pixels to the left give -0.25. The lower bound of 1 keeps
  // the division from meeting zero.
  dragT_ = std::clamp(pixels / std::max(dragSpace, 1.0f), -1.0f, 1.0f);
  LayOut(dragT_);
}

// A vertical drag is closed in the scroll even while pages are moving. A touch that settled on no
// direction ends without a page change.
void DraggedList::OnEndDrag(PointerEvent& e) {
  if (vertDrag) {
    if (scrollRect) scrollRect->OnEndDrag(e);
    vertDrag = false;
    return;
  }
  if (!horizontal_ || animating_) return;
  horizontal_ = false;
  Release(dragT_);
}

void DraggedList::OnScroll(PointerEvent& e) {
  if (scrollRect && !animating_) scrollRect->OnScroll(e);
}

// Finishes a drag: below dragNext the pages return, from there on they change. The menu is blocked
// until Finish, which both ways reach.
void DraggedList::Release(float t) {
  MenuManager* menu = MenuManager::Instance();
  if (menu) menu->Block(true);
  animating_ = true;
  negativeAnimProgress = t < 0;
  const float sign = negativeAnimProgress ? -1.0f : 1.0f;
  anim->baseOptions.time = animTime;
  if (std::fabs(t) < dragNext) {
    // Back from where the drag left the pages, at the speed of a whole change.
    const float from = t;
    // A negative delay starts the animation part-way. Let go at 0.2 with an animTime of 0.5, the
    // delay is -0.4: p starts at 0.8 and 1 - p at 0.2, just where the pages are. The min in the
    // action keeps them from going further out than that.
    anim->baseOptions.delay = (std::fabs(t) - 1) * animTime;
    anim->action = [this, from, sign](float p) { LayOut(sign * std::min(std::fabs(from), 1 - p)); };
    anim->baseOptions.onFinish = [this] { Finish(false); };
  } else {
    // The same for going on: let go at 0.6 with an animTime of 0.5, the delay is -0.3 and p starts
    // at 0.6.
    anim->baseOptions.delay = -std::fabs(t) * animTime;
    anim->action = [this, sign](float p) { LayOut(sign * p); };
    anim->baseOptions.onFinish = [this] { Finish(true); };
    AudioManager::Play("click1", 0.5f);
  }
  if (AnimManager* anims = AnimManager::Instance())
    anims->RegisterAnim(animId, anim);
  else
    anim->baseOptions.onFinish();
}

// A whole page change without a drag, for the buttons and the arrow keys. The next page comes in
// as for a drag to the left, hence the negative sign.
void DraggedList::Swap(bool next) {
  if (animating_) return;
  if (MenuManager* menu = MenuManager::Instance()) menu->Block(true);
  animating_ = true;
  negativeAnimProgress = next;
  const float sign = next ? -1.0f : 1.0f;
  anim->baseOptions.time = animTime;
  // The animation is shared with Release, which may have left a negative delay in it.
  anim->baseOptions.delay = 0;
  anim->action = [this, sign](float p) { LayOut(sign * p); };
  anim->baseOptions.onFinish = [this] { Finish(true); };
  AudioManager::Play("click1", 0.5f);
  Vibro::TapPopVibrate();
  if (AnimManager* anims = AnimManager::Instance())
    anims->RegisterAnim(animId, anim);
  else
    anim->baseOptions.onFinish();
}

// The pages are put in their final places before drags and taps are let in again.
void DraggedList::Finish(bool changed) {
  if (changed) {
    PageChange();
  } else {
    LayOut(0);
  }
  animating_ = false;
  if (MenuManager* menu = MenuManager::Instance()) menu->Block(false);
}

// The neighbour becomes the middle page. The new parts laid out at 0 look the same as the old ones
// at the end of the change, so nothing jumps.
void DraggedList::PageChange() {
  midIndex = Wrap(midIndex + (negativeAnimProgress ? 1 : -1));
  RefreshPages();
}

void DraggedList::Update() {
  // A desktop's arrow keys turn the pages too.
  if (animating_ || !node().ActiveInHierarchy()) return;
  MenuManager* menu = MenuManager::Instance();
  if (menu && menu->Current() != ScreenType::Levels) return;
  if (PopupManager* popups = PopupManager::Instance(); popups && popups->Opened()) return;
  const Input& in = engine().input();
  // With both keys down in one frame, the running animation of the first Swap makes the second
  // return.
  if (in.KeyPressed(Key::Right)) Swap(true);
  if (in.KeyPressed(Key::Left)) Swap(false);
}

// The screen.

void LevelsScreen::DeclareProperties(Props<LevelsScreen>& p) {
  p.Base<Component>();
  p.Add("draggedItems", &LevelsScreen::draggedItems);
  p.Add("textStage", &LevelsScreen::textStage);
}

// The stage title depends on the language too, and OnColorChange is what writes it.
void LevelsScreen::OnLanguageChange() {
  RefreshList();
  OnColorChange();
}

void LevelsScreen::OnColorChange() {
  ColorManager* colors = ColorManager::Instance();
  if (!textStage || !colors) return;
  textStage->SetText(Localization::StageTitle(static_cast<Stage>(colors->Index())));
}

// Leaves two solved levels above the first open one and stops at the last four rows. Of 20 levels,
// 7 solved give row 5 and 19 solved give 16; fewer than four levels give 0.
int LevelsScreen::ScrollRow(int n, int solved) {
  return std::max(0, std::min(std::max(solved - 2, 0), n - 4));
}

void LevelsScreen::Init() {
  Build();
  // The check keeps a second Init from subscribing twice.
  if (!infoSubscription_) infoSubscription_ = CachedData::OnInfoChange.Add([this] { RefreshList(); });
}

void LevelsScreen::OnDestroy() {
  BaseScreen::OnDestroy();
  // The handler holds this screen, so it has to go with it.
  if (infoSubscription_) CachedData::OnInfoChange.Remove(infoSubscription_);
  infoSubscription_ = 0;
}

// Empties each page and sizes it for its number of levels. Rows still in the page go back to the
// pool; other children are destroyed.
void LevelsScreen::Build() {
  const Language language = Progress::Language;
  const InfoElement info = CachedData::GetInfo(language);
  for (int s = 0; s < kStageCount; ++s) {
    DraggedListItem* page =
        static_cast<size_t>(s) < draggedItems.size() ? draggedItems[static_cast<size_t>(s)] : nullptr;
    Node* content = page ? page->Content : nullptr;
    levelItems[s].clear();
    if (!content) continue;
    // Copied first, because the loop below takes children out of the page while it goes through
    // them.
    std::vector<Node*> children;
    for (const auto& child : content->children())
      children.push_back(child.get());
    for (Node* child : children) {
      if (auto* item = child->GetComponent<LevelItem>())
        PoolOf<LevelItem>::Set(*item, true);
      else
        engine().Destroy(*child);
    }
    // A negative count is treated as none, which leaves the page empty with no height.
    const int count = std::clamp(info.stageInfo[static_cast<size_t>(s)], 0, 10000);
    levelItems[s].assign(static_cast<size_t>(count), nullptr);
    // The page is as tall as all its rows; only the rows in view get items.
    content->rect.sizeDelta.y = count > 0 ? kPaddingTop + static_cast<float>(count) * kRowHeight -
                                                (kRowHeight - kItemHeight) + kPaddingBottom
                                          : 0;
    Materialise(s);
  }
  refreshPosY = true;
}

// Gives the stage's rows back but keeps the list's length, with null in each place.
void LevelsScreen::Release(int stage) {
  for (LevelItem*& item : levelItems[stage]) {
    if (item) PoolOf<LevelItem>::Set(*item, true);
    item = nullptr;
  }
}

// Matches the rows to the part of the page in view, with one spare row at each end. If padding
// were 0 and rows 200 high, an offset of 1000 and a view of 900 would give rows 4 to 10. Rows
// outside go back to the pool; rows already in place are not touched.
void LevelsScreen::Materialise(int stage) {
  if (static_cast<size_t>(stage) >= draggedItems.size() || !draggedItems[static_cast<size_t>(stage)]) return;
  DraggedListItem* page = draggedItems[static_cast<size_t>(stage)];
  Node* content = page->Content;
  std::vector<LevelItem*>& list = levelItems[stage];
  if (!content || list.empty()) return;
  const float offset = content->rect.anchoredPosition.y;
  const float view = std::max(page->node().rect.rect.height, kRowHeight);
  const int n = static_cast<int>(list.size());
  const int first = std::clamp(static_cast<int>(std::floor((offset - kPaddingTop) / kRowHeight)) - 1, 0, n);
  const int last =
      std::clamp(static_cast<int>(std::ceil((offset + view - kPaddingTop) / kRowHeight)) + 1, 0, n);
  for (int id = 0; id < n; ++id) {
    LevelItem*& item = list[static_cast<size_t>(id)];
    const bool wanted = id >= first && id < last;
    if (!wanted && item) {
      PoolOf<LevelItem>::Set(*item, true);
      item = nullptr;
    } else if (wanted && !item) {
      item = PoolOf<LevelItem>::Get(content);
      // The pool had none to give; the places left null are tried again at the next Update.
      if (!item) return;
      RectTransform& r = item->node().rect;
      r.anchorMin = r.anchorMax = {0.5f, 1};
      r.pivot = {0.5f, 1};
      // Rows hang from the top of the page, so lower ones have a more negative y.
      r.anchoredPosition = {0, -(kPaddingTop + static_cast<float>(id) * kRowHeight)};
      item->node().SetActive(true);
      item->Init(CrossId(Progress::Language, static_cast<Stage>(stage), id),
                 [this](const CrossId& c) { OnLevelSelect(c); });
    }
  }
}

// Checked each frame, since this is how the rows follow the scroll. Hidden pages are skipped and
// keep the rows they have.
void LevelsScreen::Update() {
  if (!inited) return;
  for (int s = 0; s < kStageCount && static_cast<size_t>(s) < draggedItems.size(); ++s) {
    DraggedListItem* page = draggedItems[static_cast<size_t>(s)];
    if (page && page->node().activeSelf()) Materialise(s);
  }
}

void LevelsScreen::RefreshList() {
  if (!inited && levelItems.empty()) return;
  // Before the lists are cleared: they are what leads to the rows that have to go back to the
  // pool.
  for (auto& [stage, list] : levelItems)
    Release(stage);
  levelItems.clear();
  Build();
  // When the screen is hidden, the flag set by Build leaves the scrolling to OnShow.
  if (shows) RefreshPosY();
}

// Redraws just the rows that play or a download may have changed. A row out of view is null and
// needs nothing, as Init reads its state afresh when it comes into view.
void LevelsScreen::OnShow() {
  const Language language = Progress::Language;
  const CrossId current = CachedData::CrosswordId;
  auto itemOf = [this](const CrossId& id) -> LevelItem* {
    auto it = levelItems.find(id.StageId());
    if (it == levelItems.end() || id.Id < 0 || static_cast<size_t>(id.Id) >= it->second.size())
      return nullptr;
    return it->second[static_cast<size_t>(id.Id)];
  };
  if (current.Language == language) {
    if (LevelItem* item = itemOf(current)) item->RefreshTextScore();
  }
  for (const CrossId& id : CachedData::LevelItemsToRefresh) {
    if (id.Language != language) continue;
    if (LevelItem* item = itemOf(id)) item->SubInit();
  }
  CachedData::LevelItemsToRefresh.clear();
  if (refreshPosY) RefreshPosY();
  MessageManager::Offer(TutorId::FILE);
}

// Scrolls each page to the player's place in its stage; with four levels or fewer it stays at the
// top. The rows for the new place come with the next Update.
void LevelsScreen::RefreshPosY() {
  const Language language = Progress::Language;
  const InfoElement info = CachedData::GetInfo(language);
  for (int s = 0; s < kStageCount && static_cast<size_t>(s) < draggedItems.size(); ++s) {
    DraggedListItem* page = draggedItems[static_cast<size_t>(s)];
    if (!page || !page->Content) continue;
    const int n = info.stageInfo[static_cast<size_t>(s)];
    const int k = UserData::Progress::SolvedPerStage[static_cast<int>(language)][s];
    page->Content->rect.anchoredPosition = {0,
                                            n > 4 ? static_cast<float>(ScrollRow(n, k)) * kRowHeight : 0.0f};
  }
  refreshPosY = false;
}

// The playground opens only after the crossword was selected without an error; a failure shows a
// popup and leaves the player on the levels.
void LevelsScreen::OnLevelSelect(const CrossId& crossId) {
  try {
    CachedData::SelectCrossword(crossId);
  } catch (const std::exception& e) {
    engine_log::Error(std::string("[LevelsScreen] [OnLevelSelect] : ") + e.what());
    if (PopupManager* popups = PopupManager::Instance()) {
      if (auto* info = popups->Open<InfoPopup>(1)) info->SetFail();
    }
    return;
  }
  if (MenuManager* menu = MenuManager::Instance()) menu->OpenScreen(ScreenType::Playground, true);
}

}  // namespace strilka
