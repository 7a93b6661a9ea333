/*
 * Binds each component class to the text name under which ComponentRegistry knows it. The bindings
 * sit in one function, grouped as widgets, animation, shell and gameplay, and this is why the
 * headers of so many otherwise separate areas are included here. Each name is a string written
 * apart from the class, so renaming a class in C++ leaves its name in scene files valid, while
 * changing the string breaks the scenes that use it. Registration only records types and creates
 * no component.
 */
#include "registry/components.h"

#include "anim/anim_manager.h"
#include "anim/anim_seq.h"
#include "anim/tabs.h"
#include "gameplay/board.h"
#include "gameplay/cell_q.h"
#include "platform/core/scene_file.h"
#include "platform/ui/ad_overlay.h"
#include "platform/ui/audio_player.h"
#include "platform/ui/toast_overlay.h"
#include "platform/ui/widgets.h"
#include "runtime/audio_manager.h"
#include "runtime/containers.h"
#include "runtime/invoker.h"
#include "runtime/pool.h"
#include "screens/bonus.h"
#include "screens/credits_popup.h"
#include "screens/file_load_popup.h"
#include "screens/init_it.h"
#include "screens/input_screen.h"
#include "screens/levels.h"
#include "screens/localization.h"
#include "screens/main_screen.h"
#include "screens/message_manager.h"
#include "screens/moving_string.h"
#include "screens/navigation.h"
#include "screens/playground.h"
#include "screens/popups.h"
#include "screens/settings_screen.h"
#include "screens/store.h"
#include "screens/win_popup.h"

namespace strilka {

// Call this before anything looks up a component by name, since the names are added here and
// nowhere else in this function's callers' view.
void RegisterAllComponents() {
  // The function-local static makes the lambda run on the first call only. A second thread
  // arriving meanwhile waits until the whole list is in. If an Add throws, the static stays
  // uninitialised and the next call begins again from the first entry. Nothing called from the
  // lambda may call this function again, because re-entering the initialisation of a static is
  // undefined behaviour.
  static const bool done = [] {
    using R = ComponentRegistry;
    // Widgets.
    R::Add<Image>("Image");
    R::Add<RawImage>("RawImage");
    R::Add<Text>("Text");
    R::Add<Button>("Button");
    R::Add<CanvasGroup>("CanvasGroup");
    R::Add<Canvas>("Canvas");
    R::Add<InputSwitch>("InputSwitch");
    R::Add<RectMask>("RectMask");
    R::Add<CanvasScaler>("CanvasScaler");
    R::Add<WideRect>("WideRect");
    R::Add<LayoutGroup>("LayoutGroup");
    R::Add<ScrollRect>("ScrollRect");
    R::Add<TriggerAnimator>("TriggerAnimator");
    R::Add<AudioPlayer>("AudioPlayer");
    R::Add<ToastOverlay>("ToastOverlay");
    R::Add<AdOverlay>("AdOverlay");
    R::Add<Toggle>("Toggle");
    R::Add<ToggleGroup>("ToggleGroup");
    R::Add<Slider>("Slider");
    R::Add<InputField>("InputField");
    // Animation.
    R::Add<AnimManager>("AnimManager");
    R::Add<AnimItemAlphaCG>("AnimItemAlphaCG");
    R::Add<AnimItemRect>("AnimItemRect");
    R::Add<AnimItemScale>("AnimItemScale");
    R::Add<AnimSeq>("AnimSeq");
    R::Add<AnimSeqGroup>("AnimSeqGroup");
    R::Add<ColorAnimUIItem>("ColorAnimUIItem");
    R::Add<ToggleWithPanel>("ToggleWithPanel");
    R::Add<ToggleWithPanelGroup>("ToggleWithPanelGroup");
    // Grouped with the animations here although its header lives among the screens.
    R::Add<MovingString>("MovingString");
    // Shell.
    R::Add<Invoker>("Invoker");
    // Instance() of Invoker, AudioManager and ColorManager stays null after registration. It is
    // set in Awake, when a node with the component comes up.
    R::Add<AudioManager>("AudioManager");
    R::Add<Pool>("Pool");
    // ColorManager and ImageSubGroup both come from runtime/containers.h.
    R::Add<ColorManager>("ColorManager");
    R::Add<ImageSubGroup>("ImageSubGroup");
    R::Add<LocalizeText>("LocalizeText");
    R::Add<MenuManager>("MenuManager");
    R::Add<TopPanel>("TopPanel");
    R::Add<SwipeController>("SwipeController");
    R::Add<LibraryScreen>("LibraryScreen");
    R::Add<PackScreen>("PackScreen");
    R::Add<PopupManager>("PopupManager");
    R::Add<InfoPopup>("InfoPopup");
    R::Add<ActionPopup>("ActionPopup");
    R::Add<FileLoadPopup>("FileLoadPopup");
    R::Add<WinPopup>("WinPopup");
    R::Add<RatePopup>("RatePopup");
    R::Add<CreditsPopup>("CreditsPopup");
    R::Add<Playground>("Playground");
    R::Add<MainScreen>("MainScreen");
    R::Add<InitIt>("InitIt");
    R::Add<MessageManager>("MessageManager");
    R::Add<SettingScreen>("SettingScreen");
    R::Add<LanguageSelectPopup>("LanguageSelectPopup");
    R::Add<LevelsScreen>("LevelsScreen");
    R::Add<LevelItem>("LevelItem");
    R::Add<DraggedList>("DraggedList");
    R::Add<DraggedListItem>("DraggedListItem");
    R::Add<InputScreen>("InputScreen");
    R::Add<InputLetterItem>("InputLetterItem");
    R::Add<KeyItem>("KeyItem");
    R::Add<Keyboard>("Keyboard");
    R::Add<StoreScreen>("StoreScreen");
    R::Add<StoreItem>("StoreItem");
    R::Add<BonusPopup>("BonusPopup");
    R::Add<BonusItem>("BonusItem");
    R::Add<DailyBonus>("DailyBonus");
    // Gameplay.
    R::Add<Cell>("Cell");
    R::Add<CellQ>("CellQ");
    R::Add<Board>("Board");
    // The value carries no information; it only gives the static something to be initialised with.
    return true;
  }();
  (void)done;
}

}  // namespace strilka
