#ifndef PLATFORM_MEDIA_BASE_VIDEO_DECODER_H_
#define PLATFORM_MEDIA_BASE_VIDEO_DECODER_H_

#include "platform/base/callback.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/media/base/decoder_buffer.h"
#include "platform/media/base/decoder_status.h"
#include "platform/media/base/video_decoder_config.h"

namespace media {

class CdmContext;
class VideoFrame;

// Why a decoder is waiting for something outside it.
enum class WaitingReason {
  kNoCdm,
  kNoDecryptionKey,
  kDecoderStateLost,
};

// Turns compressed buffers of one stream into video frames. Called on one sequence; every
// callback runs on it.
class VideoDecoder {
 public:
  using InitCB = base::OnceCallback<void(DecoderStatus)>;
  using OutputCB = base::RepeatingCallback<void(base::scoped_refptr<VideoFrame>)>;
  using DecodeCB = base::OnceCallback<void(DecoderStatus)>;
  using WaitingCB = base::RepeatingCallback<void(WaitingReason)>;

  virtual ~VideoDecoder() = default;

  virtual bool IsPlatformDecoder() const { return false; }
  virtual bool SupportsDecryption() const { return false; }
  // Starts or restarts decoding `config`; `init_cb` answers. Frames go to `output_cb`.
  virtual void Initialize(const VideoDecoderConfig& config, bool low_delay, CdmContext* cdm_context,
                          InitCB init_cb, const OutputCB& output_cb,
                          const WaitingCB& waiting_cb) = 0;
  // `decode_cb` answers once the buffer is consumed; the end-of-stream buffer answers once
  // every frame before it was output.
  virtual void Decode(base::scoped_refptr<DecoderBuffer> buffer, DecodeCB decode_cb) = 0;
  // Drops every pending decode (each answered as aborted), then runs `closure`.
  virtual void Reset(base::OnceClosure closure) = 0;
  // Whether buffers must be converted from the container's form to the stream's.
  virtual bool NeedsStreamConversion() const { return false; }
  // Whether a decode can complete without a frame being released first.
  virtual bool CanReadWithoutWaiting() const { return true; }
  virtual int MaxDecodeRequests() const { return 1; }
  virtual int DecoderTypeId() const = 0;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_BASE_VIDEO_DECODER_H_
