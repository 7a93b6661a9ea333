#pragma once

// Animation items on UI elements (an in and an out state each), sequences that play their items
// together, and groups that start sequences one after another.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "anim/anim_manager.h"
#include "anim/tween.h"
#include "platform/core/node.h"
#include "platform/ui/widgets.h"

namespace strilka {

enum class PlayAnimType : uint8_t { None = 0, In = 1, Out = 2, Jump = 3, JumpIn = 4, JumpOut = 5 };

class BaseAnimItem : public Component {
 public:
  // The item's tween id, taken on first use and kept for the item's life.
  int64_t Id() {
    if (!hasId_) {
      id_ = AnimManager::NextId();
      hasId_ = true;
    }
    return id_;
  }
  virtual void PlayAnim(PlayAnimType type, BaseAnimUIOptions baseOptions) = 0;
  virtual void ResetAnim(PlayAnimType type) = 0;

 private:
  int64_t id_ = 0;
  bool hasId_ = false;
};

// T0: the tween kind (a GenericAnimUI<T1, T2>), T1: its data, T2: its options.
template <class T0, class T1, class T2>
class AnimItem : public BaseAnimItem {
 public:
  T1 baseData;
  T2 optionsIn, optionsOut;
  bool hardAnim = false;
  T2 options0, options1;
  bool canAnim = false;

  void PlayAnim(PlayAnimType type, BaseAnimUIOptions baseOptions) override {
    T2 start, end;
    if (type == PlayAnimType::In) {
      start = hardAnim ? optionsOut : CalculateOptions();
      end = optionsIn;
    } else if (type == PlayAnimType::Out) {
      start = hardAnim ? optionsIn : CalculateOptions();
      end = optionsOut;
    } else {
      canAnim = false;
      return;
    }
    canAnim = true;
    options0 = start;
    options1 = end;
    auto tween = std::make_shared<T0>();
    tween->Set(std::move(baseOptions), baseData, start, end);
    if (AnimManager* m = AnimManager::Instance()) m->RegisterAnim(Id(), tween);
  }
  void ResetAnim(PlayAnimType type) override {
    if (type == PlayAnimType::In) baseData.Reset(&optionsIn);
    if (type == PlayAnimType::Out) baseData.Reset(&optionsOut);
  }
  virtual T2 CalculateOptions() = 0;
};

class AnimItemAlphaCG : public AnimItem<AnimUIAlphaCG, AnimUIDataAlphaCG, AnimUIOptionsAlphaCG> {
 public:
  AnimItemAlphaCG() { optionsOut.alpha = 0; }
  AnimUIOptionsAlphaCG CalculateOptions() override;
  static void DeclareProperties(Props<AnimItemAlphaCG>& p);
  void Awake() override;
};

class AnimItemRect : public AnimItem<AnimUIRect, AnimUIDataRect, AnimUIOptionsRect> {
 public:
  AnimUIOptionsRect CalculateOptions() override;
  static void DeclareProperties(Props<AnimItemRect>& p);
  void OnSettingsRead() override;
  void Awake() override;
  // An item authored without sizes moves its element only: both states take the element's own size.
  void PlayAnim(PlayAnimType type, BaseAnimUIOptions baseOptions) override;
  void ResetAnim(PlayAnimType type) override;

 private:
  bool positionOnly_ = false;
};

class AnimItemScale : public AnimItem<AnimUIScale, AnimUIDataScale, AnimUIOptionsScale> {
 public:
  AnimItemScale() { optionsOut.scale = {0, 0, 1}; }
  AnimUIOptionsScale CalculateOptions() override;
  static void DeclareProperties(Props<AnimItemScale>& p);
  void Awake() override;
};

class AnimSeq : public Component {
 public:
  std::vector<BaseAnimItem*> animItems;
  float animTime = 1;
  float animDelay = 0;
  bool extra = false;
  float animDelayIn = 0, animDelayOut = 0;

  float DelayIn() const { return animDelay + (extra ? animDelayIn : 0); }
  virtual void PlayAnim(PlayAnimType type, BaseAnimUIOptions bo);
  virtual void PlayAnim(PlayAnimType type, std::function<void()> onFinish);
  void ResetAnim(PlayAnimType type);
  static void DeclareProperties(Props<AnimSeq>& p);
};

class AnimSeqGroup : public Component {
 public:
  std::vector<AnimSeq*> animSeqs;
  float timePerAnim = 1;
  float delayBase = 0;
  float delayPerAnim = 0;
  bool reverseOut = false;

  void PlayAnim(PlayAnimType type, std::function<void()> onFinish);
  void PlayAnim(PlayAnimType type, int count, std::function<void()> onFinish);
  static void DeclareProperties(Props<AnimSeqGroup>& p);
};

// A colour tween on the image of its own object.
class ColorAnimUIItem : public BaseAnimItem {
 public:
  AnimUIDataColor ColorAnimUIData;
  bool inited = false;
  void InitColorAnimUIData();
  void PlayColorAnimUI(const AnimUIOptionsColor& options, std::function<void()> onFinish,
                       float time = BaseAnimUI::TIME_250);
  void PlayAnim(PlayAnimType, BaseAnimUIOptions) override {}
  void ResetAnim(PlayAnimType) override {}
};

}  // namespace strilka
