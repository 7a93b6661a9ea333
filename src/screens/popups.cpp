/*
 * Runs the dialogs over the screens and fades the darkened panel behind them. PopupManager keeps
 * ordinary popups by type and opens one at a time, while copies made from prefabs go on a stack.
 * Opening shows the popup, brings in the panel and blocks the top bar; both of these stay until
 * nothing is open. PopupManager::Init has to run first, since it fills the map that the lookups
 * use. Callers set the text and action on the popup they get back from Open.
 */
#include "screens/popups.h"

#include "anim/anim_manager.h"
#include "anim/anim_seq.h"
#include "model/text_helper.h"
#include "platform/base/geometry.h"
#include "platform/core/engine.h"
#include "platform/services/device.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/text.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/audio_manager.h"
#include "runtime/containers.h"
#include "runtime/invoker.h"
#include "screens/navigation.h"
#include "screens/playground.h"

namespace strilka {
namespace {

// Lays a popup out now, so that it fits a new text before it is drawn.
void Relayout(Node& popup, Text* message) {
  // The text goes first so that the groups measure its new size. They then run in the reverse of
  // the order collected, so a group listed after its parent is laid out before it.
  if (message) message->Rebuild();
  std::vector<LayoutGroup*> groups;
  popup.GetComponentsInChildren(groups);
  for (auto it = groups.rbegin(); it != groups.rend(); ++it)
    (*it)->ForceRebuild();
}

void BlockTop(bool on) {
  if (MenuManager* menu = MenuManager::Instance()) menu->BlockTop(on);
}

}  // namespace

// Popups.

void BasePopup::Initialize(bool isStacked) {
  // Call once per popup: a second call would overwrite the subscription ids, and OnDestroy could
  // then remove only the newer ones.
  stacked_ = isStacked;
  animSeq = node().GetComponent<AnimSeq>();
  node().SetActive(false);
  languageSubscription_ = Progress::OnSelectLanguege.Add([this] { OnLanguageChange(); });
  // The subscription covers later changes, so the current language is applied by hand, and colours
  // likewise below. Both handlers therefore run before Init.
  OnLanguageChange();
  if (ColorManager* colors = ColorManager::Instance())
    colorSubscription_ = colors->OnColorChange.Add([this] { OnColorChange(); });
  OnColorChange();
  Init();
}

void BasePopup::Open() {
  // Active first: the sequence's items find their elements when they wake.
  node().SetActive(true);
  if (animSeq) animSeq->PlayAnim(PlayAnimType::In, std::function<void()>());
}

void BasePopup::Hide() {
  auto done = [this] {
    // A stacked copy serves one showing and is destroyed; an ordinary popup is switched off and
    // kept for the next Open. With an animation this waits until the out sequence ends.
    if (stacked_) {
      engine().Destroy(node());
    } else {
      node().SetActive(false);
    }
  };
  // Without an out-animation it goes at once (it would otherwise stay open for good).
  if (animSeq) {
    animSeq->PlayAnim(PlayAnimType::Out, done);
  } else {
    done();
  }
}

void BasePopup::ClickEffect() {
  if (MenuManager::playSound) MenuManager::playSound("click3", 1);
  Vibro::TapPopVibrate();
}

void BasePopup::OnDestroy() {
  if (languageSubscription_) Progress::OnSelectLanguege.Remove(languageSubscription_);
  if (ColorManager* colors = ColorManager::Instance(); colors && colorSubscription_)
    colors->OnColorChange.Remove(colorSubscription_);
  languageSubscription_ = colorSubscription_ = 0;
}

// The manager.

void PopupManager::DeclareProperties(Props<PopupManager>& p) {
  p.Base<Component>();
  p.Add("backPanel", &PopupManager::backPanel);
  p.Add("backPanelBlur", &PopupManager::backPanelBlur, Range{0, 1});
  p.Add("backPanelTint", &PopupManager::backPanelTint);
  p.Add("list", &PopupManager::list);
}

void PopupManager::Awake() {
  // A second manager removes its own node. Its OnDestroy then returns early, which leaves the
  // first one's invoker actions and instance_ in place.
  if (instance_ && instance_ != this) {
    engine().Destroy(node());
    return;
  }
  instance_ = this;
}

void PopupManager::OnDestroy() {
  if (instance_ != this) return;
  if (Invoker* invoker = Invoker::Instance()) {
    invoker->Unregister("PopupManager", "Open.Info", "Fail");
    invoker->Unregister("PopupManager", "Open.Info", "NoConnection");
    invoker->Unregister("PopupManager", "Open.Info", "NoSave");
  }
  if (saveFailedSubscription_ >= 0) UserData::OnSaveFailed.Remove(saveFailedSubscription_);
  instance_ = nullptr;
}

void PopupManager::Init() {
  for (BasePopup* popup : list) {
    if (!popup) continue;
    // One popup per concrete class: the first in the list is kept, a later one is neither
    // registered nor initialised.
    if (popups_.contains(popup->type())) {
      engine_log::Error("[PopupManager] [Init] : Popup of type " + props::KindName(popup->type().name()) +
                        " already added to popups!");
      continue;
    }
    popups_.emplace(popup->type(), popup);
    popup->Initialize(false);
  }
  if (backPanel) backPanel->node().SetActive(false);
  // One animation and one id serve both fades. ShowBack and HideBack change its delay and finish
  // callback; SampleBack works out the direction.
  anim_ = std::make_shared<ActionAnimUI>(BaseAnimUIOptions{0.15f, 0, nullptr},
                                         [this](float p) { SampleBack(p); });
  animId_ = AnimManager::NextId();
  if (Invoker* invoker = Invoker::Instance()) {
    invoker->Register(
        [this] {
          if (auto* info = Open<InfoPopup>(1)) info->SetFail();
        },
        "PopupManager", "Open.Info", "Fail");
    invoker->Register(
        [this] {
          if (auto* info = Open<InfoPopup>(1)) info->SetNoConnection();
        },
        "PopupManager", "Open.Info", "NoConnection");
    invoker->Register([this] { TellSaveProblem(); }, "PopupManager", "Open.Info", "NoSave");
    // A save fails wherever the player is (inside a win, say): the popup comes on the next pass.
    saveFailedSubscription_ = UserData::OnSaveFailed.Add([] {
      if (Invoker* i = Invoker::Instance()) i->Execute("PopupManager", "Open.Info", "NoSave");
    });
    // One that failed before the main scene was up (a folder that cannot be written to at start).
    if (UserData::LastSaveProblem() != UserData::SaveProblem::None)
      invoker->Execute("PopupManager", "Open.Info", "NoSave");
  }
}

void PopupManager::TellSaveProblem() {
  // Several retries may be waiting, one for each failed save reported while a popup was open; this
  // check ends them once the first has been told. If the problem has gone by then, nothing is
  // shown.
  if (saveProblemTold_ || UserData::LastSaveProblem() == UserData::SaveProblem::None) return;
  // Not over another popup, nor in the middle of a win (its popup comes next): a little later.
  const Playground* ground = Playground::Instance();
  if (Opened() || (ground && ground->Winning())) {
    if (Invoker* invoker = Invoker::Instance())
      invoker->DelayAction(
          [] {
            if (Invoker* i = Invoker::Instance()) i->Execute("PopupManager", "Open.Info", "NoSave");
          },
          1.0);
    return;
  }
  if (auto* info = Open<InfoPopup>(1)) {
    info->SetSaveProblem();
    saveProblemTold_ = true;
  }
}

void PopupManager::OpenInstance(BasePopup& popup, uint8_t style) {
  popup.Open();
  // The state and style are set before ShowBack, because SampleBack reads both to pick the
  // direction and the look.
  active_ = popup.type();
  opened_ = true;
  backStyle_ = style;
  ShowBack();
  BlockTop(true);
}

BasePopup* PopupManager::OpenCopy(BasePopup& popup, uint8_t style) {
  Node* parent = popup.node().parent();
  SceneSource* library = engine().sceneLibrary();
  if (!parent || !library || popup.node().prefab.empty()) {
    engine_log::Error("[PopupManager] [OpenStacked] : Popup " + popup.node().name +
                      " is not made from a prefab");
    return nullptr;
  }
  // The panel moves to the end before the copy is made, so that the copy lands above it and popups
  // already open stay below. This needs the panel to share the popups' parent.
  if (backPanel) backPanel->node().SetAsLastSibling();
  Node& copyNode = library->Instantiate(engine(), popup.node().prefab, *parent);
  BasePopup* copy = nullptr;
  for (const auto& c : copyNode.components()) {
    if (auto* p = dynamic_cast<BasePopup*>(c.get()); p && p->type() == popup.type()) copy = p;
  }
  if (!copy) {
    engine().Destroy(copyNode);
    return nullptr;
  }
  copy->Initialize(true);
  copy->Open();
  // Tested before the push, which itself makes Opened() true. A copy over an open popup keeps the
  // panel as it is, so its own style argument has no effect.
  if (!Opened()) {
    backStyle_ = style;
    ShowBack();
    BlockTop(true);
  }
  popupsStack_.push_back(copy);
  return copy;
}

void PopupManager::Hide(BasePopup& popup, std::function<void()> onFinish) {
  (void)onFinish;
  if (popup.IsStacked()) return HideStacked();
  if (opened_ && active_) {
    // Whichever popup was passed, the open one goes.
    if (auto it = popups_.find(*active_); it != popups_.end()) it->second->Hide();
    opened_ = false;
    // Copies may still be open; the panel and the block then stay until HideStacked closes the
    // last one.
    if (popupsStack_.empty()) {
      HideBack();
      BlockTop(false);
    }
  }
  active_.reset();
}

void PopupManager::Back() {
  if (!popupsStack_.empty() || !opened_ || !active_) return;
  if (auto it = popups_.find(*active_); it != popups_.end()) it->second->OnBack();
}

void PopupManager::HideStacked(std::function<void()> onFinish) {
  (void)onFinish;
  if (popupsStack_.empty()) return;
  BasePopup* top = popupsStack_.back();
  // Popped before hiding: a copy without an out-animation is destroyed inside Hide, and the stack
  // must not keep its pointer.
  popupsStack_.pop_back();
  top->Hide();
  if (!Opened()) {
    HideBack();
    BlockTop(false);
  }
  if (backPanel) {
    Node& panel = backPanel->node();
    // Puts the panel under the next copy. With ordinary popups P and Q and copies A and B the
    // order is P, Q, A, panel, B; closing B moves the panel from index 3 to 2, giving P, Q, panel,
    // A, B. After the last copy it returns to 0.
    panel.SetSiblingIndex(popupsStack_.empty() ? 0 : panel.SiblingIndex() - 1);
  }
}

void PopupManager::ShowBack() {
  if (!backPanel || !anim_) return;
  backPanel->node().SetActive(true);
  anim_->baseOptions.delay = 0;
  // Drops the callback left by an earlier HideBack, which would switch the panel off under the
  // newly opened popup.
  anim_->baseOptions.onFinish = nullptr;
  if (AnimManager* m = AnimManager::Instance()) m->RegisterAnim(animId_, anim_);
}

void PopupManager::HideBack() {
  if (!backPanel || !anim_) return;
  anim_->baseOptions.delay = 0.15f;
  anim_->baseOptions.onFinish = [this] {
    if (backPanel) backPanel->node().SetActive(false);
  };
  if (AnimManager* m = AnimManager::Instance()) m->RegisterAnim(animId_, anim_);
}

void PopupManager::SampleBack(float p) {
  if (!backPanel) return;
  // Both fades run p from 0 to 1, and it is turned round when nothing is open. With blurs {0, 0.8}
  // and style 1, p = 0.25 gives 0.2 while opening and 0.6 while closing.
  if (!Opened()) p = 1 - p;
  // A style past the end of a list falls back to entry 0, so that value does not change during the
  // fade; an empty list gives a clear tint or no blur.
  auto at = [](const auto& values, size_t i, auto fallback) {
    return i < values.size() ? values[i] : fallback;
  };
  const Rgba tint0 = at(backPanelTint, 0, Rgba{0, 0, 0, 0}), tint = at(backPanelTint, backStyle_, tint0);
  const float blur0 = at(backPanelBlur, 0, 0.0f), blur = at(backPanelBlur, backStyle_, blur0);
  backPanel->color = Lerp(tint0, tint, p);
  backPanel->material.floats["_AlphaLerp"] = blur0 + (blur - blur0) * p;
}

// The information popup.

void InfoPopup::DeclareProperties(Props<InfoPopup>& p) {
  p.Base<Component>();
  p.Add("button", &InfoPopup::button);
  p.Add("imButton", &InfoPopup::imButton);
  p.Add("buttonText", &InfoPopup::buttonText);
  p.Add("message", &InfoPopup::message);
}

bool InfoPopup::OnBack() {
  // Dismissed: the button's action (a collected bonus, say) is not taken.
  action_ = nullptr;
  if (PopupManager* m = PopupManager::Instance()) m->Hide(*this);
  ClickEffect();
  return true;
}

void InfoPopup::Init() {
  if (!button) return;
  button->onClick.Add([this] {
    // Taken out before it runs, so that it runs once per Set. The popup still counts as open at
    // this point, so a PopupManager::Open call inside the action returns null.
    std::function<void()> action = std::move(action_);
    action_ = nullptr;
    if (action) action();
    if (PopupManager* m = PopupManager::Instance()) m->Hide(*this);
    ClickEffect();
  });
}

void InfoPopup::Open() {
  BasePopup::Open();
  if (MenuManager::playSound) MenuManager::playSound("error5", 1);
}

void InfoPopup::OnLanguageChange() {
  if (buttonText) buttonText->SetText(TextHelper::Localize("OK"));
}

void InfoPopup::OnColorChange() {
  if (!imButton) return;
  if (ColorManager* colors = ColorManager::Instance())
    imButton->SetGradient(colors->ActiveGradientPreset().Get("buy word"));
}

void InfoPopup::Set(const std::string& text, std::function<void()> action) {
  if (message) message->SetText(text);
  // Replaced even by null, so that an action from an earlier message cannot run with this one.
  action_ = std::move(action);
  Relayout(node(), message);
}

void InfoPopup::SetFail() {
  Set(TextHelper::Localize("INFO.ERROR"), nullptr);
}

void InfoPopup::SetNoConnection() {
  Set(TextHelper::Localize("INFO.NOCON"), nullptr);
}

void InfoPopup::SetSaveProblem() {
  switch (UserData::LastSaveProblem()) {
    case UserData::SaveProblem::DiskFull:
      Set(TextHelper::Localize("INFO.NOSAVE.FULL"), nullptr);
      break;
    case UserData::SaveProblem::ReadOnly:
      Set(TextHelper::Localize("INFO.NOSAVE.READONLY"), nullptr);
      break;
    default:
      Set(TextHelper::Localize("INFO.NOSAVE"), nullptr);
      break;
  }
}

// The question popup.

void ActionPopup::DeclareProperties(Props<ActionPopup>& p) {
  p.Base<Component>();
  p.Add("buttonNo", &ActionPopup::buttonNo);
  p.Add("buttonYes", &ActionPopup::buttonYes);
  p.Add("textNo", &ActionPopup::textNo);
  p.Add("textYes", &ActionPopup::textYes);
  p.Add("message", &ActionPopup::message);
}

bool ActionPopup::OnBack() {
  if (PopupManager* m = PopupManager::Instance()) m->Hide(*this);
  return true;
}

void ActionPopup::Init() {
  if (buttonNo)
    buttonNo->onClick.Add([this] {
      if (PopupManager* m = PopupManager::Instance()) m->Hide(*this);
    });
}

void ActionPopup::Set(const std::string& text, std::function<void()> action) {
  Set(TextHelper::Popup::S_NO, TextHelper::Popup::S_YES, text, std::move(action));
}

// Mind the order of the labels: a single label is the Yes one, but with two the No label comes
// first.
void ActionPopup::Set(const std::string& labelYes, const std::string& text, std::function<void()> action) {
  Set(TextHelper::Popup::S_NO, labelYes, text, std::move(action));
}

void ActionPopup::Set(const std::string& labelNo, const std::string& labelYes, const std::string& text,
                      std::function<void()> action) {
  if (textNo) textNo->SetText(labelNo);
  if (textYes) textYes->SetText(labelYes);
  if (message) message->SetText(text);
  if (buttonYes) {
    // One popup serves many questions; without this, Yes would also run the actions of earlier
    // ones. With no action, Yes does nothing and the popup stays open.
    buttonYes->onClick.RemoveAll();
    if (action) buttonYes->onClick.Add(std::move(action));
  }
  Relayout(node(), message);
}

}  // namespace strilka
