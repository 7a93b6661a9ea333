/*
 * Moves the program between screens and decides what going back means. MenuManager waits for
 * start-up, initialises the screens and opens Main; from then on OpenScreen shows the wanted
 * screen, hides the other unlocked ones and fires OnScreenChange, which TopPanel uses to update
 * its back button. previousStack holds the route, and Back pops it and reopens the screen beneath
 * without pushing it again. The back button, the back key and a right swipe all lead to
 * MenuManager::Back, but only the key's path first checks for ads, popups and blocked input.
 */
#include "screens/navigation.h"

#include <cmath>

#include "anim/anim_seq.h"
#include "economy/ads_manager.h"
#include "model/text_helper.h"
#include "platform/core/engine.h"
#include "platform/services/device.h"
#include "platform/ui/ad_overlay.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/input_switch.h"
#include "platform/ui/text.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/containers.h"
#include "screens/message_manager.h"
#include "screens/popups.h"

namespace strilka {
namespace {

// Width ÷ height below which the layout follows the screen's width, the height otherwise.
constexpr float kWidthBelowAspect = 0.5525f;

// The function is taken by value, so the coroutine owns it throughout the wait.
Routine CallAfter(double seconds, std::function<void()> fn) {
  co_await WaitSeconds(seconds);
  fn();
}

}  // namespace

const char* ScreenTypeName(ScreenType t) {
  switch (t) {
    case ScreenType::None:
      return "None";
    case ScreenType::Top:
      return "Top";
    case ScreenType::Main:
      return "Main";
    case ScreenType::Levels:
      return "Levels";
    case ScreenType::Playground:
      return "Playground";
    case ScreenType::Input:
      return "Input";
    case ScreenType::Library:
      return "Library";
    case ScreenType::Pack:
      return "Pack";
    case ScreenType::Settings:
      return "Settings";
    case ScreenType::Store:
      return "Store";
  }
  return "None";
}

// Screens.

void BaseScreen::Initialize() {
  inited = false;
  // Starts as shown so that the HideHard in StartUp does not return early: that call runs OnHide
  // and resets the animation. Locked screens skip it and stay shown.
  shows = true;
  canvas = node().GetComponent<Canvas>();
  canvasGroup = node().GetComponent<CanvasGroup>();
  graphicRaycaster = node().GetComponent<InputSwitch>();
  animSeq = node().GetComponent<AnimSeq>();
  if (canvas) canvas->SetEnabled(locked());
  if (graphicRaycaster) graphicRaycaster->SetEnabled(locked());
  // Runs before Init, so an override must not rely on anything Init sets up.
  OnLanguageChange();
  languageSubscription_ = Progress::OnSelectLanguege.Add([this] { OnLanguageChange(); });
  if (ColorManager* colors = ColorManager::Instance())
    colorSubscription_ = colors->OnColorChange.Add([this] { OnColorChange(); });
  Init();
  node().SetActive(true);
  inited = true;
}

// A screen already shown ignores the call. Without an animation delay OnShow runs while shows is
// still false, so a Hide called from inside it would do nothing; a change of screen wanted there
// has to be put off.
void BaseScreen::Show() {
  if (shows) return;
  if (canvas) canvas->SetEnabled(true);
  if (graphicRaycaster) graphicRaycaster->SetEnabled(true);
  const double d = animSeq ? animSeq->DelayIn() : 0;
  if (d > 0) {
    StartRoutine(CallAfter(d, [this] { OnShow(); }));
  } else {
    OnShow();
  }
  if (animSeq) animSeq->PlayAnim(PlayAnimType::In, std::function<void()>());
  shows = true;
  // Every screen change is a chance to retry a failed load or a network that did not start.
  AdsManager::Refresh();
}

void BaseScreen::Hide() {
  if (!shows) return;
  // Input stops at once, but the canvas stays on until the out-animation ends, or the animation
  // would not be seen.
  if (graphicRaycaster) graphicRaycaster->SetEnabled(false);
  auto finish = [this] {
    if (canvas) canvas->SetEnabled(false);
    OnHide();
  };
  if (animSeq) {
    animSeq->PlayAnim(PlayAnimType::Out, finish);
  } else {
    finish();
  }
  shows = false;
}

// The variant without animation: the canvas goes off and OnHide runs before the call returns.
void BaseScreen::HideHard() {
  if (!shows) return;
  if (graphicRaycaster) graphicRaycaster->SetEnabled(false);
  if (canvas) canvas->SetEnabled(false);
  OnHide();
  if (animSeq) animSeq->ResetAnim(PlayAnimType::Out);
  shows = false;
}

void BaseScreen::Block(bool on) {
  if (graphicRaycaster) graphicRaycaster->SetEnabled(!on);
}

// An override must call this one too, or the two subscriptions would outlive the screen and call
// into a destroyed object.
void BaseScreen::OnDestroy() {
  if (languageSubscription_) Progress::OnSelectLanguege.Remove(languageSubscription_);
  if (ColorManager* colors = ColorManager::Instance(); colors && colorSubscription_)
    colors->OnColorChange.Remove(colorSubscription_);
  languageSubscription_ = colorSubscription_ = 0;
}

// The manager.

void MenuManager::DeclareProperties(Props<MenuManager>& p) {
  p.Base<Component>();
  p.Add("mainCanvasScaler", &MenuManager::mainCanvasScaler);
  p.Add("screens", &MenuManager::screens);
  p.Add("block", &MenuManager::block);
  p.Add("swipeController", &MenuManager::swipeController);
}

void MenuManager::Awake() {
  if (instance_ && instance_ != this) {
    engine().Destroy(node());
    return;
  }
  instance_ = this;
}

void MenuManager::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

void MenuManager::Start() {
  // Keeps a duplicate that Awake has rejected from running start-up a second time.
  if (instance_ == this) StartRoutine(StartUp());
}

Routine MenuManager::StartUp() {
  // An empty startupDone counts as not done, so the loop waits until a function is set and returns
  // true.
  while (!startupDone || !startupDone())
    co_await WaitForEndOfFrame();
  if (mainCanvasScaler) mainCanvasScaler->widthBelowAspect = kWidthBelowAspect;
  co_await WaitForEndOfFrame();
  for (BaseScreen* s : screens) {
    if (!s) continue;
    s->Initialize();
    if (!s->locked()) s->HideHard();
    if (s->type() == ScreenType::Top) screenTop = dynamic_cast<TopPanel*>(s);
  }
  if (ColorManager* colors = ColorManager::Instance()) colors->SetMidIndex(ColorManager::StoredStage());
  if (PopupManager* popups = PopupManager::Instance()) popups->Init();
  // Main becomes the bottom entry of the stack, which Back leaves in place because it pops only
  // when there is more than one.
  OpenScreen(ScreenType::Main, true);
  Block(false);
  if (AudioManager* audio = AudioManager::Instance()) audio->MusicStart();
}

ScreenType MenuManager::Current() const {
  return previousStack.empty() ? ScreenType::None : previousStack.back()->type();
}

void MenuManager::Sound(std::string_view id, float volume) {
  if (playSound) playSound(id, volume);
}

// With next set, the shown screen is pushed; Back passes false because its target is already on
// top. For example, Settings opened over Main and Levels gives Main, Levels, Settings. Opening
// Store then replaces Settings, giving Main, Levels, Store, so one Back returns to Levels.
BaseScreen* MenuManager::OpenScreen(ScreenType type, bool next) {
  // The swipe handler is dropped on each change and added again below for Playground and Input
  // alone, so it is not wired twice and other screens do not react to it.
  if (swipeController && swipeBack_) swipeController->SwipeRight.Remove(swipeBack_);
  swipeBack_ = 0;
  for (BaseScreen* s : screens) {
    if (!s || s->locked()) continue;
    if (s->type() == type) {
      s->Show();
      if (next) {
        if (!previousStack.empty() && IsOverlay(previousStack.back()->type())) previousStack.pop_back();
        previousStack.push_back(s);
        if (IsOverlay(previousStack.back()->type())) Sound("max8", 0.8f);
      }
    } else {
      s->Hide();
    }
  }
  OnScreenChange.Invoke();
  if ((type == ScreenType::Playground || type == ScreenType::Input) && swipeController)
    swipeBack_ = swipeController->SwipeRight.Add([this] { Back(); });
  return previousStack.empty() ? nullptr : previousStack.back();
}

// Makes a button a toggle: tapping Settings while Settings is current closes it.
BaseScreen* MenuManager::OpenOrBack(ScreenType type, bool next) {
  return type == Current() ? Back() : OpenScreen(type, next);
}

BaseScreen* MenuManager::Back() {
  if (swipeController && swipeBack_) swipeController->SwipeRight.Remove(swipeBack_);
  swipeBack_ = 0;
  if (previousStack.size() > 1) {
    if (IsOverlay(previousStack.back()->type())) Sound("min8", 0.8f);
    previousStack.pop_back();
    return OpenScreen(previousStack.back()->type(), false);
  }
  // With a single screen left nothing is popped, but listeners are still told.
  OnScreenChange.Invoke();
  return previousStack.empty() ? nullptr : previousStack.back();
}

void MenuManager::Block(bool on) {
  if (block) block->SetActive(on);
}

void MenuManager::BlockTop(bool on) {
  if (screenTop) screenTop->Block(on);
}

// Layers are asked from the top down: ad, popup, input block, screen stack, and last the exit from
// the first screen. The first one that applies uses up the key press, so the order of these checks
// must be kept.
void MenuManager::Update() {
  if (!engine().input().BackPressed()) return;
  // An ad covers everything: the key is the ad's, and the game under it does not move.
  if (AdOverlay* ad = AdOverlay::Instance(); ad && ad->Showing()) return;
  if (PopupManager* popups = PopupManager::Instance(); popups && popups->Opened()) {
    popups->Back();
    return;
  }
  // Input is held while a screen change or the win sequence plays.
  if (block && block->activeSelf()) return;
  if (previousStack.size() > 1) {
    // CanGoBack is false while BlockTop holds the bar, so the key cannot do what the withdrawn
    // back button does not offer.
    if (!screenTop || !screenTop->CanGoBack()) return;
    // A first-visit hint belongs to the screen it explains: it leaves with it.
    if (MessageManager* hint = MessageManager::Instance(); hint && hint->Showing()) hint->Close();
    Back();
    return;
  }
  // The first press makes the count 1 and shows the toast; a second one before DoublePressBack
  // resets it makes it 2 and quits. A later press starts again from 1.
  if (++clickBack < 2) {
    StartRoutine(DoublePressBack());
  } else if (engine().device) {
    engine().device->Quit();
  }
}

Routine MenuManager::DoublePressBack() {
  if (engine().device) engine().device->ShowToast(TextHelper::Localize("EXIT.AGAIN"));
  co_await WaitSecondsRealtime(1);
  clickBack = 0;
}

// The top bar.

void TopPanel::DeclareProperties(Props<TopPanel>& p) {
  p.Base<Component>();
  p.Add("textCurrency", &TopPanel::textCurrency);
  p.Add("buttonSettings", &TopPanel::buttonSettings);
  p.Add("buttonStore", &TopPanel::buttonStore);
  p.Add("buttonBack", &TopPanel::buttonBack);
  p.Add("animUIBack", &TopPanel::animUIBack);
  p.Add("animUISettings", &TopPanel::animUISettings);
}

void TopPanel::Init() {
  MenuManager* menu = MenuManager::Instance();
  // Start-up opens Main after this subscription, so that first change already sets the back
  // button.
  if (menu) screenSubscription_ = menu->OnScreenChange.Add([this] { BackActive(); });
  ShowCurrency();
  currencySubscription_ = UserData::Currency::OnCurrencyChange.Add([this] { ShowCurrency(); });
  auto tapped = [] {
    if (MenuManager::playSound) MenuManager::playSound("click3", 1);
    Vibro::TapPopVibrate();
  };
  if (buttonSettings)
    buttonSettings->onClick.Add([tapped] {
      if (MenuManager* m = MenuManager::Instance()) m->OpenOrBack(ScreenType::Settings, true);
      tapped();
    });
  if (buttonStore)
    buttonStore->onClick.Add([tapped] {
      if (MenuManager* m = MenuManager::Instance()) m->OpenOrBack(ScreenType::Store, true);
      tapped();
    });
  if (buttonBack)
    buttonBack->onClick.Add([tapped] {
      if (MenuManager* m = MenuManager::Instance()) m->Back();
      tapped();
    });
  showBack = false;
  showSettings = true;
  baseAnimOptions = BaseAnimUIOptions{0.15f, 0, nullptr};
}

void TopPanel::ShowCurrency() {
  if (textCurrency) textCurrency->SetText("x" + std::to_string(UserData::Currency::Value()));
}

void TopPanel::Play(BaseAnimItem* item, bool in) {
  if (item) item->PlayAnim(in ? PlayAnimType::In : PlayAnimType::Out, baseAnimOptions);
}

// Keeps three things in step: the saved showBack, the button's animation and canGoBack_, which the
// back key reads.
void TopPanel::BackActive() {
  MenuManager* menu = MenuManager::Instance();
  showBack = menu && menu->Current() != ScreenType::Main;
  Play(animUIBack, showBack);
  canGoBack_ = showBack;
}

void TopPanel::Block(bool on) {
  BaseScreen::Block(on);
  if (on) {
    Play(animUIBack, false);
    Play(animUISettings, false);
  } else {
    // Unblocking replays the saved states rather than bringing both buttons in, so on Main the
    // back button stays out.
    Play(animUIBack, showBack);
    Play(animUISettings, showSettings);
  }
  canGoBack_ = on ? false : showBack;
}

void TopPanel::OnDestroy() {
  if (MenuManager* menu = MenuManager::Instance(); menu && screenSubscription_)
    menu->OnScreenChange.Remove(screenSubscription_);
  if (currencySubscription_) UserData::Currency::OnCurrencyChange.Remove(currencySubscription_);
  screenSubscription_ = currencySubscription_ = 0;
  // Comes on top of the panel's own removals: the base class releases the language and colour
  // subscriptions.
  BaseScreen::OnDestroy();
}

// Swipes.

void SwipeController::DeclareProperties(Props<SwipeController>& p) {
  p.Base<Component>();
  p.Add("thresholdCoef", &SwipeController::thresholdCoef, Range{0, 1});
}

// A press gives at most one swipe: pressed is cleared as soon as the threshold is passed, with the
// pointer still down, and only a new press sets it again.
void SwipeController::Update() {
  const Input& in = engine().input();
  if (in.PointerDown()) {
    pressed = true;
    startPos = in.PointerPosition();
  } else if (in.PointerUp()) {
    pressed = false;
  } else if (pressed && in.PointerHeld()) {
    Vec2 now = in.PointerPosition();
    vec = {now.x - startPos.x, startPos.y - now.y};  // y up, as a swipe is named
    // The threshold is a share of the output width for vertical drags too. At 0.2 and a width of
    // 1000 a drag must exceed 200: (210, 30) has the larger horizontal part and fires SwipeRight.
    // When both parts are equal, the vertical one wins.
    if (std::hypot(vec.x, vec.y) > thresholdCoef * engine().painter().OutputSize().x) {
      pressed = false;
      if (std::fabs(vec.x) > std::fabs(vec.y)) {
        (vec.x > 0 ? SwipeRight : SwipeLeft).Invoke();
      } else {
        (vec.y > 0 ? SwipeUp : SwipeDown).Invoke();
      }
    }
  }
}

}  // namespace strilka
