#ifndef PLATFORM_DAWN_SHA512_H_
#define PLATFORM_DAWN_SHA512_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace dawn {

// The SHA-512 digest of bytes given in pieces, so that a large file is hashed as it is read.
class Sha512 {
 public:
  Sha512();

  void Update(const uint8_t* data, size_t size);
  // The digest of everything given, as lower-case hex; the object is spent afterwards.
  std::string FinishHex();

 private:
  void Compress(const uint8_t* block);

  std::array<uint64_t, 8> state_;
  std::array<uint8_t, 128> block_ = {};
  size_t block_used_ = 0;
  uint64_t total_bytes_ = 0;
};

}  // namespace dawn

#endif  // PLATFORM_DAWN_SHA512_H_
