// The crossword cache (current crossword, stage sizes, background downloads) and the remote values
// that reach it and the other receivers, fetched over HTTP from an in-process server.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "content/cached_data.h"
#include "content/remote_config.h"
#include "content/storage_helper.h"
#include "model/loader.h"
#include "model/res_helper.h"
#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/net/curl_store.h"
#include "platform/services/config_service.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"
#include "platform/services/tasks.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/settings.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace strilka {
namespace {

// Exercises the crossword cache and the remote values over a temporary data folder, with the
// process-wide state reset before and after each test. Fresh provides preferences, collects logged
// errors and copies sample crosswords into the folder. Remote adds a local HTTP server and a queue
// that plays the main thread. Its tests set the answer with Serve, begin a run with Start, let the
// result through with Settle, then compare what the receivers got. Calling Start again over the
// same folder acts as the next run of the game, with only the files carried over.
struct Fresh : ::testing::Test {
  testing::DataFolder data;
  std::unique_ptr<Preferences> prefs;
  LogSink old;
  // Filled by the log sink, and emptied by tests before the step whose errors they want to see.
  std::vector<std::string> errors;
  void SetUp() override {
    ProcessState::ResetAll();
    prefs = std::make_unique<Preferences>(data / "preferences.json");
    Preferences::SetInstance(prefs.get());
    Settings::Reset();
    // The sink captures the fixture, so TearDown has to put the old one back before the fixture is
    // gone. Messages below error level are dropped.
    old = Log::SetSink([this](LogLevel level, std::string_view m) {
      if (level == LogLevel::Error) errors.emplace_back(m);
    });
    UserData::LoadData();
    CachedData::Reset();
  }
  // The helpers are reset while the preferences are still alive, and the shared pointer is cleared
  // before prefs is destroyed.
  void TearDown() override {
    StorageHelper::Reset();
    RemoteConfig::Reset();
    CachedData::Reset();
    Log::SetSink(old);
    Settings::Reset();
    Preferences::SetInstance(nullptr);
    ProcessState::ResetAll();
  }
  // Puts a sample crossword where a finished download would be. copy_file throws if the target
  // exists, so a crossword can be placed only once unless its file is removed first.
  void Place(const CrossId& id) {
    std::filesystem::copy_file(std::string(STRILKA_FIXTURES_DIR) + "/" + id.FileName() + ".bytes",
                               data.Content("Crosswords/" + id.FileName() + ".bytes"));
  }
};

const CrossId kEasy0(Language::UA, Stage::Easy, 0), kEasy1(Language::UA, Stage::Easy, 1);

TEST_F(Fresh, SelectingAgainKeepsTheBoardAndAnotherCrosswordRebuildsIt) {
  Place(kEasy0);
  Place(kEasy1);
  CachedData::SelectCrossword(kEasy0);
  ASSERT_NE(CachedData::Crossword(), nullptr);
  EXPECT_EQ(CachedData::Crossword()->name, "UA_Easy_0");
  // Progress and the cache share one object, not two equal copies, so the pointers are compared.
  EXPECT_EQ(Progress::Current(), CachedData::Crossword());
  CachedData::ShouldUpdateBoard = false;  // the play screen built it
  CachedData::SelectCrossword(kEasy0);
  EXPECT_FALSE(CachedData::ShouldUpdateBoard);
  CachedData::SelectCrossword(kEasy1);
  EXPECT_TRUE(CachedData::ShouldUpdateBoard);
  EXPECT_EQ(CachedData::Crossword()->name, "UA_Easy_1");

  // A replaced file is read again at the next selection.
  CachedData::UncacheCrossword(kEasy1);
  // Dropping the crossword that is selected also clears the current one, so the pointer isn't left
  // on a removed entry.
  EXPECT_EQ(CachedData::Crossword(), nullptr);
  EXPECT_FALSE(CachedData::Crosswords.contains(kEasy1));
  CachedData::SelectCrossword(kEasy1);
  EXPECT_TRUE(CachedData::Crosswords.contains(kEasy1));

  // No file was placed for this crossword, and selecting it throws rather than leaving an empty
  // board.
  EXPECT_THROW(CachedData::SelectCrossword(CrossId(Language::UA, Stage::Hard, 5)), std::exception);
}

TEST_F(Fresh, StageSizesComeFromTheLastMatchAndDefaultToOneEach) {
  int rebuilt = 0;
  CachedData::OnInfoChange.Add([&] { ++rebuilt; });
  // Both entries are for the same language, and the later one wins. The listeners are told once
  // for the whole list, not once per entry.
  CachedData::SetInfo({InfoElement(Language::UA, {1, 2, 3, 4}), InfoElement(Language::UA, {5, 6, 7, 8})});
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(CachedData::GetInfo(Language::UA).stageInfo, (std::array<int32_t, 4>{5, 6, 7, 8}));
  EXPECT_EQ(CachedData::GetInfo(Language::RU), InfoElement(Language::RU, {1, 1, 1, 1}));
}

TEST_F(Fresh, BackgroundDownloadsTargetWhatComesNextUnlessSolvedOrHere) {
  // Easy has 5 crosswords, Normal 10, Hard 10 and Extra 4. Numbers start at 0, so the last of Easy
  // is 4 and the last of Extra is 3.
  CachedData::SetInfo({InfoElement(Language::UA, {5, 10, 10, 4})});
  Progress::SelectLanguage(Language::UA);
  struct Case {
    const char* what;
    CrossId current;
    bool autoLoad;
    std::vector<CrossId> expected;
  };
  // The same number in the next stage is listed before the next number in the same stage. From
  // Hard 8 only Hard 9 follows, as Extra ends at 3; from Easy 4 only Normal 4 follows, as Easy has
  // no 5.
  const Case cases[] = {
      {"the next stage and the next number",
       {Language::UA, Stage::Normal, 3},
       true,
       {{Language::UA, Stage::Hard, 3}, {Language::UA, Stage::Normal, 4}}},
      {"the last of Extra", {Language::UA, Stage::Extra, 3}, true, {}},
      {"the last of Easy", {Language::UA, Stage::Easy, 4}, true, {{Language::UA, Stage::Normal, 4}}},
      {"a next stage with fewer crosswords",
       {Language::UA, Stage::Hard, 8},
       true,
       {{Language::UA, Stage::Hard, 9}}},
      {"auto-load off", {Language::UA, Stage::Normal, 3}, false, {}},
      {"solved and present", {Language::UA, Stage::Easy, 0}, true, {}},
  };
  // These two lines serve the last case: from Easy 0 the candidates are Normal 0, which is solved,
  // and Easy 1, whose file is there. No other case has either as a candidate.
  UserData::Progress::MarkSolved(CrossId(Language::UA, Stage::Normal, 0));
  Place(kEasy1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the downloads of the case before, so that OnLoad answers for this case alone.
    StorageHelper::Reset();
    CachedData::LevelItemsToRefresh.clear();
    Settings::AutoLoad().SetValue(c.autoLoad);
    // Set directly rather than through SelectCrossword, which would need a file for every current
    // crossword in the table.
    CachedData::CrosswordId = c.current;
    CachedData::TryLoadNext();
    EXPECT_EQ(CachedData::LevelItemsToRefresh, c.expected);
    for (const CrossId& id : c.expected) {
      float p = 0;
      EXPECT_TRUE(StorageHelper::OnLoad(id, p)) << id.FileName() << " is on its way";
    }
  }
  CachedData::LevelItemsToRefresh.clear();
  Settings::AutoLoad().SetValue(true);
  CachedData::TryLoadFirst();
  // The second call finds the download already under way and adds nothing.
  CachedData::TryLoadFirst();
  EXPECT_EQ(CachedData::LevelItemsToRefresh, std::vector<CrossId>{kEasy0}) << "queued once";
  Place(kEasy0);
  CachedData::LevelItemsToRefresh.clear();
  CachedData::TryLoadFirst();
  EXPECT_TRUE(CachedData::LevelItemsToRefresh.empty());
}

// A huge file in place of a crossword (sparse: it costs no disk) is refused from its size by every reader
// of the data folder, before a byte of it is read; the crossword's own readers delete it as damaged.
TEST_F(Fresh, AFileTooLargeForACrosswordIsRefusedFromItsSizeAndDeletedAsDamaged) {
  using P = Loader::PathType;
  using X = Loader::PatternType;
  const std::string path = data.Content("Crosswords/UA_Easy_0.bytes");
  // What each reader says of the file: the error it raised or logged.
  auto raised = [](const std::function<void()>& read) -> std::string {
    // Turns the outcome into text, so that readers which throw and readers which log can be held
    // to the same message. A normal return gives "read", which can't match it.
    try {
      read();
    } catch (const files::FileTooLarge& e) {
      return e.what();
    } catch (const std::exception& e) {
      return std::string("another error: ") + e.what();
    }
    return "read";
  };
  // Each reader is paired with whether it removes the file: the general loaders leave it, while
  // the two that open it as a crossword delete it.
  struct Case {
    const char* reader;
    std::function<std::string()> say;
    bool deleted;
  };
  const Case cases[] = {
      {"Loader::LoadBytes",
       [&] { return raised([] { Loader::LoadBytes(P::Crosswords, X::bytes, "UA_Easy_0", true); }); }, false},
      {"Loader::LoadBytesAsync",
       [&] {
         // The error arises in the asynchronous load and surfaces here when get is called.
         return raised([] { Loader::LoadBytesAsync(P::Crosswords, X::bytes, "UA_Easy_0", true).get(); });
       },
       false},
      {"Loader::LoadText",
       [&] { return raised([] { Loader::LoadText(P::Crosswords, X::bytes, "UA_Easy_0", true); }); }, false},
      {"the crossword cache", [&] { return raised([] { CachedData::SelectCrossword(kEasy0); }); }, true},
      {"the crossword-file check",
       [] {
         std::string problem;
         return ResHelper::CheckCrossFile(kEasy0, &problem) ? "read" : problem;
       },
       true},
      {"the letter check after a download",
       [this] {
         // The letter check needs stored progress for this crossword to have something to compare.
         // It logs its error instead of throwing, so the list is emptied first and its last entry
         // is read.
         UserData::Progress::SetCrosswordProgress(DataCrosswordProgress(kEasy0.Hash()));
         errors.clear();
         Progress::ValidateCrosswordProgress(kEasy0);
         return errors.empty() ? "read" : errors.back();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    // Some readers delete the file and others leave it, so each case starts by making it anew.
    std::filesystem::remove(path);
    testing::WriteFile(path, "");
    // Extends the empty file to one byte over the bound without writing any content.
    std::filesystem::resize_file(path, Loader::kMaxFileBytes + 1);
    const std::string said = c.say();
    EXPECT_NE(said.find(path + " is larger than " + std::to_string(Loader::kMaxFileBytes) + " bytes"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::filesystem::exists(path), !c.deleted);
  }
  // At the bound itself the file is read (and, being no crossword, refused for what it holds).
  std::filesystem::remove(path);
  testing::WriteFile(path, "");
  std::filesystem::resize_file(path, Loader::kMaxFileBytes);
  EXPECT_EQ(Loader::LoadBytes(P::Crosswords, X::bytes, "UA_Easy_0", true).size(), Loader::kMaxFileBytes);
}

// Serves the configuration document and counts the requests for it.
struct ConfigServer {
  httplib::Server http;
  std::thread thread;
  int port = 0;
  // Requests are answered on the server's threads while the test changes and reads these fields,
  // so document, status and requests are touched only under this lock.
  std::mutex mutex;
  std::string document = "{}";
  int status = 200;
  int requests = 0;
  ConfigServer() {
    // The route is registered before the server starts listening, so the first request already
    // finds it.
    http.Get("/config/strilka.json", [this](const httplib::Request&, httplib::Response& r) {
      std::lock_guard lock(mutex);
      ++requests;
      r.status = status;
      // Any other status goes out without a body.
      if (status == 200) r.set_content(document, "application/json");
    });
    port = testing::ServeOnLoopback(http, thread);
  }
  // Stop comes before join, since the thread ends only when the server stops listening.
  ~ConfigServer() {
    http.stop();
    thread.join();
  }
  // Changes the answer for later requests; the count goes on, so tests can compare it across
  // several documents.
  void Serve(std::string doc, int code = 200) {
    std::lock_guard lock(mutex);
    document = std::move(doc);
    status = code;
  }
  int Requests() {
    std::lock_guard lock(mutex);
    return requests;
  }
};

// What the receivers were given last.
struct Given {
  // Vectors rather than plain numbers, so that an empty one means the receiver was not called.
  std::vector<int32_t> rate, win, ads;
};

struct Remote : Fresh {
  // Members are destroyed in reverse order, so the service goes before the queue and the server it
  // may still be using.
  ConfigServer server;
  MainThreadQueue queue;
  Given given;
  std::unique_ptr<StoredConfig> service;
  const std::string infoInit = testing::ReadFile(std::string(STRILKA_ASSETS_DIR) + "/init/Info_Init.json");

  // One run of the game: a service over the data folder, set up and started.
  void Start(bool withAddress = true) {
    // RemoteConfig holds a plain pointer to the service, so it lets go of the old one before the
    // assignment below destroys it.
    RemoteConfig::Reset();
    // Stays null without an address, and then no request is made.
    std::shared_ptr<FileStore> transport;
    if (withAddress)
      transport =
          std::make_shared<CurlFileStore>("http://127.0.0.1:" + std::to_string(server.port) + "/config");
    service = std::make_unique<StoredConfig>(data / "RemoteConfig", transport, "strilka.json");
    RemoteConfig::Receivers r;
    r.rate = [this](int32_t i) { given.rate = {i}; };
    r.win = [this](int32_t a, int32_t b) { given.win = {a, b}; };
    r.ads = [this](int32_t n, int32_t i, int32_t rr, int32_t m) { given.ads = {n, i, rr, m}; };
    // Results are posted to the queue instead of being applied on the fetching thread, so the test
    // decides when they take effect by draining it.
    RemoteConfig::SetServices(service.get(), infoInit, r,
                              [this](std::function<void()> fn) { queue.Post(std::move(fn)); });
    RemoteConfig::Init();
  }
  // Until the fetch has ended on the main thread.
  void Settle() {
    // Ends once a drain has run something, or after 2000 waits of 5 ms, about ten seconds. Running
    // out of time is not reported here; the checks that follow would show it.
    for (int i = 0; i < 2000 && queue.Drain() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void Expect(const Given& expected) {
    EXPECT_EQ(given.rate, expected.rate);
    EXPECT_EQ(given.win, expected.win);
    EXPECT_EQ(given.ads, expected.ads);
  }
  static std::array<int32_t, 4> Sizes(Language l) { return CachedData::GetInfo(l).stageInfo; }
};

// The order is Rate_Info, then rate_start and rate_hard, then Ad_N, ad_deltaT_i, ad_deltaT_r and
// ad_minSolved.
const Given kDefaults{{10005}, {5, 40}, {1, 180, 90, 1}};

// The fetched document as older than the cache time, so that the next run asks again.
void Expire(const std::filesystem::path& fetched) {
  // The error code keeps a missing file from throwing. Eleven minutes is just past the ten-minute
  // cache time.
  std::error_code ec;
  std::filesystem::last_write_time(
      fetched, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(11), ec);
}

TEST_F(Remote, WithoutAnAddressTheDefaultsAreInForceAtOnce) {
  // The server offers a value unlike the default, so a request made by mistake would show in the
  // receivers as well as in the count.
  server.Serve(R"({"ad_deltaT_i": 5})");
  Start(false);
  Expect(kDefaults);
  // The shipped stage list's counts.
  std::array<int32_t, 4> shipped{};
  // The expected counts are read from the shipped file, so changing that list doesn't call for a
  // change here.
  const auto info = nlohmann::json::parse(infoInit);
  for (const auto& language : info.at("array")) {
    if (language.at("language") != static_cast<int>(Language::UA)) continue;
    for (size_t i = 0; i < shipped.size(); ++i)
      shipped[i] = language.at("stageInfo").at(i).get<int32_t>();
  }
  // Shows that the loop found the language; otherwise the counts would still be zero.
  EXPECT_GT(shipped[0], 0);
  EXPECT_EQ(Sizes(Language::UA), shipped);
  Settle();
  EXPECT_EQ(server.Requests(), 0);
  Expect(kDefaults);
}

TEST_F(Remote, AFetchedDocumentReachesEveryReceiverAndTheNextRun) {
  // Info_0 is itself JSON kept as a text, hence the escaped quotes. A number written as text, such
  // as "60", is accepted too.
  server.Serve(R"({"Info_0": "{\"array\":[{\"language\":1,\"stageInfo\":[30,20,10,5]}]}",
                   "Rate_Info": 10006, "rate_start": 3, "rate_hard": 12,
                   "Ad_N": 2, "ad_deltaT_i": 240, "ad_deltaT_r": "60", "ad_minSolved": 0})");
  Start();
  Expect(kDefaults);  // before the fetch ends
  Settle();
  const Given fetched{{10006}, {3, 12}, {2, 240, 60, 0}};
  Expect(fetched);
  EXPECT_EQ(Sizes(Language::UA), (std::array<int32_t, 4>{30, 20, 10, 5}));
  EXPECT_EQ(Sizes(Language::EN), (std::array<int32_t, 4>{1, 1, 1, 1})) << "a language the list leaves out";

  // The next run starts from the activated values, and within ten minutes asks nobody.
  given = {};
  Start();
  // The values are there before any fetch could end, so they come from the copy the first run left
  // in the folder.
  Expect(fetched);
  Settle();
  EXPECT_EQ(server.Requests(), 1);

  // Past the cache time it fetches again.
  std::filesystem::last_write_time(data / "RemoteConfig/fetched.json",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::minutes(11));
  server.Serve(R"({"ad_deltaT_i": 100})");
  Start();
  Settle();
  EXPECT_EQ(server.Requests(), 2);
  // Keys the new document leaves out fall back to the defaults, not to the earlier fetch: Ad_N
  // goes from 2 to 1, ad_deltaT_r from 60 to 90 and ad_minSolved from 0 to 1.
  EXPECT_EQ(given.ads, (std::vector<int32_t>{1, 100, 90, 1}));
}

TEST_F(Remote, WrongKindsAndOutOfRangeNumbersKeepTheValuesInForce) {
  // This first run puts values other than the defaults in force, so that keeping them can be told
  // from falling back.
  server.Serve(
      R"({"ad_deltaT_i": 240, "rate_start": 3, "Info_0": "{\"array\":[{\"language\":1,\"stageInfo\":[7,7,7,7]}]}"})");
  Start();
  Settle();
  Expire(data / "RemoteConfig/fetched.json");
  // Each bad value is wrong in its own way: a word, a number in floating form, 2^32 which is past
  // 32 bits, a negative, a boolean, and a stage list with a negative count. Only Rate_Info is
  // good.
  server.Serve(R"({"ad_deltaT_i": "soon", "ad_deltaT_r": 1e3, "ad_minSolved": 4294967296, "rate_start": -3,
                   "rate_hard": true, "Rate_Info": 12, "Info_0": "{\"array\":[{\"language\":1,\"stageInfo\":[-1,2,2,2]}]}"})");
  errors.clear();
  Start();
  Settle();
  EXPECT_EQ(given.rate, std::vector<int32_t>{12}) << "a good value beside bad ones still counts";
  // rate_start keeps 3 from the earlier document and rate_hard keeps its default of 40. A key that
  // is present but wrong thus differs from one left out, which would have gone back to the
  // default.
  EXPECT_EQ(given.win, (std::vector<int32_t>{3, 40}));
  EXPECT_EQ(given.ads, (std::vector<int32_t>{1, 240, 90, 1}));
  EXPECT_EQ(Sizes(Language::UA), (std::array<int32_t, 4>{7, 7, 7, 7}));
  // Six values are refused, and each is expected to leave at least one error.
  EXPECT_GE(errors.size(), 6u);
}

// A document from a hostile or broken server: refused whether it comes over the wire or was kept by an
// earlier run, the values in force stay, and the copy goes so that no later start trips on it again.
TEST_F(Remote, HostileDocumentsAreRefusedFetchedOrKeptAndTheCopyGoes) {
  const std::string good = R"({"ad_deltaT_i": 240, "rate_start": 3,
      "Info_0": "{\"array\":[{\"language\":1,\"stageInfo\":[7,7,7,7]}]}"})";
  const Given inForce{{10005}, {3, 40}, {1, 240, 90, 1}};
  // Wraps the given number of nested lists in an object, so deep(16) is 17 levels deep in all.
  auto deep = [](size_t levels) {
    return R"({"a":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  struct Case {
    const char* what;
    std::string document;
  };
  // The cases cover depth, size, valid JSON that isn't an object, and text that doesn't parse.
  // Several hold ad_deltaT_i as 5, so a partly used document would show as 5 where 240 is
  // expected.
  const Case cases[] = {
      {"nested half a million levels", deep(520'000)},
      {"a megabyte of brackets", std::string(StoredConfig::kMaxDocument, '[')},
      {"one level past the limit", deep(16)},
      {"past the size limit", R"({"ad_deltaT_i": 5)" + std::string(StoredConfig::kMaxDocument, ' ') + "}"},
      {"a list", "[1, 2]"},
      {"a text", R"("ad_deltaT_i")"},
      {"null", "null"},
      {"a number", "42"},
      {"cut short", R"({"ad_deltaT_i": 5, "rate_start": 3)"},
      {"not JSON", "not json"},
      {"empty", ""},
  };
  const std::filesystem::path folder = data / "RemoteConfig";
  auto settled = [&](const char* how) {
    SCOPED_TRACE(how);
    Expect(inForce);
    EXPECT_EQ(Sizes(Language::UA), (std::array<int32_t, 4>{7, 7, 7, 7}));
    // Compared byte for byte, so the refused document neither replaced nor altered the activated
    // copy.
    EXPECT_EQ(testing::ReadFile(folder / "active.json"), good) << "the activated copy stays as it was";
    EXPECT_FALSE(std::filesystem::exists(folder / "fetched.json")) << "the refused copy is kept";
    // Leaves the lambda if nothing was logged, because back on an empty vector is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().rfind("[RemoteConfig] ", 0), 0u) << errors.back();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The values in force come from a good document of an earlier fetch.
    std::filesystem::remove_all(folder);
    server.Serve(good);
    Start();
    Settle();
    ASSERT_NO_FATAL_FAILURE(Expect(inForce));

    // Over the wire.
    Expire(folder / "fetched.json");
    server.Serve(c.document);
    // The good run may have logged something, so only errors from the refused document are
    // counted.
    errors.clear();
    Start();
    Settle();
    settled("fetched");

    // Kept by a run that stopped before activating it: the next start finds it young and uses it.
    testing::WriteFile(folder / "fetched.json", c.document);
    const int requests = server.Requests();
    errors.clear();
    Start();
    Settle();
    // The file was just written and is within the cache time, so the content is judged from disk
    // without a new request.
    EXPECT_EQ(server.Requests(), requests);
    settled("kept as fetched");

    // Kept as the activated copy: the start goes on with the defaults, and the copy goes.
    testing::WriteFile(folder / "active.json", c.document);
    // The fetched copy was removed in the step before, so this start asks the server. A failing
    // answer makes sure no new document hides what the bad activated copy does.
    server.Serve("{}", 500);
    errors.clear();
    Start();
    Expect(kDefaults);
    Settle();
    // Checked again after the failed fetch, which must leave the defaults in place.
    Expect(kDefaults);
    EXPECT_FALSE(std::filesystem::exists(folder / "active.json"));
    EXPECT_FALSE(errors.empty());
  }
}

}  // namespace
}  // namespace strilka
