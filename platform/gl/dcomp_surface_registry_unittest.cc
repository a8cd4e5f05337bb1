/*
 * Checks the registry with real descriptors, asking the kernel whether each is still open after a
 * register, unregister or take. Each test builds its own registry instead of using the
 * process-wide instance, so the counts start at zero.
 */
#include "platform/gl/dcomp_surface_registry.h"

#include <fcntl.h>
#include <sys/eventfd.h>

#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace gl {
namespace {

// An eventfd serves as the surface handle because it is a real descriptor that needs no file or
// device.
base::ScopedFD MakeSurfaceHandle() { return base::ScopedFD(eventfd(0, EFD_CLOEXEC)); }

// F_GETFD fails on a closed descriptor. The answer is meaningful only while nothing else has
// opened a descriptor that reuses the number.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(DCOMPSurfaceRegistryTest, KeepsEachSurfaceUnderItsTokenUntilTakenOrDropped) {
  DCOMPSurfaceRegistry registry;
  base::ScopedFD first = MakeSurfaceHandle();
  base::ScopedFD second = MakeSurfaceHandle();
  // The raw numbers are saved before the moves, since the ScopedFDs give up their descriptors on
  // registration.
  const int first_fd = first.get();
  const int second_fd = second.get();
  const base::UnguessableToken first_token = registry.RegisterDCOMPSurfaceHandle(std::move(first));
  const base::UnguessableToken second_token =
      registry.RegisterDCOMPSurfaceHandle(std::move(second));
  EXPECT_NE(first_token, second_token);
  EXPECT_EQ(registry.size(), 2u);

  registry.UnregisterDCOMPSurfaceHandle(second_token);
  EXPECT_FALSE(IsOpen(second_fd)) << "a dropped surface is closed";
  EXPECT_FALSE(registry.TakeDCOMPSurfaceHandle(second_token).is_valid());
  // Dropping the same token twice, or one that was never registered, must leave the remaining
  // surface alone.
  registry.UnregisterDCOMPSurfaceHandle(second_token);
  registry.UnregisterDCOMPSurfaceHandle(base::UnguessableToken::Create());

  base::ScopedFD taken = registry.TakeDCOMPSurfaceHandle(first_token);
  EXPECT_EQ(taken.get(), first_fd);
  // Taking hands over the same descriptor without closing it, even though its entry is gone.
  EXPECT_TRUE(IsOpen(first_fd));
  EXPECT_EQ(registry.size(), 0u);
  EXPECT_FALSE(registry.TakeDCOMPSurfaceHandle(first_token).is_valid());
}

TEST(DCOMPSurfaceRegistryTest, HoldsABoundedNumberOfSurfaces) {
  DCOMPSurfaceRegistry registry;
  std::vector<base::UnguessableToken> tokens;
  for (size_t i = 0; i < DCOMPSurfaceRegistry::kMaxSurfaces; ++i)
    tokens.push_back(registry.RegisterDCOMPSurfaceHandle(MakeSurfaceHandle()));
  base::ScopedFD extra = MakeSurfaceHandle();
  const int extra_fd = extra.get();
  const base::UnguessableToken extra_token = registry.RegisterDCOMPSurfaceHandle(std::move(extra));
  EXPECT_EQ(registry.size(), DCOMPSurfaceRegistry::kMaxSurfaces);
  // The rejected descriptor is already closed here, because the parameter that owned it ended with
  // the call.
  EXPECT_FALSE(IsOpen(extra_fd));
  EXPECT_FALSE(registry.TakeDCOMPSurfaceHandle(extra_token).is_valid());
  // Dropping one makes room again.
  registry.UnregisterDCOMPSurfaceHandle(tokens.front());
  const base::UnguessableToken token = registry.RegisterDCOMPSurfaceHandle(MakeSurfaceHandle());
  EXPECT_TRUE(registry.TakeDCOMPSurfaceHandle(token).is_valid());
}

}  // namespace
}  // namespace gl
