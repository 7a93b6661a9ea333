#pragma once

// Device services on SDL: languages, web addresses, the clipboard, quitting and the toast.

#include "platform/services/device.h"
#include "platform/ui/toast_overlay.h"

namespace strilka {

// The desktop's services through SDL; toasts go to an overlay of the engine.
class SdlDevice : public Device {
 public:
  explicit SdlDevice(ToastOverlay* toast, std::string applicationId = "com.strilka.game")
      : toast_(toast), id_(std::move(applicationId)) {}
  std::vector<std::string> PreferredLanguages() override;
  std::string ApplicationId() override { return id_; }
  void Quit() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }
  bool OpenUrl(const std::string& url) override;
  void SetClipboard(const std::string& text) override;
  std::string Clipboard() override;
  void ShowToast(const std::string& text) override;

 private:
  ToastOverlay* toast_;
  std::string id_;
  bool quit_ = false;
  std::string localClipboard_;  // headless: no system clipboard
};

}  // namespace strilka
