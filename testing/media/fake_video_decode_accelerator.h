#ifndef TESTING_MEDIA_FAKE_VIDEO_DECODE_ACCELERATOR_H_
#define TESTING_MEDIA_FAKE_VIDEO_DECODE_ACCELERATOR_H_

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "platform/base/memory/weak_ptr.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/media/video/video_decode_accelerator.h"

namespace media {

// A decoder whose "bitstream" is a colour: the first four bytes of each buffer, read as a
// little-endian 32-bit ARGB value, fill the whole picture it decodes into. It asks for picture
// buffers at the first decode, decodes a buffer once a picture buffer is free, and reports on
// the sequence that initialised it, or, for buffers decoded on the sequence it accepted in
// TryToSetupDecodeOnSeparateSequence, on that sequence. A buffer of fewer than four bytes is
// an unreadable-input error.
class FakeVideoDecodeAccelerator : public VideoDecodeAccelerator {
 public:
  struct Options {
    gfx::Size picture_size{16, 8};
    uint32_t picture_buffer_count = 3;
    VideoPixelFormat pixel_format = PIXEL_FORMAT_ARGB;
    uint32_t texture_target = 0x0DE1;  // GL_TEXTURE_2D
    bool accept_decode_on_other_sequence = false;
    // Pictures that name no visible rect, as some decoders leave it to the configuration.
    bool empty_visible_rect = false;
  };

  explicit FakeVideoDecodeAccelerator(const Options& options);
  ~FakeVideoDecodeAccelerator() override;

  bool Initialize(const Config& config, Client* client) override;
  void Decode(BitstreamBuffer bitstream_buffer) override;
  void Decode(base::scoped_refptr<DecoderBuffer> buffer, int32_t bitstream_id) override;
  void AssignPictureBuffers(const std::vector<PictureBuffer>& buffers) override;
  void ReusePictureBuffer(int32_t picture_buffer_id) override;
  void Flush() override;
  void Reset() override;
  void SetOverlayInfo(const OverlayInfo& overlay_info) override;
  bool TryToSetupDecodeOnSeparateSequence(
      const base::WeakPtr<Client>& decode_client,
      const base::scoped_refptr<base::SequencedTaskRunner>& decode_task_runner) override;

  // The pixels last decoded into the picture buffer, row by row; empty before the first.
  std::vector<uint32_t> PicturePixels(int32_t picture_buffer_id) const;
  OverlayInfo overlay_info() const;
  const Config& config() const { return config_; }

 private:
  struct PendingDecode {
    int32_t bitstream_id;
    uint32_t color;
  };

  void Enqueue(int32_t bitstream_id, const uint8_t* data, size_t size);
  // Decodes what it can into free picture buffers. Called with `lock_` held.
  void DecodePendingLocked();
  void ReportPicture(int32_t picture_buffer_id, int32_t bitstream_id);
  void PostToClient(void (FakeVideoDecodeAccelerator::*step)());
  void RequestPictureBuffers();
  void ReportFlushDone();
  void ReportResetDone();
  void ReportUnreadableInput();
  void ReportPictureOnMain(Picture picture);
  void ReportEndOfBitstreamOnMain(int32_t bitstream_id);

  const Options options_;
  Config config_;
  Client* client_ = nullptr;
  base::scoped_refptr<base::SequencedTaskRunner> main_task_runner_;
  base::WeakPtr<Client> decode_client_;
  base::scoped_refptr<base::SequencedTaskRunner> decode_task_runner_;

  mutable base::Lock lock_;
  bool picture_buffers_requested_ = false;
  std::deque<PendingDecode> pending_;
  std::deque<int32_t> free_picture_buffers_;
  std::map<int32_t, std::vector<uint32_t>> pixels_;
  bool flush_pending_ = false;
  OverlayInfo overlay_info_;

  base::WeakPtr<FakeVideoDecodeAccelerator> weak_this_;
  base::WeakPtrFactory<FakeVideoDecodeAccelerator> weak_factory_{this};
};

}  // namespace media

#endif  // TESTING_MEDIA_FAKE_VIDEO_DECODE_ACCELERATOR_H_
