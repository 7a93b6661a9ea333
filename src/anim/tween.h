/*
 * Holds the tween kinds and the easing arithmetic they share. Most kinds pair a data struct,
 * naming the element, with options that describe a state; the start and end options are stored in
 * the tween before it is registered, and Sample mixes them through MathHelper and writes the
 * result to the element. ActionAnimUI and CustomAnimUI hand their result to a callback instead,
 * and MoveAnimUI works from one recorded placement. Nothing here advances time: a tween moves only
 * when Sample is called.
 */
#pragma once

// Tweens: a duration, a delay, an optional finish action and Sample(progress), which applies the state
// for a progress between 0 and 1. The scheduler (AnimManager) runs them.

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/types.h"
#include "platform/core/node.h"

namespace strilka {

class CanvasGroup;
class Image;

struct BaseAnimUIOptions {
  float time = 0;
  float delay = 0;  // may be negative: the tween then begins part-way through
  std::function<void()> onFinish;
};

class BaseAnimUI {
 public:
  // The names count milliseconds, the values seconds.
  static constexpr float TIME_350 = 0.35f;
  static constexpr float TIME_250 = 0.25f;
  static constexpr float TIME_150 = 0.15f;

  virtual ~BaseAnimUI() = default;
  // Not pure, so a plain BaseAnimUI can serve as a timer that changes nothing on screen and only
  // carries a finish action.
  virtual void Sample(float) {}
  BaseAnimUIOptions baseOptions;
};

enum class EasingFunction : int32_t {
  Liniar = 0,
  QuadIn = 1,
  QuadOut = 2,
  CubicIn = 3,
  CubicOut = 4,
  JumpSin = 5
};

// The easings by the names files use.
const std::vector<std::pair<const char*, EasingFunction>>& EasingNames();

// The scalar version holds the curves; the vector and colour versions apply it to each component,
// so the components keep in step.
struct MathHelper {
  // `t` is not clamped; an unknown function gives a.
  static float LerpWithFunction(float a, float b, float t, EasingFunction function) {
    float d = b - a;
    switch (function) {
      case EasingFunction::Liniar:
        return a + d * t;
      case EasingFunction::QuadIn:
        // Starts slowly: from 0 to 10, t at 0.5 gives 2.5.
        return a + d * t * t;
      case EasingFunction::QuadOut:
        // Both (a - b) and (t - 2) have their sign turned, which cancels out. From 0 to 10, t at
        // 0.5 gives 7.5.
        return a + (a - b) * t * (t - 2);
      case EasingFunction::CubicIn:
        return a + d * t * t * t;
      case EasingFunction::CubicOut:
        // t - 1 runs from -1 to 0, so its cube plus 1 runs from 0 to 1. From 0 to 10, t at 0.5
        // gives 8.75.
        return a + d * ((t - 1) * (t - 1) * (t - 1) + 1);
      case EasingFunction::JumpSin:
        // Goes there and back: b is reached at t = 0.5, and at t = 1 the value is at a again. A
        // tween with this easing therefore ends where it began, not at its end options.
        return a + d * std::sin(3.1415927f * t);
    }
    return a;
  }
  static Vec2 LerpWithFunction(Vec2 a, Vec2 b, float t, EasingFunction f) {
    return {LerpWithFunction(a.x, b.x, t, f), LerpWithFunction(a.y, b.y, t, f)};
  }
  static Vec3 LerpWithFunction(Vec3 a, Vec3 b, float t, EasingFunction f) {
    return {LerpWithFunction(a.x, b.x, t, f), LerpWithFunction(a.y, b.y, t, f),
            LerpWithFunction(a.z, b.z, t, f)};
  }
  static Rgba LerpWithFunction(Rgba a, Rgba b, float t, EasingFunction f) {
    return {LerpWithFunction(a.r, b.r, t, f), LerpWithFunction(a.g, b.g, t, f),
            LerpWithFunction(a.b, b.b, t, f), LerpWithFunction(a.a, b.a, t, f)};
  }
};

struct AnimUIOptions {};

// The element a tween drives and its easing. Reset puts the element straight into a state.
struct AnimUIData {
  EasingFunction function = EasingFunction::Liniar;
  virtual ~AnimUIData() = default;
};

// T0 is the data, T1 the options of one state. A derived tween adds only Sample, which reads these
// members, so Set has to come before the first step.
template <class T0, class T1>
class GenericAnimUI : public BaseAnimUI {
 public:
  T0 data;
  T1 options0, options1;
  GenericAnimUI& Set(BaseAnimUIOptions options, T0 d, T1 from, T1 to) {
    baseOptions = std::move(options);
    data = std::move(d);
    options0 = std::move(from);
    options1 = std::move(to);
    return *this;
  }
};

// The action gets the raw progress; any easing is up to the action itself. Whatever it captures
// must live as long as the tween may run.
class ActionAnimUI : public BaseAnimUI {
 public:
  ActionAnimUI() = default;
  ActionAnimUI(BaseAnimUIOptions options, std::function<void(float)> a) : action(std::move(a)) {
    baseOptions = std::move(options);
  }
  std::function<void(float)> action;
  void Sample(float p) override {
    if (action) action(p);
  }
};

// Group alpha.
struct AnimUIOptionsAlphaCG : AnimUIOptions {
  float alpha = 1;
};
struct AnimUIDataAlphaCG : AnimUIData {
  AnimUIDataAlphaCG() = default;
  AnimUIDataAlphaCG(const AnimUIData& from, CanvasGroup* group);
  WeakNode owner;
  CanvasGroup* canvasGroup = nullptr;
  // The group is a plain pointer that says nothing about its own lifetime, so it is reached
  // through here, where the owner node is tested first.
  CanvasGroup* Target() const { return owner ? canvasGroup : nullptr; }
  void Reset(const AnimUIOptionsAlphaCG* options);
};
class AnimUIAlphaCG : public GenericAnimUI<AnimUIDataAlphaCG, AnimUIOptionsAlphaCG> {
 public:
  void Sample(float p) override;
};

// Layout rectangle: anchored position and size.
struct AnimUIOptionsRect : AnimUIOptions {
  Vec2 position;
  // When both ends keep this default they are equal, and AnimUIRect::Sample leaves the element's
  // size alone. Reset has no such test and does set the size to 100 by 100.
  Vec2 size{100, 100};
};
struct AnimUIDataRect : AnimUIData {
  AnimUIDataRect() = default;
  AnimUIDataRect(const AnimUIData& from, Node* node);
  WeakNode rectTransform;
  void Reset(const AnimUIOptionsRect* options);
};
class AnimUIRect : public GenericAnimUI<AnimUIDataRect, AnimUIOptionsRect> {
 public:
  void Sample(float p) override;
};

// Local scale.
struct AnimUIOptionsScale : AnimUIOptions {
  Vec3 scale{1, 1, 1};
};
struct AnimUIDataScale : AnimUIData {
  AnimUIDataScale() = default;
  AnimUIDataScale(const AnimUIData& from, Node* node, bool rebuild = false);
  WeakNode transform;
  bool rebuildLayout = false;  // layout runs every frame here, so this only marks intent
  void Reset(const AnimUIOptionsScale* options);
};
class AnimUIScale : public GenericAnimUI<AnimUIDataScale, AnimUIOptionsScale> {
 public:
  void Sample(float p) override;
};

// An image's colour.
struct AnimUIDataColor : AnimUIData {
  WeakNode owner;
  // A plain pointer, to be used only after owner has been tested, as AnimUIColor::Sample does.
  Image* image = nullptr;
};
struct AnimUIOptionsColor : AnimUIOptions {
  Rgba startColor, endColor;
  EasingFunction function = EasingFunction::Liniar;
};
class AnimUIColor : public BaseAnimUI {
 public:
  AnimUIDataColor data;
  AnimUIOptionsColor options;
  void Sample(float p) override;
};

// Tweens a value of any type T that can be copied and default-constructed. The sample function
// mixes the two ends and receives the easing as an argument, so the easing has an effect only if
// that function applies it.
template <class T>
class CustomAnimUI : public BaseAnimUI {
 public:
  using SampleFn = std::function<T(const T&, const T&, float, EasingFunction)>;
  CustomAnimUI(BaseAnimUIOptions options, EasingFunction f, T from, T to, SampleFn s,
               std::function<void(T)> a)
      : function(f),
        options0(std::move(from)),
        options1(std::move(to)),
        sample(std::move(s)),
        action(std::move(a)) {
    baseOptions = std::move(options);
  }
  // Leaves both ends at T{}; SetOptions supplies the real ones before the first step.
  CustomAnimUI(BaseAnimUIOptions options, EasingFunction f, SampleFn s, std::function<void(T)> a)
      : function(f), sample(std::move(s)), action(std::move(a)) {
    baseOptions = std::move(options);
  }
  // May also be called on a running tween: the next Sample uses the new ends, at the progress
  // already reached.
  void SetOptions(T from, T to) {
    options0 = std::move(from);
    options1 = std::move(to);
  }
  void Sample(float p) override {
    if (action && sample) action(sample(options0, options1, p, function));
  }
  EasingFunction function;
  T options0{}, options1{};
  SampleFn sample;
  std::function<void(T)> action;
};

// The side is where the panel stands when it is away: OpenRight comes in from the right, HideRight
// goes out to the right.
enum class MoveAnimUIType : int32_t { OpenRight = 0, HideRight = 1, OpenLeft = 2, HideLeft = 3 };

struct MoveAnimUIOptions {
  MoveAnimUIType type = MoveAnimUIType::OpenRight;
  EasingFunction function = EasingFunction::Liniar;
};

// A rectangle's placement when the slide began: anchors, offsets, position, size delta, parent size.
struct MoveAnimUIData {
  MoveAnimUIData() = default;
  explicit MoveAnimUIData(Node& node);
  MoveAnimUIData(Node& node, bool stretched, std::vector<Vec2> vectors);
  WeakNode rectTransform;
  bool stretched = false;
  std::vector<Vec2> vectors;  // [0] anchor min, [1] anchor max, [2] offset min, [3] offset max,
                              // [4] anchored position, [5] size delta, [6] parent size
};

// The path starts or ends at the placement recorded in data, not at the panel's current one, so a
// slide begun while the panel is displaced first jumps to that path.
class MoveAnimUI : public BaseAnimUI {
 public:
  MoveAnimUIData data;
  MoveAnimUIOptions options;
  void Sample(float p) override;
};

}  // namespace strilka
