#pragma once

// Services of the device: languages, the application's identity, quitting, web addresses, the clipboard,
// short toasts, vibration. One interface each, with a recording double for tests.

#include <string>
#include <vector>

namespace strilka {

class Device {
 public:
  virtual ~Device() = default;
  // Preferred languages, most preferred first, as lower-case codes ("uk", "en", …).
  virtual std::vector<std::string> PreferredLanguages() = 0;
  virtual std::string ApplicationId() = 0;
  virtual void Quit() = 0;
  virtual bool QuitRequested() const = 0;
  virtual bool OpenUrl(const std::string& url) = 0;
  virtual void SetClipboard(const std::string& text) = 0;
  virtual std::string Clipboard() = 0;
  virtual void ShowToast(const std::string& text) = 0;
};

class Vibration {
 public:
  virtual ~Vibration() = default;
  virtual void Vibrate() = 0;
  virtual void Vibrate(long milliseconds) = 0;
  // Alternating off and on durations; `repeat` is the index to loop from, or -1 for once.
  virtual void Vibrate(const std::vector<long>& pattern, int repeat) = 0;
  virtual void Cancel() = 0;
  // The short presets.
  void Pop() { Vibrate(50); }
  void Peek() { Vibrate(100); }
  void Nope() { Vibrate({0, 50, 50, 50}, -1); }
};

// Desktop vibration: nothing to shake, so it only keeps what it was asked.
class RecordingVibration : public Vibration {
 public:
  void Vibrate() override { calls.push_back("vibrate"); }
  void Vibrate(long ms) override { calls.push_back("vibrate " + std::to_string(ms)); }
  void Vibrate(const std::vector<long>& pattern, int repeat) override {
    std::string s = "pattern";
    for (long p : pattern)
      s += " " + std::to_string(p);
    calls.push_back(s + " repeat " + std::to_string(repeat));
  }
  void Cancel() override { calls.push_back("cancel"); }
  std::vector<std::string> calls;
};

}  // namespace strilka
