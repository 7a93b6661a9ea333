// The word lists: loading, pattern queries and their index, damaged files, and the steps that prepare
// the lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/base/text.h"
#include "platform/services/files.h"
#include "support/test_support.h"
#include "tools/generator/word_find.h"
#include "tools/generator/word_index.h"
#include "tools/generator/word_processing.h"

namespace strilka::Generator {
namespace {

using testing::TempDir;

// Turns results into UTF-8 so that they compare directly with the plain string literals the tests
// expect.
std::vector<std::string> Utf8(const std::vector<std::u16string>& words) {
  std::vector<std::string> out;
  for (const auto& w : words)
    out.push_back(text::Utf16ToUtf8(w));
  return out;
}

using Words = std::vector<std::string>;

// Only the UA lists are written. Tests rely on the other languages having no files, so writing EN
// or RU lists here would change what they expect.
struct Lists : ::testing::Test {
  TempDir tmp;
  WordFind find;
  void SetUp() override {
    std::filesystem::create_directories(tmp / "WordFinder");
    // The sample mixes a CRLF ending, an empty line, a capitalised word, a four-letter word and a
    // 16-letter word, so one load meets all the line forms the pattern tests depend on.
    Write("base", "кіт\r\nдім\n\nліс\nКит\nкоза\nщонайдовшесловоз\nсир\n");
    Write("noun", "кіт\nдім\n");
    Write("most", "ліс\n");
    // "кіт" twice, "дім" once; "ЛІС" only in upper case; the over-long line never counts.
    Write("used", "кіт\nдім\nкіт\nЛІС\nщонайдовшесловоз\n");
    find.folder = tmp.path().string();
    // One less than the 16 letters of the long word, so that word is dropped from the base list
    // and from the use counts alike.
    find.maxWordLength = 15;
    // Awake reads the lists, so the files, the folder and the length limit must be in place before
    // it.
    find.Awake();
  }
  void Write(const std::string& kind, const std::string& text) {
    testing::WriteFile(tmp / ("WordFinder/words_UA_" + kind + ".txt"), text);
  }
  // Runs the query a second time with the index switched off and expects the same words in the
  // same order, so each test that calls this checks both paths. The switch is turned on again
  // before returning because later calls share the same finder.
  Words Select(const std::u16string& pattern, WordFilterType type = WordFilterType::all,
               Vec2i used = {0, 100}) {
    WordFilter f{Language::UA, type, used};
    Words scanned = Utf8(find.Select(pattern, f));
    find.useIndex = false;
    EXPECT_EQ(Utf8(find.Select(pattern, f)), scanned) << "the index and the scan disagree";
    find.useIndex = true;
    return scanned;
  }
};

TEST_F(Lists, PatternsFindTheirWordsInTheListsOrder) {
  struct Case {
    std::u16string pattern;
    WordFilterType type;
    Vec2i used;
    Words expected;
  };
  // The pair is the range of use counts, both ends included: {2, 2} keeps only "кіт", listed
  // twice, and {0, 0} keeps the words with no counted use. A range up to 100 doesn't filter: {5,
  // 100} still expects words used 0, 1 and 2 times. Letters match in either case, but a word comes
  // back as the list spells it, as "Кит" does.
  const std::vector<Case> cases = {
      {u"", WordFilterType::all, {0, 100}, {}},
      {u"...", WordFilterType::all, {0, 100}, {"кіт", "дім", "ліс", "Кит", "сир"}},
      {u"К..", WordFilterType::all, {0, 100}, {"кіт", "Кит"}},
      {u"к..", WordFilterType::all, {0, 100}, {"кіт", "Кит"}},
      {u"кІТ", WordFilterType::all, {0, 100}, {"кіт"}},
      {u"...", WordFilterType::noun, {0, 100}, {"кіт", "дім"}},
      {u"...", WordFilterType::most, {0, 100}, {"ліс"}},
      {u"...", WordFilterType::all, {0, 0}, {"ліс", "Кит", "сир"}},
      {u"...", WordFilterType::all, {1, 3}, {"кіт", "дім"}},
      {u"...", WordFilterType::all, {2, 2}, {"кіт"}},
      {u"...", WordFilterType::all, {5, 100}, {"кіт", "дім", "ліс", "Кит", "сир"}},
      {u"....", WordFilterType::all, {0, 100}, {"коза"}},
      {u"c..", WordFilterType::all, {0, 100}, {}},               // a Latin c is not the Cyrillic с
      {u"................", WordFilterType::all, {0, 100}, {}},  // past the longest length
      {u"щонайдовшесловоз", WordFilterType::all, {0, 100}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Select(c.pattern, c.type, c.used), c.expected) << text::Utf16ToUtf8(c.pattern);
}

TEST_F(Lists, UseCountsAreOfTheLowerCaseFormAndOnlyOfItsLanguage) {
  WordFilter ua{Language::UA, WordFilterType::all, {0, 100}};
  EXPECT_EQ(find.UsedTimes(u"кіт", ua), 2);
  // The query is lowered before the lookup while the entries of the used list are not. So "КІТ"
  // finds the two "кіт" lines, and the entry "ЛІС" is never reached.
  EXPECT_EQ(find.UsedTimes(u"КІТ", ua), 2);
  EXPECT_EQ(find.UsedTimes(u"ліс", ua), 0) << "listed only in upper case";
  EXPECT_EQ(find.UsedTimes(u"щонайдовшесловоз", ua), 0);
  EXPECT_EQ(find.UsedTimes(u"кіт", WordFilter{Language::EN, WordFilterType::all, {0, 100}}), 0);
  EXPECT_FALSE(find.TryGetWData(Language::NONE).first);
  EXPECT_TRUE(find.Select(u"...", WordFilter{Language::NONE, WordFilterType::all, {0, 100}}).empty());
  EXPECT_TRUE(find.Select(u"...", WordFilter{Language::RU, WordFilterType::all, {0, 100}}).empty())
      << "missing lists are empty";
}

TEST_F(Lists, DamagedFilesLoadTheirGoodLinesAndSayHowManyWereSkipped) {
  using namespace std::string_literals;
  // The s suffix keeps the zero byte and what follows it; a plain literal would end at "д" and
  // lose its newline, merging with the next line.
  std::string bad = "кіт\n\xff\xfe\n"s + "д\0м\n"s;
  bad += std::string(10 << 20, 'a') + "\nліс\n";  // a 10 MB line
  for (int i = 0; i < 300000; ++i)
    bad += "сир\n";
  Write("base", bad);
  // Awake already loaded the good list, so the rewritten file needs a reload to be seen.
  find.RefreshWordData();
  ASSERT_EQ(find.warnings.size(), 1u);
  // The three skipped lines are the invalid UTF-8, the one with a zero byte and the 10 MB one. The
  // total is those three, "кіт", "ліс" and 300000 times "сир", which makes 300005.
  EXPECT_NE(find.warnings[0].find("words_UA_base.txt: 3 of 300005 lines skipped"), std::string::npos)
      << find.warnings[0];
  EXPECT_EQ(Select(u"к.т"), Words{"кіт"});
  EXPECT_EQ(Select(u"л.с"), Words{"ліс"});
  // Repeated lines are kept as separate words, not merged.
  EXPECT_EQ(Select(u"с.р").size(), 300000u);
}

// The shipped index is the one made from the shipped lists: one left behind by a change to a list makes
// every `words find` read the lists again.
TEST(WordIndex, TheProjectsIndexMatchesItsLists) {
  for (Language language : {Language::UA, Language::EN, Language::RU})
    EXPECT_NE(WordIndex::Open(STRILKA_WORDS_DIR, language), nullptr)
        << LanguageName(language) << ": run `strilka-tools words index --lang " << LanguageName(language)
        << "` (make wordlists writes it)";
}

// The index gives the scan's words in the scan's order, over the project's own list.
TEST(WordIndex, AgreesWithTheScanOnRandomPatternsOverARealList) {
  WordFind find;
  find.folder = STRILKA_WORDS_DIR;
  // Only the UA set is loaded, by the direct call below, so the other languages' lists are not
  // needed.
  find.loadOnAwake = false;
  find.LoadWordSet(Language::UA, find.wDataUA);
  const Buckets& words = find.wDataUA.wordsAll;
  size_t total = 0;
  for (const auto& b : words)
    total += b.size();
  // Without this check a missing list would leave every bucket empty and the loop would pass
  // having compared nothing.
  ASSERT_GT(total, 10000u) << "no real list at " << STRILKA_WORDS_DIR;
  // The fixed seed gives the same patterns on each run over the same list, so a failure can be
  // repeated.
  std::mt19937 random(7);
  std::vector<std::u16string> indexed, scanned;
  for (int i = 0; i < 300; ++i) {
    const size_t n = 2 + random() % 11;
    // Buckets are indexed by word length, here 2 to 12. An empty one is skipped, since the modulo
    // below would divide by zero.
    if (words[n].empty()) continue;
    const std::u16string& sample = words[n][random() % words[n].size()];
    // Starts as all dots, then takes up to three letters from a real word at their own places,
    // half of them in upper case. From "кіт" this may give "К.т", which matches at least that word
    // before the filter is applied.
    std::u16string pattern(n, GenData::DOT);
    for (int k = static_cast<int>(random() % 4); k > 0; --k) {
      const size_t p = random() % n;
      pattern[p] = random() % 2 ? Upper(sample.substr(p, 1))[0] : sample[p];
    }
    WordFilter f{Language::UA, static_cast<WordFilterType>(random() % 3), {0, random() % 2 ? 100 : 1}};
    find.SelectInto(pattern, f, indexed, true);
    find.SelectInto(pattern, f, scanned, false);
    ASSERT_EQ(indexed, scanned) << text::Utf16ToUtf8(pattern);
  }
}

// The preparing steps.

TEST(WordSteps, EachStepKeepsWhatItShould) {
  ProcessHooks quiet;
  // An apostrophe is removed and the word kept, while a hyphen, digit or space drops the whole
  // line. Case is left alone.
  EXPECT_EQ(LettersOnly({"м'ясо", "пів-години", "abc1", "two words", "Київ"}, quiet),
            (Words{"мясо", "Київ"}));
  // A line counts by the mark after its first word, "/n" or "noun"; a leading space or a hyphen in
  // the word rules it out. The two lists come out as one sorted list.
  EXPECT_EQ(Nouns({{"кіт /n 12 xx", " дім /n", "бігти /v", "cat noun", "it's noun", "a-b /n"}, {"ніч /n"}},
                  Language::EN, quiet),
            (Words{"cat", "its", "кіт", "ніч"}));
  // Only neighbouring repeats merge, after each line is cut to its first word and lowered: the
  // last "cat" stays because "dog" stands between.
  EXPECT_EQ(Flat({"Cat x", "cat y", "dog", "cat"}, quiet), (Words{"cat", "dog", "cat"}));
  // The bounds are hexadecimal code points, here "а" to "я". The letters "і" and "ё" and the
  // capital "Д" lie outside, and one such letter drops the word.
  EXPECT_EQ(InRange({"кіт", "дом", "Дом", "кот", "лёд", "cat"}, {"0430", "044F"}, quiet),
            (Words{"дом", "кот"}));
  EXPECT_EQ(Sorted({"bb", "a", "ab", "b"}, Language::EN, quiet), (Words{"a", "b", "ab", "bb"}));
  // Length comes first, then the Ukrainian alphabet. Plain code point order would put "ґава" last,
  // as "ґ" is encoded after the other letters.
  EXPECT_EQ(Sorted({"їжак", "іній", "ґава", "гора", "єнот", "есе", "жук", "икра"}, Language::UA, quiet),
            (Words{"есе", "жук", "гора", "ґава", "єнот", "икра", "іній", "їжак"}));
  EXPECT_EQ(Sorted({"ель", "ёж", "еж", "жук"}, Language::RU, quiet), (Words{"еж", "ёж", "ель", "жук"}));
  // Rejected are a missing bound, one that isn't hexadecimal, an empty one and values that don't
  // fit in four hex digits.
  for (const Words& bad : {Words{"0430"}, Words{"0430", "zz"}, Words{"", "044F"}, Words{"10000", "10001"}})
    EXPECT_THROW(InRange({"a"}, bad, quiet), std::invalid_argument);
  const std::string crossword = std::string(STRILKA_FIXTURES_DIR) + "/UA_Easy_1.bytes";
  const Words once = UsedAnswers({crossword}, Language::UA, quiet);
  ASSERT_FALSE(once.empty());
  const Words twice = UsedAnswers({crossword, crossword}, Language::UA, quiet);
  // The repeats matter because WordFind takes a word's use count from the number of its lines in
  // the used list.
  EXPECT_EQ(twice.size(), 2 * once.size()) << "an answer of two crosswords is listed twice";
  EXPECT_EQ(std::count(twice.begin(), twice.end(), once[0]),
            2 * std::count(once.begin(), once.end(), once[0]));
  // Use counts are looked up by the lower-case form, so an answer written in capitals would never
  // be counted.
  for (const std::string& w : once)
    EXPECT_EQ(w, LowerUtf8(w));
}

TEST(WordSteps, AJobLogsItsLinesWritesOneWordALineAndWritesNothingWhenItFails) {
  TempDir tmp;
  Words log;
  WordFinderAsset asset;
  asset.hooks.log = [&](const std::string& line) { log.push_back(line); };
  asset.SavePath = tmp / "sorted";
  asset.language = Language::EN;
  asset.source = "bb\r\na\n\nab\nb";
  auto job = asset.Process4Async();
  job.Wait();
  job.Finish();
  // The save path has no extension; the job adds ".txt". The empty line and the carriage return
  // are gone, which also gives the count of 4 in the log.
  EXPECT_EQ(files::ReadText(tmp / "sorted.txt"), "a\nb\nab\nbb\n");
  EXPECT_EQ(log, (Words{"s c :4", "Finish : process", "Finish : sort1", "Finish : sort2", "Finish : res",
                        "Finish : Process4 sort"}));

  log.clear();
  asset.assets = {"кіт /n\n", "дім /n\nліс /n\n"};
  asset.SavePath = tmp / "nouns";
  job = asset.Process2Async();
  job.Wait();
  job.Finish();
  // Each input is counted and its progress numbered from 0 separately, before the results are
  // joined and sorted.
  EXPECT_EQ(log, (Words{"s c :1", "n : 0 : кіт /n", "s c :2", "n : 0 : дім /n", "Finish : process",
                        "Finish : sort1", "Finish : sort2", "Finish : res", "Finish : Process2 GetUAnoun"}));

  asset.SavePath = tmp / "range";
  asset.charInterval = {"04ZZ", "044F"};
  job = asset.Process45Async();
  job.Wait();
  // An error inside the job doesn't surface in Wait; Finish throws it, so a caller that skips
  // Finish would not learn of the failure.
  EXPECT_THROW(job.Finish(), std::invalid_argument);
  EXPECT_FALSE(std::filesystem::exists(tmp / "range.txt"));

  asset.SavePath = tmp / "used";
  testing::WriteFile(tmp / "bad.bytes", "not a crossword");
  job = asset.Process5Async({tmp / "bad.bytes"});
  job.Wait();
  EXPECT_THROW(job.Finish(), std::exception);
  EXPECT_FALSE(std::filesystem::exists(tmp / "used.txt"));
}

// Progress: a line for the first word taken, then one every thousand input lines.
TEST(WordSteps, ProgressLinesComeEveryThousandLines) {
  Words lines, log;
  for (int i = 0; i < 2500; ++i)
    lines.push_back(i == 1 ? "x-y" : "w" + std::string(1, static_cast<char>('a' + i % 26)));
  ProcessHooks hooks;
  hooks.log = [&](const std::string& line) { log.push_back(line); };
  LettersOnly(lines, hooks);
  EXPECT_EQ(log, (Words{"n : 0 : wa", "n : 1000 : w" + std::string(1, static_cast<char>('a' + 1000 % 26)),
                        "n : 2000 : w" + std::string(1, static_cast<char>('a' + 2000 % 26))}));
}

}  // namespace
}  // namespace strilka::Generator
