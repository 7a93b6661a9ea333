/*
 * Checks that clues and whole crosswords survive the way to a file and back. The first test turns
 * a QuestionInfo into its content string and reads it into a fresh GenWord. The others draw slots
 * on a GenManager, save or print them through a CrossLook that holds that same board, and load
 * files into it again. SavePath and CrossName have to be set before Save and Print, LoadPath
 * before Load. Failures come back as false, with the messages gathered through the onError
 * callback.
 */
#include "studio/generator/gen_cross.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "studio/gen_test_support.h"
#include "studio/generator/gen_board.h"
#include "studio/maker/maker_files.h"
#include "support/test_support.h"

namespace strilka::Generator {
namespace {

namespace fs = std::filesystem;
using testing::Drag;
using testing::Slot;

Picture Cat() {
  Picture p;
  p.name = "cat";
  p.width = p.height = 2;
  // RGBA takes 4 bytes a pixel, so 2 × 2 pixels need exactly 16 bytes.
  p.rgba.assign(16, 200);
  return p;
}

// Credits the five fields cannot hold (one left empty) are not read into them, and are written back
// as they were: opening a crossword and saving it never loses a picture's credits.
TEST(GenCross, PictureCreditsAreWrittenInTheirOrderAndReadBack) {
  struct Case {
    const char* name;
    QuestionInfo info;
    const char* content;
    bool fieldsRead;
  };
  const Case cases[] = {
      {"a text clue", {.text = "Фільм у залі"}, "Фільм у залі", true},
      {"a picture without credits", {.isImage = true, .imageName = "cat"}, "cat*|", true},
      {"a picture with credits",
       {.isImage = true,
        .imageName = "cat",
        .isCC = true,
        .ccName = "Cat",
        .ccAuthor = "Ann",
        .ccLicense = "CC BY 4.0",
        .ccChanges = "cropped",
        .ccSource = "https://example.org/cat"},
       "cat*|\nCat|\nAnn|\nCC BY 4.0|\ncropped|\nhttps://example.org/cat|",
       true},
      {"a credit left empty",
       {.isImage = true,
        .imageName = "cat",
        .isCC = true,
        .ccName = "Cat",
        .ccAuthor = "Ann",
        .ccLicense = "CC0",
        .ccChanges = "",
        .ccSource = "https://example.org/cat"},
       "cat*|\nCat|\nAnn|\nCC0|\n|\nhttps://example.org/cat|",
       false},
  };
  // Each row is used both ways: its info must give the content, and the same content read into an
  // empty GenWord must give it again. A credit left empty still keeps its line in the content, so
  // the source stays on the sixth line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.info.Content(), c.content);
    GenWord back;
    std::vector<std::string> errors;
    SetCrossQuestions(
        back,
        Question({0, 0}, {1, 1}, c.info.isImage ? Question::Type::Image : Question::Type::Text, c.content),
        {Cat()}, [&](const std::string& e) { errors.push_back(e); });
    EXPECT_EQ(back.qInfo.Content(), c.content);
    // In the last row the info has isCC set but fieldsRead is false, so isCC must come back false
    // while the content above is still whole.
    EXPECT_EQ(back.qInfo.isCC, c.info.isCC && c.fieldsRead);
    if (!c.fieldsRead) {
      EXPECT_FALSE(back.qInfo.isCC);
      EXPECT_EQ(errors, (std::vector<std::string>{"[GenQuestion] Wrong CC info : [cat]"}));
    }
    if (c.info.isImage) EXPECT_EQ(back.lastImName, "cat");
  }
  // A bundled drawing's credits (no source); once another picture is chosen they do not follow it.
  const std::string bundled = "cat*|\nCat|\nStrilka, own work|\nnone|\nCC0 1.0|";
  GenWord word;
  SetCrossQuestions(word, Question({0, 0}, {1, 1}, Question::Type::Image, bundled), {Cat()},
                    [](const std::string&) {});
  // This text has four credits where the full form has five, yet it comes back unchanged as long
  // as the picture is still cat.
  EXPECT_EQ(word.qInfo.Content(), bundled);
  // Only the name changes here. Content must notice by itself that the kept credits belong to
  // another picture, and drop them.
  word.qInfo.imageName = "dog";
  EXPECT_EQ(word.qInfo.Content(), "dog*|");
}

// A board and the CrossLook that works on it, with files in a temporary folder. Members are built
// in the order they are declared, so tmp has to stand before dir and board before look, which is
// made from it.
struct GenCrossFiles : ::testing::Test {
  strilka::testing::TempDir tmp;
  fs::path dir = tmp.path();
  GenManager board{GenStage::Normal, {}};
  CrossLook look{board};
  std::vector<std::string> errors, infos;
  void SetUp() override {
    look.onError = [this](const std::string& e) { errors.push_back(e); };
    look.onInfo = [this](const std::string& e) { infos.push_back(e); };
  }
  std::string File(const char* name) { return (dir / name).string(); }
};

TEST_F(GenCrossFiles, ACrosswordSavedFromTheBoardOpensBackAsTheSameSlotsLettersAndClues) {
  GenWord* a = Slot(board, {1, 1}, {4, 1}, {0, 1}, {0, 1});
  GenWord* b = Slot(board, {2, 1}, {2, 4}, {1, 2}, {1, 3});
  board.WordSetValue(a->CellsPos, u"КІНО");
  // The slots cross at (2, 1), the second cell of the first word and the first of this one. Both
  // have І there, so the second write changes nothing in КІНО.
  board.WordSetValue(b->CellsPos, u"ІСКР");
  a->qInfo.text = "Фільм у залі";
  b->qInfo = {.isImage = true,
              .imageName = "cat",
              .isCC = true,
              .ccName = "Cat",
              .ccAuthor = "Ann",
              .ccLicense = "CC BY 4.0",
              .ccChanges = "none",
              .ccSource = "https://example.org/cat"};
  // The clue's info holds just the picture's name and credits; the pixels are in lastIm.
  b->lastIm = Cat();
  look.SavePath = File("mine.bytes");
  look.CrossName = "Мій кросворд";
  ASSERT_TRUE(look.Save()) << ::testing::PrintToString(errors);
  EXPECT_EQ(infos.back(), "[CrossLook] Saved [Мій кросворд] to [" + look.SavePath + "]");
  const maker::ListedFile file = maker::ReadFile(look.SavePath);
  ASSERT_EQ(file.crossword.words.size(), 2u);
  EXPECT_EQ(file.crossword.size, (Vec2i{10, 13}));
  // The clue area was drawn over (1, 2) and (1, 3), so it is saved as a corner at (1, 2) with a
  // size of 1 wide and 2 high. Loading turns it back into the two cells.
  EXPECT_EQ(file.crossword.words[1].question,
            Question({1, 2}, {1, 2}, Question::Type::Image, b->qInfo.Content()));
  ASSERT_EQ(file.pictures.size(), 1u);
  EXPECT_EQ(file.pictures[0].name, "cat");
  // Printed beside it: the page and the solution page, the picture on each.
  ASSERT_TRUE(look.Print(std::string(STRILKA_ASSETS_DIR) + "/fonts")) << ::testing::PrintToString(errors);
  EXPECT_EQ(infos.back(), "[CrossLook] Printed [Мій кросворд] to [" + File("mine.pdf") + "]");
  // The page count comes from the pdfinfo program, which must be installed where the test runs.
  // The spaces in the expected text are part of its output format.
  auto info = strilka::testing::RunCommand("pdfinfo " + strilka::testing::Quote(File("mine.pdf")));
  EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out << info.err;

  // The clue is copied before the board is set up anew, because b points to a slot of the old
  // board and is not used after this.
  const std::string clue = b->qInfo.Content();
  // Another stage and size, so that Normal below can only come from the loaded file.
  board.Init(GenStage::Easy, {9, 12});
  look.LoadPath = look.SavePath;
  ASSERT_TRUE(look.Load());
  EXPECT_EQ(board.stage(), GenStage::Normal);
  EXPECT_EQ(look.CrossName, "Мій кросворд");
  ASSERT_EQ(board.Words().size(), 2u);
  EXPECT_EQ(board.WordText(*board.Words()[1]), u"ІСКР");
  EXPECT_EQ(board.Words()[1]->CellsQPos, (std::vector<Vec2i>{{1, 2}, {1, 3}}));
  EXPECT_EQ(board.Words()[1]->qInfo.Content(), clue);
  EXPECT_EQ(board.Words()[0]->qInfo.text, "Фільм у залі");
  EXPECT_EQ(board.selectedWord(), nullptr);
}

TEST_F(GenCrossFiles, SavesThatCannotBeMadeWriteNothingAndOpenCellsAreReported) {
  struct Case {
    const char* name;
    const char* savePath;
    const char* crossName;
    bool areaForB;
    std::vector<std::string> errors;
    bool written;
  };
  const Case cases[] = {
      {"no save path", "", "N", true, {"[CrossLook] Wrong Save Path!"}, false},
      {"no name", "x.bytes", " ", true, {"[CrossLook] Wrong Cross Name!"}, false},
      {"a slot without its clue area", "x.bytes", "N", false, {"[CrossLook] Unable create Words!"}, false},
      {"open cells",
       "x.bytes",
       "N",
       true,
       {"[Word] bad char [.] at pos [(2, 2)]", "[Word] bad char [.] at pos [(2, 3)]"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board.Init(GenStage::Normal, {10, 13});
    GenWord* a = Slot(board, {1, 1}, {4, 1}, {0, 1}, {0, 1});
    a->qInfo.text = "a";
    // This drag makes a slot without a clue area. The area is added only when the row asks for it:
    // a click on the slot, a drag over (2, 4), then ClickBack.
    Drag(board, {2, 1}, {2, 3});
    GenWord* b = board.Words().back().get();
    b->qInfo.text = "b";
    if (c.areaForB) {
      board.WordClick(b);
      Drag(board, {2, 4}, {2, 4});
      board.ClickBack();
    }
    // Only the first slot is filled. The second gets B at the crossing (2, 1), and its cells (2,
    // 2) and (2, 3) stay open. That gives the two messages of the last row, which report the cells
    // but do not stop the save.
    board.WordSetValue(a->CellsPos, u"ABCD");
    errors.clear();
    // A file left by an earlier row would make the check for existence below meaningless.
    fs::remove(dir / "x.bytes");
    // An empty path has to stay empty: joined to the folder it would no longer count as missing.
    look.SavePath = *c.savePath ? File(c.savePath) : "";
    look.CrossName = c.crossName;
    EXPECT_EQ(look.Save(), c.written);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(fs::exists(dir / "x.bytes"), c.written);
    // Print refuses what Save refuses, for the same reasons.
    errors.clear();
    fs::remove(dir / "x.pdf");
    EXPECT_EQ(look.Print(std::string(STRILKA_ASSETS_DIR) + "/fonts"), c.written);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(fs::exists(dir / "x.pdf"), c.written);
  }
}

TEST_F(GenCrossFiles, AFileWithWordsThatAreNoSlotsOpensWithoutThemAndAStrangeSizeIsCustom) {
  // A 7 × 7 crossword, its second word one letter long, its third's clue off the board.
  const Crossword cross(
      "odd", {7, 7},
      {Word(Question({0, 0}, {1, 1}, Question::Type::Text, "one"), {{{1, 0}, u'A'}, {{2, 0}, u'B'}}),
       Word(Question({0, 2}, {1, 1}, Question::Type::Text, "two"), {{{1, 2}, u'C'}}),
       Word(Question({5, 6}, {4, 4}, Question::Type::Text, "three"), {{{1, 4}, u'D'}, {{2, 4}, u'E'}})});
  maker::SaveFile(File("odd.bytes"), cross, {}, false);
  look.LoadPath = File("odd.bytes");
  ASSERT_TRUE(look.Load());
  EXPECT_EQ(board.stage(), GenStage::Custom);
  EXPECT_EQ(BackgroundId(board.stage()), "bs_Custom");
  // The one-letter word is left out, so index 1 is the file's third word. The message below counts
  // words from 1.
  ASSERT_EQ(board.Words().size(), 2u);
  EXPECT_TRUE(board.Words()[0]->HasQuestion());
  EXPECT_FALSE(board.Words()[1]->HasQuestion());
  EXPECT_EQ(errors, (std::vector<std::string>{"[GenManager] word 2 is no slot of this board"}));

  errors.clear();
  look.LoadPath = File("missing.bytes");
  EXPECT_FALSE(look.Load());
  // The temporary stream closes at the end of this statement, so the text is on disk before Load
  // reads it.
  std::ofstream(File("bad.bytes")) << "not a crossword";
  look.LoadPath = File("bad.bytes");
  EXPECT_FALSE(look.Load());
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "[CrossLook] Load File Not Exists!");
  // Only the start is compared; what follows the line break is left open.
  EXPECT_EQ(errors[1].rfind("[CrossLook] Wrong Load File!\n", 0), 0u) << errors[1];
  EXPECT_EQ(board.Words().size(), 2u);
}

}  // namespace
}  // namespace strilka::Generator
