// The bytes a format's walker reads: a buffer in memory, or a file read where the walker
// asks (encode/whole_picture.cpp). Every read is checked against the size first, in 64-bit
// arithmetic, so that no offset a file claims can reach past its end. Not thread-safe: one
// walker at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace picresize::imaging {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  virtual std::uint64_t size() const = 0;

  // Whether [at, at + n) lies within the bytes.
  bool Has(std::uint64_t at, std::uint64_t n) const { return at <= size() && n <= size() - at; }

  // `n` bytes from `at`; false when they are not all within the bytes or cannot be read.
  bool Read(std::uint64_t at, std::size_t n, std::uint8_t* out) {
    if (!Has(at, n)) return false;
    return n == 0 || Fetch(at, n, out);
  }

  std::optional<std::uint32_t> U8(std::uint64_t at) { return Number(at, 1, true); }
  std::optional<std::uint32_t> Be16(std::uint64_t at) { return Number(at, 2, true); }
  std::optional<std::uint32_t> Be32(std::uint64_t at) { return Number(at, 4, true); }
  std::optional<std::uint32_t> Le16(std::uint64_t at) { return Number(at, 2, false); }
  std::optional<std::uint32_t> Le32(std::uint64_t at) { return Number(at, 4, false); }
  std::optional<std::uint32_t> U16(std::uint64_t at, bool bigEndian) { return Number(at, 2, bigEndian); }
  std::optional<std::uint32_t> U32(std::uint64_t at, bool bigEndian) { return Number(at, 4, bigEndian); }

 protected:
  // Called with a range already checked to lie within size().
  virtual bool Fetch(std::uint64_t at, std::size_t n, std::uint8_t* out) = 0;

 private:
  std::optional<std::uint32_t> Number(std::uint64_t at, std::size_t n, bool bigEndian) {
    std::array<std::uint8_t, 4> b{};
    if (!Read(at, n, b.data())) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint32_t{b[bigEndian ? i : n - 1 - i]} << (8 * (n - 1 - i));
    return v;
  }
};

// Bytes in memory.
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  SpanSource(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 protected:
  bool Fetch(std::uint64_t at, std::size_t n, std::uint8_t* out) override {
    std::memcpy(out, bytes_.data() + at, n);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// The first `size` bytes of another source: what a walker that must stop short of a
// file's trailer reads.
class PrefixSource final : public ByteSource {
 public:
  PrefixSource(ByteSource& whole, std::uint64_t size) : whole_(whole), size_(size < whole.size() ? size : whole.size()) {}
  std::uint64_t size() const override { return size_; }

 protected:
  bool Fetch(std::uint64_t at, std::size_t n, std::uint8_t* out) override { return whole_.Read(at, n, out); }

 private:
  ByteSource& whole_;
  std::uint64_t size_;
};

}  // namespace picresize::imaging
