/*
 * Stands in for the device services: each request lands in a public field that a test reads back,
 * or sets beforehand to steer the answers. Nothing reaches the operating system.
 */
#pragma once

// The device double for tests and headless runs: keeps what it was asked.

#include <string>
#include <vector>

#include "platform/services/device.h"

namespace strilka {

class RecordingDevice : public Device {
 public:
  std::vector<std::string> languages{"en"};
  std::vector<std::string> opened, toasts;
  std::string clipboard;
  bool quit = false;

  std::vector<std::string> PreferredLanguages() override { return languages; }
  std::string ApplicationId() override { return "com.strilka.game"; }
  void Quit() override { quit = true; }
  bool QuitRequested() const override { return quit; }
  // Reports success for every URL, so a caller's handling of a failed open is not exercised with
  // this class.
  bool OpenUrl(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  void SetClipboard(const std::string& text) override { clipboard = text; }
  std::string Clipboard() override { return clipboard; }
  void ShowToast(const std::string& text) override { toasts.push_back(text); }
};

}  // namespace strilka
