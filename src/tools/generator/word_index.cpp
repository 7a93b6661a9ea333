#include "tools/generator/word_index.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/base/text.h"
#include "tools/generator/word_index_file.h"
#include "tools/generator/word_text.h"

namespace strilka::Generator {

using namespace index_file;

std::string WordIndex::FileName(Language language) {
  return "WordFinder/words_" + std::string(LanguageName(language)) + ".idx";
}

WordIndex::~WordIndex() {
  if (map_) ::munmap(const_cast<void*>(map_), size_);
}

std::unique_ptr<WordIndex> WordIndex::Open(const std::string& folder, Language language) {
  const std::string root = Root(folder);
  const int fd = ::open((root + FileName(language)).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* map = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return nullptr;
  std::unique_ptr<WordIndex> index(new WordIndex);
  index->map_ = map;
  index->size_ = static_cast<size_t>(st.st_size);
  const auto* data = static_cast<const uint8_t*>(map);
  const size_t size = index->size_;
  size_t at = 8;
  uint32_t warningsBytes = 0;
  if (size < 8 || std::memcmp(data, kMagic, 8) != 0 || !Get(data, size, at, index->maxLength_) ||
      index->maxLength_ > kMaxLength || !Get(data, size, at, warningsBytes))
    return nullptr;
  for (const char* list : kLists) {
    Source stored;
    if (!Get(data, size, at, stored.size) || !Get(data, size, at, stored.hash)) return nullptr;
    if (!(SourceOf(root + WordFind::FileName(language, list)) == stored)) return nullptr;
  }
  if (warningsBytes > size - at) return nullptr;
  const std::string warnings(reinterpret_cast<const char*>(data + at), warningsBytes);
  at += warningsBytes;
  for (size_t from = 0, end; (end = warnings.find('\n', from)) != std::string::npos; from = end + 1)
    index->warnings_.push_back(warnings.substr(from, end - from));
  const size_t buckets = 3 * (size_t{index->maxLength_} + 1);
  for (size_t i = 0; i < buckets; ++i) {
    Bucket b;
    if (!Get(data, size, at, b.count) || !Get(data, size, at, b.written) || !Get(data, size, at, b.offset) ||
        !Get(data, size, at, b.hash) || b.written > 1)
      return nullptr;
    index->buckets_.push_back(b);
  }
  at = (at + 7) / 8 * 8;
  if (at > size) return nullptr;
  const uint64_t units = (size - at) / sizeof(char16_t);
  for (size_t i = 0; i < buckets; ++i) {
    // Each bucket: its words lower-cased, then as written where some differ, within the file.
    const Bucket& b = index->buckets_[i];
    const uint64_t n = i % (size_t{index->maxLength_} + 1);
    if (b.offset > units || uint64_t{b.count} * n * (1 + b.written) > units - b.offset) return nullptr;
  }
  index->words_ = reinterpret_cast<const char16_t*>(data + at);
  return index;
}

std::optional<std::vector<std::u16string>> WordIndex::Select(std::u16string_view pattern,
                                                             WordFilterType type) const {
  std::vector<std::u16string> out;
  const size_t n = pattern.size();
  if (n > maxLength_) return out;
  const std::u16string lowered = Lower(pattern);
  const size_t kind = type == WordFilterType::most ? 2 : type == WordFilterType::noun ? 1 : 0;
  const Bucket& b = buckets_[kind * (maxLength_ + 1) + n];
  const char16_t* low = words_ + b.offset;
  const size_t units = size_t{b.count} * n * (1 + b.written);
  if (Hash(reinterpret_cast<const uint8_t*>(low), units * sizeof(char16_t)) != b.hash) return std::nullopt;
  const char16_t* written = b.written ? low + size_t{b.count} * n : low;
  for (size_t w = 0; w < b.count; ++w) {
    const char16_t* word = low + w * n;
    size_t i = 0;
    while (i < n && (lowered[i] == GenData::DOT || lowered[i] == word[i]))
      ++i;
    if (i == n) out.emplace_back(written + w * n, n);
  }
  return out;
}

std::optional<WordIndex::Printed> WordIndex::Find(const std::string& folder, Language language,
                                                  std::string_view pattern, WordFilterType type) {
  const auto index = Open(folder, language);
  if (!index) return std::nullopt;
  const auto words = index->Select(text::Utf8ToUtf16(pattern), type);
  if (!words) return std::nullopt;
  Printed printed;
  for (const std::string& w : index->warnings())
    printed.err += "warning: " + w + "\n";
  for (const std::u16string& w : *words)
    printed.out += text::Utf16ToUtf8(w) + "\n";
  return printed;
}

}  // namespace strilka::Generator
