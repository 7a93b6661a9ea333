#include "anim/anim_seq.h"

#include <algorithm>

#include "platform/scene_file.h"

namespace strilka {
namespace {

EasingFunction ReadEasing(const Settings& s) {
  static const std::pair<const char*, EasingFunction> names[] = {
      {"Liniar", EasingFunction::Liniar},     {"QuadIn", EasingFunction::QuadIn},
      {"QuadOut", EasingFunction::QuadOut},   {"CubicIn", EasingFunction::CubicIn},
      {"CubicOut", EasingFunction::CubicOut}, {"JumpSin", EasingFunction::JumpSin}};
  std::string v = s.String("function", "Liniar");
  for (const auto& [name, f] : names) {
    if (v == name) return f;
  }
  s.Fail("\"function\" must be Liniar, QuadIn, QuadOut, CubicIn, CubicOut or JumpSin");
}

template <class T>
void Register(const char* name) {
  ComponentRegistry::Register(name, [] { return std::make_unique<T>(); });
}

}  // namespace

void RegisterAnimComponents() {
  Register<AnimItemAlphaCG>("AnimItemAlphaCG");
  Register<AnimItemRect>("AnimItemRect");
  Register<AnimItemScale>("AnimItemScale");
  Register<AnimSeq>("AnimSeq");
  Register<AnimSeqGroup>("AnimSeqGroup");
  Register<ColorAnimUIItem>("ColorAnimUIItem");
  Register<AnimManager>("AnimManager");
}

// Items drive the element of their own object unless told otherwise.
void AnimItemAlphaCG::Configure(const Settings& s, SceneBuild& build) {
  BaseAnimItem::Configure(s, build);
  baseData.function = ReadEasing(s);
  hardAnim = s.Bool("hardAnim", hardAnim);
  optionsIn.alpha = s.Float("in", 1);
  optionsOut.alpha = s.Float("out", 0);
}
void AnimItemAlphaCG::Awake() {
  if (!baseData.canvasGroup) baseData = AnimUIDataAlphaCG(baseData, node().GetComponent<CanvasGroup>());
}
AnimUIOptionsAlphaCG AnimItemAlphaCG::CalculateOptions() {
  AnimUIOptionsAlphaCG o;
  if (CanvasGroup* g = baseData.Target()) o.alpha = g->alpha;
  return o;
}

void AnimItemRect::Configure(const Settings& s, SceneBuild& build) {
  BaseAnimItem::Configure(s, build);
  baseData.function = ReadEasing(s);
  hardAnim = s.Bool("hardAnim", hardAnim);
  optionsIn.position = s.GetVec2("inPosition", optionsIn.position);
  optionsIn.size = s.GetVec2("inSize", optionsIn.size);
  optionsOut.position = s.GetVec2("outPosition", optionsOut.position);
  optionsOut.size = s.GetVec2("outSize", optionsOut.size);
  positionOnly_ = !s.Has("inSize") && !s.Has("outSize");
}
void AnimItemRect::PlayAnim(PlayAnimType type, BaseAnimUIOptions baseOptions) {
  if (positionOnly_) {
    if (Node* n = baseData.rectTransform.get()) optionsIn.size = optionsOut.size = n->rect.Size();
  }
  AnimItem::PlayAnim(type, std::move(baseOptions));
}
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

void AnimItemScale::Configure(const Settings& s, SceneBuild& build) {
  BaseAnimItem::Configure(s, build);
  baseData.function = ReadEasing(s);
  hardAnim = s.Bool("hardAnim", hardAnim);
  Vec2 in = s.GetVec2("in", {1, 1}), out = s.GetVec2("out", {0, 0});
  optionsIn.scale = {in.x, in.y, 1};
  optionsOut.scale = {out.x, out.y, 1};
}
void AnimItemScale::Awake() {
  if (!baseData.transform) baseData = AnimUIDataScale(baseData, &node());
}
AnimUIOptionsScale AnimItemScale::CalculateOptions() {
  AnimUIOptionsScale o;
  if (Node* n = baseData.transform.get()) o.scale = n->rect.localScale;
  return o;
}

void AnimSeq::Configure(const Settings& s, SceneBuild& build) {
  Component::Configure(s, build);
  animTime = s.Float("animTime", animTime);
  animDelay = s.Float("animDelay", animDelay);
  extra = s.Bool("extra", extra);
  animDelayIn = s.Float("animDelayIn", animDelayIn);
  animDelayOut = s.Float("animDelayOut", animDelayOut);
  // Each entry names a node; every animation item on it belongs to the sequence.
  build.RefComponents<BaseAnimItem>(s, "animItems", &animItems);
}

void AnimSeq::PlayAnim(PlayAnimType type, BaseAnimUIOptions bo) {
  if (animItems.empty()) {
    if (bo.onFinish) bo.onFinish();
    return;
  }
  for (size_t i = 0; i < animItems.size(); ++i) {
    if (!animItems[i]) continue;
    BaseAnimUIOptions o{bo.time, bo.delay, i == 0 ? bo.onFinish : nullptr};
    animItems[i]->PlayAnim(type, std::move(o));
  }
}

void AnimSeq::PlayAnim(PlayAnimType type, std::function<void()> onFinish) {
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

void AnimSeqGroup::Configure(const Settings& s, SceneBuild& build) {
  Component::Configure(s, build);
  timePerAnim = s.Float("timePerAnim", timePerAnim);
  delayBase = s.Float("delayBase", delayBase);
  delayPerAnim = s.Float("delayPerAnim", delayPerAnim);
  reverseOut = s.Bool("reverseOut", reverseOut);
  build.RefComponents<AnimSeq>(s, "animSeqs", &animSeqs);
}

void AnimSeqGroup::PlayAnim(PlayAnimType type, std::function<void()> onFinish) {
  PlayAnim(type, static_cast<int>(animSeqs.size()), std::move(onFinish));
}

void AnimSeqGroup::PlayAnim(PlayAnimType type, int count, std::function<void()> onFinish) {
  int k = std::min(std::max(count, 0), static_cast<int>(animSeqs.size()));
  for (int i = 0; i < k; ++i) {
    int pick = type == PlayAnimType::Out && reverseOut ? k - 1 - i : i;
    AnimSeq* seq = animSeqs[static_cast<size_t>(pick)];
    BaseAnimUIOptions bo{timePerAnim, delayBase + delayPerAnim * static_cast<float>(i),
                         i == k - 1 ? onFinish : nullptr};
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
  if (AnimManager* m = AnimManager::Instance()) m->RegisterAnim(Id(), tween);
}

}  // namespace strilka
