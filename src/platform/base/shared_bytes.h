#pragma once

// Bytes that may live inside a larger buffer (a file read whole): shared, never copied when handed on.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace strilka {

class SharedBytes {
 public:
  SharedBytes() = default;
  // Takes the bytes over.
  SharedBytes(std::vector<uint8_t> bytes)  // NOLINT(google-explicit-constructor): a vector is bytes
      : SharedBytes(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))) {}
  SharedBytes(std::initializer_list<uint8_t> bytes) : SharedBytes(std::vector<uint8_t>(bytes)) {}
  // A part of a buffer that `owner` keeps alive.
  SharedBytes(std::shared_ptr<const void> owner, std::span<const uint8_t> part)
      : owner_(std::move(owner)), data_(part.data()), size_(part.size()) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  uint8_t operator[](size_t i) const { return data_[i]; }
  std::span<const uint8_t> span() const { return {data_, size_}; }
  operator std::span<const uint8_t>() const { return span(); }  // NOLINT(google-explicit-constructor)
  const std::shared_ptr<const void>& owner() const { return owner_; }
  // A part of these bytes, sharing their buffer.
  SharedBytes Part(std::span<const uint8_t> part) const { return SharedBytes(owner_, part); }

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
    return std::ranges::equal(a.span(), b.span());
  }

 private:
  explicit SharedBytes(std::shared_ptr<const std::vector<uint8_t>> whole)
      : owner_(whole), data_(whole->data()), size_(whole->size()) {}
  std::shared_ptr<const void> owner_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace strilka
