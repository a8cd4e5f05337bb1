/*
 * Uses a pipe as the fence, since its read end becomes readable once a byte is written. Each test
 * passes the read end to a handle or closes it, while the fixture keeps the write end.
 */
#include "platform/gfx/gpu_fence.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "gtest/gtest.h"

namespace gfx {
namespace {

// F_GETFD only queries flags, so it fails for a closed descriptor without disturbing an open one.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

class GpuFenceTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe2(fds_, O_CLOEXEC), 0); }
  void TearDown() override {
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Signal() { ASSERT_EQ(write(fds_[1], "x", 1), 1); }

  // [0] is handed to the fence handle under test, [1] signals it.
  int fds_[2] = {-1, -1};
};

TEST_F(GpuFenceTest, HandleOwnsClonesAndReleasesItsDescriptor) {
  int read_end = fds_[0];
  GpuFenceHandle handle((base::ScopedFD(read_end)));
  EXPECT_FALSE(handle.is_null());

  GpuFenceHandle clone = handle.Clone();
  ASSERT_FALSE(clone.is_null());
  EXPECT_NE(clone.fd(), read_end);

  GpuFenceHandle moved = std::move(handle);
  EXPECT_TRUE(handle.is_null());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved.fd(), read_end);

  // Noted before the move, which leaves `clone` without its descriptor.
  int clone_fd = clone.fd();
  { GpuFenceHandle dropped = std::move(clone); }
  EXPECT_FALSE(IsOpen(clone_fd));

  base::ScopedFD taken = moved.TakeFd();
  EXPECT_TRUE(moved.is_null());
  EXPECT_EQ(taken.get(), read_end);
  EXPECT_TRUE(IsOpen(read_end));
}

TEST_F(GpuFenceTest, NullHandleClonesToNull) {
  // No handle takes the read end here, and TearDown closes only the write end.
  close(fds_[0]);
  EXPECT_TRUE(GpuFenceHandle().Clone().is_null());
  EXPECT_TRUE(GpuFenceHandle(base::ScopedFD(-5)).is_null());
}

TEST_F(GpuFenceTest, WaitReturnsOnceSignalled) {
  GpuFence fence{GpuFenceHandle(base::ScopedFD(fds_[0]))};
  // Either order works: the byte stays in the pipe, so a later poll still finds it.
  std::thread signaller([this] { Signal(); });
  fence.Wait();
  signaller.join();
  GpuFence(GpuFenceHandle()).Wait();
}

}  // namespace
}  // namespace gfx
