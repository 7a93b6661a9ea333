#pragma once

// The level list: one page per stage in a circular carousel, each a scrolled column of level items that
// show open or locked, the score, and whether the crossword's file is on the device or downloading.

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "anim/tween.h"
#include "model/cross_id.h"
#include "platform/core/pointer.h"
#include "runtime/pool.h"
#include "screens/navigation.h"

namespace strilka {

class ActionAnimUI;
class CanvasGroup;
class Image;
class ScrollRect;

class LevelItem : public Component, public IPoolItem {
 public:
  Node* goOpen = nullptr;
  Node* goClose = nullptr;
  Button* button = nullptr;
  Image* imPanel = nullptr;
  Text* textLevel = nullptr;
  Text* textScore = nullptr;
  Text* textScoreSide = nullptr;
  Image* imSolved = nullptr;
  Image* imLock = nullptr;
  Image* imFile = nullptr;
  Image* imLoadButton = nullptr;
  Text* textLoadProgress = nullptr;
  Button* buttonLoad = nullptr;

  strilka::CrossId CrossId;

  std::string itemType() const override { return "LevelItem"; }
  void RegisterItem(int count) override;
  void ResetItem() override;

  void Init(const strilka::CrossId& crossId, std::function<void(const strilka::CrossId&)> onSelect);
  void ReBuild() { SubInit(); }
  void Refresh() { RefreshTextScore(); }
  void SubInit();
  void RefreshTextScore();
  void RefreshFileStatus();
  void OnClick();
  void OnLoadClick();
  void LoadCross();
  void OnLoadCross();
  void ValidateFileProgress();
  bool Locked() const { return locked_; }
  void OnEnable() override;
  void OnDestroy() override;
  // The row that shows the crossword now, if any.
  static LevelItem* Showing(const strilka::CrossId& crossId);
  static void DeclareProperties(Props<LevelItem>& p);

 private:
  Routine LoadProgress();
  void StartProgress();
  void FollowDownload();
  void Forget();
  // A download started from a row ended: on whichever row shows it now, or on none.
  static void LoadEnded(const strilka::CrossId& crossId);
  static void LoadFailed(const strilka::CrossId& crossId);
  // The stored letters checked against a new file, and the cached copy let go.
  static void Validate(const strilka::CrossId& crossId);
  static inline std::unordered_map<strilka::CrossId, LevelItem*> shown_;
  std::function<void(const strilka::CrossId&)> onSelect_;
  bool locked_ = false;
  bool loading_ = false;  // the progress display runs
};

// One page of the carousel.
class DraggedListItem : public Component {
 public:
  CanvasGroup* canvasGroup = nullptr;
  Node* Content = nullptr;
  Vec2 sidePos{900, 0};
  float sideScale = 0.8f;
  float sideAlpha = 0;
  EasingFunction easing = EasingFunction::QuadOut;
  int index = 0;
  int dragSide = 0;

  void SetIndex(int i) { index = i; }
  void Interact(bool on);
  void Drag(float value);
  static void DeclareProperties(Props<DraggedListItem>& p);
};

// The circular carousel of stage pages; horizontal drags change the page, vertical ones scroll it.
class DraggedList : public Component, public PointerHandler {
 public:
  std::vector<DraggedListItem*> draggedList;
  ScrollRect* scrollRect = nullptr;
  Button* buttonRight = nullptr;
  Button* buttonLeft = nullptr;
  std::vector<Image*> lerpIms;
  float dragScale = 0.4f;
  float dragNext = 0.4f;
  float animTime = 0.4f;

  int midIndex = 0;
  DraggedListItem* itemMid = nullptr;
  DraggedListItem* itemLeft = nullptr;
  DraggedListItem* itemRight = nullptr;
  std::shared_ptr<ActionAnimUI> anim;
  int64_t animId = 0;
  bool negativeAnimProgress = false;
  bool firstDrag = false, vertDrag = false;
  Vec2 enterPos, lastPos;
  float dragSpace = 0;

  unsigned PointerEvents() const override { return kBeginDrag | kDrag | kEndDrag | kScroll; }
  void OnBeginDrag(PointerEvent& e) override;
  void OnDrag(PointerEvent& e) override;
  void OnEndDrag(PointerEvent& e) override;
  void OnScroll(PointerEvent& e) override;
  void Start() override;
  void Update() override;
  static void DeclareProperties(Props<DraggedList>& p);

  void RefreshPages();
  void LayOut(float t);
  void Release(float t);
  void Swap(bool next);
  bool Animating() const { return animating_; }
  // A page number wrapped into the pages there are.
  int Wrap(int i) const;

 private:
  void PageChange();
  void Finish(bool changed);
  bool animating_ = false;
  bool horizontal_ = false;
  float dragT_ = 0;
};

class LevelsScreen : public BaseScreen {
 public:
  std::vector<DraggedListItem*> draggedItems;  // one page per stage
  Text* textStage = nullptr;                   // the name of the stage in the middle
  // Item i of a stage for crossword i; only the rows in view (and one either side) have an item, the
  // others are null, so that a stage of hundreds costs what its visible rows cost.
  std::map<int, std::vector<LevelItem*>> levelItems;
  bool refreshPosY = false;
  static constexpr float kRowHeight = 340;
  static constexpr float kPaddingTop = 30, kPaddingBottom = 60, kItemHeight = 300;

  ScreenType type() const override { return ScreenType::Levels; }
  void Init() override;
  void OnShow() override;
  void OnLanguageChange() override;
  void OnColorChange() override;
  void OnDestroy() override;
  void RefreshList();
  void RefreshPosY();
  void OnLevelSelect(const CrossId& crossId);
  // The row a page of `n` items is scrolled to with `solved` crosswords of its stage solved.
  static int ScrollRow(int n, int solved);
  void Update() override;
  // Gives the rows of page `stage` that are in view their items, and takes them from rows out of view.
  void Materialise(int stage);
  static void DeclareProperties(Props<LevelsScreen>& p);

 private:
  void Build();
  void Release(int stage);
  int infoSubscription_ = 0;
};

}  // namespace strilka
