#pragma once

// The in-app review: a ticket first, then the review flow with it. Both answer through callbacks, on
// the main thread.

#include <functional>
#include <memory>
#include <string>

namespace strilka {

struct ReviewTicket {
  std::string id;
};

class ReviewService {
 public:
  virtual ~ReviewService() = default;
  // `done(ticket, error)`: a ticket, or an error text.
  virtual void RequestReviewFlow(std::function<void(std::shared_ptr<ReviewTicket>, std::string)> done) = 0;
  // `done(error)`: empty when the flow ended well.
  virtual void LaunchReviewFlow(const ReviewTicket& ticket, std::function<void(std::string)> done) = 0;

  static void SetInstance(ReviewService* service);
  static ReviewService* Instance();
};

// A desktop has no review sheet of its own: every request fails, and the caller opens the store page.
class NoReviewService : public ReviewService {
 public:
  void RequestReviewFlow(std::function<void(std::shared_ptr<ReviewTicket>, std::string)> done) override {
    done(nullptr, "no in-app review on this device");
  }
  void LaunchReviewFlow(const ReviewTicket&, std::function<void(std::string)> done) override {
    done("no in-app review on this device");
  }
};

// For tests: answers as told and counts.
class FakeReviewService : public ReviewService {
 public:
  std::string requestError, launchError;
  int requests = 0, launches = 0;
  void RequestReviewFlow(std::function<void(std::shared_ptr<ReviewTicket>, std::string)> done) override {
    ++requests;
    if (requestError.empty())
      done(std::make_shared<ReviewTicket>(ReviewTicket{"t" + std::to_string(requests)}), "");
    else
      done(nullptr, requestError);
  }
  void LaunchReviewFlow(const ReviewTicket&, std::function<void(std::string)> done) override {
    ++launches;
    done(launchError);
  }
};

}  // namespace strilka
