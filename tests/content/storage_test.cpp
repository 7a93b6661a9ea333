// Crossword downloads through the real transport from an in-process server that misbehaves on request:
// what the callers hear, what the map of running downloads says, what is left on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "content/storage_helper.h"
#include "platform/base/log.h"
#include "platform/net/curl_store.h"
#include "runtime/invoker.h"
#include "support/bucket_server.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {
namespace {

using testing::TestHost;

// The same folder feeds the server and the expected bytes read by Remote, so every comparison
// checks a download against exactly the files that were offered.
const std::string kBucket = STRILKA_CONTENT_DIR;

using How = testing::BucketServer::How;

// What one download's callbacks heard, in order, and on which thread.
struct Heard {
  std::mutex mutex;
  std::vector<std::string> events;
  std::thread::id offlineThread;
  void Add(const std::string& e) {
    std::lock_guard lock(mutex);
    events.push_back(e);
  }
  // Returns a copy taken under the lock, so a test can poll and compare it while another thread
  // may still be adding.
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex);
    return events;
  }
  // The action holds a bare this, so a Heard has to stay alive for as long as its download can
  // still call back.
  StorageHelper::Action Success() {
    return [this] { Add("success"); };
  }
  StorageHelper::FailAction Fail() {
    return [this](bool offline) {
      // Set before Add: a test that has seen the event through the mutex in Events is then sure to
      // see this id too.
      if (offline) offlineThread = std::this_thread::get_id();
      Add(offline ? "fail(offline)" : "fail");
    };
  }
};

// The engine's loop with an invoker, the data folder and the downloader set up against a bucket.
struct Fixture {
  // Declared before host, so the folder is there before the engine is built and goes away only
  // after the engine is gone.
  testing::DataFolder data;
  TestHost host;
  // Owned by its node in the scene. The destructor destroys that node; the pointer itself is never
  // deleted.
  Invoker* invoker = nullptr;
  std::vector<std::string> errors;
  // Guards errors, so that a line logged from a worker thread cannot collide with a test calling
  // Errors().
  std::mutex errorsMutex;
  LogSink previous;

  // The default lowSpeedSeconds equals the 20 seconds FramesUntil waits, so a test that expects a
  // stalled transfer to end has to pass a smaller value.
  Fixture(const std::string& bucket, const std::string& probe, long lowSpeedSeconds = 20) {
    Scene& s = host.engine->CreateScene("S", 0);
    invoker = &s.root->AddChild("Invoker").AddComponent<Invoker>();
    host.Frame();
    previous = Log::SetSink([this](LogLevel level, std::string_view m) {
      // Lower levels are dropped, which lets tests count the errors exactly and take back() as the
      // latest failure.
      if (level != LogLevel::Error) return;
      std::lock_guard lock(errorsMutex);
      errors.emplace_back(m);
    });
    TransferLimits limits;
    limits.lowSpeedSeconds = lowSpeedSeconds;
    // The last argument posts work to the engine's main thread, so whatever goes through it
    // happens only while the test keeps running frames.
    StorageHelper::SetServices(
        std::make_shared<CurlFileStore>(bucket, limits), std::make_shared<CurlProbe>(probe, 2), bucket,
        [this](std::function<void()> fn) { host.engine->mainThread().Post(std::move(fn)); });
  }
  ~Fixture() {
    // The poster and the sink both captured this, so the downloader is reset and the old sink put
    // back while the engine and the error list still exist.
    StorageHelper::Reset();
    Log::SetSink(previous);
    host.engine->Destroy(invoker->node());
    host.Frame();
  }
  void Init() {
    StorageHelper::Init();
    // ASSERT_TRUE on failure leaves only this function, not the calling test, which goes on with
    // its next statement.
    ASSERT_TRUE(FramesUntil([] { return StorageHelper::Inited(); }));
  }
  // Frames (each a real moment apart, for the workers) until `done`, for at most 20 seconds.
  bool FramesUntil(const std::function<bool()>& done) {
    // Real time from the steady clock, so neither a change of the system clock nor host.Advance
    // alters the deadline.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      host.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One frame more after the condition holds, to let work already posted run. With a condition
    // that is true at once the loop is skipped, so tests use that form to run exactly one frame.
    host.Frame();
    return true;
  }
  std::vector<std::string> Errors() {
    std::lock_guard lock(errorsMutex);
    return errors;
  }
  // Drops the progress and keeps only whether an entry exists. That is also true of an entry
  // waiting at -1 for a retry, not just of a running transfer.
  static bool Loading(const CrossId& id) {
    float p = 0;
    return StorageHelper::OnLoad(id, p);
  }
  // The name is appended directly, so PATH_CROSS has to end in a separator. For kEasy0 the file is
  // UA_Easy_0.bytes.
  static std::string Local(const CrossId& id) {
    return StorageHelper::PATH_CROSS() + id.FileName() + ".bytes";
  }
  static std::string Remote(const CrossId& id) {
    return kBucket + "/Crosswords/" + std::string(LanguageName(id.Language)) + "/" +
           std::string(StageName(id.Stage)) + "/" + id.FileName() + ".bytes";
  }
  // Lists every entry, whatever its extension, so leftovers of a transfer show up too. The order
  // of a directory listing is unspecified: compare whole lists only when at most one file is
  // expected.
  static std::vector<std::string> Folder() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(StorageHelper::PATH_CROSS()))
      out.push_back(e.path().filename().string());
    return out;
  }
};

const CrossId kEasy0(Language::UA, Stage::Easy, 0);

TEST(StorageHelper, EachWayTheServerCanAnswerEndsAsTheCallersExpect) {
  testing::BucketServer server(kBucket);
  // A low-speed limit of 1 second makes the stalled case fail well inside the 20 seconds
  // FramesUntil allows.
  Fixture f(server.Url(), server.Url() + "/ping", 1);
  f.Init();
  struct Case {
    const char* what;
    How how;
    bool ok;
  };
  const Case cases[] = {{"right", How::Right, true},   {"slow", How::Slow, true},
                        {"404", How::NotFound, false}, {"500", How::ServerError, false},
                        {"cut", How::Cut, false},      {"stall", How::Stall, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what an earlier case saved, so a file found afterwards was written by this case and
    // the failing cases can demand an empty folder. Removing a file that is not there is no error.
    std::filesystem::remove(Fixture::Local(kEasy0));
    server.Set("UA_Easy_0", c.how);
    Heard heard;
    StorageHelper::LoadCrossword(kEasy0, heard.Success(), heard.Fail(), true);
    // Checked before any frame runs: the entry has to be made inside LoadCrossword itself.
    EXPECT_TRUE(Fixture::Loading(kEasy0)) << "loading from the call on";
    ASSERT_TRUE(f.FramesUntil([&] { return !heard.Events().empty(); }));
    // The list is compared whole, so a second callback or an offline report would fail the case.
    // The server's probe address is reachable, hence plain "fail".
    EXPECT_EQ(heard.Events(), std::vector<std::string>{c.ok ? "success" : "fail"});
    EXPECT_FALSE(Fixture::Loading(kEasy0));
    if (c.ok) {
      EXPECT_EQ(testing::ReadFile(Fixture::Local(kEasy0)), testing::ReadFile(Fixture::Remote(kEasy0)));
      EXPECT_EQ(Fixture::Folder(), std::vector<std::string>{"UA_Easy_0.bytes"});
    } else {
      EXPECT_TRUE(Fixture::Folder().empty()) << "a half file or a part file was left";
      ASSERT_FALSE(f.Errors().empty());
      // rfind from position 0 tests for a prefix only; the rest of the message may differ between
      // the kinds of failure.
      EXPECT_EQ(f.Errors().back().rfind("[Storage] [LoadCross] Download : Fail.\ncannot download ", 0), 0u)
          << f.Errors().back();
    }
  }
  EXPECT_FALSE(StorageHelper::Retrying()) << "a transfer that ended is not retried";
}

TEST(StorageHelper, ProgressRisesFromZeroWhileAskedForAndStaysAtZeroOtherwise) {
  testing::BucketServer server(kBucket);
  Fixture f(server.Url(), server.Url() + "/ping");
  f.Init();
  server.Set("UA_Easy_0", How::Slow);
  server.Set("UA_Easy_1", How::Slow);
  const CrossId easy1(Language::UA, Stage::Easy, 1);
  Heard a, b;
  StorageHelper::LoadCrossword(kEasy0, a.Success(), a.Fail(), true);
  // The last argument is what differs between the two calls: true asks for progress, false leaves
  // the entry at zero until it ends.
  StorageHelper::LoadCrossword(easy1, b.Success(), b.Fail(), false);
  std::vector<float> seenA, seenB;
  bool together = false;
  ASSERT_TRUE(f.FramesUntil([&] {
    float p = 0;
    // Samples are taken only while the entry exists, since the value in p means nothing once
    // OnLoad returns false.
    const bool loadingA = StorageHelper::OnLoad(kEasy0, p);
    if (loadingA) seenA.push_back(p);
    const bool loadingB = StorageHelper::OnLoad(easy1, p);
    if (loadingB) seenB.push_back(p);
    together = together || (loadingA && loadingB);
    return !a.Events().empty() && !b.Events().empty();
  }));
  EXPECT_TRUE(together) << "two crosswords download side by side, each with its own entry";
  EXPECT_EQ(a.Events(), std::vector<std::string>{"success"});
  EXPECT_EQ(b.Events(), std::vector<std::string>{"success"});
  ASSERT_FALSE(seenA.empty());
  // FramesUntil evaluates the condition before its first frame, so this sample comes right after
  // the calls.
  EXPECT_EQ(seenA.front(), 0.0f);
  EXPECT_TRUE(std::is_sorted(seenA.begin(), seenA.end()));
  EXPECT_TRUE(std::any_of(seenA.begin(), seenA.end(), [](float p) { return p > 0 && p <= 1; }));
  // together being true proves that seenB holds at least one sample, so this loop does check
  // something.
  for (float p : seenB)
    EXPECT_EQ(p, 0.0f);
}

TEST(StorageHelper, ASecondCallForTheSameCrosswordStartsNothingAndHearsNothing) {
  testing::BucketServer server(kBucket);
  Fixture f(server.Url(), server.Url() + "/ping");
  f.Init();
  // A slow answer keeps the first transfer running when the second call arrives.
  server.Set("UA_Easy_0", How::Slow);
  Heard first, second;
  StorageHelper::LoadCrossword(kEasy0, first.Success(), first.Fail(), true);
  StorageHelper::LoadCrossword(kEasy0, second.Success(), second.Fail(), true);
  ASSERT_TRUE(f.FramesUntil([&] { return !first.Events().empty(); }));
  // One more frame gives a wrongly kept second callback its chance to show up before the lists are
  // compared.
  f.FramesUntil([] { return true; });
  EXPECT_EQ(first.Events(), std::vector<std::string>{"success"});
  EXPECT_TRUE(second.Events().empty());
  EXPECT_EQ(server.Requests("UA_Easy_0"), 1);
}

TEST(StorageHelper, OfflineTheCallerHearsSoOnItsOwnThreadFirstThenTheFailedTransfer) {
  // Nothing answers on port 1.
  Fixture f("http://127.0.0.1:1", "http://127.0.0.1:1/");
  f.Init();
  Heard heard;
  StorageHelper::LoadCrossword(kEasy0, heard.Success(), heard.Fail(), false);
  // Two events are awaited because the offline report and the transfer's own failure arrive
  // separately.
  ASSERT_TRUE(f.FramesUntil([&] { return heard.Events().size() >= 2; }));
  EXPECT_EQ(heard.Events(), (std::vector<std::string>{"fail(offline)", "fail"}));
  EXPECT_EQ(heard.offlineThread, std::this_thread::get_id());
  EXPECT_FALSE(Fixture::Loading(kEasy0));
}

TEST(StorageHelper, ADownloadThatCouldNotStartIsRetriedWhileTheGameRuns) {
  Fixture f("file://" + kBucket, "file://" + kBucket);
  // Before Init the store is not ready: the entry waits at -1.
  Heard heard;
  StorageHelper::LoadCrossword(kEasy0, heard.Success(), heard.Fail(), true);
  ASSERT_TRUE(f.FramesUntil([&] { return !heard.Events().empty(); }));
  EXPECT_EQ(heard.Events(), std::vector<std::string>{"fail"}) << "online, so the download itself failed";
  float progress = 0;
  // The entry stays, marked -1, because the transfer never started. One that started and then
  // failed loses its entry, as the first test shows.
  EXPECT_TRUE(StorageHelper::OnLoad(kEasy0, progress));
  EXPECT_EQ(progress, -1.0f);
  ASSERT_FALSE(f.Errors().empty());
  // Compared whole: the extra letter before Download is part of the expected text, and the message
  // of a transfer that ended does not have it.
  EXPECT_EQ(f.Errors().back(), "[Storage] [LoadCross] с Download : Fail.\nthe file store is not ready");
  EXPECT_TRUE(StorageHelper::Retrying());
  Heard again;
  StorageHelper::LoadCrossword(kEasy0, again.Success(), again.Fail(), true);
  f.FramesUntil([] { return true; });
  EXPECT_TRUE(again.Events().empty()) << "a waiting crossword is not started twice";

  f.Init();
  // Moves the game's clock just past the ping interval, so the retry pass comes due without real
  // waiting. Init alone is not what this test relies on to restart the download.
  f.host.Advance(StorageHelper::PING_TIME + 0.1);
  ASSERT_TRUE(f.FramesUntil([] { return !Fixture::Loading(kEasy0); }));
  EXPECT_EQ(testing::ReadFile(Fixture::Local(kEasy0)), testing::ReadFile(Fixture::Remote(kEasy0)));
  EXPECT_EQ(heard.Events().size(), 1u) << "the retry has no callbacks";
  // A second interval is needed, since the pass finds out only on its next turn that no entry
  // waits any more.
  f.host.Advance(StorageHelper::PING_TIME + 0.1);
  f.FramesUntil([] { return true; });
  EXPECT_FALSE(StorageHelper::Retrying()) << "the pass ends once nothing waits";
}

// A file:// bucket whose folder is missing at start (a card not mounted yet, say) and appears later: the
// retry pass asks the store again and the download goes through.
TEST(StorageHelper, AFileBucketThatAppearsLaterIsTakenUpByTheRetryPass) {
  testing::TempDir place;
  const std::string root = place / "bucket";
  Fixture f("file://" + root, "file://" + root);
  // Called directly because Fixture::Init insists on success, while here the folder is still
  // missing. The logged error is the sign that the attempt is over.
  StorageHelper::Init();
  ASSERT_TRUE(f.FramesUntil([&] { return !f.Errors().empty(); }));
  EXPECT_FALSE(StorageHelper::Inited());
  Heard heard;
  StorageHelper::LoadCrossword(kEasy0, heard.Success(), heard.Fail(), true);
  float progress = 0;
  // An entry exists while a transfer runs as well; only the negative progress shows that it is
  // waiting for a retry.
  ASSERT_TRUE(f.FramesUntil([&] { return StorageHelper::OnLoad(kEasy0, progress) && progress < 0; }));
  EXPECT_TRUE(StorageHelper::Retrying());

  std::filesystem::create_directories(root + "/Crosswords/UA/Easy");
  std::filesystem::copy_file(Fixture::Remote(kEasy0), root + "/Crosswords/UA/Easy/UA_Easy_0.bytes");
  f.host.Advance(StorageHelper::PING_TIME + 0.1);
  ASSERT_TRUE(f.FramesUntil([] { return !Fixture::Loading(kEasy0); }));
  // No second Init call was made: the pass itself brought the store to the ready state.
  EXPECT_TRUE(StorageHelper::Inited());
  EXPECT_EQ(testing::ReadFile(Fixture::Local(kEasy0)), testing::ReadFile(Fixture::Remote(kEasy0)));
}

TEST(StorageHelper, InitReachesAFileBucketAndRefusesAnUnusableAddress) {
  {
    // The inner scope destroys this fixture before the next one is built, so the two never hold
    // the shared services and the log sink at once.
    Fixture f("file://" + kBucket + "/nowhere", "file://" + kBucket);
    StorageHelper::Init();
    f.FramesUntil([&] { return !f.Errors().empty(); });
    EXPECT_FALSE(StorageHelper::Inited());
    ASSERT_EQ(f.Errors().size(), 1u);
    EXPECT_NE(f.Errors()[0].find("[Storage] [Init]"), std::string::npos);
    // Both local folders must exist even though reaching the bucket failed.
    for (const std::string& folder : {StorageHelper::PATH_CROSS(), StorageHelper::PATH_PACK()})
      EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  }
  Fixture f("file://" + kBucket, "file://" + kBucket);
  f.Init();
  Heard heard;
  StorageHelper::LoadCrossword(kEasy0, heard.Success(), heard.Fail(), true);
  ASSERT_TRUE(f.FramesUntil([&] { return !heard.Events().empty(); }));
  EXPECT_EQ(heard.Events(), std::vector<std::string>{"success"});
}

// nginx serving the bundled bucket, as `make test` starts it: a whole stage arrives as the bucket holds it.
TEST(StorageHelper, AWholeStageComesFromAWebServerAsTheBucketHoldsIt) {
  const char* url = std::getenv("STRILKA_NGINX_URL");
  if (!url) GTEST_SKIP() << "no web server: run under scripts/serve-nginx, as make test does";
  Fixture f(url, std::string(url) + "/");
  f.Init();
  std::vector<CrossId> stage;
  for (const auto& e : std::filesystem::directory_iterator(kBucket + "/Crosswords/UA/Easy")) {
    const std::string name = e.path().stem().string();
    // Takes the number after the last underscore: UA_Easy_0 gives "0" and then id 0.
    stage.emplace_back(Language::UA, Stage::Easy, std::stoi(name.substr(name.rfind('_') + 1)));
  }
  ASSERT_GE(stage.size(), 2u);
  stage.emplace_back(Language::UA, Stage::Easy, 999);  // not in the bucket
  // A Heard holds a mutex and so cannot be moved, and its callbacks keep its address; the pointer
  // gives each one a fixed place.
  std::map<std::string, std::unique_ptr<Heard>> heard;
  // All downloads are started before any is awaited, so the stage is fetched as a batch and not
  // one by one.
  for (const CrossId& id : stage) {
    auto& h = heard[id.FileName()] = std::make_unique<Heard>();
    StorageHelper::LoadCrossword(id, h->Success(), h->Fail(), true);
  }
  ASSERT_TRUE(f.FramesUntil([&] {
    return std::all_of(heard.begin(), heard.end(), [](auto& h) { return !h.second->Events().empty(); });
  }));
  for (const CrossId& id : stage) {
    SCOPED_TRACE(id.FileName());
    const bool there = id.Id != 999;
    EXPECT_EQ(heard[id.FileName()]->Events(), std::vector<std::string>{there ? "success" : "fail"});
    if (there)
      EXPECT_EQ(testing::ReadFile(Fixture::Local(id)), testing::ReadFile(Fixture::Remote(id)));
    else
      EXPECT_FALSE(std::filesystem::exists(Fixture::Local(id)));
  }
  // One less than the ids asked for, because 999 must leave nothing behind. A forgotten part file
  // would raise the count.
  EXPECT_EQ(Fixture::Folder().size(), stage.size() - 1) << "nothing but the stage's files";
}

}  // namespace
}  // namespace strilka
