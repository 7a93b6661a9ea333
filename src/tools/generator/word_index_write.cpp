#include "platform/services/files.h"
#include "tools/generator/word_index.h"
#include "tools/generator/word_index_file.h"

// Writing the index needs the lists loaded: it lives with the generator, apart from the query.

namespace strilka::Generator {

using namespace index_file;

void WordIndex::Write(WordFind& find, Language language) {
  const std::string root = Root(find.folder);
  // The sources first: a list changed while it loads makes an index that says so.
  Source sources[4];
  for (size_t i = 0; i < 4; ++i)
    sources[i] = SourceOf(root + WordFind::FileName(language, kLists[i]));
  find.warnings.clear();
  find.Load(language);
  const WordFind::WData* data = find.Data(language);
  if (!data) throw std::runtime_error("no word lists for that language");
  std::string warnings;
  for (const std::string& w : find.warnings)
    warnings += w + "\n";
  const uint32_t maxLength = static_cast<uint32_t>(
      std::min<size_t>(kMaxLength, data->wordsAll.empty() ? 0 : data->wordsAll.size() - 1));

  std::vector<uint8_t> out(kMagic, kMagic + 8);
  Put(out, maxLength);
  Put(out, static_cast<uint32_t>(warnings.size()));
  for (const Source& s : sources) {
    Put(out, s.size);
    Put(out, s.hash);
  }
  out.insert(out.end(), warnings.begin(), warnings.end());
  std::u16string words;
  std::vector<Bucket> table;
  for (WordFilterType type : {WordFilterType::all, WordFilterType::noun, WordFilterType::most}) {
    const Buckets& buckets = data->GetWords(type);
    for (uint32_t n = 0; n <= maxLength; ++n) {
      const std::vector<std::u16string> none;
      const auto& bucket = n < buckets.size() ? buckets[n] : none;
      Bucket b{static_cast<uint32_t>(bucket.size()), 0, words.size(), 0};
      for (const std::u16string& w : bucket) {
        const std::u16string lowered = Lower(w);
        b.written |= lowered != w;
        words += lowered;
      }
      if (b.written) {
        for (const std::u16string& w : bucket)
          words += w;
      }
      b.hash = Hash(reinterpret_cast<const uint8_t*>(words.data() + b.offset),
                    (words.size() - b.offset) * sizeof(char16_t));
      table.push_back(b);
    }
  }
  for (const Bucket& b : table) {
    Put(out, b.count);
    Put(out, b.written);
    Put(out, b.offset);
    Put(out, b.hash);
  }
  while (out.size() % 8)
    out.push_back(0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
  out.insert(out.end(), bytes, bytes + words.size() * sizeof(char16_t));
  files::WriteAtomic(root + FileName(language), std::span<const uint8_t>(out));
}

}  // namespace strilka::Generator
