// strilka-studio as an author starts it: headless runs driven by scripts, the crossword file it writes
// read back by strilka-tools, and the pages it shows compared with tolerant references.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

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

// The word inspector searches the lists of the data folder for the chosen slot and applies a candidate.
TEST(Studio, TheWordInspectorFillsTheChosenSlotFromTheWordLists) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / "data/Content/WordFinder");
  files::WriteAtomic(tmp / "data/Content/WordFinder/words_UA_base.txt", "кіно\nкава\nкора\nкит\n");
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
  const std::string open = "tap Canvas/Maker/Controls/File\ntype other\nkey enter\n";
  const std::string clue = "tap Canvas/Maker/Words/Word1/Clue\ntype Тварина\nkey enter\n";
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
  testing::WriteFile(prefab, bad.dump());
  auto loader = testing::RunCommand(Quote(STRILKA_TOOLS_BIN) + " scene check " + Quote(prefab));
  ASSERT_EQ(loader.exitCode, 1);
  const std::string message = loader.err.substr(0, loader.err.find('\n'));
  ASSERT_NE(message.find("autoSizeMax"), std::string::npos) << loader.err;
  testing::WriteFile(prefab, original);
  testing::WriteFile(tmp / "flow.txt",
                     "tap \"Settings inspector\"\ntap Canvas/Inspector/Path\ntype " + prefab +
                         "\nkey enter\ntap \"Open\"\ntap Canvas/Inspector/Tree/CellQ>Text\n"
                         "tap Canvas/Inspector/Fields/Text.autoSizeMax/Value\nkey backspace\nkey backspace\n"
                         "type 2000\nkey enter\nexpect \"" +
                         message +
                         "\"\nexpect \"40\"\n"
                         "tap Canvas/Inspector/Fields/Text.autoSizeMax/Value\nkey backspace\nkey backspace\n"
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
