/*
 * Drives the queue against a fake image interface and a fixed token provider, then checks which
 * mailbox comes back, how many images exist and what damage is reported. The fixture starts with a
 * queue that has already been reshaped, so a test can draw at once and walk buffers through their
 * stages with swaps and page flips. Mailboxes identify buffers: an equal one means reuse, a
 * different one another image. Tests that need a queue without a format, or fresh counts per case,
 * build their own fake and queue.
 */
#include "loom/service/display_embedder/buffer_queue.h"

#include <unistd.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/base/memory/scoped_fd.h"
#include "platform/gpu/command_buffer/client/shared_image_interface.h"
#include "platform/gpu/command_buffer_id.h"
#include "gtest/gtest.h"

namespace loom {
namespace {

// Tokens made here differ only in the release number, so comparing them tells who issued them: the
// fake interface counts up from 1, the provider always gives 99.
gpu::SyncToken MakeToken(uint64_t release) {
  return gpu::SyncToken(gpu::CommandBufferNamespace::kInProcess,
                        gpu::CommandBufferId::FromUnsafeValue(7), release);
}

// Shared images by mailbox; creation can be made to fail.
class FakeSharedImageInterface : public gpu::SharedImageInterface {
 public:
  gpu::Mailbox CreateSharedImage(ResourceFormat, const gfx::Size& size,
                                 const gfx::ColorSpace&, GrSurfaceOrigin, SkAlphaType,
                                 uint32_t usage, gpu::SurfaceHandle) override {
    // Counted before the failure check, so failed attempts are included.
    ++create_calls;
    if (fail_creation)
      return gpu::Mailbox();
    last_size = size;
    last_usage = usage;
    const gpu::Mailbox mailbox = gpu::Mailbox::GenerateForSharedImage();
    live.insert(mailbox);
    return mailbox;
  }
  gpu::Mailbox CreateSharedImage(gfx::GpuMemoryBuffer*, gfx::BufferPlane, const gfx::ColorSpace&,
                                 GrSurfaceOrigin, SkAlphaType, uint32_t) override {
    return gpu::Mailbox();
  }
  gpu::SyncToken GenerateUnverifiedSyncToken() override { return MakeToken(++token_count); }
  void DestroySharedImage(const gpu::SyncToken& sync_token, const gpu::Mailbox& mailbox) override {
    // Erasing must remove exactly one entry, so destroying a mailbox twice, or one never created,
    // fails the test.
    EXPECT_EQ(live.erase(mailbox), 1u);
    destroy_tokens.push_back(sync_token);
  }

  bool fail_creation = false;
  int create_calls = 0;
  uint64_t token_count = 0;
  gfx::Size last_size;
  uint32_t last_usage = 0;
  std::set<gpu::Mailbox> live;
  std::vector<gpu::SyncToken> destroy_tokens;
};

class FixedTokenProvider : public BufferQueue::SyncTokenProvider {
 public:
  gpu::SyncToken GenSyncToken() override {
    ++calls;
    return MakeToken(99);
  }
  int calls = 0;
};

const gfx::Size kSize(40, 30);

class BufferQueueTest : public testing::Test {
 protected:
  BufferQueueTest() : queue_(std::make_unique<BufferQueue>(&sii_, nullptr)) {
    queue_->SetSyncTokenProvider(&provider_);
    // The first Reshape reports a change because no format was set, and it already uses one
    // provider token although there is nothing to free.
    EXPECT_TRUE(queue_->Reshape(kSize, gfx::ColorSpace(), gfx::BufferFormat::RGBA_8888));
  }

  gpu::Mailbox Current() {
    gpu::SyncToken token;
    return queue_->GetCurrentBuffer(&token, nullptr);
  }
  // Draws a frame into the current buffer and swaps it with `damage`.
  gpu::Mailbox DrawAndSwap(const gfx::Rect& damage) {
    const gpu::Mailbox mailbox = Current();
    queue_->SwapBuffers(damage);
    return mailbox;
  }

  FakeSharedImageInterface sii_;
  FixedTokenProvider provider_;
  // Declared last so that it is destroyed first: its destructor still calls both provider_ and
  // sii_.
  std::unique_ptr<BufferQueue> queue_;
};

TEST_F(BufferQueueTest, NewBufferCarriesCreationTokenAndFullDamage) {
  gpu::SyncToken token;
  const gpu::Mailbox mailbox = queue_->GetCurrentBuffer(&token, nullptr);
  EXPECT_FALSE(mailbox.IsZero());
  EXPECT_EQ(token, MakeToken(1));
  EXPECT_EQ(queue_->CurrentBufferDamage(), gfx::Rect(kSize));
  EXPECT_EQ(sii_.last_size, kSize);
  // The framebuffer hint and scanout flags that GetNextSurface combines.
  EXPECT_EQ(sii_.last_usage, 18u);
  // The same frame keeps its buffer.
  EXPECT_EQ(Current(), mailbox);
  EXPECT_EQ(sii_.create_calls, 1);
  EXPECT_EQ(queue_->allocated_count(), 1u);
}

// Three swaps with no page flip between them find no free buffer, so each one creates an image.
TEST_F(BufferQueueTest, BuffersCycleWithMissedDamage) {
  const gpu::Mailbox first = DrawAndSwap(gfx::Rect(0, 0, 5, 5));
  const gpu::Mailbox second = DrawAndSwap(gfx::Rect(10, 10, 5, 5));
  const gpu::Mailbox third = DrawAndSwap(gfx::Rect(20, 20, 5, 5));
  EXPECT_EQ(sii_.create_calls, 3);
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);

  queue_->PageFlipComplete(gfx::GpuFenceHandle());  // `first` is on screen.
  EXPECT_EQ(queue_->CurrentBufferDamage(), gfx::Rect(kSize)) << "no free buffer yet";
  queue_->PageFlipComplete(gfx::GpuFenceHandle());  // `second` on screen, `first` free.

  // `first` missed the damage of the two swaps after it.
  EXPECT_EQ(queue_->CurrentBufferDamage(), gfx::Rect(10, 10, 15, 15));
  // Taking the buffer does not clear its damage; only the swap does, which is why the same
  // rectangle is reported again below.
  EXPECT_EQ(Current(), first);
  EXPECT_EQ(queue_->CurrentBufferDamage(), gfx::Rect(10, 10, 15, 15));
  EXPECT_EQ(sii_.create_calls, 3);
  // `first` leaves with this swap and `third` is still in flight, so nothing is free and the full
  // size is reported again.
  queue_->SwapBuffers(gfx::Rect(1, 1, 1, 1));
  EXPECT_EQ(queue_->CurrentBufferDamage(), gfx::Rect(kSize));
}

// Two buffers are enough when every swap is flipped before the next draw: they alternate between
// the screen and the free list.
TEST_F(BufferQueueTest, FreeBuffersAreReusedLastFreedFirst) {
  const gpu::Mailbox a = DrawAndSwap(gfx::Rect());
  queue_->PageFlipComplete(gfx::GpuFenceHandle());
  const gpu::Mailbox b = DrawAndSwap(gfx::Rect());
  queue_->PageFlipComplete(gfx::GpuFenceHandle());  // `a` free.
  const gpu::Mailbox c = DrawAndSwap(gfx::Rect());  // Takes `a`.
  EXPECT_EQ(c, a);
  queue_->PageFlipComplete(gfx::GpuFenceHandle());  // `b` free.
  EXPECT_EQ(Current(), b);
}

TEST_F(BufferQueueTest, ReleaseFenceFollowsTheBuffer) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  base::ScopedFD write_end(fds[1]);
  DrawAndSwap(gfx::Rect());
  queue_->PageFlipComplete(gfx::GpuFenceHandle());
  // The first buffer is on screen, so this draw needs a second one. The flip below displaces the
  // first, which receives the pipe's read end as its fence and is the next to be taken.
  DrawAndSwap(gfx::Rect());
  queue_->PageFlipComplete(gfx::GpuFenceHandle(base::ScopedFD(fds[0])));

  gpu::SyncToken token;
  gfx::GpuFenceHandle fence;
  queue_->GetCurrentBuffer(&token, &fence);
  EXPECT_FALSE(fence.is_null());
  EXPECT_NE(fence.fd(), fds[0]) << "the caller gets its own copy";
}

TEST_F(BufferQueueTest, ReshapeFreesOnlyOnChange) {
  struct Case {
    const char* name;
    gfx::Size size;
    gfx::ColorSpace color_space;
    gfx::BufferFormat format;
    bool freed;
  };
  const Case cases[] = {
      {"same", kSize, gfx::ColorSpace(), gfx::BufferFormat::RGBA_8888, false},
      {"size", gfx::Size(41, 30), gfx::ColorSpace(), gfx::BufferFormat::RGBA_8888, true},
      {"colour space", kSize, gfx::ColorSpace::CreateSRGB(), gfx::BufferFormat::RGBA_8888, true},
      {"format", kSize, gfx::ColorSpace(), gfx::BufferFormat::BGRA_8888, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSharedImageInterface sii;
    BufferQueue queue(&sii, nullptr);
    ASSERT_TRUE(queue.Reshape(kSize, gfx::ColorSpace(), gfx::BufferFormat::RGBA_8888));
    gpu::SyncToken token;
    queue.GetCurrentBuffer(&token, nullptr);
    queue.SwapBuffers(gfx::Rect());
    queue.PageFlipComplete(gfx::GpuFenceHandle());
    // One buffer is on screen and one is current, so two images are live before the Reshape under
    // test.
    const gpu::Mailbox current = queue.GetCurrentBuffer(&token, nullptr);

    EXPECT_EQ(queue.Reshape(c.size, c.color_space, c.format), c.freed);
    EXPECT_EQ(sii.live.size(), c.freed ? 0u : 2u);
    EXPECT_EQ(queue.allocated_count(), sii.live.size());
    // After a change the current buffer is gone, so this call creates a third image; otherwise it
    // returns the same one.
    const gpu::Mailbox next = queue.GetCurrentBuffer(&token, nullptr);
    EXPECT_EQ(next == current, !c.freed);
    EXPECT_EQ(sii.create_calls, c.freed ? 3 : 2);
    EXPECT_EQ(sii.last_size, c.size);
  }
}

// A swap with no current buffer queues a null entry. Without it the first flip would put `drawn`
// on screen one flip early.
TEST_F(BufferQueueTest, SwapWithoutBufferKeepsPageFlipsMatched) {
  queue_->SwapBuffers(gfx::Rect());  // Nothing drawn.
  const gpu::Mailbox drawn = DrawAndSwap(gfx::Rect());
  queue_->PageFlipComplete(gfx::GpuFenceHandle());  // The empty swap.
  EXPECT_EQ(queue_->CurrentBufferDamage(), gfx::Rect(kSize));
  const gpu::Mailbox other = DrawAndSwap(gfx::Rect());
  EXPECT_NE(other, drawn) << "`drawn` is still waiting to be shown";
  queue_->PageFlipComplete(gfx::GpuFenceHandle());  // `drawn` on screen.
  queue_->PageFlipComplete(gfx::GpuFenceHandle());  // `other` on screen, `drawn` free.
  EXPECT_EQ(Current(), drawn);
}

TEST_F(BufferQueueTest, SwapAfterFreeingInFlightBuffers) {
  DrawAndSwap(gfx::Rect(0, 0, 1, 1));
  DrawAndSwap(gfx::Rect(0, 0, 1, 1));
  queue_->FreeAllSurfaces();
  EXPECT_TRUE(sii_.live.empty());
  EXPECT_EQ(queue_->allocated_count(), 0u);
  // The freed buffers' entries are still in flight and must be skipped.
  const gpu::Mailbox fresh = DrawAndSwap(gfx::Rect(2, 2, 1, 1));
  queue_->PageFlipComplete(gfx::GpuFenceHandle());
  queue_->PageFlipComplete(gfx::GpuFenceHandle());
  queue_->PageFlipComplete(gfx::GpuFenceHandle());  // `fresh` on screen.
  const gpu::Mailbox next = DrawAndSwap(gfx::Rect());
  EXPECT_NE(next, fresh);
  queue_->PageFlipComplete(gfx::GpuFenceHandle());  // `fresh` free.
  EXPECT_EQ(Current(), fresh);
  EXPECT_EQ(queue_->allocated_count(), 2u);
}

TEST_F(BufferQueueTest, FreeAllUsesOneProviderToken) {
  for (int i = 0; i < 4; ++i)
    DrawAndSwap(gfx::Rect());
  for (int i = 0; i < 4; ++i)
    queue_->PageFlipComplete(gfx::GpuFenceHandle());  // One on screen, three free.
  DrawAndSwap(gfx::Rect());                           // In flight.
  Current();                                          // Current; one stays free.
  // The fixture's Reshape has already used the provider, so the count is compared with its value
  // here rather than with zero.
  const int calls_before = provider_.calls;
  queue_->FreeAllSurfaces();
  EXPECT_EQ(provider_.calls, calls_before + 1);
  // Four images cover all stages: one displayed, one in flight, one current and one free.
  ASSERT_EQ(sii_.destroy_tokens.size(), 4u);
  for (const gpu::SyncToken& token : sii_.destroy_tokens)
    EXPECT_EQ(token, MakeToken(99));
}

// Leaves one buffer on screen, one in flight and one current when the queue goes away.
TEST_F(BufferQueueTest, DestructionFreesEveryBuffer) {
  DrawAndSwap(gfx::Rect());
  queue_->PageFlipComplete(gfx::GpuFenceHandle());
  DrawAndSwap(gfx::Rect());
  Current();
  queue_.reset();
  EXPECT_TRUE(sii_.live.empty());
}

TEST_F(BufferQueueTest, FailedCreationLeavesNoCurrentBuffer) {
  sii_.fail_creation = true;
  EXPECT_TRUE(Current().IsZero());
  EXPECT_EQ(queue_->allocated_count(), 0u);
  EXPECT_EQ(queue_->CurrentBufferDamage(), gfx::Rect(kSize));
  // The failed frame still swaps and flips, passing a null entry through the queue, and the later
  // creation must be unaffected.
  queue_->SwapBuffers(gfx::Rect());
  queue_->PageFlipComplete(gfx::GpuFenceHandle());
  sii_.fail_creation = false;
  EXPECT_FALSE(Current().IsZero());
}

// Uses a plain TEST because the fixture's constructor calls Reshape, which would set the format
// that the CHECK in GetNextSurface requires.
TEST(BufferQueueDeathTest, BufferBeforeFormatEndsTheProcess) {
  FakeSharedImageInterface sii;
  BufferQueue queue(&sii, nullptr);
  gpu::SyncToken token;
  EXPECT_DEATH(queue.GetCurrentBuffer(&token, nullptr), "");
}

}  // namespace
}  // namespace loom
