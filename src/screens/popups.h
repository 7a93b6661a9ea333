#pragma once

// Popups: dialogs over the screens, one opened at a time (or copies stacked on each other), over a
// darkened, blurred back panel whose look the caller chooses; the top bar is blocked while one is open.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "anim/tween.h"
#include "platform/base/log.h"
#include "platform/core/node.h"
#include "platform/core/scene_file.h"

namespace strilka {

class AnimSeq;
class Button;
class Image;
class Text;

class BasePopup : public Component {
 public:
  AnimSeq* animSeq = nullptr;
  bool IsStacked() const { return stacked_; }

  std::type_index type() const { return typeid(*this); }
  virtual void Init() {}
  virtual void Open();
  virtual void Hide();
  virtual void OnLanguageChange() {}
  virtual void OnColorChange() {}
  // The device back key while this popup is open: true when it closed the popup as its own close
  // button does; false (the default) when the key does nothing here.
  virtual bool OnBack() { return false; }

  void Initialize(bool isStacked);
  // The click sound and the short pop vibration.
  void ClickEffect();
  void OnDestroy() override;

 private:
  bool stacked_ = false;
  int languageSubscription_ = 0, colorSubscription_ = 0;
};

class PopupManager : public Component {
 public:
  Image* backPanel = nullptr;
  std::vector<float> backPanelBlur;  // one per back style; entry 0: no popup
  std::vector<Rgba> backPanelTint;   // likewise
  std::vector<BasePopup*> list;

  static PopupManager* Instance() { return instance_; }
  bool Opened() const { return opened_ || !popupsStack_.empty(); }
  uint8_t backStyle() const { return backStyle_; }

  void Init();
  template <class T>
  T* Get() {
    auto it = popups_.find(typeid(T));
    if (it == popups_.end()) {
      engine_log::Error("[PopupManager] [Get] : Popup of type " + Name<T>() + " not exists!");
      return nullptr;
    }
    return dynamic_cast<T*>(it->second);
  }
  template <class T>
  T* Open(uint8_t style, std::function<void()> onFinish = nullptr) {
    (void)onFinish;  // accepted, never called, as callers expect
    if (Opened()) return nullptr;
    auto it = popups_.find(typeid(T));
    if (it == popups_.end()) {
      engine_log::Error("[PopupManager] [Open] : Popup of type " + Name<T>() + " not exists!");
      return nullptr;
    }
    OpenInstance(*it->second, style);
    return dynamic_cast<T*>(it->second);
  }
  template <class T>
  T* OpenStacked(uint8_t style, std::function<void()> onFinish = nullptr) {
    (void)onFinish;
    auto it = popups_.find(typeid(T));
    if (it == popups_.end()) {
      engine_log::Error("[PopupManager] [OpenStacked] : Popup of type " + Name<T>() + " not exists!");
      return nullptr;
    }
    return dynamic_cast<T*>(OpenCopy(*it->second, style));
  }
  void Hide(BasePopup& popup, std::function<void()> onFinish = nullptr);
  // The back key while a popup is open: the open popup closes when it can; a stacked copy does not.
  void Back();
  void HideStacked(std::function<void()> onFinish = nullptr);

  static void DeclareProperties(Props<PopupManager>& p);
  void Awake() override;
  void OnDestroy() override;

 private:
  template <class T>
  static std::string Name() {
    return KindNameOf<T>();
  }
  void OpenInstance(BasePopup& popup, uint8_t style);
  BasePopup* OpenCopy(BasePopup& popup, uint8_t style);
  void ShowBack();
  void HideBack();
  void SampleBack(float p);
  void TellSaveProblem();
  static inline PopupManager* instance_ = nullptr;
  bool saveProblemTold_ = false;  // told once
  int saveFailedSubscription_ = -1;
  std::map<std::type_index, BasePopup*> popups_;
  std::optional<std::type_index> active_;
  std::vector<BasePopup*> popupsStack_;
  std::shared_ptr<ActionAnimUI> anim_;
  int64_t animId_ = 0;
  uint8_t backStyle_ = 0;
  bool opened_ = false;
};

// A message with one button.
class InfoPopup : public BasePopup {
 public:
  Button* button = nullptr;
  Image* imButton = nullptr;
  Text* buttonText = nullptr;
  Text* message = nullptr;
  void Set(const std::string& text, std::function<void()> action);
  void SetFail();
  void SetNoConnection();
  // Progress cannot be saved, and why (a full disk, a folder that cannot be written to).
  void SetSaveProblem();
  void Init() override;
  bool OnBack() override;
  void Open() override;
  void OnLanguageChange() override;
  void OnColorChange() override;
  static void DeclareProperties(Props<InfoPopup>& p);

 private:
  std::function<void()> action_;
};

// A question with two buttons; the yes action closes the popup when it wants to.
class ActionPopup : public BasePopup {
 public:
  Button* buttonNo = nullptr;
  Button* buttonYes = nullptr;
  Text* textNo = nullptr;
  Text* textYes = nullptr;
  Text* message = nullptr;
  void Set(const std::string& text, std::function<void()> action);
  void Set(const std::string& labelYes, const std::string& text, std::function<void()> action);
  void Set(const std::string& labelNo, const std::string& labelYes, const std::string& text,
           std::function<void()> action);
  void Init() override;
  bool OnBack() override;
  static void DeclareProperties(Props<ActionPopup>& p);
};

}  // namespace strilka
