/*
 * Hashes bytes by multiplying eight-byte words into a 64-bit running state, then a padded tail and
 * a final mix. The 32-bit hash folds the two halves of that result together, while FastHash
 * returns it as a size_t. Text goes through the same path as raw bytes.
 */
#include "platform/base/hash/hash.h"

#include <cstring>

namespace base {
namespace {

constexpr uint64_t kMul0 = 0xa0761d6478bd642full;
constexpr uint64_t kMul1 = 0xe7037ed1a0b428dbull;
constexpr uint64_t kMul2 = 0x8ebc6af09c88c6e3ull;

// Full 64x64 -> 128 bit product with the halves folded together.
uint64_t Mix(uint64_t a, uint64_t b) {
  unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

uint64_t Hash64(const uint8_t* bytes, size_t size) {
  // Seeding with the length gives inputs that differ only in trailing zero bytes different
  // starting states.
  uint64_t state = size * kMul2;
  for (; size >= 8; bytes += 8, size -= 8) {
    uint64_t word;
    // memcpy allows words at any alignment.
    std::memcpy(&word, bytes, 8);
    state = Mix(word ^ kMul0, state ^ kMul1);
  }
  uint64_t tail = 0;
  // Takes the last 0 to 7 bytes, leaving the rest zero; an empty input may have a null pointer,
  // which memcpy must not get.
  if (size > 0) std::memcpy(&tail, bytes, size);
  state = Mix(tail ^ kMul0 ^ (static_cast<uint64_t>(size) << 56), state ^ kMul1);
  return Mix(state ^ kMul2, kMul0);
}

}  // namespace

uint32_t Hash(std::span<const uint8_t> data) {
  uint64_t wide = Hash64(data.data(), data.size());
  return static_cast<uint32_t>(wide ^ (wide >> 32));
}

uint32_t Hash(std::string_view data) {
  return Hash(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

size_t FastHash(std::span<const uint8_t> data) {
  return static_cast<size_t>(Hash64(data.data(), data.size()));
}

size_t FastHash(std::string_view data) {
  return FastHash(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

}  // namespace base
