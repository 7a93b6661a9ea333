// The generator's clue lexicon (content-src/clues/<LANG>.tsv) and picture list (pictures.tsv).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/services/files.h"
#include "tools/generator/clues.h"

// Feeds one input to both lexicons, the clues by file path and the pictures by folder and column,
// then looks up a fixed word in each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace G = strilka::Generator;
  static const std::string folder = strilka::fuzz::Folder("lexicon");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  strilka::files::WriteAtomic(folder + "/UA.tsv", text);
  strilka::files::WriteAtomic(folder + "/pictures.tsv", text);
  G::ClueLexicon clues;
  clues.Load(folder + "/UA.tsv");
  (void)clues.Find(u"кіт");
  // Each column gets a fresh lexicon, so entries loaded for one cannot answer the lookup for the
  // next.
  for (int column = 1; column <= 3; ++column) {
    G::PictureLexicon pictures;
    pictures.Load(folder, column);
    if (const G::PictureClue* p = pictures.Find(u"сонце")) (void)G::PictureContent(*p);
  }
  return 0;
}
