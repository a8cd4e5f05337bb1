#ifndef PLATFORM_MEDIA_VIDEO_VIDEO_DECODE_ACCELERATOR_H_
#define PLATFORM_MEDIA_VIDEO_VIDEO_DECODE_ACCELERATOR_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/hdr_metadata.h"
#include "platform/media/base/decoder_buffer.h"
#include "platform/media/base/decoder_status.h"
#include "platform/media/base/overlay_info.h"
#include "platform/media/base/video_codecs.h"
#include "platform/media/base/video_color_space.h"
#include "platform/media/base/video_types.h"
#include "platform/media/video/bitstream_buffer.h"
#include "platform/media/video/picture.h"

namespace gpu {
class SharedImageStub;
}  // namespace gpu

namespace media {

class CommandBufferHelper;

// A hardware video decoder. It is created and initialised on the thread of its GPU context,
// takes every call there (decoding also on the sequence it accepted with
// TryToSetupDecodeOnSeparateSequence) and calls its client back there, except that pictures
// and ends of bitstream buffers decoded on that other sequence are reported on it.
class LOOM_PLATFORM_EXPORT VideoDecodeAccelerator {
 public:
  enum Error {
    ILLEGAL_STATE = 1,
    INVALID_ARGUMENT = 2,
    UNREADABLE_INPUT = 3,
    PLATFORM_FAILURE = 4,
  };

  // Who allocates the textures of picture buffers.
  enum class TextureAllocationMode {
    kDoNotAllocateGLTextures = 0,
    kAllocateGLTextures = 1,
  };

  struct SupportedProfile {
    VideoCodecProfile profile = VIDEO_CODEC_PROFILE_UNKNOWN;
    gfx::Size min_resolution;
    gfx::Size max_resolution;
    bool encrypted_only = false;

    friend bool operator==(const SupportedProfile&, const SupportedProfile&) = default;
  };
  using SupportedProfiles = std::vector<SupportedProfile>;

  struct Capabilities {
    Capabilities();
    Capabilities(const Capabilities&);
    Capabilities& operator=(const Capabilities&);
    ~Capabilities();

    SupportedProfiles supported_profiles;
    uint32_t flags = 0;
  };

  struct Config {
    enum class OutputMode {
      // The decoder asks for picture buffers and decodes into them.
      kAllocate = 0,
      // The client hands in its own output buffers.
      kImport = 1,
    };

    Config();
    Config(const Config&);
    Config& operator=(const Config&);
    ~Config();

    OutputMode output_mode = OutputMode::kAllocate;
    VideoCodecProfile profile = VIDEO_CODEC_PROFILE_UNKNOWN;
    EncryptionScheme encryption_scheme = EncryptionScheme::kUnencrypted;
    // Initialize may answer later, through NotifyInitializationDone.
    bool is_deferred_initialization_allowed = false;
    gfx::Size initial_expected_coded_size;
    VideoColorSpace container_color_space;
    gfx::ColorSpace target_color_space;
    std::optional<gfx::HDRMetadata> hdr_metadata;
  };

  class Client {
   public:
    // Only when initialisation was deferred.
    virtual void NotifyInitializationDone(DecoderStatus status) = 0;
    virtual void ProvidePictureBuffers(uint32_t requested_num_of_buffers, VideoPixelFormat format,
                                       uint32_t textures_per_buffer, const gfx::Size& dimensions,
                                       uint32_t texture_target) = 0;
    virtual void ProvidePictureBuffersWithVisibleRect(
        uint32_t requested_num_of_buffers, VideoPixelFormat format, uint32_t textures_per_buffer,
        const gfx::Size& dimensions, const gfx::Rect& visible_rect, uint32_t texture_target);
    virtual void DismissPictureBuffer(int32_t picture_buffer_id) = 0;
    virtual void PictureReady(const Picture& picture) = 0;
    virtual void NotifyEndOfBitstreamBuffer(int32_t bitstream_buffer_id) = 0;
    virtual void NotifyFlushDone() = 0;
    virtual void NotifyResetDone() = 0;
    virtual void NotifyError(Error error) = 0;
    virtual gpu::SharedImageStub* GetSharedImageStub() const;
    virtual CommandBufferHelper* GetCommandBufferHelper() const;

   protected:
    virtual ~Client() = default;
  };

  virtual ~VideoDecodeAccelerator();

  // Whether decoding `config` can start; `client` must outlive the decoder.
  virtual bool Initialize(const Config& config, Client* client) = 0;
  virtual void Decode(BitstreamBuffer bitstream_buffer) = 0;
  // The same for a buffer held in memory, named by `bitstream_id`.
  virtual void Decode(base::scoped_refptr<DecoderBuffer> buffer, int32_t bitstream_id) = 0;
  virtual void AssignPictureBuffers(const std::vector<PictureBuffer>& buffers) = 0;
  virtual void ReusePictureBuffer(int32_t picture_buffer_id) = 0;
  // Decodes everything queued, then NotifyFlushDone.
  virtual void Flush() = 0;
  // Drops everything queued, then NotifyResetDone.
  virtual void Reset() = 0;
  virtual void SetOverlayInfo(const OverlayInfo& overlay_info);
  // Ends the decoder; by default deletes it at once. A decoder with work on another sequence
  // may delete itself once that has stopped.
  virtual void Destroy();
  // Whether Decode may be called on `decode_task_runner`; if so the decoder reports the
  // pictures and ends of buffers decoded there to `decode_client` on that sequence.
  virtual bool TryToSetupDecodeOnSeparateSequence(
      const base::WeakPtr<Client>& decode_client,
      const base::scoped_refptr<base::SequencedTaskRunner>& decode_task_runner);
  // The GL internal format of the textures it decodes into.
  virtual uint32_t GetSurfaceInternalFormat() const;
  virtual TextureAllocationMode GetSharedImageTextureAllocationMode() const;
};

}  // namespace media

namespace std {

// Decoders go through Destroy(), which may defer the deletion.
template <>
struct default_delete<media::VideoDecodeAccelerator> {
  constexpr default_delete() noexcept = default;
  // Lets an owner of a particular decoder hand it on as a decoder.
  template <typename Decoder>
  default_delete(const default_delete<Decoder>&) noexcept {}
  void operator()(media::VideoDecodeAccelerator* decoder) const { decoder->Destroy(); }
};

}  // namespace std

#endif  // PLATFORM_MEDIA_VIDEO_VIDEO_DECODE_ACCELERATOR_H_
