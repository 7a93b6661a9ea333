// The maker's files: what is refused before anything is written, the atomic save, damaged files listed.

#include "studio/maker/maker_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/services/files.h"

namespace strilka::maker {
namespace {

// A crossword that passes every check of SaveFile: КІТ at (1, 0) to (3, 0) with its clue at (0,
// 0). Tests spoil a copy of it, so a new rule in SaveFile must still accept this one.
Crossword Good() {
  return Crossword("Mine", {6, 6},
                   {Word(Question({0, 0}, {1, 1}, Question::Type::Text, "Тварина"),
                         {Letter({1, 0}, u'К'), Letter({2, 0}, u'І'), Letter({3, 0}, u'Т')})});
}

// A folder for one test, removed with all its files at the end of the scope. The object's address
// in the name keeps two that are alive at once apart.
struct Tmp {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("maker_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       std::to_string(reinterpret_cast<uintptr_t>(this)));
  Tmp() { std::filesystem::create_directories(dir); }
  ~Tmp() { std::filesystem::remove_all(dir); }
};

TEST(MakerFiles, ACrosswordThatBreaksARuleIsRefusedWithItsReasonAndNothingIsWritten) {
  struct Case {
    const char* what;
    void (*spoil)(Crossword&);
    // Only a part of the message, looked up with find, so the wording around it may change.
    const char* reason;
  };
  const Case cases[] = {
      {"no words", [](Crossword& c) { c.words.clear(); }, "has no words"},
      {"a letter off the board",
       [](Crossword& c) {
         // The board is 6 wide, so its columns are 0 to 5 and x = 6 is the first one outside.
         c.words[0].letters[2].position = {6, 0};
       },
       "off the board"},
      {"an empty clue", [](Crossword& c) { c.words[0].question.content.clear(); }, "empty clue"},
      {"a clue area over a letter",
       [](Crossword& c) {
         // From (0, 0) a width of 2 also covers (1, 0), where К stands.
         c.words[0].question.size = {2, 1};
       },
       "share the cell"},
      {"a clue area off the board",
       [](Crossword& c) {
         // The corner (5, 5) is itself on the board; the size carries the area on to (6, 6).
         c.words[0].question.position = {5, 5}, c.words[0].question.size = {2, 2};
       },
       "clue area is off the board"},
      {"a one-letter word", [](Crossword& c) { c.words[0].letters.resize(1); }, "fewer than two letters"},
      {"two letters in one cell",
       [](Crossword& c) {
         // The new word asks for Д at (1, 0), which holds К. Its other letter and its clue lie on
         // free cells, so no other rule is broken.
         c.words.push_back(Word(Question({0, 1}, {1, 1}, Question::Type::Text, "x"),
                                {Letter({1, 0}, u'Д'), Letter({1, 1}, u'Т')}));
       },
       "two letters meet"},
  };
  Tmp tmp;
  const std::string path = (tmp.dir / "mine.bytes").string();
  // A good file comes first, so that each refusal can be shown to leave its bytes alone.
  SaveFile(path, Good(), {});
  const std::vector<uint8_t> before = files::ReadBytes(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new copy each time, otherwise the faults would add up and an earlier reason could hide the
    // one expected.
    Crossword bad = Good();
    c.spoil(bad);
    try {
      SaveFile(path, bad, {});
      ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(files::ReadBytes(path), before);  // the earlier file is whole
  }
}

TEST(MakerFiles, TheFolderListSkipsDamagedFilesWithTheirReason) {
  Tmp tmp;
  SaveFile((tmp.dir / "a.bytes").string(), Good(), {});
  std::ofstream((tmp.dir / "b.bytes").string()) << "not a crossword";
  std::vector<std::string> skipped;
  const auto listed = ListFolder(tmp.dir.string(), &skipped);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "a");
  EXPECT_EQ(listed[0].crossword, Good());
  ASSERT_EQ(skipped.size(), 1u);
  // rfind from position 0 can match only at the start, so the entry must begin with the file's
  // name.
  EXPECT_EQ(skipped[0].rfind("b: ", 0), 0u);
}

// A hostile file's board size would make millions of cells: it is refused from the size, with the reason.
TEST(MakerFiles, ABoardSizeNoCrosswordHasIsRefusedBeforeItIsBuilt) {
  Tmp tmp;
  for (Vec2i size : {Vec2i{100000, 3}, Vec2i{3, 33}, Vec2i{1, 6}, Vec2i{-4, 6}}) {
    Crossword c = Good();
    c.size = size;
    const std::string path = (tmp.dir / "big.bytes").string();
    // The last argument, false, lets the bad crossword be written: on the 1 × 6 board the letters
    // are off the board and a checked save would throw here, outside the try.
    SaveFile(path, c, {}, false);
    try {
      ReadFile(path);
      ADD_FAILURE() << size.x << "x" << size.y << " opened";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("is not one the maker opens"), std::string::npos) << e.what();
    }
  }
}

// A pipe typed as the path would block the studio on its opening; a device would be read to the cap.
TEST(MakerFiles, OnlyARegularFileIsRead) {
  Tmp tmp;
  const std::string pipe = (tmp.dir / "pipe.bytes").string();
  // Nothing ever writes to this pipe, so a ReadFile that opened it in the ordinary way would hang
  // the test rather than fail it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, std::string("/dev/zero"), std::string("/tmp")}) {
    try {
      ReadFile(path);
      ADD_FAILURE() << path << " read";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "not a regular file") << path;
    }
  }
}

TEST(MakerFiles, OnlyPlainNamesAreFilesOfTheLocalFolder) {
  // An empty result is the refusal, so callers must test for it before using the path. Names with
  // a slash, a leading dot or no characters all get it.
  for (const char* bad : {"", "../x", "a/b", ".hidden", ".."})
    EXPECT_EQ(LocalFile(bad), "") << bad;
  EXPECT_NE(LocalFile("mine"), "");
}

}  // namespace
}  // namespace strilka::maker
