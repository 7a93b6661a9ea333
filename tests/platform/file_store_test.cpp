// Downloads over real transports: an in-process HTTP server that misbehaves on request, and file://
// buckets. Whatever happens, the target holds the whole file or nothing.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "platform/net/curl_store.h"
#include "platform/services/analytics.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace strilka {
namespace {

std::string Payload(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 131) ^ (i >> 7));
  return s;
}

// A server on a free loopback port with one route per way of failing.
struct Server {
  httplib::Server http;
  std::thread thread;
  int port = 0;
  const std::string body = Payload(64 * 1024);
  // The routes that hold a request open wait for this (a minute at most), and count what they hold.
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  int held = 0;

  // Waits up to `seconds` for the release; false once released.
  bool Hold(double seconds) {
    std::unique_lock lock(mutex);
    return !changed.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return released; });
  }
  void Release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  // Until `n` requests are held open (ten seconds at most).
  bool Holding(int n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return held >= n; });
  }
  void Held() {
    std::lock_guard lock(mutex);
    ++held;
    changed.notify_all();
  }

  Server() {
    http.Get("/Crosswords/ok.bytes", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(body, "application/octet-stream");
    });
    http.Get("/missing.bytes", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
    http.Get("/error.bytes", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
    // Announces the whole file, sends half of it and hangs up.
    http.Get("/short.bytes", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content_provider(body.size(), "application/octet-stream",
                             [this](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= body.size() / 2) return false;
                               sink.write(body.data() + offset, body.size() / 2);
                               return true;
                             });
    });
    // Sends a little, then nothing for longer than a transfer may idle.
    http.Get("/stall.bytes", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content_provider(body.size(), "application/octet-stream",
                             [this](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(3500));
                                 return false;
                               }
                               sink.write(body.data(), 1024);
                               return true;
                             });
    });
    // Many small pieces, slowly.
    http.Get("/slow.bytes", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content_provider(body.size(), "application/octet-stream",
                             [this](size_t offset, size_t, httplib::DataSink& sink) {
                               std::this_thread::sleep_for(std::chrono::milliseconds(3));
                               sink.write(body.data() + offset, std::min<size_t>(1024, body.size() - offset));
                               return true;
                             });
    });
    // The file and one byte more, with and without an announced length.
    http.Get("/over.bytes", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(body + "!", "application/octet-stream");
    });
    for (const char* route : {"/chunked.bytes", "/chunked-over.bytes"}) {
      const bool over = std::string(route) == "/chunked-over.bytes";
      http.Get(route, [this, over](const httplib::Request&, httplib::Response& r) {
        r.set_chunked_content_provider("application/octet-stream",
                                       [this, over](size_t offset, httplib::DataSink& sink) {
                                         if (offset == 0) return sink.write(body.data(), body.size());
                                         if (over && offset == body.size()) return sink.write("!", 1);
                                         sink.done();
                                         return true;
                                       });
      });
    }
    // Two bytes a second: never slow enough for the low-speed limit.
    http.Get("/trickle.bytes", [this](const httplib::Request&, httplib::Response& r) {
      Held();
      r.set_content_provider(body.size(), "application/octet-stream",
                             [this](size_t offset, size_t, httplib::DataSink& sink) {
                               sink.write(body.data() + offset, 2);
                               return Hold(1.0);
                             });
    });
    // The headers, then silence until released.
    http.Get("/silent.bytes", [this](const httplib::Request&, httplib::Response& r) {
      Held();
      r.set_content_provider(body.size(), "application/octet-stream",
                             [this](size_t, size_t, httplib::DataSink&) { return Hold(60) && false; });
    });
    // An analytics endpoint that takes its time answering.
    http.Post("/events", [this](const httplib::Request&, httplib::Response& r) {
      Held();
      Hold(60);
      r.status = 204;
    });
    http.Get("/moved.bytes",
             [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/Crosswords/ok.bytes"); });
    http.Get("/loop.bytes",
             [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/loop.bytes"); });
    port = testing::ServeOnLoopback(http, thread);
  }
  ~Server() {
    Release();
    http.stop();
    thread.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

struct Result {
  DownloadEnd end;
  std::vector<double> progress;
};

Result Fetch(FileStore& store, const std::string& path, const std::string& target) {
  auto promise = std::make_shared<std::promise<DownloadEnd>>();
  auto seen = std::make_shared<std::vector<double>>();
  store.Download(
      path, target, [seen](uint64_t got, uint64_t total) { seen->push_back(double(got) / double(total)); },
      [promise](const DownloadEnd& e) { promise->set_value(e); });
  auto future = promise->get_future();
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    return {{false, "no end", ""}, {}};
  return {future.get(), *seen};
}

// Nothing but the finished target, if any, is left in the folder.
std::vector<std::string> Files(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out.push_back(e.path().filename().string());
  return out;
}

TEST(Downloads, EachWayAServerCanFailEndsWithoutAHalfFile) {
  Server server;
  testing::TempDir tmp;
  TransferLimits limits;
  limits.lowSpeedSeconds = 1;
  CurlFileStore store(server.Url() + "/", limits);
  struct Case {
    const char* path;
    bool ok;
    const char* cause;  // part of the reason, for a failure
  };
  const Case cases[] = {
      {"Crosswords/ok.bytes", true, ""}, {"moved.bytes", true, ""},  {"missing.bytes", false, "404"},
      {"error.bytes", false, "500"},     {"short.bytes", false, ""}, {"stall.bytes", false, ""},
      {"loop.bytes", false, "redirect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string target = tmp / "UA_Easy_0.bytes";
    std::filesystem::remove(target);
    Result r = Fetch(store, c.path, target);
    EXPECT_EQ(r.end.ok, c.ok) << r.end.message << ": " << r.end.cause;
    if (c.ok) {
      EXPECT_EQ(testing::ReadFile(target), server.body);
      EXPECT_EQ(Files(tmp.path()), std::vector<std::string>{"UA_Easy_0.bytes"});
    } else {
      EXPECT_NE(r.end.cause.find(c.cause), std::string::npos) << r.end.cause;
      EXPECT_TRUE(Files(tmp.path()).empty()) << "a half file or a part file was left";
    }
  }
}

// A server that keeps a transfer alive by a trickle, or by saying nothing, holds it no longer than the
// total limit.
TEST(Downloads, ATrickleOrASilenceEndsAtTheTotalLimit) {
  testing::TempDir tmp;
  TransferLimits limits;
  limits.totalSeconds = 2;
  std::unique_ptr<CurlFileStore> store;  // goes after the server, which lets a transfer it holds go
  Server server;
  store = std::make_unique<CurlFileStore>(server.Url(), limits);
  for (const char* path : {"trickle.bytes", "silent.bytes"}) {
    SCOPED_TRACE(path);
    Result r = Fetch(*store, path, tmp / "UA_Easy_0.bytes");
    EXPECT_FALSE(r.end.ok);
    EXPECT_NE(r.end.cause.find("timed out"), std::string::npos) << r.end.message << ": " << r.end.cause;
    EXPECT_TRUE(Files(tmp.path()).empty()) << "a half file or a part file was left";
  }
}

// Closing the store, as the program does on its way out, gives up the transfers under way instead of
// waiting for servers that take their time; and so does the analytics service with its post.
TEST(Downloads, ClosingGivesUpTransfersUnderWay) {
  testing::TempDir tmp;
  Server server;
  TransferLimits limits;
  limits.parallel = 2;  // the third waits its turn
  auto store = std::make_unique<CurlFileStore>(server.Url(), limits);
  std::vector<std::future<DownloadEnd>> ends;
  for (const char* path : {"trickle.bytes", "silent.bytes", "Crosswords/ok.bytes"}) {
    auto promise = std::make_shared<std::promise<DownloadEnd>>();
    ends.push_back(promise->get_future());
    store->Download(path, tmp / ("target" + std::to_string(ends.size())), nullptr,
                    [promise](const DownloadEnd& e) { promise->set_value(e); });
  }
  ASSERT_TRUE(server.Holding(2));

  const std::string url = server.Url() + "/events";
  auto analytics = std::make_unique<JsonLinesAnalytics>(
      tmp.path().string(), [url](const std::string& line, const std::atomic<bool>& closing) {
        CurlPostJson(url, line, 60, &closing);
      });
  analytics->LogEvent("Opened", {});
  analytics->LogEvent("Solved", {});
  ASSERT_TRUE(server.Holding(3));

  // A minute would be a server's doing: the guard only keeps a failure from hanging the suite.
  auto closed = std::async(std::launch::async, [&] {
    store.reset();
    analytics.reset();
  });
  const bool returned = closed.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  server.Release();
  closed.wait();
  EXPECT_TRUE(returned) << "closing waited for the servers";
  for (auto& end : ends) {
    ASSERT_EQ(end.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const DownloadEnd e = end.get();
    EXPECT_FALSE(e.ok);
    EXPECT_NE(e.cause.find("closing"), std::string::npos) << e.cause;
  }
  EXPECT_EQ(Files(tmp.path()), std::vector<std::string>{"analytics.jsonl"}) << "a part file was left";
}

TEST(Downloads, ProgressRisesToTheWholeFileAndAnOldFileIsReplacedOnlyWhenTheNewOneIsComplete) {
  Server server;
  testing::TempDir tmp;
  CurlFileStore store(server.Url());
  const std::string target = tmp / "UA_Easy_0.bytes";
  testing::WriteFile(target, "the old file");
  Result r = Fetch(store, "slow.bytes", target);
  ASSERT_TRUE(r.end.ok) << r.end.cause;
  ASSERT_GT(r.progress.size(), 10u);
  for (size_t i = 1; i < r.progress.size(); ++i)
    EXPECT_GT(r.progress[i], r.progress[i - 1]);
  EXPECT_DOUBLE_EQ(r.progress.back(), 1.0);

  EXPECT_FALSE(Fetch(store, "short.bytes", target).end.ok);
  EXPECT_EQ(testing::ReadFile(target), server.body) << "a failed download leaves the file that was there";
}

TEST(Downloads, AFileBucketAndTheProbes) {
  testing::TempDir bucket, tmp;
  std::filesystem::create_directories(bucket.path() / "Crosswords/UA/Easy");
  testing::WriteFile(bucket / "Crosswords/UA/Easy/UA_Easy_0.bytes", "crossword");
  CurlFileStore store("file://" + bucket.path().string());
  EXPECT_TRUE(Fetch(store, "Crosswords/UA/Easy/UA_Easy_0.bytes", tmp / "a.bytes").end.ok);
  EXPECT_EQ(testing::ReadFile(tmp / "a.bytes"), "crossword");
  EXPECT_FALSE(Fetch(store, "Crosswords/UA/Easy/UA_Easy_9.bytes", tmp / "b.bytes").end.ok);
  EXPECT_FALSE(std::filesystem::exists(tmp / "b.bytes"));

  EXPECT_TRUE(CurlProbe("file://" + bucket.path().string()).Online());
  EXPECT_FALSE(CurlProbe("file://" + (bucket / "nowhere")).Online());
  Server server;
  EXPECT_TRUE(CurlProbe(server.Url() + "/Crosswords/ok.bytes").Online());
  EXPECT_FALSE(CurlProbe("http://127.0.0.1:1/", 2).Online());
}

// A store's bound on what it fetches: a file of exactly that size arrives, one byte more is refused and
// leaves nothing, whether its length was announced, sent in pieces, or read from a file:// bucket.
TEST(Downloads, AFileOverTheBoundIsRefusedHoweverItComes) {
  Server server;
  testing::TempDir bucket, tmp;
  TransferLimits limits;
  limits.maxBytes = server.body.size();
  CurlFileStore http(server.Url(), limits);
  CurlFileStore file("file://" + bucket.path().string(), limits);
  testing::WriteFile(bucket / "exact.bytes", server.body);
  testing::WriteFile(bucket / "over.bytes", server.body + "!");
  struct Case {
    const char* what;
    FileStore& store;
    const char* path;
    bool ok;
  };
  const Case cases[] = {
      {"announced, at the bound", http, "Crosswords/ok.bytes", true},
      {"announced, past it", http, "over.bytes", false},
      {"in pieces, at the bound", http, "chunked.bytes", true},
      {"in pieces, past it", http, "chunked-over.bytes", false},
      {"a file, at the bound", file, "exact.bytes", true},
      {"a file, past it", file, "over.bytes", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = tmp / "UA_Easy_0.bytes";
    std::filesystem::remove(target);
    Result r = Fetch(c.store, c.path, target);
    EXPECT_EQ(r.end.ok, c.ok) << r.end.message << ": " << r.end.cause;
    if (c.ok) {
      EXPECT_EQ(testing::ReadFile(target), server.body);
    } else {
      EXPECT_EQ(r.end.cause, "the file is larger than " + std::to_string(server.body.size()) + " bytes");
      EXPECT_TRUE(Files(tmp.path()).empty()) << "a half file or a part file was left";
    }
  }
}

// Analytics lines reach an endpoint in order, on a worker: a server that takes its time holds up nothing.
TEST(Downloads, AnalyticsLinesArePostedInOrderWithoutWaitingForTheServer) {
  httplib::Server http;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> bodies;
  bool open = false;
  http.Post("/events", [&](const httplib::Request& q, httplib::Response& r) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return open; });
    bodies.push_back(q.body);
    changed.notify_all();
    r.status = 204;
  });
  std::thread thread;
  const int port = testing::ServeOnLoopback(http, thread);
  testing::TempDir tmp;
  {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/events";
    JsonLinesAnalytics analytics(tmp.path().string(),
                                 [url](const std::string& line, const std::atomic<bool>& closing) {
                                   CurlPostJson(url, line, 10, &closing);
                                 });
    analytics.now = [] { return int64_t{7}; };
    // The server answers nothing until both events are logged: logging never waits for it.
    analytics.LogEvent("Opened", {{"CrossId", std::string("UA_Easy_0")}});
    analytics.LogEvent("Hint_Letter", {{"CrossId", std::string("UA_Easy_0")}, {"LetterId", int64_t{2}}});
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    changed.notify_all();
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return bodies.size() == 2; });
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], R"({"event":"Opened","time":7,"parameters":{"CrossId":"UA_Easy_0"}})");
    EXPECT_EQ(bodies[1],
              R"({"event":"Hint_Letter","time":7,"parameters":{"CrossId":"UA_Easy_0","LetterId":2}})");
  }
  EXPECT_EQ(testing::ReadFile(tmp / "analytics.jsonl"),
            R"({"event":"Opened","time":7,"parameters":{"CrossId":"UA_Easy_0"}})"
            "\n"
            R"({"event":"Hint_Letter","time":7,"parameters":{"CrossId":"UA_Easy_0","LetterId":2}})"
            "\n");
  http.stop();
  thread.join();
}

}  // namespace
}  // namespace strilka
