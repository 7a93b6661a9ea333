// The strilka program as it is started: headless runs, scripts, and a clear word without a display.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "platform/formats/png.h"
#include "platform/services/files.h"
#include "support/test_support.h"

namespace strilka {
namespace {

using testing::Quote;
using testing::TempDir;

testing::CommandResult Game(const std::string& args) {
  // In English whatever the machine's language, so that scripts can read the labels.
  return testing::RunCommand(
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LANG=en_US.UTF-8 LC_ALL= " +
      Quote(STRILKA_GAME_BIN) + " --set storage.bucket=file://" + STRILKA_FIXTURES_DIR + "/bucket " + args);
}

// A player's way to free lamps: the top bar's store button, the video, the ad to its end, the lamps.
TEST(Game, AStoreVideoWatchedToTheEndPaysItsLamps) {
  TempDir tmp;
  testing::WriteFile(tmp / "flow.txt",
                     "wait 1\nexpect \"x10\"\ntap Canvas/Menu/Top/Store\nwait 1\nexpect-screen Store\n"
                     "tap \"▶  Watch a video\"\nwait 0.5\nexpect \"Ad · 5\"\nwait 2\nexpect \"Ad · 3\"\n"
                     "wait 3.5\ntap \"Close\"\nwait 0.5\nexpect \"x15\"\n");
  // The ad network answers at once: the headless clock runs far ahead of the real one.
  auto r = Game("--headless --set ads.initDelay=0 --set ads.loadLatency=0 --script " +
                Quote(tmp / "flow.txt") + " --data-dir " + Quote(tmp / "data"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("strilka:"), std::string::npos) << r.err;
  // The lamps were kept: the next start shows them.
  testing::WriteFile(tmp / "again.txt", "wait 0.5\nexpect \"x15\"\n");
  auto again = Game("--headless --script " + Quote(tmp / "again.txt") + " --data-dir " + Quote(tmp / "data"));
  EXPECT_EQ(again.exitCode, 0) << again.err;
}

TEST(Game, HeadlessRunWritesTheScreen) {
  TempDir tmp;
  auto r = Game("--headless --run-for 2 --screenshot " + Quote(tmp / "out.png") + " --data-dir " +
                Quote(tmp / "data"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  png::Image image = png::Decode(files::ReadBytes(tmp / "out.png"));
  EXPECT_EQ(image.width, 540u);
  EXPECT_EQ(image.height, 960u);
  size_t lit = 0;
  for (size_t i = 0; i < image.rgba.size(); i += 4)
    lit += image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2] > 60;
  EXPECT_GT(lit, image.rgba.size() / 8);
}

// The start-up figures keep the start scene's authored pause and animation (game-clock time, the same
// on every machine) apart from the time to the first frame and to the services being up.
TEST(Game, AColdStartReportsTheFirstFrameApartFromTheAuthoredAnimation) {
  TempDir tmp;
  auto r = Game("--report-startup --data-dir " + Quote(tmp / "data"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, double> figures;
  std::istringstream words(r.out);
  for (std::string word; words >> word;) {
    const size_t eq = word.find('=');
    if (eq != std::string::npos) figures[word.substr(0, eq)] = std::stod(word.substr(eq + 1));
  }
  for (const char* key : {"first_frame_ms", "initialised_ms", "input_ms", "authored_s", "authored_frames",
                          "authored_ms", "peak_rss_mb"})
    ASSERT_TRUE(figures.contains(key)) << key << " missing from " << r.out;
  EXPECT_GT(figures["first_frame_ms"], 0) << r.out;
  EXPECT_LE(figures["first_frame_ms"], figures["initialised_ms"]) << r.out;
  EXPECT_LT(figures["initialised_ms"], figures["input_ms"]) << r.out;
  // The authored second's pause and the fade out, a frame each 1/60 s of it.
  EXPECT_GE(figures["authored_s"], 1.0) << r.out;
  EXPECT_NEAR(figures["authored_frames"], figures["authored_s"] * 60, 1.5) << r.out;
}

// Temporaries of downloads and saves cut off by a kill pile up in the content folders unless a start
// removes them: those of a process that is gone, and those nobody has written to for a long time (their
// process id now belongs to another program). One that a running process may still be writing stays.
TEST(Game, AStartRemovesTheTemporariesThatKilledDownloadsAndSavesLeft) {
  TempDir tmp;
  const std::string content = tmp / "data/Content";
  std::filesystem::create_directories(content + "/Crosswords");
  std::filesystem::create_directories(content + "/Packs");
  std::filesystem::create_directories(tmp / "data/RemoteConfig");
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone), running = std::to_string(::getpid());
  struct Case {
    std::string file;
    bool untouchedForADay;
    bool kept;
  };
  const Case cases[] = {
      {"Crosswords/UA_Easy_0.bytes.part" + dead + "_0", false, false},
      {"Packs/UA.bytes.tmp" + dead + "_2", false, false},
      {"Crosswords/UA_Easy_1.bytes.part" + running + "_3", false, true},
      {"Crosswords/UA_Easy_2.bytes.part" + running + "_4", true, false},
      {"Crosswords/UA_Easy_3.bytes", true, true},
      {"Crosswords/UA_Easy_4.bytes.partial", false, true},
      {"Crosswords/UA_Easy_5.bytes.part" + dead + "_", false, true},
      {"notes.part" + dead, false, true},
      {"../RemoteConfig/fetched.json.part" + dead + "_1", false, false},
  };
  for (const Case& c : cases) {
    testing::WriteFile(content + "/" + c.file, "bytes");
    if (c.untouchedForADay)
      std::filesystem::last_write_time(
          content + "/" + c.file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
  }
  auto r = Game("--headless --run-for 1 --data-dir " + Quote(tmp / "data"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(content + "/" + c.file), c.kept) << c.file;
}

// The developer panel's reset: the cloud save emptied and the whole start-up run again inside the main
// scene, which ends on the main screen as a cold start does.
TEST(Game, TheDevelopersResetRunsTheStartupAgainInTheMainScene) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / "data");
  testing::WriteFile(tmp / "data/preferences.json", "{\"SetKey_Tutor\":{\"i\":7}}");
  testing::WriteFile(
      tmp / "reset.txt",
      "wait 0.5\ntap Canvas/Menu/Top/Settings\nwait 1\nexpect-screen Settings\n"
      "tap Canvas/Menu/Settings/Panel/Test/Reset\nwait 3\nexpect-screen Main\nexpect \"x10\"\n");
  auto r = Game("--headless --set developer=1 --script " + Quote(tmp / "reset.txt") + " --data-dir " +
                Quote(tmp / "data"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  size_t loads = 0;
  for (size_t at = 0; (at = r.err.find("OnCloudLoadComplete", at)) != std::string::npos; ++at)
    ++loads;
  EXPECT_EQ(loads, 2u) << r.err;
}

TEST(Game, ScriptsPlayTheirSteps) {
  TempDir tmp;
  testing::WriteFile(tmp / "steps.txt",
                     "# a player's visit\nwait 0.5\ntap Canvas/Menu/Main/Play\nswipe up\nwait 1\nshot " +
                         (tmp / "mid.png") + "\nkey back\ntype abc\n");
  auto r = Game("--headless --size 360x640 --script " + Quote(tmp / "steps.txt") + " --data-dir " +
                Quote(tmp / "data"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(png::Decode(files::ReadBytes(tmp / "mid.png")).width, 360u);

  // By what a person reads: the button's label, then the stage the level list opens on.
  testing::WriteFile(tmp / "read.txt",
                     "wait 0.5\ntap \"Play\"\nwait 0.5\nexpect \"EASY\"\nexpect \"Нічого\"\n");
  auto read = Game("--headless --script " + Quote(tmp / "read.txt") + " --data-dir " + Quote(tmp / "data"));
  EXPECT_EQ(read.exitCode, 1);
  EXPECT_NE(read.err.find("read.txt:5: expect: nothing shown reads \"Нічого\""), std::string::npos)
      << read.err;
  // One line of the program's own, besides what the services log on the way.
  std::istringstream lines(read.err);
  int reported = 0;
  for (std::string line; std::getline(lines, line);)
    reported += line.rfind("strilka:", 0) == 0;
  EXPECT_EQ(reported, 1) << read.err;

  testing::WriteFile(tmp / "bad.txt", "wait 0.1\njump high\n");
  auto bad = Game("--headless --script " + Quote(tmp / "bad.txt") + " --data-dir " + Quote(tmp / "data"));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("bad.txt:2: unknown step \"jump\""), std::string::npos) << bad.err;
}

// Two games on one data folder would each write their copy of the player's data over the other's: the
// second start says who has the folder and stops, and once the first is gone the folder is free again.
TEST(Game, ASecondGameOnOneDataFolderStopsAndSaysWhy) {
  TempDir tmp;
  const std::string data = tmp / "data";
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    const std::string line = "exec env -u DISPLAY " + Quote(STRILKA_GAME_BIN) +
                             " --headless --fps 5 --run-for 3600 --data-dir " + Quote(data) +
                             " >/dev/null 2>&1";
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string pid = std::to_string(first);
  bool holding = false;
  for (int i = 0; i < 600 && !holding; ++i) {  // at most a minute
    holding = testing::ReadFile(data + "/.lock") == pid + "\n";
    if (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(holding) << "the first game never took the folder";
  auto second = Game("--headless --run-for 0.5 --data-dir " + Quote(data));
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("strilka: the data folder " + data + " is in use by process " + pid),
            std::string::npos)
      << second.err;
  EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
  auto after = Game("--headless --run-for 0.5 --data-dir " + Quote(data));
  EXPECT_EQ(after.exitCode, 0) << after.err;
}

// A data folder on its own small file system, when the suite may mount one (it runs as root in CI).
class OwnFileSystem {
 public:
  explicit OwnFileSystem(const std::string& folder) : folder_(folder) {
    std::filesystem::create_directories(folder);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=2m") == 0;
  }
  ~OwnFileSystem() {
    if (mounted_) {
      ::umount2(folder_.c_str(), MNT_DETACH);
      return;
    }
    std::error_code ec;  // writable again, so that the folder can be removed
    for (auto it = std::filesystem::recursive_directory_iterator(folder_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
  }
  bool Mounted() const { return mounted_; }
  bool ReadOnly() {
    if (mounted_) return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    // Without root: the folders' write permissions taken away (root would write through them).
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder_)) {
      if (e.is_directory())
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    }
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    return true;
  }
  void Fill() {
    std::ofstream filler(folder_ + "/filler", std::ios::binary);
    const std::string block(64 * 1024, 'x');
    for (int i = 0; i < 64 && filler.write(block.data(), static_cast<std::streamsize>(block.size())); ++i)
      filler.flush();
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// Progress that cannot be saved is told once, plainly, with the reason, and what was saved stays whole.
TEST(Game, ProgressThatCannotBeSavedIsToldOnceAndWhatWasSavedStays) {
  struct Case {
    const char* name;
    bool full;
    const char* told;
  };
  const Case cases[] = {
      {"read-only", false,
       "Progress is not being saved The game's data folder cannot be written to. What was saved before is "
       "kept."},
      {"full", true,
       "Progress is not being saved The device has no free space left. Free some space; what was saved "
       "before "
       "is kept."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string data = tmp / "data";
    OwnFileSystem fs(data);
    if (c.full && !fs.Mounted())  // the last row
      GTEST_SKIP() << "a full disk needs a small file system of its own, and mounting one needs root";
    testing::WriteFile(data + "/preferences.json", "{\"SetKey_Tutor\":{\"i\":7}}");
    auto first = Game("--headless --run-for 1 --data-dir " + Quote(data));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string saved = testing::ReadFile(data + "/Content/UserData_2.bytes");
    ASSERT_FALSE(saved.empty());
    if (c.full) {
      fs.Fill();
    } else {
      ASSERT_TRUE(fs.ReadOnly());
    }
    testing::WriteFile(tmp / "told.txt", std::string("wait 1\nexpect \"") + c.told +
                                             "\"\ntap \"OK\"\nwait 3\nexpect-screen Main\n");
    auto second = Game("--headless --script " + Quote(tmp / "told.txt") + " --data-dir " + Quote(data));
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(testing::ReadFile(data + "/Content/UserData_2.bytes"), saved);
  }
}

TEST(Game, WithoutADisplayItSaysSo) {
  TempDir tmp;
  auto r = Game("--run-for 1 --data-dir " + Quote(tmp / "data"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(Game, ABrokenSceneFileStopsTheStartWithItsProblem) {
  TempDir tmp;
  std::filesystem::copy(STRILKA_ASSETS_DIR, tmp / "assets", std::filesystem::copy_options::recursive);
  testing::WriteFile(
      tmp / "assets/scenes/Init.json",
      R"({"nodes":[{"name":"InitCanvas","components":[{"type":"Spinner"},{"type":"Text","fontSzie":9}]}]})");
  auto r =
      Game("--headless --run-for 1 --assets " + Quote(tmp / "assets") + " --data-dir " + Quote(tmp / "data"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Init.json: InitCanvas: Spinner: unknown component kind\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("strilka: " + (tmp.path() / "assets/scenes/Init.json").string() +
                       ": InitCanvas: fontSzie: unknown setting of Text; did you mean fontSize?\n"),
            std::string::npos)
      << r.err;
}

TEST(Game, OptionMistakes) {
  for (const char* args :
       {"--size 10", "--fps 0", "--run-for -1", "--frobnicate", "--set nonsense=1", "--set app.id"}) {
    auto r = Game(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_TRUE(r.err.starts_with("strilka: ")) << r.err;
  }
}

// A player solves a sample crossword from the play screen to the win popup by typing every missing
// letter, in each language and at two sizes; the shots are kept for looking at and the phone's are
// compared with their references.
struct PlayCase {
  const char* crossword;
  const char* size;
  std::vector<const char*> references;  // shots with a reference: play, input, win
};

class ScriptedPlay : public ::testing::TestWithParam<PlayCase> {};

TEST_P(ScriptedPlay, SolvesTheCrosswordToTheWinPopup) {
  const PlayCase& c = GetParam();
  TempDir tmp;
  const std::string fixtures = STRILKA_FIXTURES_DIR;
  std::string script = testing::ReadFile(fixtures + "/play_" + c.crossword + ".txt");
  for (size_t at; (at = script.find("@OUT@")) != std::string::npos;)
    script.replace(at, 5, tmp.path().string());
  testing::WriteFile(tmp / "play.txt", script);
  // The first-visit hints were seen.
  std::filesystem::create_directories(tmp / "data");
  testing::WriteFile(tmp / "data/preferences.json", "{\"SetKey_Tutor\":{\"i\":7}}");
  auto r = Game(std::string("--headless --size ") + c.size + " --play " + c.crossword + " --script " +
                Quote(tmp / "play.txt") + " --data-dir " + Quote(tmp / "data"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("strilka:"), std::string::npos) << r.err;
  for (const char* shot : {"play", "input", "win"}) {
    const std::string name = std::string(c.crossword) + "_" + shot + ".png";
    const std::string kept = (std::filesystem::temp_directory_path() /
                              ("strilka-" + std::string(c.crossword) + "_" + shot + "_" + c.size + ".png"))
                                 .string();
    std::filesystem::copy_file(tmp / name, kept, std::filesystem::copy_options::overwrite_existing);
    if (std::find_if(c.references.begin(), c.references.end(),
                     [&](const char* s) { return std::string(s) == shot; }) == c.references.end())
      continue;
    const std::string reference =
        fixtures + "/" + std::string(c.crossword) + "_" + shot + "_" + c.size + ".png";
    png::Image got = png::Decode(files::ReadBytes(tmp / name));
    if (std::getenv("STRILKA_UPDATE_REFERENCES")) files::WriteAtomic(reference, png::Encode(got));
    png::Image expected = png::Decode(files::ReadBytes(reference));
    EXPECT_LT(testing::MeanDifference(got, expected), 2.0) << name;
    EXPECT_LT(testing::LargestTileDifference(got, expected), 24.0) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, ScriptedPlay,
                         ::testing::Values(PlayCase{"UA_Easy_1", "540x960", {"play", "input"}},
                                           PlayCase{"EN_Normal_0", "540x960", {"input", "win"}},
                                           PlayCase{"RU_Hard_0", "540x960", {"input"}},
                                           PlayCase{"UA_Easy_1", "1080x1920", {}}),
                         [](const ::testing::TestParamInfo<PlayCase>& info) {
                           std::string n = std::string(info.param.crossword) + "_" + info.param.size;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// From the main screen to the level list, round all four stage pages by swiping, a download from the
// bucket (nginx when the suite runs beside it) with its percentage, and the crossword on the play screen;
// the main screen and each page are kept for looking at, the Ukrainian ones against references.
struct LevelsCase {
  const char* language;  // LANG
  const char* pick;      // the language picked on the main screen, after a start in Ukrainian
  int downloadPage;      // pages to the right of Easy
  const char* page;
  bool references;
};

class MainToLevels : public ::testing::TestWithParam<LevelsCase> {};

TEST_P(MainToLevels, RoundTheStagesToADownloadAndPlay) {
  const LevelsCase& c = GetParam();
  TempDir tmp;
  std::filesystem::create_directories(tmp / "data");
  testing::WriteFile(tmp / "data/preferences.json",
                     "{\"LanguageKey\":{\"i\":1},\"StageKey\":{\"i\":0},\"SetKey_Tutor\":{\"i\":7}}");
  const std::string out = tmp.path().string();
  std::string script = "wait 1\nexpect-screen Main\n";
  if (*c.pick)
    script += "tap Canvas/Menu/Main/Language\nwait 0.5\ntap \"" + std::string(c.pick) + "\"\nwait 1\n";
  script += "shot " + out + "/main.png\ntap Canvas/Menu/Main/Play\nwait 1\n";
  script += "expect-screen Levels\n";
  for (int page = 0; page < 4; ++page) {
    script +=
        "shot " + out + "/page" + std::to_string(page) + ".png\nswipe left\nwait 1\nexpect-screen Levels\n";
  }
  for (int i = 0; i < c.downloadPage; ++i)
    script += "tap Canvas/Menu/Levels/Header/Right\nwait 1\n";
  const std::string item = std::string("Canvas/Menu/Levels/View/Carousel/") + c.page + "/Content/LevelItem";
  script +=
      "tap " + item + "\nwait 0.5\ntap Canvas/Popups/FileLoad/Yes\nshot " + out + "/loading.png\nwait 2\n";
  script += "tap " + item + "\nwait 1\nexpect-screen Playground\n";
  testing::WriteFile(tmp / "levels.txt", script);
  const char* nginx = std::getenv("STRILKA_NGINX_URL");
  const std::string bucket = std::string(" --set storage.bucket=") +
                             (nginx ? nginx : "file://" + std::string(STRILKA_FIXTURES_DIR) + "/bucket");
  auto r = testing::RunCommand(
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LANG=" + std::string(c.language) +
      " LC_ALL= " + Quote(STRILKA_GAME_BIN) + " --headless" + bucket + " --script " +
      Quote(tmp / "levels.txt") + " --data-dir " + Quote(tmp / "data"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* shot : {"main", "page0", "page1", "page2", "page3", "loading"}) {
    const std::string lang = std::string(c.language).substr(0, 2);
    const std::string kept =
        (std::filesystem::temp_directory_path() / ("strilka-levels_" + lang + "_" + shot + ".png")).string();
    std::filesystem::copy_file(tmp / (std::string(shot) + ".png"), kept,
                               std::filesystem::copy_options::overwrite_existing);
    if (!c.references || std::string(shot) == "loading") continue;
    const std::string reference = std::string(STRILKA_FIXTURES_DIR) + "/levels_" + shot + "_540x960.png";
    png::Image got = png::Decode(files::ReadBytes(tmp / (std::string(shot) + ".png")));
    if (std::getenv("STRILKA_UPDATE_REFERENCES")) files::WriteAtomic(reference, png::Encode(got));
    png::Image expected = png::Decode(files::ReadBytes(reference));
    EXPECT_LT(testing::MeanDifference(got, expected), 2.0) << shot;
    EXPECT_LT(testing::LargestTileDifference(got, expected), 24.0) << shot;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, MainToLevels,
                         ::testing::Values(LevelsCase{"uk_UA.UTF-8", "", 1, "Normal", true},
                                           LevelsCase{"en_US.UTF-8", "English", 1, "Normal", false},
                                           LevelsCase{"ru_RU.UTF-8", "Русский", 2, "Hard", false}),
                         [](const ::testing::TestParamInfo<LevelsCase>& info) {
                           return std::string(info.param.language).substr(0, 2);
                         });

// One device of an end-to-end run: a data folder of its own under `tmp` (its preferences written once),
// the game started headless in Ukrainian on the script, from the bucket nginx serves when the suite runs
// beside it.
testing::CommandResult RunDevice(const TempDir& tmp, const std::string& device, const std::string& prefs,
                                 const std::string& script, const std::string& extra) {
  const char* nginx = std::getenv("STRILKA_NGINX_URL");
  const std::string bucket = std::string(" --set storage.bucket=") +
                             (nginx ? nginx : "file://" + std::string(STRILKA_FIXTURES_DIR) + "/bucket");
  std::filesystem::create_directories(tmp / device);
  if (!std::filesystem::exists(tmp / (device + "/preferences.json")))
    testing::WriteFile(tmp / (device + "/preferences.json"), prefs);
  testing::WriteFile(tmp / "script.txt", script);
  return testing::RunCommand(
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LANG=uk_UA.UTF-8 LC_ALL= " +
      Quote(STRILKA_GAME_BIN) + " --headless" + bucket + extra + " --script " + Quote(tmp / "script.txt") +
      " --data-dir " + Quote(tmp / device));
}

// A shot kept for looking at (in the temporary folder as strilka-e2e_TAG.png) and compared with its
// tolerant reference e2e_TAG_540x960.png.
void CompareShot(const std::string& shot, const std::string& tag) {
  std::filesystem::copy_file(shot, std::filesystem::temp_directory_path() / ("strilka-e2e_" + tag + ".png"),
                             std::filesystem::copy_options::overwrite_existing);
  const std::string reference = std::string(STRILKA_FIXTURES_DIR) + "/e2e_" + tag + "_540x960.png";
  png::Image got = png::Decode(files::ReadBytes(shot));
  if (std::getenv("STRILKA_UPDATE_REFERENCES")) files::WriteAtomic(reference, png::Encode(got));
  png::Image expected = png::Decode(files::ReadBytes(reference));
  EXPECT_LT(testing::MeanDifference(got, expected), 2.0) << tag;
  EXPECT_LT(testing::LargestTileDifference(got, expected), 24.0) << tag;
}

// The whole game from a cold start: the level list, a crossword solved with a letter and a word bought,
// the win reward, the next crossword begun; a second start finds it all again, and a second device
// sharing the sync folder finds the solved crossword and the lamps.
TEST(Game, FromAColdStartToASecondDevice) {
  TempDir tmp;
  const std::string out = tmp.path().string();
  auto run = [&](const std::string& device, const std::string& script, const std::string& extra) {
    return RunDevice(tmp, device, "{\"LanguageKey\":{\"i\":1},\"SetKey_Tutor\":{\"i\":7}}", script, extra);
  };
  auto first =
      run("a",
          "tap Canvas/Menu/Main/Play\nwait 1\nexpect-screen Levels\n"
          "tap Canvas/Menu/Levels/View/Carousel/Easy/Content/LevelItem\nwait 1\nexpect-screen Playground\n"
          "clue 1\nwait 0.6\ntap Canvas/Menu/Input/BuyLetter\nwait 0.3\ntype ІТ\nwait 1.5\n"
          "clue 2\nwait 0.6\ntap Canvas/Menu/Input/BuyWord\nwait 3.5\nexpect \"x3\"\nshot " +
              out +
              "/win.png\ntap Canvas/Popups/Win/Buttons/Next\nwait 2\nexpect-screen Playground\n"
              "clue 3\nwait 0.6\ntype ДІМ\nwait 1.5\nexpect \"1/9\"\nshot " +
              out + "/next.png\n",
          "");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // 10 lamps, 1 for the letter, 3 for the word, 3 won.
  auto again =
      run("a",
          "expect \"x9\"\ntap Canvas/Menu/Main/Play\nwait 1\nexpect \"2/2\"\nexpect \"1/9\"\nshot " + out +
              "/again.png\ntap \"1/9\"\nwait 1\nexpect-screen Playground\nexpect \"Д\"\nexpect \"М\"\n",
          "");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  auto second = run("b", "expect \"x9\"\ntap Canvas/Menu/Main/Play\nwait 1\nshot " + out + "/device2.png\n",
                    " --set cloud.folder=" + Quote(tmp / "a-sync"));
  ASSERT_EQ(second.exitCode, 0) << second.err;
  for (const char* shot : {"win", "next", "again", "device2"})
    CompareShot(out + "/" + shot + ".png", shot);
}

// The same from the language picker, for the other two languages: a device that starts in Ukrainian,
// the language picked, a crossword of the language downloaded and solved, the reward, the stage's next
// crossword begun; the next start and
// a second device sharing the sync folder find the language, the lamps and the solved mark.
struct PickedCase {
  const char* pick;       // the picker's label
  const char* crossword;  // its play script in the fixtures
  const char* page;       // the stage page
  int rightTaps;          // from Easy to it
  const char* lamps;      // 10 and the reward
  const char* button;     // the main screen's language button
};

class ColdStartFromThePicker : public ::testing::TestWithParam<PickedCase> {};

TEST_P(ColdStartFromThePicker, PlaysAWinAndFindsItAgainOnASecondDevice) {
  const PickedCase& c = GetParam();
  TempDir tmp;
  const std::string out = tmp.path().string();
  auto run = [&](const std::string& device, const std::string& script, const std::string& extra) {
    return RunDevice(tmp, device, "{\"SetKey_Tutor\":{\"i\":7}}", script, extra);
  };
  const std::string pick =
      "tap Canvas/Menu/Main/Language\nwait 0.5\ntap \"" + std::string(c.pick) + "\"\nwait 1\n";
  const std::string levels = "tap Canvas/Menu/Main/Play\nwait 1\nexpect-screen Levels\n";
  std::string toPage = levels;
  for (int i = 0; i < c.rightTaps; ++i)
    toPage += "tap Canvas/Menu/Levels/Header/Right\nwait 1\n";
  const std::string item = std::string("Canvas/Menu/Levels/View/Carousel/") + c.page + "/Content/LevelItem";
  std::string play;
  std::istringstream lines(
      testing::ReadFile(std::string(STRILKA_FIXTURES_DIR) + "/play_" + c.crossword + ".txt"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("#", 0) != 0 && line.rfind("shot", 0) != 0) play += line + "\n";
  }
  auto first = run("a",
                   "wait 1\nexpect-screen Main\n" + pick + toPage + "tap " + item +
                       "\nwait 0.5\ntap Canvas/Popups/FileLoad/Yes\nwait 2\ntap " + item + "\nwait 1\n" +
                       play + "wait 3\nexpect \"" + c.lamps + "\"\nshot " + out +
                       "/win.png\ntap Canvas/Popups/Win/Buttons/Next\nwait 2\nexpect-screen Playground\n",
                   "");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  auto again = run("a",
                   "wait 1\nexpect \"" + std::string(c.lamps) + "\"\nexpect \"" + c.button + "\"\n" + levels +
                       "expect \"9/9\"\nshot " + out + "/again.png\n",
                   "");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  auto second = run(
      "b",
      "wait 1\nexpect \"" + std::string(c.lamps) + "\"\n" + pick + toPage + "shot " + out + "/device2.png\n",
      " --set cloud.folder=" + Quote(tmp / "a-sync"));
  ASSERT_EQ(second.exitCode, 0) << second.err;
  for (const char* shot : {"win", "again", "device2"})
    CompareShot(out + "/" + shot + ".png", std::string(c.crossword).substr(0, 2) + "_" + shot);
}

INSTANTIATE_TEST_SUITE_P(Languages, ColdStartFromThePicker,
                         ::testing::Values(PickedCase{"English", "EN_Normal_0", "Normal", 1, "x13", "EN"},
                                           PickedCase{"Русский", "RU_Hard_0", "Hard", 2, "x14", "RU"}),
                         [](const ::testing::TestParamInfo<PickedCase>& info) {
                           return std::string(info.param.crossword).substr(0, 2);
                         });

// Every screen shape a player brings: phones from 9:16 to 9:19.5, a tablet, landscape desktop windows.
// The main screen, the level list, the play screen, word entry and the win popup at each, compared with
// tolerant references (kept in the temporary folder as strilka-shape_SCREEN_LANG_SIZE.png for looking at).
struct ShapeCase {
  const char* language;  // the content language, and the sample played in it
  const char* crossword;
  const char* size;
};

class EveryShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(EveryShape, EachScreenUsesTheScreen) {
  const ShapeCase& c = GetParam();
  TempDir tmp;
  const std::string fixtures = STRILKA_FIXTURES_DIR, out = tmp.path().string();
  const int languageIndex = std::string(c.language) == "UA" ? 1 : std::string(c.language) == "EN" ? 2 : 3;
  const std::string prefs = "{\"LanguageKey\":{\"i\":" + std::to_string(languageIndex) +
                            "},\"StageKey\":{\"i\":0},\"SetKey_Tutor\":{\"i\":7}}";
  // The main screen and the level list, from a first start.
  std::filesystem::create_directories(tmp / "levels");
  testing::WriteFile(tmp / "levels/preferences.json", prefs);
  testing::WriteFile(tmp / "levels.txt", "wait 1\nexpect-screen Main\nshot " + out +
                                             "/main.png\ntap Canvas/Menu/Main/Play\nwait 1\n"
                                             "expect-screen Levels\nshot " +
                                             out + "/levels.png\n");
  auto levels = Game(std::string("--headless --size ") + c.size + " --script " + Quote(tmp / "levels.txt") +
                     " --data-dir " + Quote(tmp / "levels"));
  ASSERT_EQ(levels.exitCode, 0) << levels.err;
  // The sample played to its win popup, its file already on the device.
  std::filesystem::create_directories(tmp / "play/Content/Crosswords");
  testing::WriteFile(tmp / "play/preferences.json", prefs);
  std::filesystem::copy_file(fixtures + "/" + c.crossword + ".bytes",
                             tmp / ("play/Content/Crosswords/" + std::string(c.crossword) + ".bytes"));
  std::string script = testing::ReadFile(fixtures + "/play_" + c.crossword + ".txt");
  for (size_t at; (at = script.find("@OUT@")) != std::string::npos;)
    script.replace(at, 5, out);
  testing::WriteFile(tmp / "play.txt", script);
  auto play = Game(std::string("--headless --size ") + c.size + " --play " + c.crossword + " --script " +
                   Quote(tmp / "play.txt") + " --data-dir " + Quote(tmp / "play"));
  ASSERT_EQ(play.exitCode, 0) << play.err;
  for (const std::string shot : {"main", "levels", "play", "input", "win"}) {
    const std::string file = shot == "main" || shot == "levels"
                                 ? out + "/" + shot + ".png"
                                 : out + "/" + std::string(c.crossword) + "_" + shot + ".png";
    const std::string name = "shape_" + shot + "_" + c.language + "_" + c.size + ".png";
    std::filesystem::copy_file(file, std::filesystem::temp_directory_path() / ("strilka-" + name),
                               std::filesystem::copy_options::overwrite_existing);
    const std::string reference = fixtures + "/shapes/" + name;
    png::Image got = png::Decode(files::ReadBytes(file));
    if (std::getenv("STRILKA_UPDATE_REFERENCES")) files::WriteAtomic(reference, png::Encode(got));
    png::Image expected = png::Decode(files::ReadBytes(reference));
    EXPECT_LT(testing::MeanDifference(got, expected), 2.0) << name;
    EXPECT_LT(testing::LargestTileDifference(got, expected), 24.0) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, EveryShape,
    ::testing::Values(ShapeCase{"UA", "UA_Easy_1", "540x960"}, ShapeCase{"UA", "UA_Easy_1", "1080x2340"},
                      ShapeCase{"UA", "UA_Easy_1", "1536x2048"}, ShapeCase{"UA", "UA_Easy_1", "1920x1080"},
                      ShapeCase{"UA", "UA_Easy_1", "1280x800"}, ShapeCase{"EN", "EN_Normal_0", "1920x1080"},
                      ShapeCase{"RU", "RU_Hard_0", "1920x1080"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) {
      return std::string(info.param.language) + "_" + info.param.size;
    });

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

// The developer's inspector over the running game: F12 opens it on a phone's screen and a desktop's,
// an edit shows in the game at once, a wrong value is refused with the loader's line; without the
// developer setting F12 does nothing.
TEST(Game, TheDevelopersLiveInspectorEditsTheRunningSceneBehindF12) {
  const std::string tree = "Overlay/Inspector/Page/Tree/Rows/",
                    fields = "Overlay/Inspector/Page/Fields/Rows/";
  std::string open = "wait 2\nkey f12\nexpect \"Live inspector\"\n";
  std::string path;
  for (const char* part : {"Main", "Canvas", "Menu", "Main", "Titles", "EN", "C0", "Letter"}) {
    path += (path.empty() ? "" : ">") + std::string(part);
    open += "tap " + tree + path + "\n";
  }
  const std::string edit =
      open + "tap " + fields + "Text.text/Value\nkey backspace\ntype Z\nkey enter\nexpect \"Set text\"\n" +
      "tap " + fields + "Text.fontSize/Value\nkey backspace\nkey backspace\ntype 9999\nkey enter\n" +
      "expect \"live: Main/Canvas/Menu/Main/Titles/EN/C0/Letter: fontSize of Text is 9999, outside "
      "1..1000\"\n" +
      "expect \"88\"\nshot SHOT\nkey f12\nexpect-not \"Live inspector\"\nexpect \"Z\"\n";
  struct Case {
    const char* what;
    std::string options, script;
  };
  const Case cases[] = {
      {"a phone", "--set developer=1 --size 1080x2340", edit},
      {"a desktop", "--set developer=1 --size 1920x1080", edit},
      {"not a developer's game", "", "wait 2\nkey f12\nexpect-not \"Live inspector\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    std::string script = c.script;
    if (const size_t at = script.find("SHOT"); at != std::string::npos)
      script.replace(at, 4, tmp / "inspector.png");
    testing::WriteFile(tmp / "flow.txt", script);
    auto r = Game("--headless " + c.options + " --script " + Quote(tmp / "flow.txt") + " --data-dir " +
                  Quote(tmp / "data"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Kept for a look.
    if (std::filesystem::exists(tmp / "inspector.png"))
      std::filesystem::copy_file(
          tmp / "inspector.png",
          std::filesystem::temp_directory_path() / ("strilka-live-" + std::string(c.what) + ".png"),
          std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace strilka
