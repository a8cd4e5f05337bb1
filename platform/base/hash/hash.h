#ifndef PLATFORM_BASE_HASH_HASH_H_
#define PLATFORM_BASE_HASH_HASH_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/base/platform_export.h"

namespace base {

// Non-cryptographic hashes over bytes. Values are the same in every run and process, so they may
// be used as trace ids; they are not safe against inputs chosen to collide.

// 32-bit hash.
LOOM_PLATFORM_EXPORT uint32_t Hash(std::span<const uint8_t> data);
LOOM_PLATFORM_EXPORT uint32_t Hash(std::string_view data);

// The 32-bit hash, named for callers that rely on it staying the same across runs.
inline uint32_t PersistentHash(std::span<const uint8_t> data) { return Hash(data); }
inline uint32_t PersistentHash(std::string_view data) { return Hash(data); }

// Full-width hash for hash tables.
LOOM_PLATFORM_EXPORT size_t FastHash(std::span<const uint8_t> data);
LOOM_PLATFORM_EXPORT size_t FastHash(std::string_view data);

}  // namespace base

#endif  // PLATFORM_BASE_HASH_HASH_H_
