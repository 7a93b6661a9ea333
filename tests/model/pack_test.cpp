/*
 * Builds packs from crosswords made in memory and checks what their update derives, logs and
 * writes. CrossFile serializes a crossword of a chosen size and word count, UpdateData turns such
 * files into the word counts and difficulties of the sub-packs, and the resulting JSON is compared
 * in memory, on disk and after being read back. LogCapture stands in for the log sink where an
 * error is expected. Tests that write files create a DataFolder first and find their output
 * through it.
 */
#include "model/pack.h"

#include <gtest/gtest.h>

#include "model/converter.h"
#include "model/crossword.h"
#include "platform/base/log.h"
#include "support/test_support.h"

namespace strilka {
namespace {

// The words are identical copies, since the tests look at their number and at the size of the
// crossword.
std::vector<uint8_t> CrossFile(const std::string& name, Vec2i size, int words) {
  std::vector<Word> w(static_cast<size_t>(words),
                      Word(Question(), {Letter({0, 0}, u'a'), Letter({1, 0}, u'b')}));
  Cross cross;
  cross.text = {Converter::ToJson(Crossword(name, size, w))};
  return Converter::ToBytes(cross);
}

struct LogCapture {
  std::vector<std::string> errors;
  LogSink old;
  LogCapture() {
    // The sink captures this, so the object must stay where it is until the destructor puts the
    // old sink back.
    old = Log::SetSink([this](LogLevel level, std::string_view m) {
      if (level == LogLevel::Error) errors.emplace_back(m);
    });
  }
  ~LogCapture() { Log::SetSink(old); }
};

TEST(CrosswordPack, FillsSubPacksInOrderAndExports) {
  testing::DataFolder data;
  CrosswordPack pack;
  // A SubPack starts with its crossword count and reward: 3 + 2 takes the five files in order, a
  // to c and then d and e.
  pack.Pack = Pack("animals", "Animals", {}, {SubPack{3, 5, {}, {}}, SubPack{2, 7, {}, {}}});
  pack.crosses = {CrossFile("a", {9, 12}, 1), CrossFile("b", {10, 13}, 2), CrossFile("c", {11, 14}, 3),
                  CrossFile("d", {12, 16}, 4), CrossFile("e", {8, 8}, 5)};
  pack.colors = {Rgba32{255, 0, 10, 255}};
  pack.UpdateData();
  EXPECT_EQ(pack.Pack.SubPacks[0].Words, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(pack.Pack.SubPacks[1].Words, (std::vector<uint8_t>{4, 5}));
  // The size decides the stage: 12 × 16 gives Extra and 8 × 8 gives Easy, written as 3 and 0 in
  // the JSON.
  EXPECT_EQ(pack.Pack.SubPacks[1].Difficulties, (std::vector<Stage>{Stage::Extra, Stage::Easy}));
  EXPECT_EQ(pack.Pack.Colors, (std::vector<ColorByte>{ColorByte{255, 0, 10, 255}}));
  const std::string expected =
      R"({"Id":"animals","Price":0,"Name":"","Description":"Animals","Colors":[{"R":255,"G":0,"B":10,"A":255}],)"
      R"("SubPacks":[{"CrossCount":3,"Reward":5,"Words":[1,2,3],"Difficulties":[0,1,2]},)"
      R"({"CrossCount":2,"Reward":7,"Words":[4,5],"Difficulties":[3,0]}]})";
  EXPECT_EQ(pack.data(), expected);
  EXPECT_EQ(testing::ReadFile(data.Content("PacksData/animals.txt")), expected);
  EXPECT_EQ(Converter::FromJson<Pack>(expected), pack.Pack);
}

TEST(CrosswordPack, CountMismatchLogsAndWritesNothing) {
  testing::DataFolder data;
  LogCapture log;
  CrosswordPack pack;
  // The sub-packs ask for 3 + 3 = 6 crosswords but get five, so the update must stop before it
  // fills or writes anything.
  pack.Pack = Pack("p", "", {}, {SubPack{3, 0, {}, {}}, SubPack{3, 0, {}, {}}});
  for (int i = 0; i < 5; ++i)
    pack.crosses.push_back(CrossFile("x", {9, 12}, 1));
  pack.UpdateData();
  EXPECT_EQ(log.errors, (std::vector<std::string>{"TotalCrossCount is not Equal!"}));
  EXPECT_TRUE(pack.data().empty());
  EXPECT_FALSE(std::filesystem::exists(data.Content("PacksData/p.txt")));
  EXPECT_TRUE(pack.Pack.SubPacks[0].Words.empty());
}

TEST(Pack, ColorsAndTotals) {
  Pack p("p", "", std::vector<ColorByte>(5, ColorByte{255, 0, 51, 255}),
         {SubPack{3, 0, {}, {}}, SubPack{2, 0, {}, {}}});
  EXPECT_EQ(p.TotalCrossCount(), 5);
  EXPECT_EQ(p.GetColor(0), (Rgba{1.0f, 0.0f, 0.2f, 1.0f}));
  // Five colours allow the indices 0 to 4; one on either side of that range gives half-transparent
  // grey instead of an error.
  EXPECT_EQ(p.GetColor(7), (Rgba{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(p.GetColor(-1), (Rgba{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST(InfoList, SavesTheWrappedListUnderInfo) {
  testing::DataFolder data;
  std::filesystem::create_directories(data.Content("Info"));
  InfoList list{"Info_0", {InfoElement(Language::RU, {10, 0, 0, 0})}};
  list.SaveToText();
  EXPECT_EQ(testing::ReadFile(data.Content("Info/Info_0.txt")),
            R"({"array":[{"language":3,"stageInfo":[10,0,0,0]}]})");
}

}  // namespace
}  // namespace strilka
