/*
 * Fixes the numeric and file-name forms of a crossword id, the stage derived from a grid size, the
 * upper-casing of letters and the splitting of picture captions. Most tests walk a table of inputs
 * and expected results, so a new rule is usually a new row. The id tests belong together: the
 * first shows that hash and id convert both ways, the last where a hash is refused.
 */
#include "model/cross_id.h"

#include <gtest/gtest.h>

#include "model/crossword.h"
#include "model/text_helper.h"

namespace strilka {
namespace {

TEST(CrossId, HashAndFileName) {
  struct Case {
    CrossId id;
    int32_t hash;
    const char* fileName;
  };
  // The hash is language * 1,000,000 + stage * 10,000 + number: UA is 1 and Hard is 2, so
  // UA_Hard_7 gives 1,000,000 + 20,000 + 7 = 1020007. The number has four digits to itself; 9999
  // is the last that does not run into the stage.
  const Case cases[] = {
      {{Language::UA, Stage::Hard, 7}, 1020007, "UA_Hard_7"},
      {{Language::EN, Stage::Easy, 0}, 2000000, "EN_Easy_0"},
      {{Language::EN, Stage::Extra, 41}, 2030041, "EN_Extra_41"},
      {{Language::RU, Stage::Normal, 9999}, 3019999, "RU_Normal_9999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id.Hash(), c.hash);
    EXPECT_EQ(c.id.FileName(), c.fileName);
    EXPECT_EQ(CrossId(c.hash), c.id);
  }
}

TEST(Crossword, DifficultyFollowsTheStageSize) {
  struct Case {
    Vec2i size;
    Stage stage;
  };
  // Width and height must both match: 10 by 13 is Normal, but 13 by 10 is Easy, the answer for
  // sizes outside the table too.
  const Case cases[] = {{{9, 12}, Stage::Easy},   {{10, 13}, Stage::Normal}, {{11, 14}, Stage::Hard},
                        {{12, 16}, Stage::Extra}, {{13, 10}, Stage::Easy},   {{8, 8}, Stage::Easy}};
  for (const auto& c : cases)
    EXPECT_EQ(Crossword("x", c.size, {}).difficulty(), c.stage);
}

TEST(Crossword, LettersAndAnswersAreUpperCase) {
  EXPECT_EQ(Letter({0, 0}, u'ж').Value(), u'Ж');
  Word w(Question(), {Letter({0, 0}, u'к'), Letter({1, 0}, u'і'), Letter({2, 0}, u'т')});
  EXPECT_EQ(w.Value(), u"КІТ");
}

// A type known only to this test, so Crossword::Create must take words of a caller's own type.
struct MakerWord {
  Question q;
  std::vector<Letter> cells;
  Question GetQuestion() const { return q; }
  std::vector<Letter> GetLetters() const { return cells; }
};

TEST(Crossword, CreateFromMakerWords) {
  std::vector<MakerWord> words = {
      {Question({0, 0}, {1, 1}, Question::Type::Text, "a"), {Letter({1, 0}, u'b')}}};
  Crossword c = Crossword::Create("UA_Easy_1", {9, 12}, words);
  EXPECT_EQ(c.name, "UA_Easy_1");
  ASSERT_EQ(c.words.size(), 1u);
  EXPECT_EQ(c.words[0].question.content, "a");
  EXPECT_EQ(c.words[0].letters[0].value, u'b');
}

TEST(TextHelper, PictureContent) {
  struct Case {
    const char* name;
    std::string content;
    std::string picture;
    std::vector<std::string> groups;
  };
  // The name ends at the star, groups end at a bar. One line feed before a group is dropped but a
  // carriage return is kept, and empty groups vanish, so later ones move up and a position does
  // not tell which credit it holds.
  const Case cases[] = {
      {"no separators", "cat", "cat", {"cat"}},
      {"name, star and bar", "cat*|", "cat", {"cat*"}},
      {"five credits",
       "cat*|\nTitle|\nAuthor|\nChanges|\nCC BY|\nhttps://x.org/c|",
       "cat",
       {"cat*", "Title", "Author", "Changes", "CC BY", "https://x.org/c"}},
      {"carriage return stays", "cat*|\r\nTitle|", "cat", {"cat*", "\r\nTitle"}},
      {"empty author moves the rest up", "cat*|\nTitle|\n|\nChanges|", "cat", {"cat*", "Title", "Changes"}},
      {"text after the star", "cat*extra|\nT|", "cat", {"cat*extra", "T"}},
      {"empty", "", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextHelper::GetImageNameFromContent(c.content), c.picture);
    EXPECT_EQ(TextHelper::GetImageInfoFromContent(c.content), c.groups);
    EXPECT_EQ(TextHelper::IsImageContainsInfo(c.content), c.groups.size() > 1);
  }
}

TEST(CrossId, AnIdWhoseHashCannotBeStoredHasNone) {
  EXPECT_EQ(CrossId(Language::RU, Stage::Extra, INT32_MAX).Hash(), -1);  // no overflow on the way
  // 3,030,000 - 4,000,000 is negative, so it gives -1 as well.
  EXPECT_EQ(CrossId(Language::RU, Stage::Extra, -4'000'000).Hash(), -1);
  EXPECT_EQ(CrossId(Language::RU, Stage::Extra, 9999).Hash(), 3'039'999);
}

}  // namespace
}  // namespace strilka
