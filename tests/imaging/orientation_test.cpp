// Reading the EXIF orientation tag: both byte orders, both integer types that writers use,
// and payloads that are odd or cut short.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/decode/orientation.h"

namespace picresize::testing {
namespace {

using imaging::ExifOrientation;
using Bytes = std::vector<std::uint8_t>;

enum class Order { kBig, kLittle };
constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagMake = 0x010F;

struct Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t value;  // a SHORT in the first two bytes of the value field, a LONG in all four
};

// Writes integers in one byte order, as a TIFF writer would.
class Writer {
 public:
  explicit Writer(Order order) : order_(order) {}
  void u16(std::uint32_t v) { Put(v, 2); }
  void u32(std::uint32_t v) { Put(v, 4); }
  void raw(std::initializer_list<std::uint8_t> b) { bytes_.insert(bytes_.end(), b); }
  Bytes& bytes() { return bytes_; }

 private:
  void Put(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      const int shift = order_ == Order::kLittle ? 8 * i : 8 * (n - 1 - i);
      bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }
  Order order_;
  Bytes bytes_;
};

// An APP1 EXIF payload whose first IFD sits `padding` bytes after the TIFF header.
Bytes Exif(Order order, const std::vector<Entry>& entries, std::uint32_t padding = 0) {
  Writer w(order);
  w.raw({'E', 'x', 'i', 'f', 0, 0});
  if (order == Order::kLittle) {
    w.raw({'I', 'I'});
  } else {
    w.raw({'M', 'M'});
  }
  w.u16(42);
  w.u32(8 + padding);
  for (std::uint32_t i = 0; i < padding; ++i) w.raw({0xEE});
  w.u16(static_cast<std::uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    w.u16(e.tag);
    w.u16(e.type);
    w.u32(1);
    if (e.type == kTypeLong) {
      w.u32(e.value);
    } else {
      w.u16(e.value);
      w.u16(0);
    }
  }
  w.u32(0);  // no next IFD
  return w.bytes();
}

// Reads from a heap block of exactly the payload's size, so that the address sanitizer
// sees any read past its end.
int Read(const Bytes& payload) {
  auto exact = std::make_unique<std::uint8_t[]>(payload.size());
  std::copy(payload.begin(), payload.end(), exact.get());
  return ExifOrientation(exact.get(), payload.size());
}

const char* Name(Order o) { return o == Order::kLittle ? "II" : "MM"; }

TEST(ExifOrientation, EveryValueInEitherByteOrderAsShortOrLong) {
  for (const Order order : {Order::kBig, Order::kLittle}) {
    for (const std::uint16_t type : {kTypeShort, kTypeLong}) {
      for (std::uint32_t value = 1; value <= 8; ++value) {
        EXPECT_EQ(Read(Exif(order, {{kTagOrientation, type, value}})), static_cast<int>(value))
            << Name(order) << " type " << type << " value " << value;
      }
    }
  }
}

TEST(ExifOrientation, FindsTheTagAfterOtherEntriesInAnIfdFurtherOn) {
  for (const Order order : {Order::kBig, Order::kLittle}) {
    const Bytes payload = Exif(order, {{kTagMake, kTypeAscii, 0}, {kTagOrientation, kTypeShort, 6}}, 10);
    EXPECT_EQ(Read(payload), 6) << Name(order);
  }
}

struct Unreadable {
  const char* what;
  Bytes payload;
};

TEST(ExifOrientation, ReadsAsUprightWhatCannotBeAnOrientation) {
  Bytes noPrefix = Exif(Order::kLittle, {{kTagOrientation, kTypeShort, 6}});
  noPrefix[4] = 'x';
  Bytes mixedOrder = Exif(Order::kLittle, {{kTagOrientation, kTypeShort, 6}});
  mixedOrder[7] = 'M';
  Bytes wrongMagic = Exif(Order::kLittle, {{kTagOrientation, kTypeShort, 6}});
  wrongMagic[8] = 43;
  Bytes ifdOutside = Exif(Order::kLittle, {{kTagOrientation, kTypeShort, 6}});
  ifdOutside[10] = 0xF0;  // the IFD offset, low byte first
  const std::vector<Unreadable> cases = {
      {"no Exif prefix", noPrefix},
      {"byte order II/IM", mixedOrder},
      {"magic 43", wrongMagic},
      {"IFD beyond the payload", ifdOutside},
      {"no orientation tag", Exif(Order::kLittle, {{kTagMake, kTypeAscii, 0}})},
      {"value 0", Exif(Order::kBig, {{kTagOrientation, kTypeShort, 0}})},
      {"value 9", Exif(Order::kLittle, {{kTagOrientation, kTypeShort, 9}})},
      {"stored as text", Exif(Order::kLittle, {{kTagOrientation, kTypeAscii, 6}})},
      // A reader that took only half of a LONG would see 6 in either order.
      {"LONG beyond 16 bits (II)", Exif(Order::kLittle, {{kTagOrientation, kTypeLong, 0x00010006}})},
      {"LONG beyond 16 bits (MM)", Exif(Order::kBig, {{kTagOrientation, kTypeLong, 0x00060000}})},
  };
  for (const Unreadable& k : cases) EXPECT_EQ(Read(k.payload), 1) << k.what;
}

TEST(ExifOrientation, APayloadCutShortAnywhereReadsAsUpright) {
  for (const Order order : {Order::kBig, Order::kLittle}) {
    for (const std::uint16_t type : {kTypeShort, kTypeLong}) {
      const Bytes whole = Exif(order, {{kTagMake, kTypeAscii, 0}, {kTagOrientation, type, 8}});
      // An IFD is read whole, its next-IFD link too, as the EXIF rewrite reads it: one cut
      // after the tag's value but before that link still reads as upright.
      const std::size_t needed = whole.size();
      for (std::size_t cut = 0; cut < needed; ++cut) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(Read(part), 1) << Name(order) << " type " << type << " cut at " << cut;
      }
      EXPECT_EQ(Read(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(needed))), 8)
          << Name(order) << " type " << type;
    }
  }
}

}  // namespace
}  // namespace picresize::testing
