#include "tools/generator/word_index.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>

#include "platform/services/files.h"
#include "tools/generator/word_text.h"

namespace strilka::Generator {

namespace {

constexpr char kMagic[8] = {'S', 'T', 'R', 'W', 'I', 'D', 'X', '1'};
constexpr const char* kLists[] = {"base", "noun", "most", "used"};
constexpr uint64_t kMissing = std::numeric_limits<uint64_t>::max();
constexpr uint32_t kMaxLength = 64;

// A file mapped for reading; empty when it cannot be.
struct Mapped {
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool exists = false;
  explicit Mapped(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      exists = true;
      size = static_cast<size_t>(st.st_size);
      if (size > 0) {
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) data = static_cast<const uint8_t*>(p);
      }
    }
    ::close(fd);
  }
  ~Mapped() {
    if (data) ::munmap(const_cast<uint8_t*>(data), size);
  }
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;
};

// Eight bytes a step, so that checking the lists costs a fraction of reading them.
uint64_t Hash(const uint8_t* data, size_t size) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ size;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t v;
    std::memcpy(&v, data + i, 8);
    h = (h ^ v) * 0xff51afd7ed558ccdull;
    h ^= h >> 29;
  }
  for (; i < size; ++i)
    h = (h ^ data[i]) * 0x100000001b3ull;
  return h;
}

struct Source {
  uint64_t size = kMissing, hash = 0;
  friend bool operator==(const Source&, const Source&) = default;
};

Source SourceOf(const std::string& path) {
  Mapped m(path);
  if (!m.exists) return {};
  if (m.size > 0 && !m.data) return {kMissing - 1, 0};  // there but unreadable: never equal
  return {m.size, Hash(m.data, m.size)};
}

std::string Root(const std::string& folder) {
  return folder.empty() ? "" : folder + "/";
}

template <class T>
void Put(std::vector<uint8_t>& out, T v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

template <class T>
bool Get(const uint8_t* data, size_t size, size_t& at, T& v) {
  if (size < sizeof v || at > size - sizeof v) return false;
  std::memcpy(&v, data + at, sizeof v);
  at += sizeof v;
  return true;
}

}  // namespace

std::string WordIndex::FileName(Language language) {
  return "WordFinder/words_" + std::string(LanguageName(language)) + ".idx";
}

WordIndex::~WordIndex() {
  if (map_) ::munmap(const_cast<void*>(map_), size_);
}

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

}  // namespace strilka::Generator
