// Soaks of what the player earned. The real game killed at every save of a scripted play, then started
// again; and two devices playing on one sync folder, started again and again, while a third process
// deletes, rolls back, truncates and garbles their documents and takes the folder away. A short run
// stays in the suite; STRILKA_SOAK_SECONDS=N (make soak) runs the long ones for about N seconds in all.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "model/cross_id.h"
#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/net/dav_cloud_save.h"
#include "platform/services/cloud_save.h"
#include "platform/services/files.h"
#include "platform/services/preferences.h"
#include "playerdata/cloud_sync.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "support/test_support.h"

namespace strilka {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::Quote;
using testing::TempDir;

// 0 in the suite's short run.
int SoakSeconds() {
  const char* v = std::getenv("STRILKA_SOAK_SECONDS");
  return v ? std::max(0, std::atoi(v)) : 0;
}

// What a data folder holds: the lamps and the solved crosswords of its user data file.
struct Saved {
  int lamps = 10;
  std::vector<int32_t> solved;
  bool Has(int32_t hash) const { return std::find(solved.begin(), solved.end(), hash) != solved.end(); }
};

Saved ReadSaved(const std::string& data) {
  Saved s;
  const std::string text = testing::ReadFile(data + "/Content/UserData_2.bytes");
  if (text.empty()) return s;
  for (const auto& f : UserData::Decode(std::vector<uint8_t>(text.begin(), text.end()))) {
    if (f.Id == UserData::Keys::Currency && f.Type == UserData::DataType::int_)
      s.lamps = static_cast<int>(std::get<nrbf::Primitive>(f.Value).AsInt64());
    if (f.Id == UserData::Keys::Solved && f.Type == UserData::DataType::int_A)
      s.solved = std::get<std::vector<int32_t>>(f.Value);
  }
  return s;
}

int64_t CloudLamps(const std::string& sync) {
  FolderCloudSave reader(sync, "soak-reader");
  DefineCloudVariables(reader);
  reader.LoadNow();
  return reader.Get("Lamps");
}

// --- The game killed at every save ---------------------------------------------------------------------

struct Play {
  std::string crossword;
  int reward;
};

class KilledPlay {
 public:
  KilledPlay(const Play& play, const TempDir& tmp) : play_(play), tmp_(tmp) {
    std::string script =
        testing::ReadFile(std::string(STRILKA_FIXTURES_DIR) + "/play_" + play.crossword + ".txt");
    std::istringstream lines(script);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("shot", 0) != 0) kept += line + "\n";
    }
    testing::WriteFile(tmp / "play.txt", kept);
    // A script waits for the start-up to end (the cloud read and joined on its worker) however long
    // that takes in real time; a bare --run-for counts headless frames, which a busy machine outruns.
    testing::WriteFile(tmp / "restart.txt", "expect-screen Main\nwait 1\n");
  }
  std::string Data() const { return tmp_ / "data"; }
  // A fresh folder whose player has seen the first-visit hints.
  void Fresh() const {
    fs::remove_all(Data());
    fs::remove_all(Data() + "-sync");
    fs::create_directories(Data());
    testing::WriteFile(Data() + "/preferences.json", "{\"SetKey_Tutor\":{\"i\":7}}");
  }
  std::string Command(const std::string& env, const std::string& args) const {
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LANG=en_US.UTF-8 LC_ALL= " + env + " " +
           Quote(STRILKA_GAME_BIN) + " --headless --fps 10 --size 270x480 --data-dir " + Quote(Data()) +
           " --set storage.bucket=file://" + STRILKA_FIXTURES_DIR + "/bucket " + args;
  }
  testing::CommandResult PlayKilledAt(long rename) const {
    return testing::RunCommand(
        Command("STRILKA_KILL_AT_RENAME=" + std::to_string(rename),
                "--play " + play_.crossword + " --script " + Quote(tmp_ / "play.txt")));
  }
  testing::CommandResult Restart() const {
    return testing::RunCommand(Command("", "--script " + Quote(tmp_ / "restart.txt")));
  }
  // After a kill: the game started again, then what it holds checked against what was saved.
  void CheckAfterRestart(const std::string& where) const {
    SCOPED_TRACE(where);
    const Saved before = ReadSaved(Data());
    auto again = Restart();
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const Saved after = ReadSaved(Data());
    const int32_t hash = CrossIdFromFileName(play_.crossword)->Hash();
    EXPECT_GE(after.lamps, before.lamps) << "lamps below what was saved";
    for (int32_t h : before.solved)
      EXPECT_TRUE(after.Has(h)) << "a solved crossword lost: " << h;
    EXPECT_EQ(after.lamps, after.Has(hash) ? 10 + play_.reward : 10)
        << "the reward paid exactly with the solve";
    EXPECT_EQ(CloudLamps(Data() + "-sync"), after.lamps) << "the cloud agrees";
  }
  // The renames a whole play makes (the variable set, nothing killed).
  long CountRenames() const {
    auto r = PlayKilledAt(0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    long renames = 0;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      renames += line.rfind("rename ", 0) == 0;
    return renames;
  }

 private:
  Play play_;
  const TempDir& tmp_;
};

TEST(Soak, TheGameKilledAtEverySaveOfAPlayLosesNothing) {
  const int budget = SoakSeconds();
  const std::vector<Play> plays =
      budget ? std::vector<Play>{{"UA_Easy_1", 3}, {"EN_Normal_0", 3}, {"RU_Hard_0", 4}}
             : std::vector<Play>{{"UA_Easy_1", 3}};
  const auto started = Clock::now();
  for (const Play& play : plays) {
    SCOPED_TRACE(play.crossword);
    TempDir tmp;
    KilledPlay run(play, tmp);
    run.Fresh();
    const long renames = run.CountRenames();
    ASSERT_GT(renames, 5);
    const Saved whole = ReadSaved(run.Data());
    EXPECT_EQ(whole.lamps, 10 + play.reward);
    // The short run: the saves of the last word, the win and its reward; the long one: every save.
    const long from = budget ? 1 : std::max(1L, renames - 2);
    int kills = 0;
    for (long n = from; n <= renames; ++n) {
      run.Fresh();
      kills += run.PlayKilledAt(n).exitCode != 0;  // a play may replace a file less often than counted
      run.CheckAfterRestart("killed before rename " + std::to_string(n) + " of " + std::to_string(renames));
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(kills, 0);
  }
  // The long run goes on with kills at random moments, each followed by a start and the same checks,
  // until half the budget is spent.
  std::mt19937 rng(7);
  for (int round = 0; budget && Clock::now() - started < std::chrono::seconds(budget / 2); ++round) {
    const Play& play = plays[static_cast<size_t>(round) % plays.size()];
    TempDir tmp;
    KilledPlay run(play, tmp);
    run.Fresh();
    const std::string line =
        "exec " + run.Command("", "--play " + play.crossword + " --script " + Quote(tmp / "play.txt")) +
        " >/dev/null 2>&1";
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 3000)(rng)));
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
    run.CheckAfterRestart(play.crossword + ", killed at a random moment in round " + std::to_string(round));
    if (::testing::Test::HasFailure()) return;
  }
}

// Two data folders with one cloud.url: what the game earned on one is there when the other starts.
TEST(Soak, TwoDataFoldersOnOneWebDavServerShareWhatIsEarned) {
  const char* dav = std::getenv("STRILKA_DAV_URL");
  if (!dav || !*dav) GTEST_SKIP() << "no WebDAV server (run under scripts/serve-nginx)";
  TempDir tmp, other;
  const std::string env =
      "STRILKA_SET=cloud.url=" + Quote(std::string(dav) + "share-" + tmp.path().filename().string() + "/");
  KilledPlay first({"UA_Easy_1", 3}, tmp), second({"UA_Easy_1", 3}, other);
  first.Fresh();
  second.Fresh();
  auto played =
      testing::RunCommand(first.Command(env, "--play UA_Easy_1 --script " + Quote(tmp / "play.txt")));
  ASSERT_EQ(played.exitCode, 0) << played.err;
  ASSERT_EQ(ReadSaved(first.Data()).lamps, 13);
  // Started by the script that waits for the start-up (and its cloud load) in real time.
  auto started = testing::RunCommand(second.Command(env, "--script " + Quote(other / "restart.txt")));
  ASSERT_EQ(started.exitCode, 0) << started.err;
  const Saved s = ReadSaved(second.Data());
  EXPECT_EQ(s.lamps, 13);
  for (int n = 0; n <= 1; ++n)
    EXPECT_TRUE(s.Has(CrossId(Language::UA, Stage::Easy, n).Hash())) << "solved " << n;
  EXPECT_FALSE(fs::exists(second.Data() + "-sync")) << "the sync folder is not used beside the server";
}

// Credentials come from the data folder's own settings only, and never go in the clear to another host.
TEST(Soak, TheGameSendsNoCredentialsInTheClearAndTakesNoneFromTheBundledSettings) {
  TempDir tmp;
  KilledPlay game({"UA_Easy_1", 3}, tmp);
  game.Fresh();
  testing::WriteFile(game.Data() + "/settings.json", R"({"cloud.auth":"secret-token"})");
  auto refused =
      testing::RunCommand(game.Command("", "--run-for 1 --set cloud.url=http://cloud.example.org/s/"));
  EXPECT_EQ(refused.exitCode, 0) << refused.err;
  EXPECT_NE(refused.err.find("cloud.auth is not sent over plain HTTP to cloud.example.org"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.err.find("secret-token"), std::string::npos);
  EXPECT_EQ(ReadSaved(game.Data()).lamps, 10);
  auto bundled = testing::RunCommand(game.Command("", "--run-for 1 --set cloud.auth=secret-token"));
  EXPECT_EQ(bundled.exitCode, 2) << bundled.err;
}

// --- Two devices, one sync folder, and a meddler ---------------------------------------------------------

// A device's own account, one line a change: "e K" after K lamps were earned and saved, "s K" before K
// are spent (so that another device's reading is an upper bound of what was spent), "v N" after crossword
// N of UA Easy was solved.
struct Ledger {
  int64_t earned = 0, spent = 0;
  int solved = 0;
  static Ledger Read(const std::string& path) {
    Ledger l;
    std::ifstream in(path);
    char kind = 0;
    int64_t k = 0;
    while (in >> kind >> k) {
      if (kind == 'e') l.earned += k;
      if (kind == 's') l.spent += k;
      if (kind == 'v') l.solved = std::max<int>(l.solved, static_cast<int>(k) + 1);
    }
    return l;
  }
};

void Append(const std::string& path, char kind, int64_t k) {
  const std::string line = std::string(1, kind) + " " + std::to_string(k) + "\n";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) _exit(5);
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(5);
  ::close(fd);
}

struct Devices {
  std::string root, sync, problems;
  std::string dav;  // the sync folder's address on a WebDAV server that serves it; empty: the folder itself
  std::string Data(const std::string& id) const { return root + "/" + id; }
  std::string LedgerOf(const std::string& id) const { return root + "/" + id + ".ledger"; }
};

// One start of the game on a device, a few moves, and its end. Runs in a process of its own, as a start
// does; a broken promise is written to the problems file.
[[noreturn]] void Session(const Devices& d, const std::string& id, const std::string& other, unsigned seed,
                          int moves) {
  Log::SetSink([](LogLevel, std::string_view) {});
  ProcessState::ResetAll();
  files::SetDataFolder(d.Data(id));
  fs::create_directories(d.Data(id) + "/Content");
  Preferences prefs(d.Data(id) + "/preferences.json");
  Preferences::SetInstance(&prefs);
  std::unique_ptr<DocumentCloudSave> store;
  if (d.dav.empty()) {
    store = std::make_unique<FolderCloudSave>(d.sync, id, true);
  } else {
    DavLimits limits;
    limits.retrySeconds = 0.05;
    store = std::make_unique<DavCloudSave>(d.dav, id, "", limits);
  }
  DocumentCloudSave& cloud = *store;
  CloudSave::SetService(&cloud);
  UserData::LoadData();
  for (int i = 0; i < 5 && !cloud.LoadNow() && !cloud.OwnStateKnown(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  CloudSave::SyncProgress();
  auto broken = [&](const std::string& what) {
    std::ofstream(d.problems, std::ios::app) << id << ": " << what << "\n";
    _exit(4);
  };
  const Ledger mine = Ledger::Read(d.LedgerOf(id)), theirs = Ledger::Read(d.LedgerOf(other));
  // Whatever the folder did: this device's own earnings, spendings and solves are all there.
  const int64_t floor = std::max<int64_t>(0, 10 + mine.earned - mine.spent - theirs.spent);
  if (UserData::Currency::Value() < floor)
    broken("lamps " + std::to_string(UserData::Currency::Value()) + " below " + std::to_string(floor));
  for (int n = 0; n < mine.solved; ++n) {
    if (!UserData::Progress::HasSolved(CrossId(Language::UA, Stage::Easy, n)))
      broken("solved crossword " + std::to_string(n) + " lost");
  }
  std::mt19937 rng(seed);
  for (int move = 0; move < moves; ++move) {
    const int op = std::uniform_int_distribution<int>(0, 9)(rng);
    if (op < 4) {
      const int k = std::uniform_int_distribution<int>(1, 5)(rng);
      UserData::Currency::CurrencyEarn(k);
      Append(d.LedgerOf(id), 'e', k);
    } else if (op < 7) {
      const int k = std::uniform_int_distribution<int>(1, 3)(rng);
      if (UserData::Currency::CanBuy(k)) {
        Append(d.LedgerOf(id), 's', k);
        UserData::Currency::CurrencySpend(k);
      }
    } else {
      const int n = UserData::Progress::SolvedPerStage[1][0];
      UserData::Progress::MarkSolved(CrossId(Language::UA, Stage::Easy, n));
      Append(d.LedgerOf(id), 'v', n);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
  }
  // The server's pushes run on a worker: the session's last ones are given their time (a start that
  // ends before they are done pushes them at the next).
  if (auto* dav = dynamic_cast<DavCloudSave*>(&cloud)) dav->Flush(std::chrono::seconds(10));
  CloudSave::SetService(nullptr);
  _exit(0);
}

// Waits for a child, at most `limit`, then kills it: true when it ended by itself, with status 0.
bool WaitFor(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs one session and waits for it, at most a minute.
bool RunSession(const Devices& d, const std::string& id, const std::string& other, unsigned seed, int moves) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) Session(d, id, other, seed, moves);
  return WaitFor(pid, std::chrono::seconds(60));
}

// A device started again and again until told to stop.
[[noreturn]] void Device(const Devices& d, const std::string& id, const std::string& other, unsigned seed,
                         const std::string& stop) {
  for (unsigned session = 0; !fs::exists(stop); ++session) {
    if (!RunSession(d, id, other, seed * 1000 + session, 25)) _exit(3);
  }
  _exit(0);
}

// Deletes, rolls back to older copies, cuts short, garbles, makes conflict copies, takes the folder away.
[[noreturn]] void Meddle(const Devices& d, unsigned seed, const std::string& stop) {
  std::mt19937 rng(seed);
  std::map<std::string, std::vector<std::string>> older;  // copies seen, per document
  for (int round = 0; !fs::exists(stop); ++round) {
    std::error_code ec;
    std::vector<fs::path> docs;
    for (const auto& e : fs::directory_iterator(d.sync, ec)) {
      if (e.path().extension() == ".json") docs.push_back(e.path());
    }
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(200, 4000)(rng)));
    if (docs.empty()) continue;
    const fs::path doc = docs[rng() % docs.size()];
    const std::string text = testing::ReadFile(doc.string());
    if (!text.empty()) {
      auto& copies = older[doc.filename().string()];
      copies.push_back(text);
      if (copies.size() > 20) copies.erase(copies.begin());
    }
    const auto& copies = older[doc.filename().string()];
    const std::string old = copies.empty() ? text : copies[rng() % copies.size()];
    switch (rng() % 7) {
      case 0:
        fs::remove(doc, ec);
        break;
      case 1:  // rolled back, written in place as a sync tool does
        std::ofstream(doc, std::ios::binary | std::ios::trunc) << old;
        break;
      case 2:
        std::ofstream(doc, std::ios::binary | std::ios::trunc) << text.substr(0, text.size() / 2);
        break;
      case 3: {
        std::string garbage(rng() % 400, '\0');
        for (char& c : garbage)
          c = static_cast<char>(rng());
        std::ofstream(doc, std::ios::binary | std::ios::trunc) << garbage;
        break;
      }
      case 4:
        if (docs.size() < 40)
          std::ofstream(
              doc.parent_path() / (doc.stem().string() + ".sync-conflict-" + std::to_string(round) + ".json"),
              std::ios::binary)
              << old;
        break;
      case 5:  // a sync tool tidies its conflict copies away
        for (const auto& p : docs) {
          if (p.string().find(".sync-conflict-") != std::string::npos && rng() % 2) fs::remove(p, ec);
        }
        break;
      case 6:  // the whole folder gone for a while
        fs::remove_all(d.sync, ec);
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 20));
        break;
    }
  }
  _exit(0);
}

// `davDir`/`davUrl`: the devices meet on a WebDAV server whose folder the meddler works on; empty: on a
// sync folder.
void TwoDevicesAndAMeddler(const std::string& davDir, const std::string& davUrl,
                           std::chrono::milliseconds length) {
  TempDir tmp;
  Devices d{tmp.path().string(), tmp / "sync", tmp / "problems", ""};
  if (!davDir.empty()) {
    const std::string collection = "soak-" + tmp.path().filename().string();
    d.sync = davDir + "/" + collection;
    d.dav = davUrl + collection + "/";
  }
  fs::create_directories(d.sync);
  const std::string stopDevices = tmp / "stop.devices", stopMeddler = tmp / "stop.meddler";
  std::vector<pid_t> children;
  const pid_t meddler = fork();
  ASSERT_GE(meddler, 0);
  if (meddler == 0) Meddle(d, 5, stopMeddler);
  children.push_back(meddler);
  for (const char* id : {"a", "b"}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) Device(d, id, id[0] == 'a' ? "b" : "a", id[0] == 'a' ? 11u : 23u, stopDevices);
    children.push_back(pid);
  }
  std::this_thread::sleep_for(length);
  testing::WriteFile(stopDevices, "stop\n");
  // The devices finish their sessions; then the meddler stops.
  EXPECT_TRUE(WaitFor(children[1], std::chrono::seconds(120))) << testing::ReadFile(d.problems);
  EXPECT_TRUE(WaitFor(children[2], std::chrono::seconds(120))) << testing::ReadFile(d.problems);
  testing::WriteFile(stopMeddler, "stop\n");
  EXPECT_TRUE(WaitFor(children[0], std::chrono::seconds(30)));
  EXPECT_EQ(testing::ReadFile(d.problems), "");
  // The folder quiet again: each device starts twice in turn, and both hold every device's lamps.
  for (int turn = 0; turn < 2; ++turn) {
    EXPECT_TRUE(RunSession(d, "a", "b", 90u + turn, 0));
    EXPECT_TRUE(RunSession(d, "b", "a", 95u + turn, 0));
  }
  const Ledger a = Ledger::Read(d.LedgerOf("a")), b = Ledger::Read(d.LedgerOf("b"));
  const int64_t expected = std::max<int64_t>(0, 10 + a.earned + b.earned - a.spent - b.spent);
  const int solved = std::max(a.solved, b.solved);
  EXPECT_GT(a.earned + b.earned, 0);
  for (const char* id : {"a", "b"}) {
    const Saved s = ReadSaved(d.Data(id));
    EXPECT_EQ(s.lamps, expected) << id << ": earned " << a.earned + b.earned << ", spent "
                                 << a.spent + b.spent;
    for (int n = 0; n < solved; ++n)
      EXPECT_TRUE(s.Has(CrossId(Language::UA, Stage::Easy, n).Hash())) << id << " lost solved " << n;
  }
}

TEST(Soak, TwoDevicesAndAMeddlerNeverLoseLampsOrSolves) {
  const int budget = SoakSeconds();
  TwoDevicesAndAMeddler("", "", std::chrono::milliseconds(budget ? budget * 1000 / 4 : 4000));
}

// The same on a WebDAV server (the suite's nginx), the meddler working on the server's own folder.
TEST(Soak, TwoDevicesAndAMeddlerOnAWebDavServerNeverLoseLampsOrSolves) {
  const char* dir = std::getenv("STRILKA_DAV_DIR");
  const char* url = std::getenv("STRILKA_DAV_URL");
  if (!dir || !url || !*dir || !*url) GTEST_SKIP() << "no WebDAV server (run under scripts/serve-nginx)";
  const int budget = SoakSeconds();
  TwoDevicesAndAMeddler(dir, url, std::chrono::milliseconds(budget ? budget * 1000 / 4 : 4000));
}

}  // namespace
}  // namespace strilka
