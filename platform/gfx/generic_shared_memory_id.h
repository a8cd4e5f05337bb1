/*
 * Wraps an int buffer id in its own type, with ordering and a hash so that it can key both sorted
 * and hashed containers; the explicit constructor keeps plain ints from converting silently.
 */
#ifndef PLATFORM_GFX_GENERIC_SHARED_MEMORY_ID_H_
#define PLATFORM_GFX_GENERIC_SHARED_MEMORY_ID_H_

#include <compare>
#include <cstddef>
#include <functional>

namespace gfx {

// Names a shared-memory buffer within one client; -1 (the default) names none.
struct GenericSharedMemoryId {
  constexpr GenericSharedMemoryId() = default;
  constexpr explicit GenericSharedMemoryId(int id) : id(id) {}

  // Zero counts as valid; every negative id, not just -1, does not.
  constexpr bool is_valid() const { return id >= 0; }

  friend constexpr auto operator<=>(const GenericSharedMemoryId&,
                                    const GenericSharedMemoryId&) = default;

  int id = -1;
};

}  // namespace gfx

// Hashes the one field that equality compares, so equal ids hash alike.
template <>
struct std::hash<gfx::GenericSharedMemoryId> {
  size_t operator()(const gfx::GenericSharedMemoryId& id) const { return std::hash<int>()(id.id); }
};

#endif  // PLATFORM_GFX_GENERIC_SHARED_MEMORY_ID_H_
