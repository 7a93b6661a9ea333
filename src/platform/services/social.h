#pragma once

// The social service: start-up initialises it and reports the app as activated; nothing waits for it.
// Its completion callback comes on the main thread.

#include <functional>

namespace strilka {

class SocialService {
 public:
  virtual ~SocialService() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Init(std::function<void()> done) = 0;
  virtual void ActivateApp() = 0;

  static void SetInstance(SocialService* service);
  static SocialService* Instance();
};

// A desktop has no social network account: initialisation succeeds at once and the activation is a
// line in the debug log.
class LocalSocialService : public SocialService {
 public:
  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void()> done) override {
    initialized_ = true;
    if (done) done();
  }
  void ActivateApp() override;

 private:
  bool initialized_ = false;
};

// For tests: initialises as told, when told, and counts.
class FakeSocialService : public SocialService {
 public:
  bool initialized = false;
  bool initSucceeds = true;
  int inits = 0, activations = 0;
  std::function<void()> pending;  // the completion, until Complete()
  bool IsInitialized() const override { return initialized; }
  void Init(std::function<void()> done) override {
    ++inits;
    pending = std::move(done);
  }
  void ActivateApp() override { ++activations; }
  void Complete() {
    initialized = initSucceeds;
    if (auto done = std::move(pending)) done();
  }
};

}  // namespace strilka
