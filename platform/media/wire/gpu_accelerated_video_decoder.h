/*
 * Defines the calls between a hardware video decoder in the GPU process and its client, which
 * travel over in-process pipes. A client asks the provider for a decoder, passing the receiving
 * end for its decoder calls and the remote end through which it will hear back. Input goes in
 * through Decode; when the decoder asks for picture buffers, the client assigns textures, receives
 * pictures in them and hands the buffers back for reuse.
 */
#ifndef PLATFORM_MEDIA_WIRE_GPU_ACCELERATED_VIDEO_DECODER_H_
#define PLATFORM_MEDIA_WIRE_GPU_ACCELERATED_VIDEO_DECODER_H_

#include <cstdint>
#include <vector>

#include "platform/base/callback.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/media/base/overlay_info.h"
#include "platform/media/base/video_types.h"
#include "platform/media/video/bitstream_buffer.h"
#include "platform/media/video/video_decode_accelerator.h"
#include "platform/media/wire/in_process_pipe.h"

namespace media::wire {

// The textures a client gives one picture buffer.
struct PictureBufferAssignment {
  // The id by which later calls, such as ReusePictureBuffer and OnPictureReady, refer to this
  // buffer.
  int32_t buffer_id = 0;
  std::vector<uint32_t> texture_ids;
};

struct PictureReadyParams {
  int32_t picture_buffer_id = 0;
  // Names the input buffer the picture came from, whereas `picture_buffer_id` names the output it
  // was decoded into.
  int32_t bitstream_buffer_id = 0;
  gfx::Rect visible_rect;
  gfx::ColorSpace color_space;
  bool allow_overlay = false;
  bool read_lock_fences_enabled = false;
  bool size_changed = false;
  bool surface_texture = false;
  bool wants_promotion_hint = false;
};

// A hardware decoder in the GPU process, as its client drives it.
class GpuAcceleratedVideoDecoder {
 public:
  // TakeAs passes this name when it takes a generic request's endpoint, so it must differ from
  // that of every other interface requested in this way.
  static constexpr char kName[] = "media.wire.GpuAcceleratedVideoDecoder";

  virtual ~GpuAcceleratedVideoDecoder() = default;
  virtual void Decode(BitstreamBuffer buffer) = 0;
  virtual void AssignPictureBuffers(std::vector<PictureBufferAssignment> assignments) = 0;
  virtual void ReusePictureBuffer(int32_t picture_buffer_id) = 0;
  // Completion is reported through `reply`, as it is for Reset; the client interface has no call
  // for either.
  virtual void Flush(base::OnceClosure reply) = 0;
  virtual void Reset(base::OnceClosure reply) = 0;
  virtual void SetOverlayInfo(const OverlayInfo& overlay_info) = 0;
};

// What the decoder tells its client.
class GpuAcceleratedVideoDecoderClient {
 public:
  virtual ~GpuAcceleratedVideoDecoderClient() = default;
  // Separate from the `reply` of CreateAcceleratedVideoDecoder, so a client has two results to
  // handle.
  virtual void OnInitializationComplete(bool success) = 0;
  virtual void OnBitstreamBufferProcessed(int32_t bitstream_buffer_id) = 0;
  // The client answers with AssignPictureBuffers. Unlike VideoDecodeAccelerator::Client, this
  // interface has no variant that carries a visible rect.
  virtual void OnProvidePictureBuffers(uint32_t requested_num_of_buffers,
                                       VideoPixelFormat format, uint32_t textures_per_buffer,
                                       const gfx::Size& dimensions, uint32_t texture_target) = 0;
  virtual void OnPictureReady(const PictureReadyParams& params) = 0;
  virtual void OnDismissPictureBuffer(int32_t picture_buffer_id) = 0;
  virtual void OnError(uint32_t error) = 0;
};

// Made through a command buffer of a GPU channel: creates decoders on that command buffer.
class GpuAcceleratedVideoDecoderProvider {
 public:
  static constexpr char kName[] = "media.wire.GpuAcceleratedVideoDecoderProvider";

  virtual ~GpuAcceleratedVideoDecoderProvider() = default;
  // Both pipe ends are move-only in use: once passed on, the receiver is bound by the decoder's
  // side, and calls sent before that wait in the pipe.
  virtual void CreateAcceleratedVideoDecoder(
      const VideoDecodeAccelerator::Config& config,
      PendingReceiver<GpuAcceleratedVideoDecoder> receiver,
      PendingRemote<GpuAcceleratedVideoDecoderClient> client,
      base::OnceCallback<void(bool)> reply) = 0;
};

}  // namespace media::wire

#endif  // PLATFORM_MEDIA_WIRE_GPU_ACCELERATED_VIDEO_DECODER_H_
