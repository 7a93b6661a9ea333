#include "gameplay/hyphenation.h"

#include <hyphen.h>
#include <iconv.h>

#include <cstring>

#include "platform/base/log.h"
#include "platform/base/text.h"

// libhyphen leaks a few bytes of its own when it reads the Russian patterns (once a process: the
// dictionary is kept); the leak checker of the test builds is told, so that it reports only ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libhyphen.so\n";
}

namespace strilka {

struct Hyphenator::Dictionary {
  HyphenDict* dict = nullptr;
  bool utf8 = true;  // otherwise KOI8-R (the Russian patterns)
  ~Dictionary() {
    if (dict) hnj_hyphen_free(dict);
  }
};

namespace {

const char* FileFor(Language l) {
  switch (l) {
    case Language::UA:
      return "hyph_uk_UA.dic";
    case Language::RU:
      return "hyph_ru_RU.dic";
    case Language::EN:
      return "hyph_en_US.dic";
    default:
      return nullptr;
  }
}

int Slot(Language l) {
  return l == Language::UA ? 0 : l == Language::EN ? 1 : l == Language::RU ? 2 : -1;
}

// UTF-8 to KOI8-R; empty when a character has no KOI8-R form.
std::string ToKoi8(const std::string& utf8) {
  iconv_t cd = iconv_open("KOI8-R", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* dst = out.data();
  size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

Hyphenator::Hyphenator(std::string folder) : folder_(std::move(folder)) {}
Hyphenator::~Hyphenator() = default;

Hyphenator::Dictionary* Hyphenator::Load(Language language) {
  int slot = Slot(language);
  if (slot < 0) return nullptr;
  if (!tried_[slot]) {
    tried_[slot] = true;
    std::string path = folder_ + "/" + FileFor(language);
    if (HyphenDict* d = hnj_hyphen_load(path.c_str())) {
      auto dict = std::make_unique<Dictionary>();
      dict->dict = d;
      dict->utf8 = d->utf8 != 0 || std::strcmp(d->cset, "UTF-8") == 0;
      dictionaries_[slot] = std::move(dict);
    } else {
      engine_log::Error("[Hyphenator] : no hyphenation patterns at " + path);
    }
  }
  return dictionaries_[slot].get();
}

bool Hyphenator::Has(Language language) {
  return Load(language) != nullptr;
}

std::vector<size_t> Hyphenator::BreakPoints(Language language, std::string_view word) {
  Dictionary* d = Load(language);
  if (!d || word.empty() || word.size() > 200) return {};
  // Patterns are lower case; an upper-case clue word is looked up as lower case.
  std::u16string wide = text::Utf8ToUtf16(word);
  for (char16_t& c : wide)
    c = text::ToLower(c);
  std::string key = text::Utf16ToUtf8(wide);
  // The dictionary's positions count characters for UTF-8 patterns, bytes for KOI8-R (one a letter):
  // either way one position a code point.
  if (!d->utf8) {
    key = ToKoi8(key);
    if (key.empty()) return {};
  }
  std::vector<char> hyphens(key.size() + 5, '0');
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  std::vector<size_t> out;
  if (hnj_hyphen_hyphenate2(d->dict, key.data(), static_cast<int>(key.size()), hyphens.data(), nullptr, &rep,
                            &pos, &cut) == 0) {
    const size_t count = wide.size();
    for (size_t i = 0; i + 1 < count; ++i) {
      // An odd value at position i: a break may follow code point i.
      size_t after = i + 1;
      if ((hyphens[i] & 1) && after >= 2 && after + 2 <= count)
        out.push_back(after);  // two letters each side
    }
  }
  if (rep) {
    for (size_t i = 0; i < key.size(); ++i)
      free(rep[i]);
    free(rep);
  }
  free(pos);
  free(cut);
  return out;
}

}  // namespace strilka
