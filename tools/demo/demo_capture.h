#ifndef TOOLS_DEMO_DEMO_CAPTURE_H_
#define TOOLS_DEMO_DEMO_CAPTURE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loom/privileged/wire/frame_sink_manager.weft.h"
#include "loom/privileged/wire/frame_sink_video_capture.weft.h"
#include "platform/base/time/time.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/size.h"
#include "platform/skia/sk_color.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "tools/demo/demo_image.h"

namespace loom::demo {

// How the browser asks for captured frames: I420 in shared memory, or NV12 in GPU memory
// buffers.
enum class DemoCaptureFormat { kI420, kNv12 };

// One captured frame as the consumer received it: tightly packed planes of `size`, NV12's
// interleaved chroma split into `u` and `v`.
struct CapturedFrame {
  gfx::Size size;
  gfx::Rect content_rect;
  std::vector<uint8_t> y;
  std::vector<uint8_t> u;
  std::vector<uint8_t> v;

  // The frame in the layout of `Image`, converted from limited-range BT.709.
  Image ToImage() const;
};

// The browser's capture of the display's root sink: I420 or NV12 at up to 60 frames a second, at
// the display's size, with a cursor drawn over it as an overlay. Lives on the browser thread.
class DemoCapture : public wire::FrameSinkVideoConsumer {
 public:
  using CaptureCallback = std::function<void(int capture_index, const Image& image)>;

  // The cursor: a square of this colour, at these bounds relative to the captured frame. Its
  // image comes without a colour space, so it is taken as linear light; full and empty
  // channels keep their values through the conversion into the frame's colour space.
  static constexpr SkColor kCursorColor = SkColorSetARGB(255, 255, 0, 255);
  static gfx::RectF CursorBounds() { return gfx::RectF(0.5f, 0.5f, 0.05f, 0.05f); }

  // Every `every`th captured frame goes to `on_capture` (never when 0).
  DemoCapture(DemoCaptureFormat format, int every, CaptureCallback on_capture);
  DemoCapture(const DemoCapture&) = delete;
  DemoCapture& operator=(const DemoCapture&) = delete;
  ~DemoCapture() override;

  void Start(wire::FrameSinkManager* manager, const FrameSinkId& root_id, const gfx::Size& size);

  int frames() const { return frames_; }
  const CapturedFrame& last_frame() const { return last_frame_; }
  // When the capture of the last frame received began; null before the first.
  base::TimeTicks last_frame_began() const { return last_frame_began_; }
  // Asks for a frame of what the display shows now, changed or not.
  void RequestRefreshFrame();

  // wire::FrameSinkVideoConsumer:
  void OnFrameCaptured(
      media::wire::VideoBufferHandle buffer, media::wire::VideoFrameInfo info,
      gfx::Rect content_rect,
      weft::PendingRemote<wire::FrameSinkVideoConsumerFrameCallbacks> callbacks) override;
  void OnFrameWithEmptyRegion() override {}
  void OnStopped() override {}
  void OnLog(std::string message) override {}

 private:
  // Fill `last_frame_` from the delivered buffer; false when it does not hold such a frame.
  [[nodiscard]] bool ReadI420(media::wire::VideoBufferHandle& buffer, const gfx::Size& size);
  [[nodiscard]] bool ReadNv12(media::wire::VideoBufferHandle& buffer, const gfx::Size& size);

  const DemoCaptureFormat format_;
  const int every_;
  const CaptureCallback on_capture_;
  weft::Remote<wire::FrameSinkVideoCapturer> capturer_;
  weft::Remote<wire::FrameSinkVideoCaptureOverlay> cursor_;
  weft::Receiver<wire::FrameSinkVideoConsumer> receiver_{this};
  int frames_ = 0;
  CapturedFrame last_frame_;
  base::TimeTicks last_frame_began_;
};

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_CAPTURE_H_
