/*
 * Applies tweens to UI elements and records what they need. The data structs hold a weak handle to
 * the node, and Sample and Reset test it first, so they do nothing once the element is gone.
 * Sample works out the value from the stored ends at each call, not from the element's current
 * one, so steps may be skipped without the result drifting.
 */
#include "anim/tween.h"

#include "platform/ui/widgets.h"

namespace strilka {

// A new easing needs an entry here as well as a case in MathHelper. The spellings are those used
// in files, so changing one would stop it from matching.
const std::vector<std::pair<const char*, EasingFunction>>& EasingNames() {
  static const std::vector<std::pair<const char*, EasingFunction>> names = {
      {"Liniar", EasingFunction::Liniar},     {"QuadIn", EasingFunction::QuadIn},
      {"QuadOut", EasingFunction::QuadOut},   {"CubicIn", EasingFunction::CubicIn},
      {"CubicOut", EasingFunction::CubicOut}, {"JumpSin", EasingFunction::JumpSin}};
  return names;
}
namespace {

bool Differ(Vec2 a, Vec2 b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  // Comparing the squared length spares a root: 1e-10 stands for a distance of 0.00001.
  return dx * dx + dy * dy >= 1e-10f;
}

Vec2 ParentSize(const Node& n) {
  return n.parent() ? n.parent()->rect.Size() : Vec2{};
}

}  // namespace

AnimUIDataAlphaCG::AnimUIDataAlphaCG(const AnimUIData& from, CanvasGroup* group) : canvasGroup(group) {
  function = from.function;
  if (group) owner = group->node().Weak();
}

// Null options apply a default state, here full alpha; the other Reset methods do likewise with
// their own defaults.
void AnimUIDataAlphaCG::Reset(const AnimUIOptionsAlphaCG* options) {
  if (CanvasGroup* g = Target()) g->alpha = options ? options->alpha : 1;
}

void AnimUIAlphaCG::Sample(float p) {
  if (CanvasGroup* g = data.Target())
    g->alpha = MathHelper::LerpWithFunction(options0.alpha, options1.alpha, p, data.function);
}

AnimUIDataRect::AnimUIDataRect(const AnimUIData& from, Node* node) {
  function = from.function;
  if (node) rectTransform = node->Weak();
}

void AnimUIDataRect::Reset(const AnimUIOptionsRect* options) {
  Node* n = rectTransform.get();
  if (!n) return;
  n->rect.anchoredPosition = options ? options->position : Vec2{0, 0};
  n->rect.SetSize(options ? options->size : Vec2{100, 100}, ParentSize(*n));
}

void AnimUIRect::Sample(float p) {
  Node* n = data.rectTransform.get();
  if (!n) return;
  // Equal ends leave that value alone, so one tween may drive the position or the size only.
  if (Differ(options0.position, options1.position)) {
    n->rect.anchoredPosition =
        MathHelper::LerpWithFunction(options0.position, options1.position, p, data.function);
  }
  // The parent's size is read at each step, so a parent resized during the tween is taken into
  // account.
  if (Differ(options0.size, options1.size)) {
    n->rect.SetSize(MathHelper::LerpWithFunction(options0.size, options1.size, p, data.function),
                    ParentSize(*n));
  }
}

AnimUIDataScale::AnimUIDataScale(const AnimUIData& from, Node* node, bool rebuild) : rebuildLayout(rebuild) {
  function = from.function;
  if (node) transform = node->Weak();
}

void AnimUIDataScale::Reset(const AnimUIOptionsScale* options) {
  if (Node* n = transform.get()) n->rect.localScale = options ? options->scale : Vec3{1, 1, 1};
}

void AnimUIScale::Sample(float p) {
  if (Node* n = data.transform.get()) {
    n->rect.localScale = MathHelper::LerpWithFunction(options0.scale, options1.scale, p, data.function);
  }
}

void AnimUIColor::Sample(float p) {
  if (data.owner && data.image) {
    // The easing is the one in options; the one that data inherits plays no part.
    data.image->color =
        MathHelper::LerpWithFunction(options.startColor, options.endColor, p, options.function);
  }
}

MoveAnimUIData::MoveAnimUIData(Node& node) : rectTransform(node.Weak()) {
  const RectTransform& r = node.rect;
  stretched = Differ(r.anchorMin, r.anchorMax);
  Vec2 size = r.Size();
  Vec2 offsetMin{r.anchoredPosition.x - r.pivot.x * size.x, r.anchoredPosition.y - r.pivot.y * size.y};
  Vec2 offsetMax{offsetMin.x + r.sizeDelta.x, offsetMin.y + r.sizeDelta.y};
  vectors = {r.anchorMin,        r.anchorMax, offsetMin,       offsetMax,
             r.anchoredPosition, r.sizeDelta, ParentSize(node)};
}

MoveAnimUIData::MoveAnimUIData(Node& node, bool stretched_, std::vector<Vec2> vectors_)
    : rectTransform(node.Weak()), stretched(stretched_), vectors(std::move(vectors_)) {}

void MoveAnimUI::Sample(float p) {
  Node* n = data.rectTransform.get();
  // A default-constructed data has no vectors, and the panel then stays where it is.
  if (!n || data.vectors.size() < 7) return;
  bool hide = options.type == MoveAnimUIType::HideRight || options.type == MoveAnimUIType::HideLeft;
  // q is how far out the panel is: 0 at rest, 1 a whole parent width away. Hiding runs it up and
  // opening runs it down, so an opening slide lands on the recorded position. The easing acts on
  // q, which makes opening the reverse of hiding.
  float q = hide ? p : 1 - p;
  Vec2 direction;
  if (options.type == MoveAnimUIType::OpenRight || options.type == MoveAnimUIType::HideRight)
    direction = {1, 0};
  if (options.type == MoveAnimUIType::OpenLeft || options.type == MoveAnimUIType::HideLeft)
    direction = {-1, 0};
  const Vec2 base = data.vectors[4], parent = data.vectors[6];
  // With HideRight, QuadOut, a parent 540 wide and p at 0.5, the panel stands 405 to the right of
  // its recorded x.
  n->rect.anchoredPosition = {
      base.x + MathHelper::LerpWithFunction(0.0f, direction.x * parent.x, q, options.function),
      base.y + MathHelper::LerpWithFunction(0.0f, direction.y * parent.y, q, options.function)};
}

}  // namespace strilka
