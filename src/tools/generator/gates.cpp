/*
 * Tests answers, clues and whole crosswords against word lists and the language's other
 * crosswords, and reports what fails as text, where an empty string means a pass. The lists are
 * loaded first and then only read; a single answer or clue stops at its first problem, while the
 * check of a whole crossword gathers all it finds and adds the rules that need the full board.
 * Words meet in one folded spelling: lists and tallies are stored folded and lookups fold again,
 * so a change to the folding reaches both sides together. Root comparison works on the same folded
 * words and is a heuristic on letters, with no dictionary of roots.
 */
#include "tools/generator/gates.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "model/crossword.h"
#include "model/text_helper.h"
#include "platform/base/text.h"
#include "tools/generator/clues.h"
#include "tools/generator/word_text.h"

namespace strilka::Generator {

namespace {

// Holds lower-case letters only, so callers pass folded words. There is no ё because folding has
// already made it е.
bool IsVowel(char16_t c) {
  static constexpr std::u16string_view kVowels = u"аеєиіїоуюяыэaeiouy";
  return kVowels.find(c) != std::u16string_view::npos;
}

// Apostrophes count as letters so that a word written with one is not cut in two; folding drops
// them afterwards. Digits and hyphens are not letters and end a word.
bool IsLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0x0400 && c <= 0x04FF) || c == u'\'' ||
         c == u'’' || c == u'ʼ';
}

// Inflections that a blocked word's stem takes: a noun's cases and numbers, an adjective's, English
// plurals and derivations.
bool IsEnding(std::u16string_view e) {
  // The rest of a word must equal one of these as a whole; it is not enough to begin with one. The
  // views point into string literals, so they stay valid as long as the set does.
  static const std::set<std::u16string_view> kEndings = {
      u"а",  u"я",  u"о",   u"е",   u"и",  u"і",   u"ї",   u"у",  u"ю",   u"ь",   u"ы",
      u"й",  u"ою", u"ею",  u"єю",  u"ой", u"ей",  u"ью",  u"ям", u"ам",  u"ом",  u"ем",
      u"ах", u"ях", u"ів",  u"ов",  u"ев", u"ами", u"ями", u"ий", u"ій",  u"ая",  u"ое",
      u"ые", u"і",  u"ого", u"ому", u"их", u"ім",  u"ин",  u"ка", u"ки",  u"ку",  u"ці",
      u"s",  u"es", u"er",  u"ers", u"y",  u"ies", u"ing", u"ed", u"ish", u"ier", u"iest"};
  return kEndings.count(e) != 0;
}

// A word without its last vowel or soft sign: what its forms share.
std::u16string_view StemOf(std::u16string_view w) {
  // Words of three letters or fewer stay whole, since a stem of two letters would take in too many
  // unrelated words. One letter at most comes off. The result is a view into the argument, which
  // must outlive it.
  if (w.size() > 3 && (IsVowel(w.back()) || w.back() == u'ь' || w.back() == u'й')) w.remove_suffix(1);
  return w;
}

// A language other than English or Russian gets the Ukrainian list. The order within a list does
// not matter, because Bases tries each prefix.
const std::vector<std::u16string_view>& Prefixes(Language language) {
  static const std::vector<std::u16string_view> kUA = {
      u"в",    u"у",   u"о",   u"з",  u"с",   u"зі",  u"зо",  u"із",  u"по", u"про", u"спро", u"на",  u"за",
      u"пере", u"при", u"від", u"од", u"роз", u"без", u"над", u"під", u"об", u"ви",  u"до",   u"пре", u"пра"};
  static const std::vector<std::u16string_view> kRU = {
      u"в",   u"во",  u"у",    u"о",   u"об", u"обо", u"с",   u"со",  u"по",  u"про",
      u"на",  u"за",  u"пере", u"при", u"от", u"ото", u"раз", u"рас", u"без", u"бес",
      u"над", u"под", u"вы",   u"до",  u"из", u"ис",  u"пре", u"пра"};
  static const std::vector<std::u16string_view> kEN = {u"un",    u"re",  u"dis", u"in",  u"im",  u"over",
                                                       u"under", u"out", u"pre", u"mis", u"sub", u"non",
                                                       u"con",   u"com", u"de",  u"ex",  u"pro"};
  return language == Language::EN ? kEN : language == Language::RU ? kRU : kUA;
}

// The consonants of a word in order, a doubled letter once.
std::u16string Skeleton(std::u16string_view w) {
  // `last` also follows vowels, so only neighbours collapse: ванна gives вн, but банан gives бнн.
  std::u16string s;
  char16_t last = 0;
  for (char16_t c : w) {
    if (!IsVowel(c) && c != u'ь' && c != u'ъ' && c != last) s += c;
    last = c;
  }
  return s;
}

// The word and the words left when one of the language's prefixes is taken off (at least three letters).
std::vector<std::u16string_view> Bases(std::u16string_view w, Language language) {
  // The word itself comes first, then one entry for each prefix that fits: спромога gives
  // спромога, промога (without с) and мога (without спро). The views point into `w`, so the caller
  // keeps that string alive while it uses them.
  std::vector<std::u16string_view> out = {w};
  for (std::u16string_view p : Prefixes(language)) {
    if (w.size() >= p.size() + 3 && w.substr(0, p.size()) == p) out.push_back(w.substr(p.size()));
  }
  return out;
}

// A word without its soft and hard signs, which a root's forms drop and take (кінь, коняка).
std::u16string Unsigned(std::u16string_view w) {
  std::u16string out;
  for (char16_t ch : w) {
    if (ch != u'ь' && ch != u'ъ') out += ch;
  }
  return out;
}

// The two arguments are not interchangeable: the length of the first one picks the short or the
// long rule. SameRoot therefore calls this both ways round when the clue word is short.
bool RootsMatch(std::u16string_view aIn, std::u16string_view cIn) {
  const std::u16string a0 = Unsigned(aIn), c0 = Unsigned(cIn);
  const std::u16string_view a = a0, c = c0;
  // Empty words are refused before their first letters are read. Any vowel may stand for any other
  // at the start, but a consonant must be the same one.
  if (a.empty() || c.empty() || IsVowel(a[0]) != IsVowel(c[0])) return false;
  if (!IsVowel(a[0]) && a[0] != c[0]) return false;
  const std::u16string sa = Skeleton(a), sc = Skeleton(c);
  if (a.size() <= 4) {
    // A short answer: its letters but a last vowel, two consonants at least, start the word, a vowel for
    // any vowel (кіш, кошик; окоп, окіп; лор, ларинголог).
    std::u16string_view head = a;
    // For кіш and кошик the head is кіш: к equals к, о stands for і, ш equals ш, so they match.
    if (IsVowel(head.back())) head.remove_suffix(1);
    // One consonant is too little evidence: око leaves the head ок and is refused. The length test
    // also keeps the loop below inside `c`.
    if (Skeleton(head).size() < 2 || c.size() < head.size()) return false;
    for (size_t i = 0; i < head.size(); ++i) {
      if (IsVowel(head[i]) ? !IsVowel(c[i]) : head[i] != c[i]) return false;
    }
    return true;
  }
  // столик and столяр both begin with the consonants стл and match. A word with fewer than three
  // consonants cannot match by this rule.
  return sa.size() >= 3 && sc.size() >= 3 && sa.compare(0, 3, sc, 0, 3) == 0;
}

std::vector<std::string> ReadSorted(const std::string& path) {
  std::vector<std::string> out;
  LineStats stats;
  if (!ReadLines(
          path, 256,
          [&](std::string_view line) { out.push_back(text::Utf16ToUtf8(Folded(text::Utf8ToUtf16(line)))); },
          stats))
    throw std::runtime_error("cannot read " + path);
  // Known searches this list by halves, so it must be in the byte order of folded UTF-8 whatever
  // the order of the file. Folding can also make two spellings equal, which leaves duplicates to
  // drop.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// One word a line, "#" lines for comments; a tab ends the word (the word lists' own columns).
std::set<std::u16string> ReadSet(const std::string& path) {
  std::set<std::u16string> out;
  LineStats stats;
  auto add = [&](std::string_view line) {
    // Without a tab, `find` gives npos and `substr` takes the whole line.
    if (!line.starts_with("#")) out.insert(Folded(text::Utf8ToUtf16(line.substr(0, line.find('\t')))));
  };
  if (!ReadLines(path, 1024, add, stats)) throw std::runtime_error("cannot read " + path);
  return out;
}

std::string Shown(const std::u16string& w) {
  return text::Utf16ToUtf8(Upper(w));
}

}  // namespace

// Lower case comes first so that Ё and Ґ reach the replacements too. Folding a folded word changes
// nothing, which lets callers fold without knowing whether it was done before.
std::u16string Folded(std::u16string_view word) {
  std::u16string out;
  for (char16_t c : Lower(word)) {
    if (c == u'\'' || c == u'’' || c == u'ʼ') continue;
    out += c == u'ё' ? u'е' : c == u'ґ' ? u'г' : c;
  }
  return out;
}

std::vector<std::u16string> ClueWords(std::u16string_view text) {
  std::vector<std::u16string> out;
  std::u16string w;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // An author's break mark inside a word ("Кро--сворд") and a soft hyphen keep the word whole.
    if (c == u'\u00AD') continue;
    // Two hyphens vanish and the letters on both sides join. A single hyphen falls through to the
    // test below and ends the word, so a hyphenated pair is checked as two words.
    if (c == u'-' && i + 1 < text.size() && text[i + 1] == u'-') {
      ++i;
      continue;
    }
    if (IsLetter(c)) {
      w += c;
    } else if (!w.empty()) {
      out.push_back(Folded(w));
      w.clear();
    }
  }
  // A text that ends in a letter has no separator after its last word, so that word is added here.
  if (!w.empty()) out.push_back(Folded(w));
  return out;
}

// Entries are added to those already held, so several files can be loaded one after another.
void Blocklist::Load(const std::string& path) {
  LineStats stats;
  if (!ReadLines(
          path, 1024, [&](std::string_view line) { Add(line); }, stats))
    throw std::runtime_error("cannot read " + path);
}

// Both keys are five characters long with their space, hence the same cut. A line with neither key
// is ignored, which lets the file hold comments.
void Blocklist::Add(std::string_view line) {
  if (line.starts_with("root ")) roots_.push_back(Folded(text::Utf8ToUtf16(line.substr(5))));
  if (line.starts_with("word ")) words_.push_back(Folded(text::Utf8ToUtf16(line.substr(5))));
}

// Returns the word as it stands in the text, folded, and not the list entry that caught it. Words
// are tried in the order of the text, and for each one the roots before the whole words.
std::u16string Blocklist::Find(std::u16string_view text) const {
  for (const std::u16string& w : ClueWords(text)) {
    for (const std::u16string& r : roots_) {
      if (w.find(r) != std::u16string::npos) return w;
    }
    for (const std::u16string& b : words_) {
      if (w == b) return w;
      // сука gives the stem сук. Then сукою leaves ою, a listed ending, and is blocked, while
      // сукня leaves ня, which is not listed, and passes.
      const std::u16string_view stem = StemOf(b);
      if (w.size() > stem.size() && w.starts_with(stem) &&
          IsEnding(std::u16string_view(w).substr(stem.size())))
        return w;
    }
  }
  return {};
}

// With no dictionary loaded every word counts as known, so the callers need no test of their own.
// The key must be folded and encoded just as ReadSorted did it.
bool GateLists::Known(std::u16string_view word) const {
  return forms.empty() || std::binary_search(forms.begin(), forms.end(), text::Utf16ToUtf8(Folded(word)));
}

GateLists LoadGateLists(Language language, const std::string& root, const std::string& ukrainianForms) {
  GateLists lists;
  lists.language = language;
  const std::string lists_ = root + "/content-src/wordlists/";
  lists.block.Load(lists_ + "blocklist.txt");
  lists.rare = ReadSet(lists_ + "rare.txt");
  const std::string lang(LanguageName(language));
  lists.familiar = ReadSet(root + "/WordFinder/words_" + lang + "_most.txt");
  // Other languages leave `forms` and `foreign` empty, which turns the dictionary and the
  // Russian-form tests off for them.
  if (language == Language::UA) {
    // Tested ahead of the read so that the error can say how to install the dictionary.
    if (!std::filesystem::exists(ukrainianForms))
      throw std::runtime_error(ukrainianForms +
                               ": the Ukrainian dictionary is missing (scripts/install-deps " +
                               "installs wukrainian)");
    lists.forms = ReadSorted(ukrainianForms);
    lists.foreign = ReadSet(lists_ + "ua_russian.txt");
  }
  return lists;
}

bool SameRoot(std::u16string_view answerIn, std::u16string_view clue, Language language) {
  const std::u16string answer = Folded(answerIn);
  for (const std::u16string& c : ClueWords(clue)) {
    // Clue words of one or two letters are left out, since a preposition such as на lies inside
    // many answers, сосна for one.
    if (c.size() >= 3 && (c.find(answer) != std::u16string::npos || answer.find(c) != std::u16string::npos))
      return true;
    // Either side may carry a prefix, so each base of the answer is tried with each base of the
    // clue word.
    for (std::u16string_view a : Bases(answer, language)) {
      for (std::u16string_view w : Bases(c, language)) {
        // A short clue word may be the root of a longer answer (окіл, околиця).
        if (RootsMatch(a, w) || (w.size() >= 3 && w.size() <= 4 && RootsMatch(w, a))) return true;
      }
    }
  }
  return false;
}

// Keys are built here just as the lookups below build them: the answer folded, the clue in lower
// case. Change one side alone and repeats go unseen.
void CatalogueTally::Add(const Crossword& crossword, const std::string& where) {
  for (const Word& w : crossword.words) {
    const std::u16string answer = Folded(w.Value());
    ++answers_[answer];
    if (w.question.type == Question::Type::Text) pairs_.insert({answer, LowerUtf8(w.question.content)});
    // `try_emplace` keeps the first crossword that showed the picture at that stage; later ones do
    // not replace it.
    if (w.question.type == Question::Type::Image)
      pictures_.try_emplace({crossword.difficulty(), TextHelper::GetImageNameFromContent(w.question.content)},
                            where.empty() ? crossword.name : where);
  }
}

std::string CatalogueTally::PictureShownIn(Stage stage, const std::string& picture) const {
  auto it = pictures_.find({stage, picture});
  return it == pictures_.end() ? std::string() : it->second;
}

int CatalogueTally::AnswerUses(const std::u16string& answer) const {
  auto it = answers_.find(Folded(answer));
  return it == answers_.end() ? 0 : it->second;
}

// A clue that differs only in case is the same clue, but one with other punctuation is a different
// one.
bool CatalogueTally::PairUsed(const std::u16string& answer, const std::string& clue) const {
  return pairs_.count({Folded(answer), LowerUtf8(clue)}) != 0;
}

// The stage's number is the index, so the floors stand in the order of the enum and change with
// it.
int AnswerFloor(Stage stage) {
  static constexpr int kFloor[kStageCount] = {24, 26, 28, 28};
  return kFloor[static_cast<int>(stage)];
}

// The first failing test gives the reason. The blocklist, dictionary and Russian forms hold for
// all stages; the tests after them are for the two easier ones.
std::string AnswerProblem(const GateLists& lists, Stage stage, const std::u16string& answerIn) {
  const std::u16string answer = Folded(answerIn);
  const std::string shown = Shown(answer);
  if (!lists.block.Find(answer).empty()) return shown + " is a blocked word";
  if (!lists.Known(answer)) return shown + " is not a word of the language's dictionary";
  if (lists.foreign.count(answer)) return shown + " is a Russian form, not a Ukrainian word";
  // Easy and Normal keep to words every reader knows: the dictionaries' tags mark the rare ones, and a
  // three-letter answer, the fill's easy way out, must be a familiar one.
  if (stage == Stage::Easy || stage == Stage::Normal) {
    if (lists.rare.count(answer))
      return shown + " is a rare, dialect or archaic word for " + std::string(StageName(stage));
    // Letters are counted after folding, so an apostrophe does not lengthen a word. An empty list
    // of familiar words turns the test off.
    if (answer.size() <= 3 && !lists.familiar.empty() && !lists.familiar.count(answer))
      return shown + " is not familiar enough for " + std::string(StageName(stage));
  }
  return {};
}

std::string ClueProblem(const GateLists& lists, const std::u16string& answer, const std::string& clue) {
  const std::string shown = Shown(Folded(answer));
  const std::u16string text = text::Utf8ToUtf16(clue);
  const std::vector<std::u16string> words = ClueWords(text);
  // A clue of digits or punctuation alone has no words and is reported as empty too.
  if (words.empty()) return shown + " has an empty clue";
  if (const std::u16string b = lists.block.Find(text); !b.empty())
    return "the clue \"" + clue + "\" of " + shown + " holds the blocked word " + text::Utf16ToUtf8(b);
  if (SameRoot(answer, text, lists.language))
    return "the clue \"" + clue + "\" shares its root with " + shown;
  for (const std::u16string& w : words) {
    if (!lists.Known(w))
      return "the clue \"" + clue + "\" of " + shown + ": " + text::Utf16ToUtf8(w) +
             " is not in the dictionary";
    if (lists.foreign.count(w))
      return "the clue \"" + clue + "\" of " + shown + ": " + text::Utf16ToUtf8(w) + " is a Russian form";
  }
  return {};
}

// `context.lists` must be set, as it is read without a test; the other members may be left out,
// and what depends on them is then skipped or done another way.
std::string CheckGates(const Crossword& crossword, const GateContext& context) {
  std::ostringstream problems;
  const GateLists& lists = *context.lists;
  const Stage stage = crossword.difficulty();
  const int floor = AnswerFloor(stage);
  if (static_cast<int>(crossword.words.size()) < floor)
    problems << crossword.words.size() << " answers, fewer than " << floor << " of a " << StageName(stage)
             << " crossword\n";
  // A set of places, so a letter where two answers cross counts once in the share of the board.
  std::set<std::pair<int, int>> letters;
  int three = 0;
  std::map<std::string, int> clueUses;
  for (const Word& w : crossword.words) {
    for (const Letter& l : w.letters)
      letters.insert({l.position.x, l.position.y});
    three += w.letters.size() == 3;
    const std::u16string answer = w.Value();
    const std::string shown = Shown(Folded(answer));
    if (std::string p = AnswerProblem(lists, stage, answer); !p.empty()) problems << p << "\n";
    // The tally must not contain this crossword itself, or its own clues and pictures would be
    // reported as repeats. Three uses elsewhere are the limit, because this one would be the
    // fourth.
    if (context.others) {
      if (context.others->AnswerUses(answer) >= CatalogueTally::kMaxAnswerUses)
        problems << shown << " is already an answer " << CatalogueTally::kMaxAnswerUses
                 << " times in the language's crosswords\n";
      if (w.question.type == Question::Type::Text && context.others->PairUsed(answer, w.question.content))
        problems << shown << " with \"" << w.question.content << "\" is in another crossword already\n";
    }
    if (w.question.type == Question::Type::Image) {
      if (w.question.size.x != w.question.size.y)
        problems << "the picture of " << shown << " is in a clue area that is not square\n";
      const std::string name = TextHelper::GetImageNameFromContent(w.question.content);
      const std::vector<std::string> info = TextHelper::GetImageInfoFromContent(w.question.content);
      const PictureClue* own = context.pictures ? context.pictures->Find(Folded(answer)) : nullptr;
      // With a picture lexicon, the picture must be the one listed for the answer. Without one,
      // the second field of the image's information must equal the answer once both are folded.
      const bool itsOwn = context.pictures
                              ? own && own->name == name
                              : info.size() > 1 && Folded(text::Utf8ToUtf16(info[1])) == Folded(answer);
      if (!itsOwn)
        problems << "the picture \"" << name << "\" of " << shown << " is not its answer's drawing\n";
      if (context.others) {
        if (const std::string there = context.others->PictureShownIn(stage, name); !there.empty())
          problems << "the picture \"" << name << "\" of " << shown << " is shown in " << there
                   << " already, a drawing once per stage\n";
      }
      // The content of a picture clue names an image, so the text tests below would make no sense
      // for it.
      continue;
    }
    if (std::string p = ClueProblem(lists, answer, w.question.content); !p.empty()) problems << p << "\n";
    // An empty clue is named as empty, not as a repeat of another empty one.
    if (!w.question.content.empty() && ++clueUses[LowerUtf8(w.question.content)] == 2)
      problems << "the clue \"" << w.question.content << "\" is in the crossword twice\n";
    if (context.clueFits && !context.clueFits(w.question.content, w.question.size))
      problems << "the clue \"" << w.question.content << "\" of " << shown << " does not fit its "
               << w.question.size.x << "x" << w.question.size.y << " area\n";
  }
  // Two answers that clue each other.
  for (size_t i = 0; i < crossword.words.size(); ++i) {
    for (size_t j = i + 1; j < crossword.words.size(); ++j) {
      const Word &a = crossword.words[i], &b = crossword.words[j];
      if (a.question.type != Question::Type::Text || b.question.type != Question::Type::Text) continue;
      // Both directions must hold; one answer that shares a root with another's clue is allowed.
      if (SameRoot(b.Value(), text::Utf8ToUtf16(a.question.content), lists.language) &&
          SameRoot(a.Value(), text::Utf8ToUtf16(b.question.content), lists.language))
        problems << Shown(Folded(a.Value())) << " and " << Shown(Folded(b.Value())) << " clue each other\n";
    }
  }
  // Whole numbers avoid rounding: of 28 answers, 7 with three letters pass (28 is not above 28)
  // and 8 fail (32 is).
  if (three * 4 > static_cast<int>(crossword.words.size()))
    problems << three << " of " << crossword.words.size() << " answers have 3 letters, more than a quarter\n";
  const int cells = crossword.size.x * crossword.size.y;
  // The test for cells guards the division in the message. On 100 cells, 55 letters pass and 54
  // fail.
  if (cells > 0 && letters.size() * 100 < static_cast<size_t>(cells) * 55)
    problems << "letters fill " << letters.size() * 100 / static_cast<size_t>(cells)
             << " % of the board, under 55 %\n";
  return problems.str();
}

}  // namespace strilka::Generator
