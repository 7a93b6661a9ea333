#pragma once

// Analytics: named events with parameters, kept as JSON lines in the data folder and, when an endpoint
// is configured, posted there on a worker without ever holding up play.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace strilka {

class WorkerPool;

struct AnalyticsParameter {
  std::string name;
  std::variant<std::string, int64_t> value;
};

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;

  // The service events go to; none until the program sets one (events are then dropped).
  static void SetInstance(Analytics* analytics);
  static Analytics* Instance();
};

// Each event is one line of "analytics.jsonl", written and flushed at once; past `maxBytes` the file
// becomes "analytics.1.jsonl" (the one before goes). `post`, when set, gets every line on a worker, with
// the flag that turns true when the service goes: a post still under way then gives up.
class JsonLinesAnalytics : public Analytics {
 public:
  using Post = std::function<void(const std::string& line, const std::atomic<bool>& closing)>;
  JsonLinesAnalytics(std::string folder, Post post = nullptr, uintmax_t maxBytes = 4 << 20);
  ~JsonLinesAnalytics() override;
  void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;
  // The clock of the "time" member (seconds since 1970), for tests.
  std::function<int64_t()> now;

 private:
  std::string folder_;
  Post post_;
  uintmax_t maxBytes_;
  std::mutex mutex_;
  std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<WorkerPool> poster_;
};

// Keeps the events, for tests.
class RecordingAnalytics : public Analytics {
 public:
  struct Event {
    std::string name;
    std::vector<AnalyticsParameter> parameters;
    // "name a=1 b=text", for comparing.
    std::string Text() const;
  };
  void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override {
    events.push_back({name, parameters});
  }
  std::vector<Event> events;
};

}  // namespace strilka
