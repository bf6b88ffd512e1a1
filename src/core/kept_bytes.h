#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/byte_order.h"

namespace gw {

// The bytes of one image as they came: a stretch of the file it was read from, which every
// image of that file shares and nobody writes, or a vector of its own. A file's kept images
// cost no copy and no second helping of memory; the one that an edit rewrites gets its own
// bytes first, so the file and the images beside it stay as they were.
class KeptBytes {
 public:
  using value_type = std::uint8_t;
  using const_iterator = const std::uint8_t*;
  using iterator = const_iterator;

  KeptBytes() = default;
  // Bytes of its own (a PNG given whole, bytes put right).
  KeptBytes(std::vector<std::uint8_t> own) : own_(std::move(own)) {}
  // length bytes at offset of file, which the caller has checked it holds.
  KeptBytes(std::shared_ptr<const std::vector<std::uint8_t>> file, std::size_t offset,
            std::size_t length)
      : file_(std::move(file)), offset_(offset), length_(file_ ? length : 0) {}

  std::size_t size() const { return file_ ? length_ : own_.size(); }
  bool empty() const { return size() == 0; }
  const std::uint8_t* data() const { return file_ ? file_->data() + offset_ : own_.data(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  std::uint8_t operator[](std::size_t i) const { return data()[i]; }
  operator Bytes() const { return Bytes(data(), size()); }

  // Bytes of its own to change, copied out of the shared file the first time. A span taken
  // before may point into a file that this call lets go of.
  std::vector<std::uint8_t>& Edit() {
    if (file_) {
      own_.assign(begin(), end());
      file_.reset();
      offset_ = length_ = 0;
    }
    return own_;
  }
  // The first length bytes only: dropping a tail needs no copy of the rest.
  void Shorten(std::size_t length) {
    if (file_)
      length_ = std::min(length_, length);
    else if (length < own_.size())
      own_.resize(length);
  }

  friend bool operator==(const KeptBytes& a, const KeptBytes& b) { return Equal(a, b); }
  friend bool operator==(const KeptBytes& a, const std::vector<std::uint8_t>& b) {
    return Equal(a, b);
  }

 private:
  static bool Equal(Bytes a, Bytes b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

  std::shared_ptr<const std::vector<std::uint8_t>> file_;
  std::size_t offset_ = 0, length_ = 0;
  std::vector<std::uint8_t> own_;
};

}  // namespace gw
