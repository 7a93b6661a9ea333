// The generator's word lists (WordFinder/words_<LANG>_<kind>.txt), loaded and searched as the tools do,
// and the raw lists the preparation steps read (letter-only words, tagged nouns, head words, sorting).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "platform/services/files.h"
#include "tools/generator/word_find.h"
#include "tools/generator/word_processing.h"
#include "tools/generator/word_text.h"

// Writes the input as three word lists of one language, loads them and searches them with fixed
// patterns under two filter types. The same bytes, split into lines, then go through the
// list-processing steps. The folder is made once per process and its files are overwritten for
// each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace G = strilka::Generator;
  static const std::string folder = [] {
    std::string f = strilka::fuzz::Folder("words");
    std::filesystem::create_directories(f + "/WordFinder");
    return f;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* kind : {"base", "most", "used"})
    strilka::files::WriteAtomic(folder + "/" + G::WordFind::FileName(strilka::Language::UA, kind), text);

  G::WordFind find;
  find.folder = folder;
  find.loadOnAwake = false;
  find.Load(strilka::Language::UA);
  G::WordFilter filter;
  for (G::WordFilterType type : {G::WordFilterType::all, G::WordFilterType::most}) {
    filter.type = type;
    // The patterns run from empty to sixteen characters, and one mixes letters with a dot.
    for (std::u16string_view pattern : {u"...", u"к.т", u".", u"................", u""}) {
      (void)find.Select(pattern, filter);
      std::vector<std::u16string> scanned;
      find.SelectInto(pattern, filter, scanned, false);
    }
    // The filter outlives this pass: the first type's patterns run with the default wasUsed, the
    // second type's with the values set here.
    filter.wasUsed = {0, 1};
    (void)find.Select(u"....", filter);
  }

  const std::vector<std::string> lines = G::SplitLines(text);
  G::ProcessHooks hooks;
  (void)G::LettersOnly(lines, hooks);
  (void)G::Flat(lines, hooks);
  (void)G::Nouns({lines}, strilka::Language::UA, hooks);
  (void)G::Sorted(lines, strilka::Language::RU, hooks);
  try {
    (void)G::InRange(lines, {"0430", "044F"}, hooks);
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
