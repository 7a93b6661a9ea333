// A newcomer in each language: an empty data folder, the shipped bucket, the first-visit hints. The
// first crossword met is a whole board, played through with the erase key, a wrong letter and a wrong
// word, and won (the win kept in the temporary folder as strilka-newcomer_LANG.png for looking at).

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "model/converter.h"
#include "model/res_helper.h"
#include "platform/base/text.h"
#include "platform/services/files.h"
#include "support/test_support.h"

namespace strilka {
namespace {

using testing::Quote;
using testing::TempDir;

struct NewcomerCase {
  const char* lang;       // LANG of the device: it picks the content language at the first start
  const char* language;   // the content folder
  const char* gotIt;      // the hints' button
  size_t floor;           // the fewest answers of an Easy board
  const char16_t* wrong;  // two letters of the keyboard: one of them is not the answer's first
};

class Newcomer : public ::testing::TestWithParam<NewcomerCase> {};

std::string Utf8(const std::u16string& s) {
  return text::Utf16ToUtf8(s);
}

TEST_P(Newcomer, MeetsAWholeCrosswordFirstAndWinsIt) {
  const NewcomerCase& c = GetParam();
  const std::string lang = c.language;
  const std::string file =
      std::string(STRILKA_CONTENT_DIR) + "/Crosswords/" + lang + "/Easy/" + lang + "_Easy_0.bytes";
  const Crossword crossword = CrosswordOf(Converter::FromBytes<Cross>(files::ReadBytes(file)));
  ASSERT_GE(crossword.words.size(), c.floor) << file << " is not a whole board";

  const std::string item = "Canvas/Menu/Levels/View/Carousel/Easy/Content/LevelItem";
  const std::string gotIt = std::string("tap \"") + c.gotIt + "\"\nwait 0.8\n";
  // The first crossword's file is fetched at the first start, so its item opens it.
  std::string script =
      "wait 1\nexpect-screen Main\ntap Canvas/Menu/Main/Play\nwait 1.5\nexpect-screen Levels\n" + gotIt +
      "tap " + item + "\nwait 1.5\nexpect-screen Playground\n" + gotIt;
  // One letter at a time as a thumb types them. Word entry opens on the first letter not yet on the
  // board; without the skipping switch the selection then steps onto the crossings' letters too, and
  // typing one of them again moves on.
  auto typeEach = [](const std::u16string& letters) {
    std::string steps;
    for (char16_t ch : letters)
      steps += "type " + Utf8(std::u16string(1, ch)) + "\nwait 0.15\n";
    return steps;
  };
  std::set<std::pair<int, int>> found;
  for (size_t i = 0; i < crossword.words.size(); ++i) {
    std::u16string missing;
    for (const Letter& l : crossword.words[i].letters) {
      const bool isNew = found.insert({l.position.x, l.position.y}).second;
      if (isNew || !missing.empty()) missing += text::ToUpper(l.value);
    }
    // A word whose letters the crossings gave is solved with them.
    if (missing.empty()) continue;
    script += "clue " + std::to_string(i + 1) + "\nwait 0.6\nexpect-screen Input\n";
    if (i == 0) {
      script += "wait 1\n" + gotIt;
      // A right letter taken back with the erase key, a wrong letter, then a whole wrong word.
      script += typeEach(missing.substr(0, 1)) + "tap \"⌫\"\nwait 0.3\n";
      const char16_t wrongLetter = missing[0] == c.wrong[0] ? c.wrong[1] : c.wrong[0];
      script += typeEach(std::u16string(1, wrongLetter)) + "wait 0.5\n" +
                typeEach(std::u16string(missing.size(), wrongLetter)) + "wait 0.5\nexpect-screen Input\n";
    }
    script += typeEach(missing) + "wait 1.2\nexpect-screen Playground\n";
  }
  // The last word runs the win sequence: the reward (3 for Easy) on top of the 10 a newcomer has.
  script += "wait 3\nshot " +
            (std::filesystem::temp_directory_path() / ("strilka-newcomer_" + lang + ".png")).string() +
            "\nexpect \"x13\"\n";

  TempDir tmp;
  testing::WriteFile(tmp / "newcomer.txt", script);
  auto r =
      testing::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LANG=" + std::string(c.lang) +
                          " LC_ALL= " + Quote(STRILKA_GAME_BIN) + " --headless --script " +
                          Quote(tmp / "newcomer.txt") + " --data-dir " + Quote(tmp / "data"));
  ASSERT_EQ(r.exitCode, 0) << r.err << "\nscript:\n" << script;
}

INSTANTIATE_TEST_SUITE_P(Languages, Newcomer,
                         ::testing::Values(NewcomerCase{"uk_UA.UTF-8", "UA", "Зрозуміло", 24, u"ЮЯ"},
                                           NewcomerCase{"en_US.UTF-8", "EN", "Got it", 24, u"QX"},
                                           NewcomerCase{"ru_RU.UTF-8", "RU", "Понятно", 24, u"ЮЯ"}),
                         [](const ::testing::TestParamInfo<NewcomerCase>& info) {
                           return std::string(info.param.language);
                         });

}  // namespace
}  // namespace strilka
