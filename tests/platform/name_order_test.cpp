#include "platform/name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace picresize {
namespace {

// Every name strictly before the next one.
const std::vector<std::string> kOrdered = {
    "",
    "!",
    ".hidden",
    "0",
    "00",   // same number as "0": the raw bytes decide
    "01",
    "1",
    "2",
    "10",
    "99999999999999999999",     // runs longer than any machine integer
    "100000000000000000000",
    ":",                         // above "9": after every number
    "A",
    "a",
    "a1",
    "a2",
    "A10",
    "a_b",                       // "_" sorts below the letters once case is folded
    "aB",
    "b.jpg",
    "IMG_2.jpg",
    "img_10.jpg",
    "IMG_11.JPG",
    "z",
    "\xC3\xA9ta",                // "éta": case folding beyond ASCII puts it first
    "\xC3\x89t\xC3\xA9",         // "Été"
    "\xC3\xA9t\xC3\xA9",         // "été"
    "\xCE\xA9",                  // "Ω"
    "\xCF\x89",                  // "ω"
    "\xF0\x9D\x84\x9E",          // U+1D11E, four bytes
    "\xC0\xAF",                  // an overlong "/": not a character
    "\xC3",                      // a truncated character
    "\xFF",
    "\xFF\xFE",
};

TEST(NameOrder, OrdersEveryPairConsistently) {
  for (std::size_t i = 0; i < kOrdered.size(); ++i) {
    for (std::size_t j = 0; j < kOrdered.size(); ++j) {
      const int c = CompareNames(kOrdered[i], kOrdered[j]);
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ((c > 0) - (c < 0), expected) << "'" << kOrdered[i] << "' vs '" << kOrdered[j] << "'";
    }
  }
}

TEST(NameOrder, SortRestoresTheOrderFromAnyShuffle) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> names = kOrdered;
    std::shuffle(names.begin(), names.end(), random);
    SortNames(names);
    ASSERT_EQ(names, kOrdered);
  }
}

}  // namespace
}  // namespace picresize
