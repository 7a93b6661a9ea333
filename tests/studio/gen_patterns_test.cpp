/*
 * Saves the slots of a board as named patterns and lays them back, with one file for each board
 * size. Add takes Name and CanOverride from the manager and writes to the path that fileOf gives
 * for the board's size; Load looks the name up and replaces the slots on the board. The tests read
 * the files again from disk, so they check what was written and not only what the manager
 * remembers. fileOf has to be set before LoadFile is called.
 */
#include "studio/generator/gen_patterns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "studio/gen_test_support.h"
#include "studio/generator/gen_board.h"
#include "support/test_support.h"

namespace strilka::Generator {
namespace {

namespace fs = std::filesystem;

// Reads the bytes as they are, without changing line ends, so that a damaged file can be compared
// exactly.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A board and its pattern manager over a folder of its own, with the messages they gave.
struct GenPatterns : ::testing::Test {
  strilka::testing::TempDir tmp;
  fs::path dir = tmp.path();
  GenManager board{GenStage::Easy, {}};
  PatternManager patterns{board};
  std::vector<std::string> errors, infos;

  void SetUp() override {
    // A 9 × 12 board gives "[P] 9x12.txt" in the Generator folder.
    patterns.fileOf = [this](Vec2i s) {
      return (dir / "Generator" / ("[P] " + std::to_string(s.x) + "x" + std::to_string(s.y) + ".txt"))
          .string();
    };
    patterns.onError = [this](const std::string& e) { errors.push_back(e); };
    patterns.onInfo = [this](const std::string& e) { infos.push_back(e); };
    patterns.LoadFile();
  }

  // One slot of `length` across row `y` from x 1, its clue area at (0, y).
  void Slot(int y, int length) { testing::Slot(board, {1, y}, {length, y}, {0, y}, {0, y}); }
  // CanOverride is set on each call, so a permission given once does not carry over to the next
  // save.
  bool Save(const char* name, bool override = false) {
    patterns.Name = name;
    patterns.CanOverride = override;
    return patterns.Add();
  }
  std::vector<Pattern> File(Vec2i size) { return ReadPatterns(Read(patterns.fileOf(size))); }
};

TEST_F(GenPatterns, ANewNameIsAppendedAClashIsRefusedUnlessOverriddenInPlace) {
  Slot(1, 3);
  ASSERT_TRUE(Save("one"));
  board.WordClearAll();
  Slot(2, 4);
  ASSERT_TRUE(Save("two"));
  EXPECT_EQ(infos.back(), "[Pattern] pattern was saved! name : two");

  board.WordClearAll();
  Slot(5, 5);
  EXPECT_FALSE(Save("one"));
  EXPECT_EQ(errors.back(), "[Pattern] can't ovveride pattern with name : one!");
  // The refused save had five cells; three show that the file still holds the first pattern.
  EXPECT_EQ(File({9, 12})[0].words[0].wPoses.size(), 3u);

  ASSERT_TRUE(Save("one", true));
  const auto file = File({9, 12});
  // Overriding keeps the place in the list: "one" stays first with its new five cells, and no
  // third entry appears.
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(file[0].Name, "one");
  EXPECT_EQ(file[0].words[0].wPoses, (std::vector<Vec2i>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
  EXPECT_EQ(file[1].Name, "two");
  EXPECT_EQ(patterns.Names(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(GenPatterns, ASlotWithoutItsClueAreaMakesNoPatternAndNoFile) {
  // A drag alone makes the slot but not its clue area.
  testing::Drag(board, {1, 1}, {3, 1});
  EXPECT_FALSE(Save("open"));
  EXPECT_EQ(errors.back(), "[Pattern] can't create pattern!");
  EXPECT_FALSE(fs::exists(patterns.fileOf({9, 12})));
}

TEST_F(GenPatterns, LoadingLaysTheFirstOfTheNameAndAnUnknownNameIsReported) {
  fs::create_directories(dir / "Generator");
  // Both entries have the same name, but the first has one slot of two cells and the second has
  // none. One slot on the board after Load therefore means the first was taken.
  std::ofstream(patterns.fileOf({9, 12}))
      << R"({"array":[{"Name":"twin","words":[{"wPoses":[{"x":1,"y":3},{"x":2,"y":3}],"qPoses":[{"x":0,"y":3}]}]},)"
      << R"({"Name":"twin","words":[]}]})";
  patterns.LoadFile();
  Slot(1, 3);
  patterns.Name = "twin";
  ASSERT_TRUE(patterns.Load());
  ASSERT_EQ(board.Words().size(), 1u);
  EXPECT_EQ(board.Words()[0]->CellsPos, (std::vector<Vec2i>{{1, 3}, {2, 3}}));
  // The slot that was on row 1 is gone: a cell outside the slots reads as a space, an open one as
  // a dot.
  EXPECT_EQ(board.Letter({1, 1}), u' ');

  patterns.Name = "none";
  EXPECT_FALSE(patterns.Load());
  EXPECT_EQ(errors.back(), "[Pattern] can't load pattern! Name : none");
  EXPECT_EQ(board.Words().size(), 1u);
}

TEST_F(GenPatterns, EachBoardSizeKeepsItsOwnFileAlsoAfterTheBoardChangesSize) {
  Slot(1, 3);
  ASSERT_TRUE(Save("easy"));
  // The board changes size without another LoadFile, so the next save has to find the file of the
  // new size by itself.
  board.Init(GenStage::Normal, {10, 13});
  Slot(2, 2);
  ASSERT_TRUE(Save("normal"));
  ASSERT_EQ(File({9, 12}).size(), 1u);
  EXPECT_EQ(File({9, 12})[0].Name, "easy");
  ASSERT_EQ(File({10, 13}).size(), 1u);
  EXPECT_EQ(File({10, 13})[0].Name, "normal");
  EXPECT_EQ(patterns.Names(), (std::vector<std::string>{"normal"}));
}

TEST_F(GenPatterns, ADamagedFileIsReportedAndNeverWrittenOver) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The three texts fail in different ways: JSON that ends too early, valid JSON whose Name is a
  // number, and bytes that are no text. The last needs its length of 4 given, because it starts
  // with a zero byte that would otherwise end the string.
  const Case cases[] = {
      {"cut short", R"({"array":[{"Name":"kept","words":[{"wPoses":[)"},
      {"not patterns", R"({"array":[{"Name":7}]})"},
      {"binary", std::string("\0\xff\xfe{", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(dir / "Generator");
    const std::string path = patterns.fileOf({9, 12});
    std::ofstream(path, std::ios::binary) << c.text;
    errors.clear();
    patterns.LoadFile();
    ASSERT_FALSE(errors.empty());
    board.WordClearAll();
    Slot(1, 3);
    // The slot is complete and the name is new, so the damaged file is the reason for the refusal.
    // Its bytes must be the same afterwards.
    EXPECT_FALSE(Save("new"));
    EXPECT_EQ(Read(path), c.text);
  }
}

}  // namespace
}  // namespace strilka::Generator
