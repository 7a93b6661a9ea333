// strilka-studio as an author starts it: headless runs driven by scripts, the crossword file it writes
// read back by strilka-tools, and the pages it shows compared with tolerant references.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "model/picture_set.h"
#include "model/res_helper.h"
#include "model/texture_helper.h"
#include "platform/formats/png.h"
#include "platform/services/files.h"
#include "studio/maker/maker_files.h"
#include "support/test_support.h"

namespace strilka {
namespace {

using testing::Quote;
using testing::TempDir;

const std::string kFixtures = STRILKA_FIXTURES_DIR "/studio";

testing::CommandResult Studio(const std::string& dir, const std::string& args) {
  return testing::RunCommand("cd " + Quote(dir) +
                             " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                             Quote(STRILKA_STUDIO_BIN) + " --headless --data-dir data " + args);
}

// A 64 × 64 picture in the local picture folder, for a picture clue to name.
void PutPicture(const std::string& dir, const std::string& name) {
  std::filesystem::create_directories(dir + "/data/Content/Images");
  png::Image image;
  image.width = image.height = 64;
  image.rgba.resize(64 * 64 * 4);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = 200, image.rgba[i + 1] = 120, image.rgba[i + 2] = 40, image.rgba[i + 3] = 255;
  }
  files::WriteAtomic(dir + "/data/Content/Images/" + name + ".png", png::Encode(image));
}

nlohmann::json Inspect(const std::string& file) {
  auto r = testing::RunCommand(Quote(STRILKA_TOOLS_BIN) + " crossword inspect " + Quote(file));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return nlohmann::json::parse(r.out, nullptr, false);
}

// The loader's own first line for a spoilt scene or prefab written to `file` (left there).
std::string LoaderLine(const std::string& file, const std::string& spoilt) {
  testing::WriteFile(file, spoilt);
  auto loader = testing::RunCommand(Quote(STRILKA_TOOLS_BIN) + " scene check " + Quote(file));
  EXPECT_EQ(loader.exitCode, 1) << loader.err;
  return loader.err.substr(0, loader.err.find('\n'));
}

void CompareShot(const std::string& got, const std::string& name) {
  const std::string reference = kFixtures + "/" + name + "_1600x1000.png";
  std::filesystem::copy_file(got,
                             std::filesystem::temp_directory_path() / ("strilka-studio_" + name + ".png"),
                             std::filesystem::copy_options::overwrite_existing);
  png::Image image = png::Decode(files::ReadBytes(got));
  if (std::getenv("STRILKA_UPDATE_REFERENCES")) files::WriteAtomic(reference, png::Encode(image));
  png::Image expected = png::Decode(files::ReadBytes(reference));
  EXPECT_LT(testing::MeanDifference(image, expected), 2.0) << name;
  EXPECT_LT(testing::LargestTileDifference(image, expected), 24.0) << name;
}

TEST(Studio, AScriptedCrosswordIsSavedAsTheHandWrittenJsonAndReopensTheSame) {
  TempDir tmp;
  PutPicture(tmp.path(), "cat");
  auto made = Studio(tmp.path(), "--script " + Quote(kFixtures + "/make_6x6.txt"));
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const nlohmann::json expected =
      nlohmann::json::parse(testing::ReadFile(kFixtures + "/make_6x6_expected.json"));
  EXPECT_EQ(Inspect(tmp / "data/Content/Crosswords/mine.bytes"), expected);
  auto reopened = Studio(tmp.path(), "--script " + Quote(kFixtures + "/reopen_6x6.txt"));
  ASSERT_EQ(reopened.exitCode, 0) << reopened.err;
  // Saved again after the reopening: the same file, word for word.
  EXPECT_EQ(Inspect(tmp / "data/Content/Crosswords/again.bytes")["crossword"], expected["crossword"]);
  for (const char* shot : {"start", "menu", "making", "load"})
    CompareShot(tmp / (std::string(shot) + ".png"), shot);
}

// The workbench drawn as the author sees it: the chosen slot and its clue area in the selection colours,
// the pattern file as generate --save-pattern writes it, and the layout laid back after a clear.
TEST(Studio, TheWorkbenchLaysSlotsByDragAndSavesAndLaysBackTheirPattern) {
  TempDir tmp;
  auto run = Studio(tmp.path(), "--script " + Quote(kFixtures + "/bench_pattern.txt"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto cells = [](std::vector<std::pair<int, int>> v) {
    nlohmann::json out = nlohmann::json::array();
    for (auto [x, y] : v)
      out.push_back({{"x", x}, {"y", y}});
    return out;
  };
  const nlohmann::json expected = {
      {"array",
       {{{"Name", "cross"},
         {"words",
          {{{"wPoses", cells({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}})}, {"qPoses", cells({{0, 1}})}},
           {{"wPoses", cells({{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}})},
            {"qPoses", cells({{3, 0}})}}}}}}}};
  EXPECT_EQ(nlohmann::json::parse(testing::ReadFile(tmp / "data/Content/Generator/[P] 10x13.txt")), expected);
  // The chosen slot's cells in cell_Select, the other slot's own cells in the stage's letter colour (the
  // clue areas are under the play board's clue cells).
  const png::Image chosen = png::Decode(files::ReadBytes(tmp / "bench_chosen.png"));
  auto pixel = [&](const png::Image& im, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * im.width + static_cast<size_t>(x)) * 4;
    return std::array<int, 3>{im.rgba[i], im.rgba[i + 1], im.rgba[i + 2]};
  };
  // A cell (x, y) of the 10 × 13 board at 60 px with 4 px spacing, from (440, 20); a point off its letter.
  auto at = [](int cell) { return 440 + cell * 64 + 8; };
  EXPECT_EQ(pixel(chosen, at(2), 20 + 64 + 8), (std::array<int, 3>{77, 153, 242}));
  EXPECT_EQ(pixel(chosen, at(3), 20 + 3 * 64 + 8), (std::array<int, 3>{158, 199, 242}));
  CompareShot(tmp / "bench_chosen.png", "bench_chosen");
  CompareShot(tmp / "bench_laid.png", "bench_laid");
}

// A text clue and a picture clue with its credits written in the workbench's question inspector, the
// crossword saved, the board cleared and the file opened again.
TEST(Studio, TheWorkbenchSavesTextAndPictureCluesWithCreditsAndOpensThemAgain) {
  TempDir tmp;
  PutPicture(tmp.path(), "cat");
  auto run = Studio(tmp.path(), "--script " + Quote(kFixtures + "/bench_cross.txt"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Inspect(tmp / "data/Content/Crosswords/mine.bytes"),
            nlohmann::json::parse(testing::ReadFile(kFixtures + "/bench_cross_expected.json")));
  // Print wrote the page and the solution page beside the crossword.
  auto info = testing::RunCommand("pdfinfo " + Quote(tmp / "data/Content/Crosswords/mine.pdf"));
  EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out << info.err;
  CompareShot(tmp / "bench_clue.png", "bench_clue");
  CompareShot(tmp / "bench_reopened.png", "bench_reopened");
}

// An author's whole round on the Normal board: three slots laid by drag, one filled from the word
// inspector and two by Fill (lists with a single way to fill them, so the result does not hang on the
// fill's order), a text and a picture clue with credits, the crossword and the pattern saved, the
// pattern laid back after a clear and the crossword opened again and saved as a copy that matches.
TEST(Studio, TheWorkbenchMakesAWholeCrosswordSavesItsPatternAndOpensItAgain) {
  TempDir tmp;
  PutPicture(tmp.path(), "cat");
  std::filesystem::create_directories(tmp / "data/Content/WordFinder");
  for (const char* list : {"words_UA_base.txt", "words_UA_noun.txt"})
    files::WriteAtomic(tmp / ("data/Content/WordFinder/" + std::string(list)),
                       "кора\nкіно\nкава\nовес\nарка\n");
  auto run = Studio(tmp.path(), "--script " + Quote(kFixtures + "/bench_done.txt"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json expected =
      nlohmann::json::parse(testing::ReadFile(kFixtures + "/bench_done_expected.json"));
  EXPECT_EQ(Inspect(tmp / "data/Content/Crosswords/three.bytes"), expected);
  EXPECT_EQ(Inspect(tmp / "data/Content/Crosswords/three_again.bytes"), expected);
  EXPECT_EQ(nlohmann::json::parse(testing::ReadFile(tmp / "data/Content/Generator/[P] 10x13.txt")),
            nlohmann::json::parse(testing::ReadFile(kFixtures + "/bench_done_patterns.json")));
  CompareShot(tmp / "bench_done.png", "bench_done");
}

// The word inspector searches the lists of the data folder for the chosen slot and applies a candidate.
TEST(Studio, TheWordInspectorFillsTheChosenSlotFromTheWordLists) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / "data/Content/WordFinder");
  files::WriteAtomic(tmp / "data/Content/WordFinder/words_UA_base.txt", "кіно\nкава\nкора\nкит\n");
  // Its own clue lexicon: the shot shows the suggestions for the applied word.
  std::filesystem::create_directories(tmp / "data/Content/Clues");
  files::WriteAtomic(tmp / "data/Content/Clues/UA.tsv", "answer\tclue\tsource\nкора\tоболонка\tteam\n");
  auto run = Studio(tmp.path(), "--script " + Quote(kFixtures + "/bench_look.txt"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json saved = Inspect(tmp / "data/Content/Crosswords/look.bytes");
  std::u16string letters;
  for (const auto& l : saved["crossword"]["words"][0]["letters"])
    letters += static_cast<char16_t>(l["value"].get<int>());
  EXPECT_EQ(letters, u"КОРА");
  EXPECT_EQ(saved["crossword"]["words"][0]["question"]["content"], "Кора дерева");
  CompareShot(tmp / "bench_look.png", "bench_look");
}

// The clue inspector offers the lexicon's clues for the chosen slot's complete answer: a tap writes the
// team's short one, the long one is marked as too long for a one-cell area on a phone (the script's own
// `expect` lines); an answer the lexicon lacks says so.
TEST(Studio, TheClueInspectorSuggestsTheLexiconsCluesAndATapWritesOne) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / "data/Content/Clues");
  files::WriteAtomic(tmp / "data/Content/Clues/UA.tsv",
                     "answer\tclue\tsource\n"
                     "кора\tнайдовша зовнішня оболонка стовбура старого дерева\tmythes-uk\n"
                     "кора\tшкура\tteam\nкава\tнапій\tteam\n");
  auto run = Studio(tmp.path(), "--script " + Quote(kFixtures + "/clue_hints.txt"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json saved = Inspect(tmp / "data/Content/Crosswords/hints.bytes");
  EXPECT_EQ(saved["crossword"]["words"][0]["question"]["content"], "шкура");
  CompareShot(tmp / "clue_hints.png", "clue_hints");

  files::WriteAtomic(tmp / "data/Content/Clues/UA.tsv", "answer\tclue\tsource\nкава\tнапій\tteam\n");
  testing::WriteFile(
      tmp / "none.txt",
      "tap \"Generator\"\ndrag 1,1 4,1\ntap Canvas/Generator/Words/List/Rows/Word1/Pick\ndrag 0,1 0,1\n"
      "wait-search\ntap Canvas/Generator/Question/Answer\ntype КОРА\nkey enter\n"
      "expect \"No clue for КОРА in the UA lexicon\"\n");
  auto none = Studio(tmp.path(), "--script none.txt");
  EXPECT_EQ(none.exitCode, 0) << none.err;
}

// The preview draws the crossword opened on the workbench with the game's own play board: what the
// window shows of it, on either phone and unsolved or solved, matches the game's render of the same
// file scaled to the same pixels (a small crossword with text clues and a picture clue with credits).
TEST(Studio, ThePreviewShowsTheOpenedCrosswordAsTheGameRendersIt) {
  TempDir tmp;
  PutPicture(tmp.path(), "cat");
  const std::string file = tmp / "UA_Preview.bytes";
  auto pack = testing::RunCommand(
      Quote(STRILKA_TOOLS_BIN) + " crossword pack --json " + Quote(kFixtures + "/preview_6x6.json") +
      " --picture cat=" + Quote(tmp / "data/Content/Images/cat.png") + " -o " + Quote(file));
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  auto run = Studio(tmp.path(),
                    "--generator --open " + Quote(file) + " --script " + Quote(kFixtures + "/preview.txt"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  struct Case {
    const char* shot;
    const char* size;
    bool solved;
  };
  const Case cases[] = {{"small", "540x960", false},
                        {"small_solved", "540x960", true},
                        {"large", "1080x1920", false},
                        {"large_solved", "1080x1920", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    const std::string game = tmp / (std::string(c.shot) + "_game.png");
    auto render = testing::RunCommand(Quote(STRILKA_TOOLS_BIN) + " crossword render " + Quote(file) + " -o " +
                                      Quote(game) + " --size " + c.size + (c.solved ? " --solved" : ""));
    ASSERT_EQ(render.exitCode, 0) << render.err;
    const png::Image shown = png::Decode(files::ReadBytes(tmp / (std::string(c.shot) + ".png")));
    const png::Image drawn = png::Decode(files::ReadBytes(game));
    // The phone fits the window's height whatever its pixels.
    EXPECT_EQ(shown.height, 912u);
    Picture scaled{"game", drawn.width, drawn.height, drawn.rgba};
    TextureHelper::Scale(scaled, static_cast<int>(shown.width), static_cast<int>(shown.height), true);
    png::Image expected{scaled.width, scaled.height, scaled.rgba};
    EXPECT_LT(testing::MeanDifference(shown, expected), 0.5);
    EXPECT_LT(testing::LargestTileDifference(shown, expected), 3.0);
  }
  // Solved differs from unsolved: the letters are in.
  EXPECT_GT(testing::MeanDifference(png::Decode(files::ReadBytes(tmp / "small.png")),
                                    png::Decode(files::ReadBytes(tmp / "small_solved.png"))),
            1.0);
  CompareShot(tmp / "preview_small.png", "preview_small");
  CompareShot(tmp / "preview_large_solved.png", "preview_large_solved");

  // The preview borrows the studio's stage theme and gives it back: the workbench's clue cells drawn
  // after a preview of a Normal crossword look as they do without one.
  const std::string normal = STRILKA_FIXTURES_DIR "/RU_Normal_1.bytes";
  testing::WriteFile(
      tmp / "after.txt",
      "key f5\nkey escape\ntap Canvas/Generator/Words/List/Rows/Word1/Pick\nwait-search\nshot after.png\n");
  testing::WriteFile(tmp / "without.txt",
                     "tap Canvas/Generator/Words/List/Rows/Word1/Pick\nwait-search\nshot without.png\n");
  for (const char* script : {"after.txt", "without.txt"}) {
    auto r = Studio(tmp.path(), "--generator --open " + Quote(normal) + " --script " + script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  EXPECT_EQ(testing::MeanDifference(png::Decode(files::ReadBytes(tmp / "after.png")),
                                    png::Decode(files::ReadBytes(tmp / "without.png"))),
            0.0);
}

// The workbench's lists and fields as a crossword of the bucket is worked on: every slot of a 30-word
// crossword has its row, reached by scrolling; the answer field shows a word applied from the word
// inspector and empties with "Clear all"; `--open` with `--generator` opens a file on the workbench, and
// a file that cannot be read stops the start with the reason.
TEST(Studio, TheWorkbenchListsEverySlotShowsTheAppliedAnswerAndOpensAFileGiven) {
  struct Case {
    const char* name;
    std::string args;
    const char* script;
    int exitCode;
    const char* err;  // a part of standard error, when the run fails
  };
  const std::string fixtures = STRILKA_FIXTURES_DIR;
  const Case cases[] = {
      {"every slot listed", "--generator --open " + Quote(fixtures + "/RU_Normal_1.bytes"),
       "expect \"Opened [RU_Normal_1]\"\nexpect \"Normal, 10 × 13\"\n"
       "scroll Canvas/Generator/Words/List 40\ntap Canvas/Generator/Words/List/Rows/Word30/Pick\n"
       "expect \"Word of slot 30\"\n",
       0, ""},
      {"answer follows the word inspector", "",
       "tap \"Generator\"\ndrag 1,1 4,1\ntap Canvas/Generator/Words/List/Rows/Word1/Pick\ndrag 0,1 0,1\n"
       "wait-search\nexpect-field Canvas/Generator/Question/Answer \"\"\ntap \"кора\"\ntap \"Apply\"\n"
       "expect-field Canvas/Generator/Question/Answer \"КОРА\"\ntap \"Clear all\"\n"
       "expect-field Canvas/Generator/Question/Answer \"\"\n",
       0, ""},
      {"a damaged file", "--generator --open damaged.bytes", "", 1, "cannot open damaged.bytes"},
      {"a file in the maker as before", "--open " + Quote(fixtures + "/UA_Easy_1.bytes"),
       "expect-not \"Opened [UA_Easy_1]\"\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    std::filesystem::create_directories(tmp / "data/Content/WordFinder");
    files::WriteAtomic(tmp / "data/Content/WordFinder/words_UA_base.txt", "кіно\nкава\nкора\n");
    testing::WriteFile(tmp / "damaged.bytes", "not a crossword");
    testing::WriteFile(tmp / "steps.txt", c.script);
    auto run = Studio(tmp.path(), c.args + " --script steps.txt");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

// The workbench's panels on scripted boards with small Ukrainian word lists: the check panel follows the
// board, each problem a line whose tap chooses its slot; Fill writes words around the author's letter
// off the main thread, and Undo takes them back; Layout lays a generated layout of the stage. The
// scripts' own `expect` lines check the rest.
TEST(Studio, TheCheckPanelFillAndLayoutOnScriptedBoards) {
  struct Case {
    const char* script;
    std::map<std::string, std::string> lists;  // file name in WordFinder/ → its words
  };
  const Case cases[] = {
      {"bench_check", {{"words_UA_base.txt", "кіно\nкава\n"}, {"words_UA_noun.txt", "кіно\nкава\n"}}},
      {"bench_fill", {{"words_UA_base.txt", "кіно\nкава\nарка\nсало\n"}}},
      {"bench_layout", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TempDir tmp;
    std::filesystem::create_directories(tmp / "data/Content/WordFinder");
    for (const auto& [name, words] : c.lists)
      files::WriteAtomic(tmp / ("data/Content/WordFinder/" + name), words);
    auto run = Studio(tmp.path(), "--script " + Quote(kFixtures + "/" + c.script + ".txt"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    CompareShot(tmp / (std::string(c.script) + ".png"), c.script);
  }
}

// An author's mistakes and second thoughts, each a script on the real program.
TEST(Studio, SavesAskBeforeOverwritingRefuseABrokenCrosswordAndKeysUndoAndCancel) {
  struct Case {
    const char* what;
    std::string script;
    bool otherKept;  // other.bytes is as it was
  };
  const char* word =
      "tap \"Add word\"\ndrag 1,0 3,0\ntype к\nkey space\ntype і\nkey space\ntype т\nkey space\ndrag 0,0 "
      "0,0\n";
  const std::string open = "tap \"Pause\"\ntap Canvas/Maker/Pause/Sheet/File\ntype other\nkey enter\n";
  const std::string clue = "tap Canvas/Maker/Words/List/Rows/Word1/Clue\ntype Тварина\nkey enter\n";
  const Case cases[] = {
      {"an existing file: the question, then Cancel keeps it",
       std::string("tap \"Crossword maker\"\ntap \"New\"\ntap \"Create\"\n") + word + clue + open +
           "tap \"Save\"\nexpect \"The file other exists. Overwrite it?\"\ntap \"Cancel\"\nexpect \"Not "
           "saved\"\n",
       true},
      {"an existing file: the question, then Overwrite writes it",
       std::string("tap \"Crossword maker\"\ntap \"New\"\ntap \"Create\"\n") + word + clue + open +
           "tap \"Save\"\ntap \"Overwrite\"\nexpect \"Saved [] to [other]\"\n",
       false},
      {"a word without a clue is refused with the reason",
       std::string("tap \"Crossword maker\"\ntap \"New\"\ntap \"Create\"\n") + word + open +
           "tap \"Save\"\ntap \"Overwrite\"\nexpect \"Not saved: word 1 has an empty clue\"\n",
       true},
      {"Escape drops the word being made; Ctrl+Z and Ctrl+Shift+Z take the last word back and again",
       std::string("tap \"Crossword maker\"\ntap \"New\"\ntap \"Create\"\ntap \"Add word\"\ndrag 1,1 4,1\n"
                   "type д\nkey space\nkey escape\nexpect \"0 words\"\n") +
           word +
           "expect \"1 word\"\nkey ctrl+z\nexpect \"0 words\"\nkey ctrl+shift+z\nexpect \"1 word\"\n"
           "expect \"КІТ\"\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const std::string other = tmp / "data/Content/Crosswords/other.bytes";
    std::filesystem::create_directories(tmp / "data/Content/Crosswords");
    const Crossword before("Before", {5, 5},
                           {Word(Question({0, 0}, {1, 1}, Question::Type::Text, "Житло"),
                                 {Letter({1, 0}, u'Д'), Letter({2, 0}, u'І'), Letter({3, 0}, u'М')})});
    maker::SaveFile(other, before, {});
    const std::vector<uint8_t> bytes = files::ReadBytes(other);
    testing::WriteFile(tmp / "flow.txt", c.script);
    auto r = Studio(tmp.path(), "--script flow.txt");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(files::ReadBytes(other) == bytes, c.otherKept);
  }
}

TEST(Studio, WithoutADisplayItSaysSoAndAWrongOptionIsAUsageMistake) {
  TempDir tmp;
  auto r = testing::RunCommand("cd " + Quote(tmp.path()) +
                               " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                               Quote(STRILKA_STUDIO_BIN) + " --data-dir data");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  auto wrong = Studio(tmp.path(), "--maker --generator");
  EXPECT_EQ(wrong.exitCode, 2);
  auto missing = Studio(tmp.path(), "--open nowhere.bytes");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("cannot open nowhere.bytes"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

// The inspector edits a prefab's setting with the loader's own checks and writes the file back through
// the scene writer: the result is clean and reads back as written.
TEST(Studio, TheInspectorRefusesAWrongValueWithTheLoadersMessageAndSavesACleanPrefab) {
  TempDir tmp;
  const std::string prefab = tmp / "CellQ.json";
  const std::string original = testing::ReadFile(STRILKA_ASSETS_DIR "/prefabs/CellQ.json");
  // The loader's own line for the wrong value, from the same file name.
  nlohmann::ordered_json bad = nlohmann::ordered_json::parse(original);
  std::function<void(nlohmann::ordered_json&)> spoil = [&](nlohmann::ordered_json& n) {
    for (auto& c : n["components"])
      if (c["type"] == "Text") c["autoSizeMax"] = 2000;
    if (n.contains("children"))
      for (auto& child : n["children"])
        spoil(child);
  };
  spoil(bad);
  const std::string message = LoaderLine(prefab, bad.dump());
  ASSERT_NE(message.find("autoSizeMax"), std::string::npos) << message;
  testing::WriteFile(prefab, original);
  testing::WriteFile(
      tmp / "flow.txt",
      "tap \"Settings inspector\"\ntap Canvas/Inspector/Path\ntype " + prefab +
          "\nkey enter\ntap \"Open\"\ntap Canvas/Inspector/Tree/Rows/CellQ>Text\n"
          "tap Canvas/Inspector/Fields/Rows/Text.autoSizeMax/Value\nkey backspace\nkey backspace\n"
          "type 2000\nkey enter\nexpect \"" +
          message +
          "\"\nexpect \"40\"\n"
          "tap Canvas/Inspector/Fields/Rows/Text.autoSizeMax/Value\nkey backspace\nkey backspace\n"
          "type 30\nkey enter\nexpect \"Set autoSizeMax\"\ntap \"Save\"\nexpect \"Saved " +
          prefab + "\"\n");
  auto r = Studio(tmp.path(), "--script flow.txt");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto checked = testing::RunCommand(Quote(STRILKA_TOOLS_BIN) + " scene check " + Quote(prefab));
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  auto formatted = testing::RunCommand(Quote(STRILKA_TOOLS_BIN) + " scene format --check " + Quote(prefab));
  EXPECT_EQ(formatted.exitCode, 0) << formatted.err;
  EXPECT_NE(testing::ReadFile(prefab).find("\"autoSizeMax\": 30"), std::string::npos);
}

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

// With the bounds 4 and 16 (both left out), a width of 15 cannot grow and one of 5 cannot shrink.
TEST(Studio, TheNewBoardsSizeStaysStrictlyBetweenTheMenusBounds) {
  TempDir tmp;
  std::string script = "tap \"Crossword maker\"\ntap \"New\"\n";
  for (int i = 0; i < 10; ++i)
    script += "tap Canvas/Menu/New/WidthUp\n";
  script += "expect \"15\"\n";
  for (int i = 0; i < 11; ++i)
    script += "tap Canvas/Menu/New/HeightDown\n";
  script += "expect \"5\"\ntap \"Create\"\nexpect \"0 words\"\ndrag 14,4 14,4\n";
  testing::WriteFile(tmp / "flow.txt", script);
  auto r = Studio(tmp.path(), "--script flow.txt");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The board is 15 × 5: a cell beyond it is not there.
  for (const char* cell : {"15,0", "0,5"}) {
    testing::WriteFile(tmp / "beyond.txt", script + "drag " + cell + " " + cell + "\n");
    auto beyond = Studio(tmp.path(), "--script beyond.txt");
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_NE(beyond.err.find(std::string("drag: no cell ") + cell), std::string::npos) << beyond.err;
  }
}

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

const char* const kMakeKit =
    "tap \"Crossword maker\"\ntap \"New\"\ntap \"Create\"\ntap \"Add word\"\ndrag 1,0 3,0\ntype к\nkey "
    "space\ntype і\nkey space\ntype т\nkey space\ndrag 0,0 0,0\n";

std::array<int, 3> PixelAt(const png::Image& im, float x, float y) {
  const size_t i = (static_cast<size_t>(y) * im.width + static_cast<size_t>(x)) * 4;
  return {im.rgba[i], im.rgba[i + 1], im.rgba[i + 2]};
}

bool Near(std::array<int, 3> got, std::array<int, 3> want) {
  for (size_t i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > 3) return false;
  return true;
}

// An empty cell in the layout's colourNormal[0]; cells are 72 with 4 between, the board drawn from (440,
// 20) at 0.64 of its own units times the zoom.
const std::array<int, 3> kEmptyCell{51, 59, 77};
Vec2 CellCentre(Vec2i cell, float zoom) {
  const float k = 0.64f * zoom;
  return {440 + (static_cast<float>(cell.x) * 76 + 36) * k, 20 + (static_cast<float>(cell.y) * 76 + 36) * k};
}

// The zoom starts where the slider's formula puts it (1 / (max − min), so min + 1 unless the largest
// scale is smaller) and the slider's left end shrinks the board to the smallest scale.
TEST(Studio, TheMakersZoomStartsAtTheFormulasScaleAndTheSliderShrinksTheBoard) {
  struct Case {
    const char* what;
    std::string steps;
    Vec2i corner;  // the board's last cell
    float zoom;
  };
  const Case cases[] = {
      {"6 x 6: 1.6", "", {5, 5}, 1.6f},
      {"6 x 6, the slider at its left end: 0.6", "slide Canvas/Maker/Controls/Zoom -400\n", {5, 5}, 0.6f},
      // 1000 / (76 × 15): the whole board fits its frame.
      {"15 x 5: the largest scale", "", {14, 4}, 1000.0f / (76 * 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    std::string script = "tap \"Crossword maker\"\ntap \"New\"\n";
    for (int i = 6; i <= c.corner.x; ++i)
      script += "tap Canvas/Menu/New/WidthUp\n";
    for (int i = 6; i > c.corner.y + 1; --i)
      script += "tap Canvas/Menu/New/HeightDown\n";
    script += "tap \"Create\"\n" + c.steps + "shot zoom.png\n";
    testing::WriteFile(tmp / "flow.txt", script);
    auto r = Studio(tmp.path(), "--script flow.txt");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const png::Image shot = png::Decode(files::ReadBytes(tmp / "zoom.png"));
    const Vec2 last = CellCentre(c.corner, c.zoom);
    EXPECT_TRUE(Near(PixelAt(shot, last.x, last.y), kEmptyCell)) << "the last cell where the zoom puts it";
    const Vec2 beyond = CellCentre({c.corner.x + 1, c.corner.y + 1}, c.zoom);
    EXPECT_FALSE(Near(PixelAt(shot, beyond.x, beyond.y), kEmptyCell)) << "and nothing beyond it";
  }
}

// A text clue measured as the play board measures it on a 540 × 960 phone: a long one in one cell is
// marked, a short one is not.
TEST(Studio, AClueThatDoesNotFitItsCellOnAPhoneIsMarked) {
  struct Case {
    const char* clue;
    bool marked;
  };
  const Case cases[] = {{"Тварина", false}, {"Найдовша ріка Європи з усіма її притоками", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clue);
    TempDir tmp;
    testing::WriteFile(tmp / "flow.txt", std::string(kMakeKit) +
                                             "tap Canvas/Maker/Words/List/Rows/Word1/Clue\ntype " + c.clue +
                                             "\nkey enter\n" + (c.marked ? "expect" : "expect-not") +
                                             " \"! does not fit at 540 × 960\"\nshot fit.png\n");
    auto r = Studio(tmp.path(), "--script flow.txt");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The mark on the clue cell's corner (0, 0) in red.
    const png::Image shot = png::Decode(files::ReadBytes(tmp / "fit.png"));
    EXPECT_EQ(Near(PixelAt(shot, 443, 23), {255, 0, 26}), c.marked);
  }
}

// Pause shows the file panel with its feedback emptied, Continue and Escape go back to the board, Exit
// leaves for the menu.
TEST(Studio, TheMakersPausePanelSavesContinuesAndExits) {
  TempDir tmp;
  testing::WriteFile(tmp / "flow.txt",
                     std::string(kMakeKit) +
                         "expect-not \"Paused\"\ntap \"Pause\"\nexpect \"Paused\"\ntap \"Save\"\n"
                         "expect \"Enter File Name!\"\ntap \"Continue\"\nexpect-not \"Paused\"\n"
                         "key escape\nexpect \"Paused\"\nexpect-not \"Enter File Name!\"\nkey escape\n"
                         "expect-not \"Paused\"\nexpect \"1 word\"\ntap \"Pause\"\ntap \"Exit\"\n"
                         "expect-not \"Add word\"\nexpect \"Load\"\n");
  auto r = Studio(tmp.path(), "--script flow.txt");
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A tap in a word's clue field switches the word on (its letters in the write colour) and the field
// keeps the focus for the clue typed next.
TEST(Studio, AClueFieldTakingTheFocusSwitchesItsWordOn) {
  TempDir tmp;
  testing::WriteFile(tmp / "flow.txt", std::string(kMakeKit) +
                                           "shot off.png\ntap Canvas/Maker/Words/List/Rows/Word1/Clue\n"
                                           "shot on.png\ntype Тварина\nkey enter\nexpect \"Тварина\"\n");
  auto r = Studio(tmp.path(), "--script flow.txt");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Cell (1, 0), off its letter.
  const float x = 440 + (76 + 6) * 1.024f, y = 20 + 6 * 1.024f;
  EXPECT_TRUE(Near(PixelAt(png::Decode(files::ReadBytes(tmp / "off.png")), x, y), {237, 240, 247}));
  EXPECT_TRUE(Near(PixelAt(png::Decode(files::ReadBytes(tmp / "on.png")), x, y), {250, 204, 77}));
}

// Twelve words are more than the word list shows, fourteen files more than the file list: the wheel and
// a drag bring the last ones into reach.
TEST(Studio, TheWordListAndTheFileListScrollByWheelAndDrag) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / "data/Content/Crosswords");
  std::vector<Word> words;
  for (int y = 0; y < 12; ++y)
    words.emplace_back(Question({0, y}, {1, 1}, Question::Type::Text, "Житло"),
                       std::vector<Letter>{Letter({1, y}, u'Д'), Letter({2, y}, u'І'), Letter({3, y}, u'М')});
  maker::SaveFile(tmp / "twelve.bytes", Crossword("Twelve", {6, 12}, words), {});
  for (int i = 1; i <= 14; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    maker::SaveFile(tmp / ("data/Content/Crosswords/f" + n + ".bytes"),
                    Crossword("Name" + n, {5, 5}, {words[0]}), {});
  }
  struct Case {
    const char* what;
    const char* open;
    std::string script;
    int exitCode;
  };
  const std::string remove = "tap Canvas/Maker/Words/List/Rows/Word12/Remove\n";
  const std::string pick = "tap \"Crossword maker\"\ntap \"Load\"\n";
  const Case cases[] = {
      {"the last word out of reach", "--open twelve.bytes", remove + "expect \"12 words\"\n", 0},
      {"the wheel", "--open twelve.bytes",
       "scroll Canvas/Maker/Words/List 15\n" + remove + "expect \"11 words\"\n", 0},
      {"a drag", "--open twelve.bytes",
       "pull Canvas/Maker/Words/List -600\n" + remove + "expect \"11 words\"\n", 0},
      {"the last file out of reach", "", pick + "tap \"f14\"\n", 1},
      {"the last file by the wheel", "",
       pick +
           "scroll Canvas/Menu/Load/Files 10\ntap \"f14\"\ntap \"Edit\"\ntap \"Pause\"\nexpect \"Name14\"\n",
       0},
      {"the last file by a drag", "", pick + "pull Canvas/Menu/Load/Files -500\ntap \"f14\"\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteFile(tmp / "flow.txt", c.script);
    auto r = Studio(tmp.path(), std::string(c.open) + " --script flow.txt");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  }
}

// A reference is chosen among the nodes the loader would take for it (a component reference only where
// that kind is); a wrong path typed in is refused with the loader's own line.
TEST(Studio, TheInspectorEditsReferencesAmongTheNodesOfTheirKind) {
  TempDir tmp;
  const std::string scene = tmp / "Studio.json";
  const std::string original = testing::ReadFile(STRILKA_ASSETS_DIR "/scenes/Studio.json");
  std::string spoilt = original;
  spoilt.replace(spoilt.find("\"menu\": \"Menu\""), 14, "\"menu\": \"Maker\"");
  const std::string message = LoaderLine(scene, spoilt);
  ASSERT_NE(message.find("which has no maker.MakerMenu"), std::string::npos) << message;
  testing::WriteFile(scene, original);
  const std::string menu = "Canvas/Inspector/Fields/Rows/Studio.menu/";
  const std::string open = "tap \"Settings inspector\"\ntap Canvas/Inspector/Path\ntype " + scene +
                           "\nkey enter\ntap \"Open\"\ntap Canvas/Inspector/Tree/Rows/Canvas\n";
  // Only the node with the menu's kind is offered for it.
  testing::WriteFile(tmp / "other.txt",
                     open + "tap " + menu + "Choose\ntap Canvas/Inspector/Fields/Rows/Choice:Maker\n");
  auto other = Studio(tmp.path(), "--script other.txt");
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_NE(other.err.find("no node Canvas/Inspector/Fields/Rows/Choice:Maker"), std::string::npos)
      << other.err;
  testing::WriteFile(tmp / "flow.txt",
                     open + "tap " + menu +
                         "Value\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
                         "type Maker\nkey enter\nexpect \"" +
                         message +
                         "\"\nexpect \"Menu\"\n"
                         "tap " +
                         menu +
                         "Choose\nshot choices.png\ntap Canvas/Inspector/Fields/Rows/Choice:Menu\n"
                         "expect \"Set menu\"\n"
                         "tap Canvas/Inspector/Fields/Rows/Studio.start/Choose\ntap "
                         "Canvas/Inspector/Fields/Rows/Choice:Background\n"
                         "expect \"Set start\"\ntap \"Save\"\n");
  auto r = Studio(tmp.path(), "--script flow.txt");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto checked = testing::RunCommand(Quote(STRILKA_TOOLS_BIN) + " scene check " + Quote(scene));
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  const std::string saved = testing::ReadFile(scene);
  EXPECT_NE(saved.find("\"start\": \"Background\""), std::string::npos);
  EXPECT_NE(saved.find("\"menu\": \"Menu\""), std::string::npos);
}

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

// A bucket of the test's own: two crosswords of the bundled Hard stage and its stage list; the second
// written again by `crossword pack` with a clue too long for its cell and one answer repeated (the
// crossing answers take the repeated letters, so the board stays whole).
struct FaultyBucket {
  std::string bucket, stageList;
  std::string repeated, original;  // the repeated answer, and the one it replaced
  std::string longClue, clue;      // the overflowing clue, and the one it replaced
  std::string clued;               // the answer of the overflowing clue
  nlohmann::json before;           // the second crossword as it was

  explicit FaultyBucket(const std::string& dir)
      : bucket(dir + "/bucket"), stageList(bucket + "/Info_Init.json") {
    const std::string hard = bucket + "/Crosswords/EN/Hard";
    std::filesystem::create_directories(hard);
    for (const std::string n : {"EN_Hard_0", "EN_Hard_1"})
      std::filesystem::copy_file(STRILKA_CONTENT_DIR "/Crosswords/EN/Hard/" + n + ".bytes",
                                 hard + "/" + n + ".bytes");
    testing::WriteFile(
        stageList,
        "{\"array\":[{\"language\":1,\"stageInfo\":[0,0,0,0]},{\"language\":2,\"stageInfo\":[0,0,2,0]},"
        "{\"language\":3,\"stageInfo\":[0,0,0,0]}]}\n");
    before = Inspect(hard + "/EN_Hard_1.bytes")["crossword"];
    nlohmann::json c = before;
    auto& words = c["words"];
    auto answer = [](const nlohmann::json& w) {
      std::string s;
      for (const auto& l : w["letters"])
        s += static_cast<char>(l["value"].get<int>());
      return s;
    };
    auto apart = [](const nlohmann::json& a, const nlohmann::json& b) {
      for (const auto& la : a["letters"])
        for (const auto& lb : b["letters"])
          if (la["position"] == lb["position"]) return false;
      return true;
    };
    // Two answers of one length that do not cross, the later taking the earlier's letters.
    size_t from = 0, to = 0;
    for (size_t i = 0; i < words.size() && !to; ++i)
      for (size_t j = i + 1; j < words.size() && !to; ++j)
        if (words[i]["letters"].size() == words[j]["letters"].size() && apart(words[i], words[j]))
          from = i, to = j;
    repeated = answer(words[from]);
    original = answer(words[to]);
    for (size_t k = 0; k < words[to]["letters"].size(); ++k) {
      const nlohmann::json at = words[to]["letters"][k]["position"];
      const nlohmann::json value = words[from]["letters"][k]["value"];
      for (auto& w : words)
        for (auto& l : w["letters"])
          if (l["position"] == at) l["value"] = value;
    }
    // A one-cell text clue of an answer the repeat does not touch.
    for (auto& w : words) {
      if (w["question"]["size"] != nlohmann::json{{"x", 1}, {"y", 1}} || w["question"]["type"] != 1 ||
          !apart(w, words[to]) || answer(w) == repeated)
        continue;
      clue = w["question"]["content"];
      clued = answer(w);
      longClue = "An extraordinarily long clue that runs far over its little cell";
      w["question"]["content"] = longClue;
      break;
    }
    testing::WriteFile(dir + "/faulty.json", c.dump());
    // Its drawings go back in with it, from the project's own.
    std::string pictures;
    const nlohmann::json shipped = Inspect(hard + "/EN_Hard_1.bytes");
    for (const auto& p : shipped["pictures"]) {
      if (!p.is_object()) continue;
      const std::string name = p["name"];
      pictures +=
          " --picture " + Quote(name + "=" + STRILKA_WORDS_DIR "/content-src/pictures/png/" + name + ".png");
    }
    auto packed = testing::RunCommand(Quote(STRILKA_TOOLS_BIN) + " crossword pack --json " +
                                      Quote(dir + "/faulty.json") + pictures + " -o " +
                                      Quote(hard + "/EN_Hard_1.bytes"));
    EXPECT_EQ(packed.exitCode, 0) << packed.err;
  }

  testing::CommandResult Check() const {
    return testing::RunCommand(Quote(STRILKA_TOOLS_BIN) + " bucket check " + Quote(bucket) + " --info " +
                               Quote(stageList));
  }
  // The script lines that show the bucket in the browser and choose its Hard stage; the bucket by its
  // path from the folder the studio runs in, the same in every run's screenshots.
  std::string Browse() const {
    return "tap \"Catalogue\"\ntap Canvas/Catalogue/Side/Folder\ntype bucket\nkey enter\ntap \"Read\"\n"
           "tap Canvas/Catalogue/Side/Tree/Rows/EN_Hard\nwait-search\n";
  }
};

std::string Erase(size_t letters) {
  std::string keys;
  for (size_t i = 0; i < letters; ++i)
    keys += "key backspace\n";
  return keys;
}

// A crossword of the bucket with two faults: the browser counts them, the workbench's check names each
// and a tap on a line chooses its slot; fixed there and saved back, the bucket check is clean and the
// bucket's used list is what the bucket holds.
TEST(Studio, TheBrowserOpensAFaultyCrosswordWhoseFixSavedBackLeavesTheBucketClean) {
  TempDir tmp;
  const FaultyBucket b(tmp.path());
  ASSERT_FALSE(b.clue.empty());
  const std::string twice = b.repeated + " is an answer twice";
  const std::string unfit = "the clue \"" + b.longClue + "\" of " + b.clued + " does not fit its 1x1 area";
  // The fault is one the bucket's own check finds.
  auto faulty = b.Check();
  EXPECT_EQ(faulty.exitCode, 1);
  EXPECT_NE(faulty.err.find(unfit), std::string::npos) << faulty.err;
  testing::WriteFile(
      tmp / "fix.txt",
      b.Browse() +
          "expect \"EN Hard: 2 files, 1 with problems\"\nexpect \"no problems\"\nshot browser.png\n" +
          "tap Canvas/Catalogue/Crosswords/Rows/EN_Hard_1/Open\nwait-search\nexpect \"" + twice +
          "\"\nexpect \"" + unfit + "\"\nshot check.png\n" +
          // The repeat's line chooses the slot that repeats; its own answer typed back.
          "tap \"" + twice + "\"\ntap Canvas/Generator/Question/Answer\n" + Erase(b.original.size()) +
          "type " + b.original + "\nkey enter\ntap \"Back\"\nexpect-not \"" + twice + "\"\n" +
          // The long clue's line chooses its slot; the short clue written back.
          "tap \"" + unfit + "\"\ntap Canvas/Generator/Question/Text\n" + Erase(b.longClue.size()) + "type " +
          b.clue + "\nkey enter\ntap \"Back\"\nwait-search\nexpect \"Check: no problems\"\n" +
          "tap \"Save\"\nexpect \"[Catalogue] used list of EN written\"\ntap \"Catalogue\"\nwait-search\n"
          "expect \"EN Hard: 2 files, 0 with problems\"\n");
  auto run = Studio(tmp.path(), "--script fix.txt");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto clean = b.Check();
  EXPECT_EQ(clean.exitCode, 0) << clean.err;
  EXPECT_EQ(Inspect(b.bucket + "/Crosswords/EN/Hard/EN_Hard_1.bytes")["crossword"], b.before);
  // The used list as `words used-list` makes it from the bucket; the stage list counted the same.
  auto used = testing::RunCommand(Quote(STRILKA_TOOLS_BIN) + " words used-list " +
                                  Quote(b.bucket + "/Crosswords/EN") + " -o " + Quote(tmp / "used.txt") +
                                  " --lang EN");
  ASSERT_EQ(used.exitCode, 0) << used.err;
  EXPECT_EQ(testing::ReadFile(b.bucket + "/WordFinder/words_EN_used.txt"),
            testing::ReadFile(tmp / "used.txt"));
  EXPECT_NE(testing::ReadFile(b.stageList).find("{\"language\":2,\"stageInfo\":[0,0,2,0]}"),
            std::string::npos);
  CompareShot(tmp / "browser.png", "browser");
  CompareShot(tmp / "check.png", "browser_check");
}

// What the browser does with a bucket that is not as it should be, and a save that adds a number.
TEST(Studio, TheBrowserNamesADamagedFileAndAMissingFolderAndCountsANewNumber) {
  const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'c', 'r', 'o', 's', 's'};
  std::string unreadable;
  try {
    Crossword c;
    std::shared_ptr<PictureSet> pictures;
    ResHelper::UnpackCrossword(garbage, c, pictures);
  } catch (const std::exception& e) {
    unreadable = std::string("cannot be read: ") + e.what();
  }
  ASSERT_FALSE(unreadable.empty());
  struct Case {
    const char* what;
    std::function<std::string(const FaultyBucket&)> script;
    std::function<void(const FaultyBucket&)> after;
  };
  const Case cases[] = {
      {"a damaged file is a row with its error, the rest are checked",
       [&](const FaultyBucket& b) {
         files::WriteAtomic(b.bucket + "/Crosswords/EN/Hard/EN_Hard_2.bytes", garbage);
         return b.Browse() + "expect \"" + unreadable + "\"\nexpect \"EN Hard: 3 files, 2 with problems\"\n";
       },
       nullptr},
      {"a folder without crosswords says so",
       [](const FaultyBucket& b) {
         return "tap \"Catalogue\"\ntap Canvas/Catalogue/Side/Folder\ntype " + b.bucket +
                "/none\nkey enter\ntap \"Read\"\nexpect \"" + b.bucket + "/none: no Crosswords folder\"\n";
       },
       nullptr},
      {"a crossword saved as the next number is counted in the stage list",
       [](const FaultyBucket& b) {
         const std::string next = "bucket/Crosswords/EN/Hard/EN_Hard_2.bytes";
         return b.Browse() + "tap Canvas/Catalogue/Crosswords/Rows/EN_Hard_0/Open\nwait-search\n" +
                "tap Canvas/Generator/Controls/CrossName\n" + Erase(9) + "type EN_Hard_2\nkey enter\n" +
                "tap Canvas/Generator/Controls/CrossFile\n" + Erase(b.bucket.size() + 40) + "type " + next +
                "\nkey enter\ntap \"Save\"\nexpect \"[Catalogue] used list of EN written, stage list "
                "written\"\n";
       },
       [](const FaultyBucket& b) {
         EXPECT_NE(testing::ReadFile(b.stageList).find("{\"language\":2,\"stageInfo\":[0,0,3,0]}"),
                   std::string::npos);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const FaultyBucket b(tmp.path());
    testing::WriteFile(tmp / "flow.txt", c.script(b));
    auto r = Studio(tmp.path(), "--script flow.txt");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (c.after) c.after(b);
  }
}

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

// Eleven problems are more than the check panel shows: the last lines are out of reach until the list
// is scrolled.
TEST(Studio, TheCheckPanelsListScrollsToItsLastLines) {
  std::string board = "tap \"Generator\"\n";
  for (int y : {1, 3, 5, 7, 9, 11})
    board += "drag 1," + std::to_string(y) + " 4," + std::to_string(y) + "\n";
  board += "wait-search\nexpect \"Check: 11 problems\"\n";
  const std::string last = "tap \"130 cells are neither letters nor clues, the first (0, 0)\"\n";
  struct Case {
    const char* what;
    std::string steps;
    int exitCode;
  };
  const Case cases[] = {
      {"out of reach", last, 1},
      {"scrolled into reach", "scroll Canvas/Generator/Check/List 10\n" + last, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    std::filesystem::create_directories(tmp / "data/Content/WordFinder");
    testing::WriteFile(tmp / "flow.txt", board + c.steps);
    auto r = Studio(tmp.path(), "--script flow.txt");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  }
}

}  // namespace
}  // namespace strilka
