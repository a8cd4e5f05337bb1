/*
 * Supplies the fallback behaviour of the decoder interface and its client, so that an
 * implementation overrides only the optional calls it supports. The defaults ignore overlay
 * information, decline a separate decode sequence and offer the client's helpers as null.
 */
#include "platform/media/video/video_decode_accelerator.h"

namespace media {

namespace {
constexpr uint32_t kGlRgba = 0x1908;
}  // namespace

VideoDecodeAccelerator::Capabilities::Capabilities() = default;
VideoDecodeAccelerator::Capabilities::Capabilities(const Capabilities&) = default;
VideoDecodeAccelerator::Capabilities& VideoDecodeAccelerator::Capabilities::operator=(
    const Capabilities&) = default;
VideoDecodeAccelerator::Capabilities::~Capabilities() = default;

VideoDecodeAccelerator::Config::Config() = default;
VideoDecodeAccelerator::Config::Config(const Config&) = default;
VideoDecodeAccelerator::Config& VideoDecodeAccelerator::Config::operator=(const Config&) = default;
VideoDecodeAccelerator::Config::~Config() = default;

void VideoDecodeAccelerator::Client::ProvidePictureBuffersWithVisibleRect(
    uint32_t requested_num_of_buffers, VideoPixelFormat format, uint32_t textures_per_buffer,
    const gfx::Size& dimensions, const gfx::Rect& /*visible_rect*/, uint32_t texture_target) {
  // The visible rect is dropped here; a client that needs it must override this method.
  ProvidePictureBuffers(requested_num_of_buffers, format, textures_per_buffer, dimensions,
                        texture_target);
}

// Null unless a client overrides it, so a decoder must check before use.
gpu::SharedImageStub* VideoDecodeAccelerator::Client::GetSharedImageStub() const { return nullptr; }

CommandBufferHelper* VideoDecodeAccelerator::Client::GetCommandBufferHelper() const {
  return nullptr;
}

VideoDecodeAccelerator::~VideoDecodeAccelerator() = default;

void VideoDecodeAccelerator::SetOverlayInfo(const OverlayInfo& /*overlay_info*/) {}

// Requires a decoder allocated with new, and the caller must not touch it afterwards. The
// default_delete specialisation in the header leads here, so a unique_ptr must not be combined
// with a direct call.
void VideoDecodeAccelerator::Destroy() { delete this; }

bool VideoDecodeAccelerator::TryToSetupDecodeOnSeparateSequence(
    const base::WeakPtr<Client>& /*decode_client*/,
    const base::scoped_refptr<base::SequencedTaskRunner>& /*decode_task_runner*/) {
  // After this answer, Decode must stay on the thread of the GPU context.
  return false;
}

uint32_t VideoDecodeAccelerator::GetSurfaceInternalFormat() const { return kGlRgba; }

VideoDecodeAccelerator::TextureAllocationMode
VideoDecodeAccelerator::GetSharedImageTextureAllocationMode() const {
  return TextureAllocationMode::kAllocateGLTextures;
}

}  // namespace media
