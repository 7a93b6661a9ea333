/*
 * Plays UI tweens in layers. A group starts its sequences with staggered delays, a sequence hands
 * one time and delay to its animation items, and the items for alpha, rectangle and scale hold an
 * In and an Out end state for the element they drive. Awake fills in an element that was not set,
 * and CalculateOptions reads that element's present state in the same form as the end states. The
 * finish action travels down through the same calls, attached to a single member at each level.
 * The colour item stands apart and registers its tween with AnimManager directly.
 */
#include "anim/anim_seq.h"

#include <algorithm>

namespace strilka {
namespace {

// The settings every animation item has: its easing and whether it starts from the other end state.
template <class T>
void DeclareItem(Props<T>& p) {
  p.template Base<Component>();
  p.Enum(
      "function", [](T& a) -> EasingFunction& { return a.baseData.function; }, EasingNames());
  p.Add("hardAnim", &T::hardAnim);
}

}  // namespace

// Items drive the element of their own object unless told otherwise.
void AnimItemAlphaCG::DeclareProperties(Props<AnimItemAlphaCG>& p) {
  p.Base<Component>();
  p.Enum(
      "function", [](AnimItemAlphaCG& a) -> EasingFunction& { return a.baseData.function; }, EasingNames());
  p.Add("hardAnim", &AnimItemAlphaCG::hardAnim);
  p.Add(
      "in", [](AnimItemAlphaCG& a) -> float& { return a.optionsIn.alpha; }, Range{0, 1});
  p.Add(
      "out", [](AnimItemAlphaCG& a) -> float& { return a.optionsOut.alpha; }, Range{0, 1});
}
void AnimItemAlphaCG::Awake() {
  if (!baseData.canvasGroup) baseData = AnimUIDataAlphaCG(baseData, node().GetComponent<CanvasGroup>());
}
// Without a target the options keep their default alpha.
AnimUIOptionsAlphaCG AnimItemAlphaCG::CalculateOptions() {
  AnimUIOptionsAlphaCG o;
  if (CanvasGroup* g = baseData.Target()) o.alpha = g->alpha;
  return o;
}

void AnimItemRect::DeclareProperties(Props<AnimItemRect>& p) {
  p.Base<Component>();
  p.Enum(
      "function", [](AnimItemRect& a) -> EasingFunction& { return a.baseData.function; }, EasingNames());
  p.Add("hardAnim", &AnimItemRect::hardAnim);
  p.Add("inPosition", [](AnimItemRect& a) -> Vec2& { return a.optionsIn.position; });
  p.Add("inSize", [](AnimItemRect& a) -> Vec2& { return a.optionsIn.size; });
  p.Add("outPosition", [](AnimItemRect& a) -> Vec2& { return a.optionsOut.position; });
  p.Add("outSize", [](AnimItemRect& a) -> Vec2& { return a.optionsOut.size; });
}
// Giving either size is enough to bring sizes into play; the one not given then keeps its default.
void AnimItemRect::OnSettingsRead() {
  positionOnly_ = !SettingGiven("inSize") && !SettingGiven("outSize");
}
void AnimItemRect::PlayAnim(PlayAnimType type, BaseAnimUIOptions baseOptions) {
  if (positionOnly_) {
    // Equal sizes at both ends keep the size constant through the tween. They are taken anew on
    // each play, so a size that changed since the last one is picked up.
    if (Node* n = baseData.rectTransform.get()) optionsIn.size = optionsOut.size = n->rect.Size();
  }
  AnimItem::PlayAnim(type, std::move(baseOptions));
}
// A position-only item jumps to the end position and leaves the size alone, since its stored sizes
// may be unset or left from an earlier play.
void AnimItemRect::ResetAnim(PlayAnimType type) {
  Node* n = baseData.rectTransform.get();
  if (!positionOnly_ || !n) return AnimItem::ResetAnim(type);
  if (type == PlayAnimType::In) n->rect.anchoredPosition = optionsIn.position;
  if (type == PlayAnimType::Out) n->rect.anchoredPosition = optionsOut.position;
}
void AnimItemRect::Awake() {
  if (!baseData.rectTransform) baseData = AnimUIDataRect(baseData, &node());
}
AnimUIOptionsRect AnimItemRect::CalculateOptions() {
  AnimUIOptionsRect o;
  if (Node* n = baseData.rectTransform.get()) {
    o.position = n->rect.anchoredPosition;
    // The size as the layout last computed it (width and height of the rectangle).
    o.size = n->rect.Size();
  }
  return o;
}

void AnimItemScale::DeclareProperties(Props<AnimItemScale>& p) {
  p.Base<Component>();
  p.Enum(
      "function", [](AnimItemScale& a) -> EasingFunction& { return a.baseData.function; }, EasingNames());
  p.Add("hardAnim", &AnimItemScale::hardAnim);
  // The settings carry x and y only: a pair of 0.5 and 0.5 is stored as 0.5, 0.5, 1, so z stays
  // unscaled.
  p.Computed<Vec2>(
      "in",
      [](const AnimItemScale& a) {
        return Vec2{a.optionsIn.scale.x, a.optionsIn.scale.y};
      },
      [](AnimItemScale& a, Vec2 v) {
        a.optionsIn.scale = {v.x, v.y, 1};
      });
  p.Computed<Vec2>(
      "out",
      [](const AnimItemScale& a) {
        return Vec2{a.optionsOut.scale.x, a.optionsOut.scale.y};
      },
      [](AnimItemScale& a, Vec2 v) {
        a.optionsOut.scale = {v.x, v.y, 1};
      });
}
void AnimItemScale::Awake() {
  if (!baseData.transform) baseData = AnimUIDataScale(baseData, &node());
}
AnimUIOptionsScale AnimItemScale::CalculateOptions() {
  AnimUIOptionsScale o;
  if (Node* n = baseData.transform.get()) o.scale = n->rect.localScale;
  return o;
}

void AnimSeq::DeclareProperties(Props<AnimSeq>& p) {
  p.Base<Component>();
  p.Add("animTime", &AnimSeq::animTime, Range{0, 60});
  p.Add("animDelay", &AnimSeq::animDelay, Range{-60, 60});
  p.Add("extra", &AnimSeq::extra);
  p.Add("animDelayIn", &AnimSeq::animDelayIn, Range{-60, 60});
  p.Add("animDelayOut", &AnimSeq::animDelayOut, Range{-60, 60});
  // Each entry names a node; every animation item on it belongs to the sequence.
  p.Add("animItems", &AnimSeq::animItems);
}

void AnimSeq::PlayAnim(PlayAnimType type, BaseAnimUIOptions bo) {
  // With no entries there is no tween to carry the finish action, so it runs at once, before this
  // call returns.
  if (animItems.empty()) {
    if (bo.onFinish) bo.onFinish();
    return;
  }
  for (size_t i = 0; i < animItems.size(); ++i) {
    if (!animItems[i]) continue;
    // The entries share one time and delay, and only the first gets the finish action, so it is
    // not run once per item.
    BaseAnimUIOptions o{bo.time, bo.delay, i == 0 ? bo.onFinish : nullptr};
    animItems[i]->PlayAnim(type, std::move(o));
  }
}

void AnimSeq::PlayAnim(PlayAnimType type, std::function<void()> onFinish) {
  // The direction's own delay is added only with extra set: animDelay 0.5 and animDelayOut -0.2
  // give 0.3 for Out, while In adds animDelayIn instead.
  float delay = animDelay;
  if (extra && type == PlayAnimType::Out) delay += animDelayOut;
  if (extra && type == PlayAnimType::In) delay += animDelayIn;
  PlayAnim(type, BaseAnimUIOptions{animTime, delay, std::move(onFinish)});
}

void AnimSeq::ResetAnim(PlayAnimType type) {
  for (BaseAnimItem* item : animItems) {
    if (item) item->ResetAnim(type);
  }
}

void AnimSeqGroup::DeclareProperties(Props<AnimSeqGroup>& p) {
  p.Base<Component>();
  p.Add("timePerAnim", &AnimSeqGroup::timePerAnim, Range{0, 60});
  p.Add("delayBase", &AnimSeqGroup::delayBase, Range{-60, 60});
  p.Add("delayPerAnim", &AnimSeqGroup::delayPerAnim, Range{-60, 60});
  p.Add("reverseOut", &AnimSeqGroup::reverseOut);
  p.Add("animSeqs", &AnimSeqGroup::animSeqs);
}

void AnimSeqGroup::PlayAnim(PlayAnimType type, std::function<void()> onFinish) {
  PlayAnim(type, static_cast<int>(animSeqs.size()), std::move(onFinish));
}

void AnimSeqGroup::PlayAnim(PlayAnimType type, int count, std::function<void()> onFinish) {
  // Clamping keeps the index below within animSeqs: a negative count plays nothing, and one too
  // large plays them all.
  int k = std::min(std::max(count, 0), static_cast<int>(animSeqs.size()));
  for (int i = 0; i < k; ++i) {
    // Reversal covers just the first k sequences, and delays follow play order, not index. With k
    // = 3, delayBase 0.1 and delayPerAnim 0.05, a reversed Out plays 2, 1, 0 with delays 0.1,
    // 0.15, 0.2, and sequence 0 carries the finish action.
    int pick = type == PlayAnimType::Out && reverseOut ? k - 1 - i : i;
    AnimSeq* seq = animSeqs[static_cast<size_t>(pick)];
    BaseAnimUIOptions bo{timePerAnim, delayBase + delayPerAnim * static_cast<float>(i),
                         i == k - 1 ? onFinish : nullptr};
    // This overload takes the group's time and delay as given, so the sequence's own animTime,
    // animDelay and extra delays are not used.
    if (seq) seq->PlayAnim(type, std::move(bo));
  }
}

void ColorAnimUIItem::InitColorAnimUIData() {
  ColorAnimUIData.image = node().GetComponent<Image>();
  ColorAnimUIData.owner = node().Weak();
}

void ColorAnimUIItem::PlayColorAnimUI(const AnimUIOptionsColor& options, std::function<void()> onFinish,
                                      float time) {
  if (!inited) InitColorAnimUIData();
  auto tween = std::make_shared<AnimUIColor>();
  tween->baseOptions = BaseAnimUIOptions{time, 0, std::move(onFinish)};
  tween->data = ColorAnimUIData;
  tween->options = options;
  // Playing again while a tween runs under this id replaces it, and the replaced tween's finish
  // action does not run. As the delay is 0, registering also samples the start state at once.
  if (AnimManager* m = AnimManager::Instance()) m->RegisterAnim(Id(), tween);
}

}  // namespace strilka
