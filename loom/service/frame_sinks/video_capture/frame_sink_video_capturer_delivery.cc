// The capturer's copies of its sink into reserved frames, and their delivery to the consumer
// in capture order.

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_impl.h"
#include "loom/service/frame_sinks/video_capture/in_flight_frame_delivery.h"
#include "platform/base/bind.h"
#include "platform/base/metrics/histogram_functions.h"
#include "platform/base/strings/stringprintf.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/copy_output/blit_request.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_util.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "platform/media/base/video_util.h"
#include "platform/weft/self_owned_receiver.h"

namespace loom {

namespace {

// The capture and total duration histograms share these bounds, so their buckets can be compared
// with each other.
constexpr base::TimeDelta kMinHistogramTime = base::Milliseconds(1);
constexpr base::TimeDelta kMaxHistogramTime = base::Seconds(1);
constexpr int kHistogramBuckets = 50;

// Both formats hold one chroma sample per two by two block of pixels, which is why rects in such
// frames are kept on even coordinates.
bool IsYuv(media::VideoPixelFormat format) {
  return format == media::PIXEL_FORMAT_I420 || format == media::PIXEL_FORMAT_NV12;
}

gfx::Vector2d AsVector(const gfx::Size& size) { return gfx::Vector2d(size.width(), size.height()); }

void RecordCaptureDuration(const char* format_name, base::TimeTicks request_time) {
  base::UmaHistogramCustomTimes(
      std::string("Loom.FrameSinkVideoCapturer.") + format_name + ".CaptureDuration",
      base::TimeTicks::Now() - request_time, kMinHistogramTime, kMaxHistogramTime,
      kHistogramBuckets);
}

// The plane strides of `frame` as the consumer log shows them for `format`.
std::string StridesText(media::VideoPixelFormat format, const media::VideoFrame& frame) {
  switch (format) {
    case media::PIXEL_FORMAT_ARGB:
      return base::StringPrintf("strideRGBA:%d", frame.stride(media::VideoFrame::kARGBPlane));
    case media::PIXEL_FORMAT_NV12:
      return base::StringPrintf("strideY:%d StrideUV:%d", frame.stride(media::VideoFrame::kYPlane),
                                frame.stride(media::VideoFrame::kUVPlane));
    case media::PIXEL_FORMAT_I420:
      return base::StringPrintf("strideY:%d StrideU:%d StrideV:%d",
                                frame.stride(media::VideoFrame::kYPlane),
                                frame.stride(media::VideoFrame::kUPlane),
                                frame.stride(media::VideoFrame::kVPlane));
    default:
      return "strides:???";
  }
}

// This is the reverse of the mapping in RequestCopy(), used so that the log can show strides by
// the format of the result.
media::VideoPixelFormat PixelFormatOf(CopyOutputResult::Format format) {
  switch (format) {
    case CopyOutputResult::Format::RGBA:
      return media::PIXEL_FORMAT_ARGB;
    case CopyOutputResult::Format::I420_PLANES:
      return media::PIXEL_FORMAT_I420;
    case CopyOutputResult::Format::NV12_PLANES:
      return media::PIXEL_FORMAT_NV12;
  }
  return media::PIXEL_FORMAT_UNKNOWN;
}

const char* ResultFormatName(const CopyOutputResult& result) {
  switch (result.format()) {
    case CopyOutputResult::Format::RGBA:
      return result.destination() == CopyOutputResult::Destination::kSystemMemory
                 ? "RGBA_Bitmap"
                 : "RGBA_Texture";
    case CopyOutputResult::Format::I420_PLANES:
      return "I420";
    case CopyOutputResult::Format::NV12_PLANES:
      return "NV12";
  }
  return "";
}

// Rounds `value` to an even number in the given direction, within the int range.
int RoundDownToEven(int value) { return value & ~1; }
// The argument is 64 bits wide because an origin plus a length may exceed the int range.
int RoundUpToEven(int64_t value) {
  // Odd values move up by one, negative ones too: 7 becomes 8 and -3 becomes -2. The cap below is
  // itself even, so clamping cannot bring back an odd edge.
  const int64_t rounded = value + (value & 1);
  return static_cast<int>(std::min<int64_t>(rounded, std::numeric_limits<int>::max() & ~1));
}


// Only an output that serves the blit answers with textures: the planes are then in the frame's
// buffer with the overlays drawn. Any other output answers in memory, and the planes must be
// written into the buffer here, or the frame would carry whatever the pool buffer held.
bool BlitWroteFrame(const media::VideoFrame& frame, const CopyOutputResult& result) {
  return frame.HasGpuMemoryBuffer() &&
         result.destination() == CopyOutputResult::Destination::kNativeTextures;
}

// The frame's I420 planes from the content rect's origin.
I420PlanesDestination I420PlanesAt(media::VideoFrame& frame, const gfx::Rect& content) {
  // Chroma planes have half the rows and columns. For content at (10, 6), Y starts 6 strides and
  // 10 bytes in, while U and V start 3 strides and 5 bytes in.
  auto plane = [&](size_t index, int divisor) {
    return frame.GetWritableVisibleData(index) + (content.y() / divisor) * frame.stride(index) +
           content.x() / divisor;
  };
  return {plane(media::VideoFrame::kYPlane, 1), frame.stride(media::VideoFrame::kYPlane),
          plane(media::VideoFrame::kUPlane, 2), frame.stride(media::VideoFrame::kUPlane),
          plane(media::VideoFrame::kVPlane, 2), frame.stride(media::VideoFrame::kVPlane)};
}

bool ReadNV12IntoFrame(const CopyOutputResult& result, const gfx::Rect& content,
                       media::VideoFrame* frame) {
  // The planes are written by the CPU, so a frame that cannot be mapped counts as a failed read.
  if (!frame->IsMappable()) return false;
  const int y_stride = frame->stride(media::VideoFrame::kYPlane);
  const int uv_stride = frame->stride(media::VideoFrame::kUVPlane);
  uint8_t* y = frame->GetWritableVisibleData(media::VideoFrame::kYPlane) +
               static_cast<ptrdiff_t>(content.y()) * y_stride + content.x();
  // U and V bytes alternate in one plane, so a pair of columns takes two bytes: content at (10, 6)
  // starts at row 3, byte 10. Halving and doubling x keeps the start on a U byte.
  uint8_t* uv = frame->GetWritableVisibleData(media::VideoFrame::kUVPlane) +
                static_cast<ptrdiff_t>(content.y() / 2) * uv_stride + (content.x() / 2) * 2;
  return result.ReadNV12Planes(y, y_stride, uv, uv_stride);
}

}  // namespace

gfx::Rect FrameSinkVideoCapturerImpl::ExpandRectToI420SubsampleBoundaries(const gfx::Rect& rect) {
  // The edges move outwards, so no touched pixel is lost: a 4x4 rect at (3, 5) has its right edge
  // at 7 and its bottom at 9, and becomes a 6x6 rect at (2, 4).
  const int left = RoundDownToEven(rect.x());
  const int top = RoundDownToEven(rect.y());
  const int right = RoundUpToEven(static_cast<int64_t>(rect.x()) + rect.width());
  const int bottom = RoundUpToEven(static_cast<int64_t>(rect.y()) + rect.height());
  return gfx::Rect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

gfx::Rect FrameSinkVideoCapturerImpl::ComputeContentRect(const media::VideoFrame& frame) const {
  const gfx::Size source_size = oracle_->source_size();
  if (IsYuv(frame.format()))
    return media::ComputeLetterboxRegionForI420(frame.visible_rect(), source_size);
  const gfx::Rect letterbox = media::ComputeLetterboxRegion(frame.visible_rect(), source_size);
  // A letterbox within one pixel of the visible rect is taken as the full rect, so that rounding
  // of the aspect ratio does not leave a thin black bar.
  return letterbox.ApproximatelyEqual(frame.visible_rect(), 1) ? frame.visible_rect() : letterbox;
}

gfx::Rect FrameSinkVideoCapturerImpl::ComputeUpdateRect(const media::VideoFrame& frame,
                                                        const gfx::Rect& content_rect) {
  // An empty content rect has no scale to map the dirty rect by; its frame is all black.
  if (dirty_rect_ == MaxRect() || frame.visible_rect() != last_frame_visible_rect_ ||
      content_rect.IsEmpty()) {
    last_frame_visible_rect_ = frame.visible_rect();
    return frame.visible_rect();
  }
  // Take a 1280x720 source shown as 640x360 at (0, 60). Dirty 200x100 at (100, 50) scales to
  // 100x50 at (50, 25) and moves to (50, 85). A YUV frame then widens it to 100x52 at (50, 84).
  gfx::Rect update = copy_output::ComputeResultRect(
      dirty_rect_, AsVector(oracle_->source_size()), AsVector(content_rect.size()));
  update.Offset(content_rect.OffsetFromOrigin());
  return IsYuv(frame.format()) ? ExpandRectToI420SubsampleBoundaries(update) : update;
}

void FrameSinkVideoCapturerImpl::StampSubTarget(media::VideoFrame& frame,
                                                const gfx::Rect& capture_region) const {
  media::VideoFrameMetadata& metadata = frame.metadata();
  if (target_ && std::holds_alternative<base::Token>(target_->sub_target)) {
    // The factor was put into the metadata by StampFrame(), which must have run before. With a
    // factor of 2, an 800x600 region at (200, 100) is stamped as 400x300 at (100, 50); without a
    // factor the region is stamped unscaled.
    const double factor = metadata.device_scale_factor.value_or(0.0);
    metadata.region_capture_rect =
        factor == 0.0 ? capture_region
                      : gfx::ScaleToEnclosingRect(capture_region, static_cast<float>(1.0 / factor));
  }
  // The version is stamped for subtree sub-targets as well as tokens, whereas the region rect
  // above is for tokens alone.
  if (target_ && !std::holds_alternative<std::monostate>(target_->sub_target))
    metadata.crop_version = sub_target_version_;
}

void FrameSinkVideoCapturerImpl::CaptureStampedFrame(
    base::scoped_refptr<media::VideoFrame> frame, int64_t capture_frame_number,
    int32_t oracle_frame_number, const gfx::Rect& capture_region, const gfx::Rect& frame_region,
    bool resurrected, float utilization) {
  const gfx::Rect content_rect = ComputeContentRect(*frame);
  // This reads dirty_rect_, so it has to come before the places below that reset it.
  frame->metadata().capture_update_rect = ComputeUpdateRect(*frame, content_rect);
  // The pool generation is recorded now so that MaybeDeliverFrame() can tell later whether the
  // pool was replaced in the meantime.
  CapturedFrame captured{capture_frame_number, oracle_frame_number, content_rect, frame,
                         frame_pool_generation_};
  // A resurrected frame already holds the current content, so it skips the copy. It still goes
  // through the queue, where it waits for earlier captures that are being copied.
  if (resurrected) {
    // The consumer needs no check here, because MaybeCaptureFrame() returned early if none was
    // bound.
    if (log_to_consumer_) {
      consumer_->OnLog(base::StringPrintf(
          "FrameSinkVideoCapturerImpl: Resurrecting frame format=%s frame_coded_size: %s "
          "frame_visible_rect: %s frame_natural_size: %s %s",
          media::VideoPixelFormatToString(frame->format()).c_str(),
          frame->coded_size().ToString().c_str(), frame->visible_rect().ToString().c_str(),
          frame->natural_size().ToString().c_str(),
          StridesText(frame->format(), *frame).c_str()));
    }
    OnFrameReadyForDelivery(std::move(captured));
    return;
  }
  // There is no room for content, so no copy is requested: the whole frame is blacked out and
  // queued at once. The colour space, which otherwise is set when a result is read, has to be set
  // here.
  if (content_rect.IsEmpty()) {
    media::LetterboxVideoFrame(frame.get(), gfx::Rect());
    frame->set_color_space(frame->format() == media::PIXEL_FORMAT_ARGB
                               ? gfx::ColorSpace(gfx::ColorSpace::PrimaryID::kBT709,
                                                 gfx::ColorSpace::TransferID::kSRGB)
                               : kDefaultColorSpace);
    dirty_rect_ = gfx::Rect();
    captured.content_rect = gfx::Rect();
    OnFrameReadyForDelivery(std::move(captured));
    return;
  }
  StampSubTarget(*frame, capture_region);
  // The content version is the one at request time. Damage that arrives while the copy is under
  // way raises the current version, so the finished frame will not pass for up to date in
  // CanResurrectFrame().
  RequestCopy(CaptureRequestProperties{capture_frame_number, oracle_frame_number,
                                       content_version_, content_rect, capture_region,
                                       frame_region, std::move(frame), base::TimeTicks::Now(),
                                       frame_pool_generation_},
              utilization);
}

// The copy is written straight into the frame's Y and UV planes at the content rect; the
// overlays are drawn over it there, each over its whole destination.
BlitRequest FrameSinkVideoCapturerImpl::MakeBlitRequest(
    const CaptureRequestProperties& properties) const {
  TRACE_EVENT0("gpu.capture", "PopulateBlitRequest");
  const media::VideoFrame& frame = *properties.frame;
  // NV12 has two planes, so the third mailbox holder stays empty.
  BlitRequest request(properties.content_rect.origin(),
                      {frame.mailbox_holder(0), frame.mailbox_holder(1), gpu::MailboxHolder()});
  // The format is fixed because RequestCopy() builds a blit request for NV12 frames alone.
  const VideoCaptureOverlay::CapturedFrameProperties overlay_properties{
      properties.frame_region, properties.capture_region, properties.content_rect,
      media::PIXEL_FORMAT_NV12};
  // The overlays are appended in the same order that BlendOverlays() uses, so both ways of drawing
  // stack them alike. One without blend information adds nothing.
  for (VideoCaptureOverlay* overlay : GetOverlaysInOrder()) {
    const std::optional<VideoCaptureOverlay::BlendInformation> blend =
        overlay->CalculateBlendInformation(overlay_properties);
    if (!blend) continue;
    request.AppendBlendBitmap(blend->src_rect, blend->dst_rect_in_content,
                              overlay->image().asImage());
  }
  return request;
}

void FrameSinkVideoCapturerImpl::RequestCopy(CaptureRequestProperties properties,
                                             float utilization) {
  const media::VideoPixelFormat format = properties.frame->format();
  const CopyOutputResult::Format result_format =
      format == media::PIXEL_FORMAT_ARGB   ? CopyOutputResult::Format::RGBA
      : format == media::PIXEL_FORMAT_I420 ? CopyOutputResult::Format::I420_PLANES
                                           : CopyOutputResult::Format::NV12_PLANES;
  // These values are copied out because the properties are moved into the callback below and must
  // not be read afterwards.
  const gfx::Rect capture_region = properties.capture_region;
  const gfx::Size content_size = properties.content_rect.size();
  std::optional<BlitRequest> blit_request;
  // A blit needs both the consumer's preference for GPU buffers and an NV12 frame. Any other
  // combination asks for the result in system memory, and DidCopyFrame() reads it into the frame.
  if (buffer_format_preference_ == wire::BufferFormatPreference::kPreferGpuMemoryBuffer &&
      format == media::PIXEL_FORMAT_NV12) {
    blit_request = MakeBlitRequest(properties);
  }
  // An output that converts in place writes into the frame, which the callback keeps alive.
  std::optional<I420PlanesDestination> i420_destination;
  if (format == media::PIXEL_FORMAT_I420 && properties.frame->IsMappable())
    i420_destination = I420PlanesAt(*properties.frame, properties.content_rect);
  auto request = std::make_unique<CopyOutputRequest>(
      result_format,
      blit_request ? CopyOutputResult::Destination::kNativeTextures
                   : CopyOutputResult::Destination::kSystemMemory,
      base::BindOnce(&FrameSinkVideoCapturerImpl::DidCopyFrame, weak_factory_.GetWeakPtr(),
                     std::move(properties)));
  // The result is posted back to this sequence, which DidCopyFrame() requires.
  request->set_result_task_runner(base::SequencedTaskRunnerHandle::Get());
  request->set_source(copy_request_source_);
  request->set_area(capture_region);
  // The ratio maps the source size to the content size: 1280x720 to 640x360 halves both sides. The
  // selection below then covers the whole scaled output.
  request->SetScaleRatio(AsVector(oracle_->source_size()), AsVector(content_size));
  request->set_result_selection(gfx::Rect(content_size));
  if (blit_request) request->set_blit_request(*blit_request);
  if (i420_destination) request->set_i420_destination(*i420_destination);
  // The dirty rect is cleared when the copy is requested, not when it completes, so damage that
  // arrives in between counts towards the next frame.
  dirty_rect_ = gfx::Rect();
  if (log_to_consumer_) {
    consumer_->OnLog(base::StringPrintf(
        "FrameSinkVideoCapturerImpl: Sending CopyRequest: format=%s (%s) area:%s scale_from: %s "
        "scale_to: %s frame pool utilization: %f",
        media::VideoPixelFormatToString(format).c_str(),
        format == media::PIXEL_FORMAT_NV12 ? "GPU memory buffer" : "bitmap",
        request->area().ToString().c_str(), request->scale_from().ToString().c_str(),
        request->scale_to().ToString().c_str(), static_cast<double>(utilization)));
  }
  // Only a subtree sub-target has an id to pass on. For a token the request is narrowed by its
  // area, and the id keeps its default.
  const SubtreeCaptureId subtree =
      target_ && std::holds_alternative<SubtreeCaptureId>(target_->sub_target)
          ? std::get<SubtreeCaptureId>(target_->sub_target)
          : SubtreeCaptureId();
  resolved_target_->RequestCopyOfOutput(
      PendingCopyOutputRequest(LocalSurfaceId(), subtree, std::move(request)));
}

bool FrameSinkVideoCapturerImpl::ReadResult(const CaptureRequestProperties& properties,
                                            const CopyOutputResult& result) {
  media::VideoFrame& frame = *properties.frame;
  const gfx::Rect& content = properties.content_rect;
  bool succeeded = false;
  const char* name = nullptr;
  // The frame's own format, not the capturer's: the format may have changed since the request.
  switch (frame.format()) {
    case media::PIXEL_FORMAT_ARGB: {
      name = "RGBA";
      const int stride = frame.stride(media::VideoFrame::kARGBPlane);
      // Each pixel takes four bytes: content at (10, 6) starts 6 strides and 40 bytes into the
      // plane.
      uint8_t* pixels = frame.GetWritableVisibleData(media::VideoFrame::kARGBPlane) +
                        content.y() * stride + content.x() * 4;
      succeeded = result.ReadRGBAPlane(pixels, stride);
      // RGBA pixels keep the colour space that the result reports, while the YUV formats are given
      // the fixed default.
      if (succeeded) frame.set_color_space(result.GetRGBAColorSpace());
      break;
    }
    case media::PIXEL_FORMAT_I420: {
      name = "I420";
      const I420PlanesDestination planes = I420PlanesAt(frame, content);
      // The output may already have converted into the planes that RequestCopy() offered. Testing
      // this first avoids a read; otherwise the planes are read into the same addresses.
      succeeded = result.WroteI420Destination() ||
                  result.ReadI420Planes(planes.y, planes.y_stride, planes.u, planes.u_stride,
                                        planes.v, planes.v_stride);
      if (succeeded) frame.set_color_space(kDefaultColorSpace);
      break;
    }
    case media::PIXEL_FORMAT_NV12:
      name = "NV12";
      // After a blit the pixels are already in the frame's buffer, so a result that is not empty
      // is enough. In the other case they are copied into the planes here.
      succeeded = BlitWroteFrame(frame, result) ? !result.IsEmpty()
                                                : ReadNV12IntoFrame(result, content, &frame);
      frame.set_color_space(kDefaultColorSpace);
      break;
    default:
      // This returns ahead of the histograms, as there is no name to build theirs from.
      return false;
  }
  // For NV12 the duration of failed copies is recorded too; for the other formats only successful
  // ones count.
  if (succeeded || frame.format() == media::PIXEL_FORMAT_NV12)
    RecordCaptureDuration(name, properties.request_time);
  base::UmaHistogramBoolean(
      std::string("Loom.FrameSinkVideoCapturer.") + name + ".CaptureSucceeded", succeeded);
  return succeeded;
}

void FrameSinkVideoCapturerImpl::DidCopyFrame(CaptureRequestProperties properties,
                                              std::unique_ptr<CopyOutputResult> result) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // This second reference can be dropped to signal failure while the properties still hold the
  // frame.
  base::scoped_refptr<media::VideoFrame> frame = properties.frame;
  if (log_to_consumer_ && consumer_.is_bound()) {
    consumer_->OnLog(base::StringPrintf(
        "FrameSinkVideoCapturerImpl: got CopyOutputResult: format=%s size:%s frame_coded_size: "
        "%s frame_visible_rect: %s frame_natural_size: %s content_rect: %s %s",
        ResultFormatName(*result), result->rect().size().ToString().c_str(),
        frame->coded_size().ToString().c_str(), frame->visible_rect().ToString().c_str(),
        frame->natural_size().ToString().c_str(), properties.content_rect.ToString().c_str(),
        StridesText(PixelFormatOf(result->format()), *frame).c_str()));
  }
  // A frame of a replaced pool is never delivered; reading into it would be wasted.
  const bool current_pool = properties.frame_pool_generation == frame_pool_generation_;
  if (!current_pool || !ReadResult(properties, *result)) {
    frame = nullptr;
  } else {
    // A blit has drawn the overlays along with the copy; drawing them again would blend them
    // twice.
    if (!BlitWroteFrame(*frame, *result)) BlendOverlays(properties);
    // The size comes from the result itself, made valid for the capturer's pixel format, for
    // example 641x361 to 640x360 for NV12. Everything outside it is blacked out, as a pool buffer
    // may still hold old pixels there.
    const gfx::Size result_size = AdjustSizeForPixelFormat(result->rect().size());
    media::LetterboxVideoFrame(frame.get(),
                               gfx::Rect(properties.content_rect.origin(), result_size));
    // Marking comes last, so that a resurrected frame already has its overlays and black borders.
    if (ShouldMark(*frame, properties.content_version))
      MarkFrame(frame, properties.content_version);
  }
  // A failed copy is passed on as well, with a null frame. Its number must still pass through the
  // queue, or later frames would wait for it for good.
  OnFrameReadyForDelivery(CapturedFrame{properties.capture_frame_number,
                                        properties.oracle_frame_number, properties.content_rect,
                                        std::move(frame), properties.frame_pool_generation});
}

void FrameSinkVideoCapturerImpl::BlendOverlays(const CaptureRequestProperties& properties) {
  media::VideoFrame* frame = properties.frame.get();
  // The frame's own format is used, since the overlays are drawn into the pixels it already holds.
  VideoCaptureOverlay::OnceRenderer renderer = VideoCaptureOverlay::MakeCombinedRenderer(
      GetOverlaysInOrder(),
      VideoCaptureOverlay::CapturedFrameProperties{properties.frame_region,
                                                   properties.capture_region,
                                                   properties.content_rect, frame->format()});
  if (!renderer) return;
  TRACE_EVENT0("gpu.capture", "BlendVideoCaptureOverlays");
  std::move(renderer).Run(frame);
}

bool FrameSinkVideoCapturerImpl::ShouldMark(const media::VideoFrame& frame,
                                            int64_t content_version) const {
  // Copies may finish out of order, so one of older content does not replace a marked frame of
  // newer content and equal size. A different coded size replaces it in any case, since the old
  // frame would not match new requests of that size.
  return !marked_frame_ || content_version_in_marked_frame_ < content_version ||
         marked_frame_->coded_size() != frame.coded_size();
}

void FrameSinkVideoCapturerImpl::MarkFrame(base::scoped_refptr<media::VideoFrame> frame,
                                           int64_t content_version) {
  // The version has to be set first, because the frame is moved from on the next line. With no
  // frame the version becomes -1.
  content_version_in_marked_frame_ = frame ? content_version : -1;
  marked_frame_ = std::move(frame);
}

void FrameSinkVideoCapturerImpl::OnFrameReadyForDelivery(CapturedFrame captured) {
  if (media::VideoFrame* frame = captured.frame.get()) {
    frame->metadata().capture_end_time = clock_->NowTicks();
    // Begin and end are both read from clock_. If the begin time is missing, the end time takes
    // its place and the duration is zero.
    const base::TimeDelta total =
        *frame->metadata().capture_end_time - frame->metadata().capture_begin_time.value_or(
                                                  *frame->metadata().capture_end_time);
    if (IsYuv(frame->format())) {
      base::UmaHistogramCustomTimes(
          std::string("Loom.FrameSinkVideoCapturer.") +
              (frame->format() == media::PIXEL_FORMAT_I420 ? "I420" : "NV12") + ".TotalDuration",
          total, kMinHistogramTime, kMaxHistogramTime, kHistogramBuckets);
    }
  }
  delivery_queue_.push(std::move(captured));
  // If frame 7 is ready while 6 is still being copied, 7 stays queued. When 6 arrives the loop
  // delivers 6 and then 7, and stops at the next gap.
  while (!delivery_queue_.empty() &&
         delivery_queue_.top().capture_frame_number == next_delivery_frame_number_) {
    // The entry is copied because the queue gives only read access to its top, and the reference
    // would dangle after the pop.
    CapturedFrame next = delivery_queue_.top();
    delivery_queue_.pop();
    ++next_delivery_frame_number_;
    MaybeDeliverFrame(std::move(next));
  }
}

void FrameSinkVideoCapturerImpl::MaybeDeliverFrame(CapturedFrame captured) {
  // A frame reserved before the pool was replaced: the current pool cannot hand it out.
  if (captured.frame_pool_generation != frame_pool_generation_) captured.frame = nullptr;
  base::TimeTicks reference_time;
  // The oracle is told of failures as well, so that each capture it recorded is completed. It may
  // also refuse a good frame, and it supplies the reference time used for the timestamp.
  const bool deliver = oracle_->CompleteCapture(captured.oracle_frame_number,
                                                static_cast<bool>(captured.frame),
                                                &reference_time);
  if (!deliver || !captured.frame) {
    TRACE_EVENT_NESTABLE_ASYNC_END1("gpu.capture", "Capture", captured.oracle_frame_number,
                                    "success", false);
    // The content of this frame did not reach the consumer, so a refresh is scheduled in case the
    // sink draws nothing new.
    RequestRefreshFrame();
    return;
  }
  media::VideoFrame& frame = *captured.frame;
  // Timestamps count from the first delivered frame, which gets zero; one with a reference time 33
  // ms later gets 33 ms.
  if (!first_frame_reference_time_) first_frame_reference_time_ = reference_time;
  frame.set_timestamp(reference_time - *first_frame_reference_time_);
  TRACE_EVENT_NESTABLE_ASYNC_END2("gpu.capture", "Capture", captured.oracle_frame_number,
                                  "success", true, "time_delta",
                                  frame.timestamp().InMicroseconds());

  media::wire::VideoBufferHandle handle = frame_pool_->CloneHandleForDelivery(frame);
  media::wire::VideoFrameInfo info;
  // The fields are copied, so the timestamp has to be set on the frame before this point.
  info.timestamp = frame.timestamp();
  info.metadata = frame.metadata();
  info.pixel_format = frame.format();
  info.coded_size = frame.coded_size();
  info.visible_rect = frame.visible_rect();
  info.color_space = frame.ColorSpace();

  weft::PendingRemote<wire::FrameSinkVideoConsumerFrameCallbacks> callbacks;
  // The receiver belongs to its pipe and goes away when the consumer closes its end. The release
  // callback holds a reference to the frame until then. Both callbacks use weak pointers, so they
  // do nothing once their object is gone.
  weft::MakeSelfOwnedReceiver(
      std::make_unique<InFlightFrameDelivery>(
          base::BindOnce(&FrameSinkVideoCapturerImpl::NotifyFrameReleased,
                         weak_factory_.GetWeakPtr(), captured.frame),
          base::BindOnce(&media::VideoCaptureOracle::RecordConsumerFeedback,
                         oracle_weak_factory_.GetWeakPtr(), captured.oracle_frame_number)),
      callbacks.InitWithNewPipeAndPassReceiver());
  // Each increment is matched by NotifyFrameReleased(), and the count feeds the utilisation that
  // later captures report to the oracle.
  ++num_frames_in_flight_;
  TRACE_COUNTER1("gpu.capture", "FrameSinkVideoCapturerImpl::num_frames_in_flight_",
                 num_frames_in_flight_);
  consumer_->OnFrameCaptured(std::move(handle), std::move(info), captured.content_rect,
                             std::move(callbacks));
  // Content has been delivered, so a region that becomes empty again is worth a new notice.
  consumer_informed_of_empty_region_ = false;
}

// The unnamed argument is there to keep the frame referenced until this runs; the reference is
// dropped when the callback is done.
void FrameSinkVideoCapturerImpl::NotifyFrameReleased(base::scoped_refptr<media::VideoFrame>) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  --num_frames_in_flight_;
  TRACE_COUNTER1("gpu.capture", "FrameSinkVideoCapturerImpl::num_frames_in_flight_",
                 num_frames_in_flight_);
}

}  // namespace loom
