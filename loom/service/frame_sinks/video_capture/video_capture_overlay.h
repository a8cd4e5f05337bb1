#ifndef LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_VIDEO_CAPTURE_OVERLAY_H_
#define LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_VIDEO_CAPTURE_OVERLAY_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loom/privileged/wire/frame_sink_video_capture.weft.h"
#include "loom/service/service_export.h"
#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/point.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/size.h"
#include "platform/media/base/video_frame.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/receiver.h"

namespace loom {

// An image sprite (typically a mouse cursor) drawn onto the frames of one capturer. It keeps
// the image and its bounds as fractions of the captured frame, tells its frame source which
// source area changes, and makes the renderers that blend the sprite into frames in shared
// memory. Compositor thread only.
class LOOM_SERVICE_EXPORT VideoCaptureOverlay : public wire::FrameSinkVideoCaptureOverlay {
 public:
  // What the overlay needs of its owner.
  class FrameSource {
   public:
    virtual gfx::Size GetSourceSize() = 0;
    virtual void InvalidateRect(const gfx::Rect& rect) = 0;
    virtual void RefreshNow() = 0;
    // Destroys `overlay`.
    virtual void OnOverlayConnectionLost(VideoCaptureOverlay* overlay) = 0;

   protected:
    virtual ~FrameSource() = default;
  };

  struct CapturedFrameProperties {
    gfx::Rect frame_region;
    gfx::Rect capture_region;
    gfx::Rect content_rect;
    media::VideoPixelFormat format = media::PIXEL_FORMAT_UNKNOWN;
    std::string ToString() const;
  };

  struct BlendInformation {
    // The part of the image to draw, in image pixels.
    gfx::Rect src_rect;
    // The visible part of the sprite, relative to the origin of `dst_rect_in_content`.
    gfx::Rect src_rect_in_content;
    // The whole sprite in video-frame coordinates, before clipping to the content rect.
    gfx::Rect dst_rect_in_content;
    std::string ToString() const;
  };

  using OnceRenderer = base::OnceCallback<void(media::VideoFrame*)>;

  // The image prepared for one destination size and frame format, converted into the colour
  // space of the frames it is blended into.
  class LOOM_SERVICE_EXPORT Sprite : public base::RefCounted<Sprite> {
   public:
    Sprite(const SkBitmap& image, const gfx::Size& size, media::VideoPixelFormat format);
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    const gfx::Size& size() const { return size_; }
    media::VideoPixelFormat format() const { return format_; }
    // Whether the prepared image exists (it does not when its memory could not be had).
    bool has_transformed_image_for_testing() const { return transformed_image_ != nullptr; }

    // Blends the sprite, from `src_origin` of it, into `dst_rect` of `frame`.
    void Blend(const gfx::Point& src_origin, const gfx::Rect& dst_rect, media::VideoFrame* frame);

   private:
    friend class base::RefCounted<Sprite>;
    ~Sprite();

    void TransformImage();

    SkBitmap image_;
    const gfx::Size size_;
    const media::VideoPixelFormat format_;
    gfx::ColorSpace color_space_;
    std::unique_ptr<float[]> transformed_image_;
  };

  // `frame_source` outlives the overlay.
  VideoCaptureOverlay(FrameSource* frame_source,
                      weft::PendingReceiver<wire::FrameSinkVideoCaptureOverlay> receiver);
  VideoCaptureOverlay(const VideoCaptureOverlay&) = delete;
  VideoCaptureOverlay& operator=(const VideoCaptureOverlay&) = delete;
  ~VideoCaptureOverlay() override;

  // wire::FrameSinkVideoCaptureOverlay:
  void SetImageAndBounds(SkBitmap image, gfx::RectF bounds) override;
  void SetBounds(gfx::RectF bounds) override;

  // The area of the source the sprite covers, in source pixels.
  gfx::Rect ComputeSourceMutationRect() const;
  std::optional<BlendInformation> CalculateBlendInformation(
      const CapturedFrameProperties& properties) const;
  // Null when the sprite does not show in the frame.
  OnceRenderer MakeRenderer(const CapturedFrameProperties& properties);
  // Runs the renderers of `overlays` in list order; null when none draws.
  static OnceRenderer MakeCombinedRenderer(const std::vector<VideoCaptureOverlay*>& overlays,
                                           const CapturedFrameProperties& properties);

  const SkBitmap& image() const { return image_; }
  const gfx::RectF& bounds() const { return bounds_; }
  const Sprite* sprite_for_testing() const { return sprite_.get(); }

 private:
  // Invalidates `old_area` and the present area, then refreshes, unless both are empty.
  void InvalidateAndRefresh(const gfx::Rect& old_area);

  SEQUENCE_CHECKER(sequence_checker_);
  FrameSource* const frame_source_;
  weft::Receiver<wire::FrameSinkVideoCaptureOverlay> receiver_{this};
  SkBitmap image_;
  gfx::RectF bounds_;
  base::scoped_refptr<Sprite> sprite_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_VIDEO_CAPTURE_VIDEO_CAPTURE_OVERLAY_H_
