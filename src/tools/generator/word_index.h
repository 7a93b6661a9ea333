#pragma once

// A language's word lists prebuilt for one pattern query a process: "WordFinder/words_<LANG>.idx" beside
// the lists, each list's words by length, lower-cased (and as written where that differs), read
// memory-mapped. It holds the
// size and a hash of every list it was made from; a query that finds a list changed, or the file
// damaged, says no and the caller reads the lists.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/cross_id.h"
#include "tools/generator/word_find.h"

namespace strilka::Generator {

class WordIndex {
 public:
  ~WordIndex();
  WordIndex(const WordIndex&) = delete;
  WordIndex& operator=(const WordIndex&) = delete;

  static std::string FileName(Language language);  // "WordFinder/words_UA.idx"
  // Writes the index of the lists `find` reads from (its folder) for one language, from what it loaded.
  static void Write(WordFind& find, Language language);
  // The index beside the lists under `folder`, when it is there, whole and made from these very lists.
  static std::unique_ptr<WordIndex> Open(const std::string& folder, Language language);

  // The words of list `type` that fit the pattern, in the list's order: what WordFind::Select answers
  // without a use filter. None when the words of that length are damaged.
  std::optional<std::vector<std::u16string>> Select(std::u16string_view pattern, WordFilterType type) const;
  // The lists' warnings when the index was made (damaged lines), as loading them gives them.
  const std::vector<std::string>& warnings() const { return warnings_; }

  // What `words find` prints, from the index alone: the words one a line and the warnings' lines. None
  // when the index is missing, made from other lists or damaged: then the lists answer.
  struct Printed {
    std::string out, err;
  };
  static std::optional<Printed> Find(const std::string& folder, Language language, std::string_view pattern,
                                     WordFilterType type);

 private:
  WordIndex() = default;
  struct Bucket {
    uint32_t count = 0;
    uint32_t written = 0;  // 1: the words as written follow the lower-cased ones (some differ)
    uint64_t offset = 0;   // in UTF-16 units from the start of the words
    uint64_t hash = 0;     // of its words, checked before they are read
  };
  const void* map_ = nullptr;
  size_t size_ = 0;
  uint32_t maxLength_ = 0;
  std::vector<Bucket> buckets_;  // by list type, then length
  const char16_t* words_ = nullptr;
  std::vector<std::string> warnings_;
};

}  // namespace strilka::Generator
