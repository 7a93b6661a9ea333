// The cloud save on a WebDAV server: nginx's WebDAV folder of the suite (STRILKA_DAV_URL, from
// scripts/serve-nginx) for what a working server does, and a loopback server with one canned answer for
// servers that are down, slow, refuse or answer with hostile listings.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/net/dav_cloud_save.h"
#include "platform/services/preferences.h"
#include "playerdata/cloud_sync.h"
#include "playerdata/player_fixture.h"
#include "playerdata/user_data.h"
#include "support/test_support.h"

namespace strilka {
namespace {

namespace fs = std::filesystem;

// A fresh collection on the suite's nginx, or empty when the suite runs without it.
std::string NewCollection() {
  const char* dav = std::getenv("STRILKA_DAV_URL");
  if (!dav || !*dav) return {};
  std::random_device random;
  return std::string(dav) + "t" + std::to_string(random()) + std::to_string(random()) + "/";
}

// Answers every request on 127.0.0.1 with `answer`, after `pause`; bounded by its own lifetime.
class CannedServer {
 public:
  CannedServer(std::string answer, std::chrono::milliseconds pause)
      : answer_(std::move(answer)), pause_(pause) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("no loopback socket");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~CannedServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/cloud/"; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      char buffer[4096];
      pollfd r{c, POLLIN, 0};
      while (::poll(&r, 1, 50) > 0 && ::read(c, buffer, sizeof buffer) > 0) {
      }
      for (auto waited = std::chrono::milliseconds(0); waited < pause_ && !stop_;
           waited += std::chrono::milliseconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      for (size_t at = 0; at < answer_.size() && !stop_;) {
        const ssize_t n = ::send(c, answer_.data() + at, answer_.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      ::close(c);
    }
  }
  std::string answer_;
  std::chrono::milliseconds pause_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string Answer(const std::string& status, const std::string& body = "", const std::string& extra = "") {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// A port on loopback where nothing listens.
std::string NobodyThere() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/cloud/";
}

struct Dav : testing::PlayerFixture {
  static DavLimits Quick() {
    DavLimits l;
    l.connectSeconds = 1;
    l.requestSeconds = 1;
    l.loadSeconds = 3;
    l.retrySeconds = 0.2;
    return l;
  }
  static std::unique_ptr<DavCloudSave> Device(const std::string& url, const std::string& id,
                                              DavLimits limits = Quick()) {
    auto d = std::make_unique<DavCloudSave>(url, id, "", limits);
    DefineCloudVariables(*d);
    return d;
  }
  // Another device's document as the server is to hold it, byte for byte.
  bool Put(const std::string& url, const std::string& name, const std::string& text) {
    testing::WriteFile(data / "put.json", text);
    return testing::RunCommand("curl -s -f -X PUT --data-binary @" + testing::Quote(data / "put.json") + " " +
                               testing::Quote(url + name))
               .exitCode == 0;
  }
};

TEST_F(Dav, TwoDevicesShareLampsBonusAndSolvesThroughTheServer) {
  const std::string url = NewCollection();
  if (url.empty()) GTEST_SKIP() << "no WebDAV server (run under scripts/serve-nginx)";
  const int64_t tomorrow =
      BinaryDateTime::ToBinary(BinaryDateTime::NowLocalTicks() + 24 * 3600 * BinaryDateTime::kTicksPerSecond);
  auto a = Device(url, "a");
  ASSERT_TRUE(a->LoadNow());
  a->Add("Lamps", 35);
  a->Set("Reward_Day", 2);
  a->Set("Reward_Date", tomorrow);
  a->Set("UA_Easy", 4);
  ASSERT_TRUE(a->PushNow());
  // The other device plays with its own data: the start-up merge brings a's lamps, bonus and solves.
  auto b = Device(url, "b");
  CloudSave::SetService(b.get());
  ASSERT_TRUE(b->LoadNow());
  CloudSave::SyncProgress();
  EXPECT_EQ(UserData::Currency::Value(), 45);
  EXPECT_EQ(UserData::Time::BonusDay, 2);
  EXPECT_EQ(UserData::Time::NextBonusTime, tomorrow);
  for (int n = 0; n < 4; ++n)
    EXPECT_TRUE(UserData::Progress::HasSolved(CrossId(Language::UA, Stage::Easy, n))) << n;
  UserData::Currency::CurrencySpend(5);  // a hint on b, pushed by its worker
  ASSERT_TRUE(b->Flush(std::chrono::seconds(10)));
  ASSERT_TRUE(a->LoadNow());
  EXPECT_EQ(a->Get("Lamps"), 40);
  // Unchanged documents are not fetched again, and a load still sees them.
  ASSERT_TRUE(a->LoadNow());
  EXPECT_EQ(a->Get("Lamps"), 40);
}

TEST_F(Dav, AFirstWriteOverADocumentItHasNotSeenReadsAndMergesIt) {
  const std::string url = NewCollection();
  if (url.empty()) GTEST_SKIP() << "no WebDAV server (run under scripts/serve-nginx)";
  auto late = Device(url, "a");
  ASSERT_TRUE(late->LoadNow());  // nothing there yet
  auto earlier = Device(url, "a");
  ASSERT_TRUE(earlier->LoadNow());
  earlier->Set("UA_Normal", 7);  // this device's document appears meanwhile (restored from a backup, say)
  ASSERT_TRUE(earlier->PushNow());
  late->Set("UA_Normal", 3);
  ASSERT_TRUE(late->PushNow());  // refused (If-None-Match: *), read, merged, written
  auto reader = Device(url, "reader");
  ASSERT_TRUE(reader->LoadNow());
  EXPECT_EQ(reader->Get("UA_Normal"), 7);
}

TEST_F(Dav, ChangesMadeWhileTheServerFailsArePushedOnceItAnswers) {
  const char* dir = std::getenv("STRILKA_DAV_DIR");
  const std::string url = NewCollection();
  if (url.empty() || !dir) GTEST_SKIP() << "no WebDAV server (run under scripts/serve-nginx)";
  // A file where the collection should be: the server lists it as empty and fails every write.
  const std::string name = fs::path(url.substr(0, url.size() - 1)).filename();
  const std::string inTheWay = std::string(dir) + "/" + name;
  testing::WriteFile(inTheWay, "in the way");
  auto d = Device(url, "a");
  CloudSave::SetService(d.get());
  d->LoadNow();
  CloudSave::SyncProgress();
  UserData::Currency::CurrencyEarn(5);
  EXPECT_FALSE(d->Flush(std::chrono::seconds(10)));
  EXPECT_EQ(UserData::Currency::Value(), 15);
  fs::remove(inTheWay);
  // The worker tries again by itself; the server now takes the document (bounded: 10 s at most).
  auto reader = Device(url, "reader");
  for (int i = 0; i < 100 && reader->Get("Lamps") != 15; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reader->LoadNow();
  }
  EXPECT_EQ(reader->Get("Lamps"), 15);
}

// A server that does not work as it should: what the player has stays as it was, and it is said once.
TEST_F(Dav, AServerThatFailsLeavesTheLocalDataAsItWasAndSaysSoOnce) {
  const std::string hugeListing = "<D:multistatus xmlns:D=\"DAV:\">" + std::string(2 << 20, ' ');
  struct Case {
    const char* name;
    std::string answer;  // empty: nobody listens
    int pauseMs;
    const char* hostileDocument;  // put on the real server instead, as another device's
  };
  const Case cases[] = {
      {"down", "", 0, nullptr},
      {"slow", Answer("207 Multi-Status", "<D:multistatus xmlns:D=\"DAV:\"/>"), 2500, nullptr},
      {"500", Answer("500 Internal Server Error"), 0, nullptr},
      {"401", Answer("401 Unauthorized", "", "WWW-Authenticate: Basic realm=\"cloud\"\r\n"), 0, nullptr},
      {"a listing past its size", Answer("207 Multi-Status", hugeListing), 0, nullptr},
      {"a hostile document", "", 0,
       R"({"device":"x","variables":{"UA_Easy":{"value":1000000},"Lamps":{"counts":{"x":{"adds":-4}}},
           "NoAdsTime":{"value":1,"stamp":9223372036854775807,"device":"x"}}})"},
      {"a document nested too deeply", "", 0,
       "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
       "]]]]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::DataFolder fresh;  // a player of this case's own
    Preferences::SetInstance(nullptr);
    prefs = std::make_unique<Preferences>(fresh / "preferences.json");
    Preferences::SetInstance(prefs.get());
    ProcessState::ResetAll();
    UserData::LoadData();
    {
      std::lock_guard lock(logMutex);
      errors.clear();
    }
    std::unique_ptr<CannedServer> server;
    std::string url;
    if (c.hostileDocument) {
      url = NewCollection();
      if (url.empty()) continue;  // these need the suite's nginx
      ASSERT_TRUE(Put(url, "x.json", c.hostileDocument));
    } else if (c.answer.empty()) {
      url = NobodyThere();
    } else {
      server = std::make_unique<CannedServer>(c.answer, std::chrono::milliseconds(c.pauseMs));
      url = server->Url();
    }
    auto d = Device(url, "a");
    CloudSave::SetService(d.get());
    UserData::Currency::CurrencyEarn(37);
    UserData::Progress::MarkSolved(CrossId(Language::UA, Stage::Easy, 0));
    const int64_t noAds = UserData::Time::NoAdsTime;
    d->LoadNow();
    CloudSave::SyncProgress();
    EXPECT_EQ(UserData::Currency::Value(), 47);
    EXPECT_TRUE(UserData::Progress::HasSolved(CrossId(Language::UA, Stage::Easy, 0)));
    EXPECT_EQ(UserData::Progress::SolvedValues().size(), 1u);
    EXPECT_EQ(UserData::Time::NoAdsTime, noAds);
    d->Flush(std::chrono::seconds(10));
    const size_t said = Errors();
    EXPECT_GT(said, 0u) << "not said at all";
    // Later pushes and loads meet the same server: nothing more is said, nothing changes.
    UserData::Currency::CurrencyEarn(1);
    d->LoadNow();
    d->Flush(std::chrono::seconds(10));
    EXPECT_EQ(Errors(), said) << errors.back();
    EXPECT_EQ(UserData::Currency::Value(), 48);
    CloudSave::SetService(nullptr);
    d.reset();
    UserData::LoadData();  // what was saved: the same
    EXPECT_EQ(UserData::Currency::Value(), 48);
  }
}

TEST_F(Dav, TheToolsShowTheServersVariablesAsTheGameMergesThem) {
  const std::string url = NewCollection();
  if (url.empty()) GTEST_SKIP() << "no WebDAV server (run under scripts/serve-nginx)";
  auto a = Device(url, "a");
  ASSERT_TRUE(a->LoadNow());
  a->Add("Lamps", 7);
  a->Set("RU_Hard", 2);
  ASSERT_TRUE(a->PushNow());
  ASSERT_TRUE(Put(url, "x.json", R"({"device":"x","variables":{"UA_Easy":{"value":-1}}})"));
  auto shown = testing::RunCommand(testing::Quote(STRILKA_TOOLS_BIN) + " --data-dir " +
                                   testing::Quote(data / "") + " cloud show " + testing::Quote(url));
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find("\"Lamps\":17"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\"RU_Hard\":2"), std::string::npos) << shown.out;
  EXPECT_NE(shown.err.find("warning: x.json: UA_Easy"), std::string::npos) << shown.err;
  // Credentials from the data folder's settings are not sent over plain HTTP to another host.
  testing::WriteFile(data / "settings.json", R"({"cloud.auth":"secret-token"})");
  auto refused = testing::RunCommand(testing::Quote(STRILKA_TOOLS_BIN) + " --data-dir " +
                                     testing::Quote(data / "") + " cloud show http://cloud.example.org/s/");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("not sent over plain HTTP"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("secret-token"), std::string::npos);
}

TEST_F(Dav, CredentialsGoOnlyWhereTheyAreSafe) {
  struct Case {
    const char* url;
    const char* auth;
    bool refused;
  };
  const Case cases[] = {
      {"https://cloud.example.org/strilka/", "token", false},
      {"http://127.0.0.1:8080/strilka/", "user:password", false},
      {"http://localhost/strilka/", "token", false},
      {"http://cloud.example.org/strilka/", "", false},
      {"http://cloud.example.org/strilka/", "token", true},
      {"http://cloud.example.org:80/strilka/", "user:password", true},
      {"https://user:password@cloud.example.org/strilka/", "", true},
      {"file:///tmp/strilka/", "", true},
      {"ftp://cloud.example.org/", "", true},
      {"https://cloud.example.org/strilka/", "token\r\nX-Other: 1", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!DavCloudSave::Refusal(c.url, c.auth).empty(), c.refused) << c.url << " " << c.auth;
}

}  // namespace
}  // namespace strilka
