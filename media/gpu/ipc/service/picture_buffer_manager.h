#ifndef MEDIA_GPU_IPC_SERVICE_PICTURE_BUFFER_MANAGER_H_
#define MEDIA_GPU_IPC_SERVICE_PICTURE_BUFFER_MANAGER_H_

#include <cstdint>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/sequenced_task_runner.h"
#include "platform/base/time/time.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/size.h"
#include "platform/media/base/video_frame.h"
#include "platform/media/base/video_types.h"
#include "platform/media/gpu/command_buffer_helper.h"
#include "platform/media/video/picture.h"

namespace media {

// The picture buffers a hardware decoder decodes into, and the video frames made of them. A
// buffer goes back to the decoder once every frame of it was released and the consumer's sync
// token passed; a dismissed buffer is destroyed once nothing uses it. Used from the decoder's
// parent thread and the GPU thread; frames may be released anywhere.
class PictureBufferManager : public base::RefCountedThreadSafe<PictureBufferManager> {
 public:
  static constexpr bool kRefCountStartsAtOne = true;
  using ReusePictureBufferCB = base::RepeatingCallback<void(int32_t picture_buffer_id)>;

  static base::scoped_refptr<PictureBufferManager> Create(ReusePictureBufferCB reuse_callback);

  PictureBufferManager(const PictureBufferManager&) = delete;
  PictureBufferManager& operator=(const PictureBufferManager&) = delete;

  // On the GPU thread, before any buffer is created.
  virtual void Initialize(base::scoped_refptr<base::SequencedTaskRunner> gpu_task_runner,
                          base::scoped_refptr<CommandBufferHelper> command_buffer_helper) = 0;
  // Whether some buffer the decoder owns is not in a live frame.
  virtual bool CanReadWithoutWaiting() const = 0;
  // On the GPU thread. With `allocation_mode` 1 the manager makes a texture per plane; empty
  // when the context cannot be made current.
  virtual std::vector<PictureBuffer> CreatePictureBuffers(uint32_t count,
                                                          VideoPixelFormat pixel_format,
                                                          uint32_t planes,
                                                          const gfx::Size& texture_size,
                                                          uint32_t texture_target,
                                                          uint32_t allocation_mode) = 0;
  // False for an unknown or already dismissed buffer.
  [[nodiscard]] virtual bool DismissPictureBuffer(int32_t picture_buffer_id) = 0;
  virtual void DismissAllPictureBuffers() = 0;
  // On the parent thread. Null for an unknown or dismissed buffer, or when no frame can be made.
  virtual base::scoped_refptr<VideoFrame> CreateVideoFrame(const Picture& picture,
                                                           base::TimeDelta timestamp,
                                                           const gfx::Rect& visible_rect,
                                                           const gfx::Size& natural_size) = 0;

 protected:
  PictureBufferManager() = default;
  virtual ~PictureBufferManager() = default;

 private:
  friend class base::RefCountedThreadSafe<PictureBufferManager>;
};

}  // namespace media

#endif  // MEDIA_GPU_IPC_SERVICE_PICTURE_BUFFER_MANAGER_H_
