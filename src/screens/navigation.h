#pragma once

// Screen navigation: the screens of the main scene, one shown at a time over the top bar, a stack of
// opened screens for going back, the device back key and a right swipe as going back.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "anim/tween.h"
#include "platform/base/signal.h"
#include "platform/core/node.h"
#include "runtime/audio_manager.h"

namespace strilka {

class AnimSeq;
class BaseAnimItem;
class Button;
class Canvas;
class CanvasGroup;
class CanvasScaler;
class InputSwitch;
class Text;
class TopPanel;
class SwipeController;

enum class ScreenType : int32_t {
  None = 0,
  Top = 1,
  Main = 2,
  Levels = 3,
  Playground = 4,
  Input = 5,
  Library = 6,
  Pack = 7,
  Settings = 64,
  Store = 65,
};
// Screens of 64 and above lie over the others: one on top is replaced, not stacked.
constexpr bool IsOverlay(ScreenType t) {
  return static_cast<int32_t>(t) >= 64;
}
// "Main", "Levels", …; "None" for none.
const char* ScreenTypeName(ScreenType t);

class BaseScreen : public Component {
 public:
  bool inited = false;
  bool shows = false;
  Canvas* canvas = nullptr;
  CanvasGroup* canvasGroup = nullptr;
  InputSwitch* graphicRaycaster = nullptr;
  AnimSeq* animSeq = nullptr;

  virtual ScreenType type() const = 0;
  virtual bool locked() const { return false; }
  virtual void Init() {}
  virtual void Block(bool on);
  virtual void OnShow() {}
  virtual void Hide();
  virtual void OnHide() {}
  virtual void OnLanguageChange() {}
  virtual void OnColorChange() {}

  void Initialize();
  void Show();
  void HideHard();
  void OnDestroy() override;

 private:
  int languageSubscription_ = 0, colorSubscription_ = 0;
};

class MenuManager : public Component {
 public:
  CanvasScaler* mainCanvasScaler = nullptr;
  std::vector<BaseScreen*> screens;  // the order of initialisation and of every search
  Node* block = nullptr;             // swallows all input while active
  SwipeController* swipeController = nullptr;
  Event OnScreenChange;
  std::vector<BaseScreen*> previousStack;  // its back is the current screen
  TopPanel* screenTop = nullptr;
  int clickBack = 0;

  static MenuManager* Instance() { return instance_; }
  // Until start-up says it is done (it waits for the player data and the content store), the screens
  // wait; a program without that start-up leaves it always done.
  static inline std::function<bool()> startupDone = [] { return true; };
  // Where the sound effects of navigation and popups go: the audio manager (a test may listen instead).
  static inline std::function<void(std::string_view, float)> playSound = AudioManager::Play;

  ScreenType Current() const;
  template <class T>
  T* GetScreen(ScreenType t) const {
    for (BaseScreen* s : screens) {
      if (s && s->type() == t) return dynamic_cast<T*>(s);
    }
    return nullptr;
  }
  BaseScreen* OpenScreen(ScreenType type, bool next);
  BaseScreen* OpenOrBack(ScreenType type, bool next);
  BaseScreen* Back();
  void Block(bool on);
  void BlockTop(bool on);

  static void DeclareProperties(Props<MenuManager>& p);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Routine StartUp();
  Routine DoublePressBack();
  void Sound(std::string_view id, float volume);
  static inline MenuManager* instance_ = nullptr;
  int swipeBack_ = 0;
};

// The always shown top bar: the lamps, the settings, store and back buttons.
class TopPanel : public BaseScreen {
 public:
  Text* textCurrency = nullptr;
  Button* buttonSettings = nullptr;
  Button* buttonStore = nullptr;
  Button* buttonBack = nullptr;
  BaseAnimItem* animUIBack = nullptr;
  BaseAnimItem* animUISettings = nullptr;
  BaseAnimUIOptions baseAnimOptions;
  bool showBack = false, showSettings = false;

  bool CanGoBack() const { return canGoBack_; }
  ScreenType type() const override { return ScreenType::Top; }
  bool locked() const override { return true; }
  void Init() override;
  void Block(bool on) override;
  void OnDestroy() override;
  static void DeclareProperties(Props<TopPanel>& p);

 private:
  void BackActive();
  void ShowCurrency();
  void Play(BaseAnimItem* item, bool in);
  bool canGoBack_ = false;
  int screenSubscription_ = 0, currencySubscription_ = 0;
};

// Turns pointer drags into four swipe events.
class SwipeController : public Component {
 public:
  float thresholdCoef = 0.2f;  // of the screen's width
  Event SwipeLeft, SwipeRight, SwipeUp, SwipeDown;
  bool pressed = false;
  Vec2 startPos, vec;
  static void DeclareProperties(Props<SwipeController>& p);
  void Update() override;
};

// Screens with no content of their own yet.
class LibraryScreen : public BaseScreen {
 public:
  ScreenType type() const override { return ScreenType::Library; }
  static void DeclareProperties(Props<LibraryScreen>& p) { p.Base<Component>(); }
};
class PackScreen : public BaseScreen {
 public:
  ScreenType type() const override { return ScreenType::Pack; }
  static void DeclareProperties(Props<PackScreen>& p) { p.Base<Component>(); }
};

}  // namespace strilka
