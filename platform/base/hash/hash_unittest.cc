/*
 * Checks that the overloads agree and that closely related inputs get distinct hashes, by
 * collecting results in sets and comparing their sizes with the number of inputs.
 */
#include "platform/base/hash/hash.h"

#include <set>
#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(HashTest, StableAndSpreadsNearbyInputs) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(Hash(bytes), Hash(std::span(bytes)));
  EXPECT_EQ(FastHash(bytes), FastHash(std::span(bytes)));
  EXPECT_EQ(Hash(std::string_view("abc")),
            Hash(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("abc"), 3)));

  // Every length from 0 to 40 and every single-bit change of a 24-byte input hash apart.
  std::set<uint32_t> hashes32;
  std::set<size_t> hashes64;
  std::string zeros(40, '\0');
  for (size_t length = 0; length <= zeros.size(); ++length) {
    // The content is all zeros, so only the length can tell these inputs apart.
    hashes32.insert(Hash(std::string_view(zeros).substr(0, length)));
    hashes64.insert(FastHash(std::string_view(zeros).substr(0, length)));
  }
  std::string input(24, '\0');
  for (size_t bit = 0; bit < input.size() * 8; ++bit) {
    input[bit / 8] ^= static_cast<char>(1 << (bit % 8));
    hashes32.insert(Hash(input));
    hashes64.insert(FastHash(input));
    // Flipping the same bit again restores the zero input, so each round differs from it in one
    // bit.
    input[bit / 8] ^= static_cast<char>(1 << (bit % 8));
  }
  // 41 lengths plus 192 bit flips make 233 inputs; a single collision would leave the set smaller.
  EXPECT_EQ(hashes32.size(), 41u + 24 * 8);
  EXPECT_EQ(hashes64.size(), 41u + 24 * 8);
}

TEST(HashTest, PersistentHashMatchesHash) {
  EXPECT_EQ(PersistentHash(std::string_view("surface")), Hash(std::string_view("surface")));
}

}  // namespace
}  // namespace base
