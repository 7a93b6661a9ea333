// The gates of a shipped crossword: one row per gate over a small hand-made crossword that passes them
// all, the offensive and same-root clues the catalogue once shipped, and fair pairs that must pass.

#include "tools/generator/gates.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/crossword.h"
#include "platform/base/text.h"

namespace strilka::Generator {
namespace {

// Builds a small fair crossword in memory and puts it, or a copy with one thing changed, through
// CheckGates, then reads the text that comes back: empty for a pass, otherwise the problems found.
// The word lists come from Lists and are filled up from the crossword by Know, while a
// CatalogueTally holds the crosswords made before. A case looks for its own fragment in the text,
// because one change may set off several gates. The remaining tests ask the single rules directly:
// blocked stems, shared roots and the splitting of a clue into words.
const std::string kRoot = STRILKA_WORDS_DIR;

// The repository's own blocklist and rare words; the dictionary and the familiar words those of the
// hand-made crossword, so that each row breaks exactly one gate.
GateLists Lists(Language language) {
  // forms and familiar stay empty here. A test that checks a whole crossword has to call Know
  // before CheckGates, or its words would be missing from the dictionary.
  GateLists lists;
  lists.language = language;
  lists.block.Load(kRoot + "/content-src/wordlists/blocklist.txt");
  // The rare words are written in here rather than read from a file, in lower case; the row for
  // ДУК relies on the first of them.
  for (std::string line : {"дук", "одр", "румак"})
    lists.rare.insert(text::Utf8ToUtf16(line));
  return lists;
}

// The answer is UTF-16 and the clue UTF-8, the encodings that MakeWord hands on to Word and
// Question, so only the gates' word functions need a conversion.
struct Pair {
  const char16_t* answer;
  const char* clue;
};

// Twenty-four fair answers of a Ukrainian Easy board, four of them of three letters.
const Pair kFair[] = {
    {u"МОРЕ", "Солона вода"}, {u"ХЛІБ", "Випічка"},    {u"КНИГА", "Том"},      {u"ВІКНО", "Отвір у стіні"},
    {u"ДВЕРІ", "Вхід"},       {u"СТІЛ", "Меблі"},      {u"ЗИМА", "Пора року"}, {u"ЛІТО", "Тепла пора"},
    {u"СОНЦЕ", "Зоря"},       {u"МІСТО", "Поселення"}, {u"ДОРОГА", "Шлях"},    {u"ГОРА", "Вершина"},
    {u"ЛИСТ", "Послання"},    {u"ПІСНЯ", "Мелодія"},   {u"ВОДА", "Рідина"},    {u"ЗЕМЛЯ", "Ґрунт"},
    {u"НЕБО", "Блакить"},     {u"ВІТЕР", "Бриз"},      {u"ДОЩ", "Злива"},      {u"СІЛЬ", "Приправа"},
    {u"ДІМ", "Житло"},        {u"ЛІС", "Бір"},         {u"СОН", "Дрімота"},    {u"РІЧКА", "Потік"},
};

// Lays the answer on the 9-column board cell after cell, row by row, and leaves `cell` at the next
// free one. Starting at 7, ДІМ takes (7, 0), (8, 0) and (0, 1) and leaves 10. An answer may
// therefore turn at the end of a row: these boards serve for counting letters, not for checking
// arrows.
Word MakeWord(const std::u16string& answer, const std::string& clue, int& cell, int cells = 108) {
  std::vector<Letter> letters;
  for (char16_t c : answer) {
    letters.emplace_back(Vec2i{cell % 9, cell / 9 % 12}, c);
    // Wraps after the last of `cells`, which by default is the whole 9x12 board, so positions
    // never leave it.
    cell = (cell + 1) % cells;
  }
  // Each clue gets the same 1x1 area at (0, 0). The area is square, which the picture gate asks
  // for, and the gates accept clues that lie on one another.
  return Word(Question({0, 0}, {1, 1}, Question::Type::Text, clue), std::move(letters));
}

// The answers follow one another without a gap: 103 letters on 108 cells, about 95 %, far above
// the 55 % gate. Four of the 24 answers have three letters, under the quarter allowed, so a row
// can break either gate without the other.
Crossword Fair() {
  Crossword c;
  c.name = "UA_Easy_7";
  c.size = Crossword::sizes[0];
  int cell = 0;
  for (const Pair& p : kFair)
    c.words.push_back(MakeWord(p.answer, p.clue, cell));
  return c;
}

// The dictionary of the hand-made crossword: every answer and clue word.
void Know(GateLists& lists, const Crossword& c) {
  // Words go in folded, the form the gates compare, so the capitals of the board and of the clues
  // do not matter. Clue words enter the dictionary only; the answers also become familiar words.
  for (const Word& w : c.words) {
    lists.familiar.insert(Folded(w.Value()));
    lists.forms.push_back(text::Utf16ToUtf8(Folded(w.Value())));
    for (const std::u16string& cw : ClueWords(text::Utf8ToUtf16(w.question.content)))
      lists.forms.push_back(text::Utf16ToUtf8(cw));
  }
  // The dictionary is handed over sorted. A test that pushes more forms afterwards sorts again
  // before it calls CheckGates.
  std::sort(lists.forms.begin(), lists.forms.end());
}

// The fair crossword must pass first; otherwise a row could find its problem without having caused
// it.
TEST(Gates, EachGateRefusesTheCrosswordThatBreaksIt) {
  GateLists lists = Lists(Language::UA);
  const Crossword fair = Fair();
  Know(lists, fair);
  // поп is put among the foreign, the known and the familiar words alike, which leaves its being a
  // Russian form as the reason to refuse it.
  lists.foreign.insert(u"поп");
  for (const char* word : {"піп", "поп", "дук", "трава", "гай"}) {
    lists.forms.push_back(word);
  }
  lists.familiar.insert(u"поп");
  lists.familiar.insert(u"гай");
  std::sort(lists.forms.begin(), lists.forms.end());
  // The tally begins with one use of МОРЕ, clued as in the fair crossword. The last two rows
  // depend on it.
  CatalogueTally others;
  {
    Crossword before = fair;
    before.words.resize(1);  // МОРЕ with "Солона вода"
    others.Add(before);
  }
  // Puts the new answer where the old one began, by adding up the letters before it. For i = 2,
  // МОРЕ and ХЛІБ take 8 cells, so the answer starts at cell 8, which is (8, 0). A shorter answer
  // leaves a gap, too small to bring the letters under their share.
  auto setWord = [](Crossword& c, size_t i, const std::u16string& answer, const std::string& clue) {
    int cell = 0;
    for (size_t k = 0; k < i; ++k)
      cell += static_cast<int>(c.words[k].letters.size());
    c.words[i] = MakeWord(answer, clue, cell);
  };
  // `problem` is a fragment of the expected text, not the whole of it. breakIt is a std::function
  // because some rows capture the lists or the tally and change those instead of the crossword.
  struct Case {
    const char* gate;
    std::function<void(Crossword&)> breakIt;
    const char* problem;
  };
  // Rows run from top to bottom, and what they do to `lists` and `others` stays done for the rows
  // after them. A new row that needs ГАЙ familiar, or МОРЕ used only once, belongs above the row
  // that changes it.
  const Case cases[] = {
      {"too few answers", [](Crossword& c) { c.words.pop_back(); }, "23 answers, fewer than 24"},
      {"letters under 55 %",
       [](Crossword& c) {
         // Folds the 103 letters onto the first 54 cells: 54 of 108 is 50 %, under the limit, with
         // the number of answers unchanged. It shows that the share counts cells covered, not
         // letters written.
         int cell = 0;
         for (Word& w : c.words) {
           for (Letter& l : w.letters) {
             l.position = {cell % 9, cell / 9};
             cell = (cell + 1) % 54;
           }
         }
       },
       "under 55 %"},
      {"an empty clue", [](Crossword& c) { c.words[0].question.content = " "; }, "МОРЕ has an empty clue"},
      {"a picture off a square area",
       [](Crossword& c) {
         // The drawing and its title do belong to ХЛІБ, so the 2x1 area is what is wrong here.
         c.words[1].question = Question({0, 0}, {2, 1}, Question::Type::Image, "bread*|\nХліб|");
       },
       "the picture of ХЛІБ is in a clue area that is not square"},
      {"a picture of another answer",
       [](Crossword& c) {
         // The area is square this time, but the title says Сонце while word 20 is ДІМ.
         c.words[20].question = Question({0, 0}, {1, 1}, Question::Type::Image, "sun*|\nСонце|");
       },
       "the picture \"sun\" of ДІМ is not its answer's drawing"},
      {"a blocked answer", [&](Crossword& c) { setWord(c, 2, u"СУКА", "Трава"); }, "СУКА is a blocked word"},
      {"a blocked clue word", [](Crossword& c) { c.words[2].question.content = "Сукою"; },
       "holds the blocked word сукою"},
      {"a same-root clue", [](Crossword& c) { c.words[9].question.content = "Містечко"; },
       "the clue \"Містечко\" shares its root with МІСТО"},
      {"a clue word not in the dictionary", [](Crossword& c) { c.words[5].question.content = "Зломщик"; },
       "зломщик is not in the dictionary"},
      {"a Russian form", [&](Crossword& c) { setWord(c, 19, u"ПОП", "Трава"); },
       "ПОП is a Russian form, not a Ukrainian word"},
      {"a rare word on Easy", [&](Crossword& c) { setWord(c, 19, u"ДУК", "Трава"); },
       "ДУК is a rare, dialect or archaic word for Easy"},
      {"an unfamiliar short answer on Easy",
       [&](Crossword& c) {
         // Takes effect at once, because the context points at these same lists. гай stays in the
         // dictionary, so the word is known but not familiar.
         lists.familiar.erase(u"гай");
         setWord(c, 19, u"ГАЙ", "Трава");
       },
       "ГАЙ is not familiar enough for Easy"},
      {"one clue twice", [](Crossword& c) { c.words[3].question.content = "Вхід"; },
       "the clue \"Вхід\" is in the crossword twice"},
      {"a mirrored pair",
       [](Crossword& c) {
         // Both clues are words of the dictionary and neither shares a root with its own answer.
         // The fault shows only when the two words are read together.
         c.words[5].question.content = "Гора";   // СТІЛ
         c.words[11].question.content = "Стіл";  // ГОРА
       },
       "СТІЛ and ГОРА clue each other"},
      {"more than a quarter of three letters",
       [&](Crossword& c) {
         // The answers replaced have 4, 4 and 5 letters, so the fair crossword's four short ones
         // remain: 4 + 3 = 7, and a quarter of 24 is 6.
         setWord(c, 0, u"ГАЙ", "Трава");
         setWord(c, 1, u"ПІП", "Трава");
         setWord(c, 2, u"ДІМ", "Трава");
       },
       "7 of 24 answers have 3 letters, more than a quarter"},
      {"an answer used three times already",
       [&](Crossword&) {
         // Two more uses on top of the one in the tally make three. The clue differs, so these add
         // to the count of the answer and not to the pair МОРЕ with "Солона вода".
         Crossword again = fair;
         again.words.resize(1);
         again.words[0].question.content = "Океан";
         others.Add(again);
         others.Add(again);
       },
       "МОРЕ is already an answer 3 times"},
      {"an answer-and-clue pair used already", [](Crossword&) {},
       "МОРЕ with \"Солона вода\" is in another crossword already"},
  };
  GateContext context;
  context.lists = &lists;
  // Stands in for the play board's measuring: a single clue is too long, whatever its area.
  context.clueFits = [](const std::string& clue, Vec2i) { return clue != "Отвір у стіні"; };
  {
    // The fair crossword, its one clue too long for its cell taken out, passes every gate.
    Crossword c = fair;
    c.words[3].question.content = "Прозір";
    lists.forms.push_back("прозір");
    std::sort(lists.forms.begin(), lists.forms.end());
    // context.others is still null, so the repeat gates have nothing to compare with. With the
    // tally set, the fair crossword would be refused for its МОРЕ pair.
    EXPECT_EQ(CheckGates(c, context), "");
    EXPECT_NE(CheckGates(fair, context).find("the clue \"Отвір у стіні\" of ВІКНО does not fit its 1x1 area"),
              std::string::npos);
  }
  // From here on each row that keeps МОРЕ and its clue also reports the pair as used. This is why
  // rows search for a fragment, and why the last row has nothing to break.
  context.others = &others;
  for (const Case& c : cases) {
    Crossword broken = fair;
    broken.words[3].question.content = "Прозір";
    // Has to run before CheckGates, since it may change the lists or the tally as well as the
    // copy.
    c.breakIt(broken);
    const std::string problems = CheckGates(broken, context);
    EXPECT_NE(problems.find(c.problem), std::string::npos) << c.gate << ":\n" << problems;
  }
}

// A drawing once per stage of a language: the crossword made later names the one that shows it first;
// the same drawing on another stage, another drawing, or the answer clued by a text before all pass.
TEST(Gates, APictureShowsOncePerStage) {
  GateLists lists = Lists(Language::UA);
  Crossword now = Fair();
  now.words[3].question.content = "Прозір";
  // Called while the clues are still text, so the dictionary is built from words and not from the
  // content strings of the two pictures set below.
  Know(lists, now);
  lists.forms.push_back("прозір");
  std::sort(lists.forms.begin(), lists.forms.end());
  // СОНЦЕ and ЛІС by their drawings.
  now.words[8].question = Question({0, 0}, {1, 1}, Question::Type::Image, "sun*|\nСонце|");
  // A 2x2 area is square and passes. The earlier forest is 1x1, so a repeat has to be recognised
  // by the drawing and not by its size.
  now.words[21].question = Question({0, 0}, {2, 2}, Question::Type::Image, "forest*|\nЛіс|");
  // An earlier crossword cut down to what the tally needs here: its name, its stage and one clued
  // answer.
  struct Before {
    const char* name;
    Stage stage;
    const char16_t* answer;
    Question question;
  };
  struct Case {
    const char* what;
    std::vector<Before> before;
    const char* problem;  // empty: none of the picture
  };
  const Question sun({0, 0}, {1, 1}, Question::Type::Image, "sun*|\nСонце|");
  const Question forest({0, 0}, {1, 1}, Question::Type::Image, "forest*|\nЛіс|");
  const Case cases[] = {
      {"the first of the stage", {}, ""},
      {"shown on the stage before",
       {{"UA_Easy_2", Stage::Easy, u"СОНЦЕ", sun}},
       "the picture \"sun\" of СОНЦЕ is shown in UA_Easy_2 already"},
      {"both shown, each named",
       {{"UA_Easy_2", Stage::Easy, u"СОНЦЕ", sun}, {"UA_Easy_5", Stage::Easy, u"ЛІС", forest}},
       "the picture \"forest\" of ЛІС is shown in UA_Easy_5 already"},
      {"the first crossword that shows it is the one named",
       {{"UA_Easy_1", Stage::Easy, u"СОНЦЕ", sun}, {"UA_Easy_4", Stage::Easy, u"СОНЦЕ", sun}},
       "is shown in UA_Easy_1 already"},
      {"on another stage", {{"UA_Normal_2", Stage::Normal, u"СОНЦЕ", sun}}, ""},
      {"the answer by a text clue",
       {{"UA_Easy_2", Stage::Easy, u"СОНЦЕ", Question({0, 0}, {1, 1}, Question::Type::Text, "Зоря")}},
       ""},
  };
  for (const Case& c : cases) {
    // A new tally for each case, so no drawing is carried over from the case before.
    CatalogueTally others;
    for (const Before& b : c.before) {
      Crossword earlier;
      earlier.name = b.name;
      // The size is chosen by the stage, so that the board agrees with the stage in the name.
      earlier.size = Crossword::sizes[static_cast<size_t>(b.stage)];
      int cell = 0;
      earlier.words.push_back(MakeWord(b.answer, "", cell));
      earlier.words[0].question = b.question;
      others.Add(earlier);
    }
    GateContext context;
    context.lists = &lists;
    context.others = &others;
    const std::string problems = CheckGates(now, context);
    // An empty `problem` asks for no problem at all, from any gate, which is stricter than the
    // search for a fragment above.
    if (*c.problem) {
      EXPECT_NE(problems.find(c.problem), std::string::npos) << c.what << ":\n" << problems;
    } else {
      EXPECT_EQ(problems, "") << c.what;
    }
  }
}

// The offensive clues and answers the catalogue once shipped, in the three languages.
TEST(Gates, TheBlocklistCatchesOffensiveAnswersAndClues) {
  struct Case {
    Language language;
    const char16_t* answer;
    const char* clue;
  };
  const Case cases[] = {
      {Language::EN, u"SOB", "Cocksucker"}, {Language::EN, u"CUM", "Humor"},
      {Language::EN, u"GAY", "Person"},     {Language::EN, u"SEX", "Class"},
      {Language::EN, u"CLAP", "Dose"},      {Language::EN, u"POX", "Dose"},
      {Language::EN, u"GRINGO", "Alien"},   {Language::RU, u"АРАП", "Мошенник"},
      {Language::UA, u"АРАП", "Шахрай"},    {Language::EN, u"COCKS", "Birds"},
      {Language::RU, u"СУКИ", "Собаки"},
  };
  for (const Case& c : cases) {
    const GateLists lists = Lists(c.language);
    // One refusal is enough, of the answer or of the clue, because either keeps the pair out.
    EXPECT_TRUE(!AnswerProblem(lists, Stage::Hard, c.answer).empty() ||
                !ClueProblem(lists, c.answer, c.clue).empty())
        << text::Utf16ToUtf8(c.answer) << " — " << c.clue;
  }
  // By stem, not by any word that begins alike.
  const GateLists lists = Lists(Language::EN);
  // Find gives back the blocked entry it met, or an empty string. These words begin or end like a
  // blocked one, so a plain search for the letters would refuse them.
  for (const char16_t* fine : {u"cockpit", u"peacock", u"cockle", u"sussex", u"sucker"})
    EXPECT_EQ(lists.block.Find(fine), u"") << text::Utf16ToUtf8(fine);
  EXPECT_EQ(Lists(Language::UA).block.Find(u"Сукня"), u"");
}

// The true rows cover vowel changes (ОКОП and Окіп), a changed first letter (УЧИНОК and Вчинок), a
// prefix (ЗМОГА and Спромога) and spelling (GREY and Gray). The false ones clue the same kind of
// answer fairly, so a looser rule fails here as surely as a stricter one.
TEST(Gates, SameRootCluesAreCaughtAndFairPairsPass) {
  struct Case {
    Language language;
    const char16_t* answer;
    const char* clue;
    bool same;
  };
  // ОКОЛИЦЯ and ОКІЛ stand here both ways round: the result must not depend on which one is the
  // answer.
  const Case cases[] = {
      {Language::UA, u"ОКОП", "Окіп", true},         {Language::UA, u"ВНУК", "Онук", true},
      {Language::UA, u"УЧИНОК", "Вчинок", true},     {Language::UA, u"КІШ", "Кошик", true},
      {Language::UA, u"ЛОР", "Ларинголог", true},    {Language::UA, u"ЗМОГА", "Спромога", true},
      {Language::EN, u"GREY", "Gray", true},         {Language::UA, u"ОКОЛИЦЯ", "Окіл", true},
      {Language::UA, u"ОКІЛ", "Околиця", true},      {Language::RU, u"ЁЛКА", "Елка", true},
      {Language::RU, u"ОЗЕРО", "Озерцо", true},      {Language::UA, u"КОНЯКА", "Кінь", true},
      {Language::EN, u"PRESERVE", "Conserve", true}, {Language::UA, u"ОКО", "Орган зору", false},
      {Language::UA, u"ЛОР", "Лікар", false},        {Language::UA, u"ЗМОГА", "Сила", false},
      {Language::UA, u"ВНУК", "Син сина", false},    {Language::UA, u"УЧИНОК", "Дія", false},
      {Language::UA, u"ОКОП", "Рів", false},         {Language::UA, u"КІШ", "Табір", false},
      {Language::UA, u"ОСЕЛ", "Віслюк", false},      {Language::EN, u"GREY", "Ash colour", false},
      {Language::EN, u"CAT", "Pet", false},          {Language::EN, u"DOG", "Hound", false},
      {Language::RU, u"ГЛАЗ", "Око", false},         {Language::RU, u"ДОМ", "Жилище", false},
      {Language::RU, u"ОСЁЛ", "Слон", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SameRoot(c.answer, text::Utf8ToUtf16(c.clue), c.language), c.same)
        << text::Utf16ToUtf8(c.answer) << " — " << c.clue;
  // The fair crossword must hold no shared root either, or the first test could not expect an
  // empty result from it.
  for (const Pair& p : kFair)
    EXPECT_FALSE(SameRoot(p.answer, text::Utf8ToUtf16(p.clue), Language::UA))
        << text::Utf16ToUtf8(p.answer) << " — " << p.clue;
}

// The gates read a clue's words as the reader does: an author's break mark or a soft hyphen inside a
// word does not split it, a hyphen or a space does.
TEST(Gates, ClueWordsKeepAWordWholeAcrossItsBreakMark) {
  EXPECT_EQ(ClueWords(u"Кро--сворд, пів\u00ADострів і жовто-синій"),
            (std::vector<std::u16string>{u"кросворд", u"півострів", u"і", u"жовто", u"синій"}));
}

}  // namespace
}  // namespace strilka::Generator
