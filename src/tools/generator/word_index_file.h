#pragma once

// The index file's layout and the pieces its writer and its reader share.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace strilka::Generator::index_file {

inline constexpr char kMagic[8] = {'S', 'T', 'R', 'W', 'I', 'D', 'X', '2'};
inline constexpr const char* kLists[] = {"base", "noun", "most", "used"};
inline constexpr uint64_t kMissing = std::numeric_limits<uint64_t>::max();
inline constexpr uint32_t kMaxLength = 64;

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
        // Mapped at once: the hash reads every page, and one call costs less than a fault per few pages.
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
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

// Four lanes of eight bytes a step, folded at the end: no lane waits on another's multiply, so that
// checking the lists costs a small fraction of a query process.
inline uint64_t Mix(uint64_t h, uint64_t v) {
  h = (h ^ v) * 0xff51afd7ed558ccdull;
  return h ^ (h >> 29);
}
inline uint64_t Hash(const uint8_t* data, size_t size) {
  uint64_t lanes[4] = {0x9e3779b97f4a7c15ull ^ size, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull,
                       0x27d4eb2f165667c5ull};
  size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    uint64_t v[4];
    std::memcpy(v, data + i, 32);
    for (int k = 0; k < 4; ++k)
      lanes[k] = Mix(lanes[k], v[k]);
  }
  uint64_t h = lanes[0];
  for (int k = 1; k < 4; ++k)
    h = Mix(h, lanes[k]);
  for (; i + 8 <= size; i += 8) {
    uint64_t v;
    std::memcpy(&v, data + i, 8);
    h = Mix(h, v);
  }
  for (; i < size; ++i)
    h = (h ^ data[i]) * 0x100000001b3ull;
  return h;
}

struct Source {
  uint64_t size = kMissing, hash = 0;
  friend bool operator==(const Source&, const Source&) = default;
};

inline Source SourceOf(const std::string& path) {
  Mapped m(path);
  if (!m.exists) return {};
  if (m.size > 0 && !m.data) return {kMissing - 1, 0};  // there but unreadable: never equal
  return {m.size, Hash(m.data, m.size)};
}

inline std::string Root(const std::string& folder) {
  return folder.empty() ? "" : folder + "/";
}

template <class T>
inline void Put(std::vector<uint8_t>& out, T v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

template <class T>
inline bool Get(const uint8_t* data, size_t size, size_t& at, T& v) {
  if (size < sizeof v || at > size - sizeof v) return false;
  std::memcpy(&v, data + at, sizeof v);
  at += sizeof v;
  return true;
}

}  // namespace strilka::Generator::index_file
