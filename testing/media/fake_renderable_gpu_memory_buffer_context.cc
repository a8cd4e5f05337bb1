/*
 * Makes fake buffers and made-up mailboxes instead of GPU resources, and notes each step in the
 * shared record. No image stands behind a mailbox, so a test finds leaks by comparing the created
 * list with the destroyed one.
 */
#include "testing/media/fake_renderable_gpu_memory_buffer_context.h"

#include <utility>

#include "testing/media/fake_gpu_memory_buffer.h"

namespace media {

FakeRenderableGpuMemoryBufferContext::FakeRenderableGpuMemoryBufferContext(
    std::shared_ptr<Record> record)
    : record_(std::move(record)) {}

FakeRenderableGpuMemoryBufferContext::~FakeRenderableGpuMemoryBufferContext() = default;

std::unique_ptr<gfx::GpuMemoryBuffer> FakeRenderableGpuMemoryBufferContext::CreateGpuMemoryBuffer(
    const gfx::Size& size, gfx::BufferFormat format, gfx::BufferUsage /*usage*/) {
  // A lost context returns before the count goes up, so failures use no number; the first buffer
  // made gets 1.
  if (record_->lost) return nullptr;
  return FakeGpuMemoryBuffer::Create(size, format, ++record_->buffers_allocated);
}

void FakeRenderableGpuMemoryBufferContext::CreateSharedImage(
    gfx::GpuMemoryBuffer* /*buffer*/, gfx::BufferPlane /*plane*/,
    const gfx::ColorSpace& /*color_space*/, GrSurfaceOrigin /*surface_origin*/,
    SkAlphaType /*alpha_type*/, uint32_t /*usage*/, gpu::Mailbox& mailbox,
    gpu::SyncToken& sync_token) {
  mailbox = gpu::Mailbox::GenerateForSharedImage();
  // The release count rises by one per image, so no two images of this context share a sync token.
  sync_token = gpu::SyncToken(gpu::CommandBufferNamespace::kInProcess,
                              gpu::CommandBufferId::FromUnsafeValue(1), next_release_++);
  record_->created.push_back(mailbox);
}

void FakeRenderableGpuMemoryBufferContext::DestroySharedImage(const gpu::SyncToken& /*sync_token*/,
                                                              const gpu::Mailbox& mailbox) {
  record_->destroyed.push_back(mailbox);
}

}  // namespace media
