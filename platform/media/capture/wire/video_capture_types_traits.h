/*
 * Describes to the wire layer how each capture type is taken apart for writing and rebuilt on
 * reading. The static getters supply the wire fields from a media object, and Read does the
 * reverse from a data view, returning false to refuse the message. A frame info carries its
 * metadata, pixel format and strides as nested values with traits of their own. Most getters only
 * look at their input, but those for buffer handles take it by mutable reference, because writing
 * a handle moves its resource out of the sender's object.
 */
#ifndef PLATFORM_MEDIA_CAPTURE_WIRE_VIDEO_CAPTURE_TYPES_TRAITS_H_
#define PLATFORM_MEDIA_CAPTURE_WIRE_VIDEO_CAPTURE_TYPES_TRAITS_H_

#include <array>
#include <cstdint>
#include <optional>

#include "platform/base/memory/scoped_fd.h"
#include "platform/gfx/wire/color_space_traits.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/gfx/wire/gpu_memory_buffer_traits.h"
#include "platform/gpu/wire/mailbox_traits.h"
#include "platform/media/base/video_frame_metadata.h"
#include "platform/media/base/video_types.h"
#include "platform/media/capture/video_buffer_handle.h"
#include "platform/media/capture/video_capture_feedback.h"
#include "platform/media/capture/wire/video_capture_types.weft-shared.h"
#include "platform/weft/base/shared_memory_traits.h"
#include "platform/weft/base/time_traits.h"
#include "platform/weft/fixed_array_serialization.h"
#include "platform/weft/platform_handle.h"

namespace weft {

// The pixel format goes through the media library's pickle traits: the pickle's payload is the
// int32 on the wire, and reading refuses values that name no format.
template <>
struct EnumTraits<media::capture::wire::VideoPixelFormat, media::VideoPixelFormat> {
  // Aborts through a CHECK if the pickled format would not fit in an int32.
  static media::capture::wire::VideoPixelFormat ToWire(media::VideoPixelFormat input);
  // The result must be checked: on false, output holds no format that may be relied on.
  static bool FromWire(media::capture::wire::VideoPixelFormat input,
                       media::VideoPixelFormat* output);
};

// A utilisation or frame rate that is not a number is refused.
template <>
struct StructTraits<media::capture::wire::VideoCaptureFeedbackDataView,
                    media::VideoCaptureFeedback> {
  // The getters pass values on unchecked; NaN is caught by Read, so a sender can write feedback
  // that the receiver then refuses.
  static double resource_utilization(const media::VideoCaptureFeedback& f) {
    return f.resource_utilization;
  }
  static float max_framerate_fps(const media::VideoCaptureFeedback& f) {
    return f.max_framerate_fps;
  }
  static int32_t max_pixels(const media::VideoCaptureFeedback& f) { return f.max_pixels; }
  static bool Read(media::capture::wire::VideoCaptureFeedbackDataView data,
                   media::VideoCaptureFeedback* output);
};

// Optional fields travel in two ways. Times, durations and rectangles go as optionals the wire can
// mark as absent, while each optional number is split into a has_ flag and a plain value. A new
// optional number needs both getters here and a flag test in Read.
template <>
struct StructTraits<media::capture::wire::VideoFrameMetadataDataView, media::VideoFrameMetadata> {
  using M = media::VideoFrameMetadata;
  static bool allow_overlay(const M& m) { return m.allow_overlay; }
  static bool read_lock_fences_enabled(const M& m) { return m.read_lock_fences_enabled; }
  static bool power_efficient(const M& m) { return m.power_efficient; }
  // The has_ getters carry the presence of each number, so that a real 0 can be told from no value
  // at all.
  static bool has_capture_counter(const M& m) { return m.capture_counter.has_value(); }
  static bool has_frame_rate(const M& m) { return m.frame_rate.has_value(); }
  static bool has_device_scale_factor(const M& m) { return m.device_scale_factor.has_value(); }
  static bool has_page_scale_factor(const M& m) { return m.page_scale_factor.has_value(); }
  static bool has_root_scroll_offset_x(const M& m) { return m.root_scroll_offset_x.has_value(); }
  static bool has_root_scroll_offset_y(const M& m) { return m.root_scroll_offset_y.has_value(); }
  static bool has_top_controls_visible_height(const M& m) {
    return m.top_controls_visible_height.has_value();
  }
  // Returned by reference into the metadata, so the object being written must stay alive until
  // writing ends.
  static const std::optional<base::TimeTicks>& capture_begin_time(const M& m) {
    return m.capture_begin_time;
  }
  static const std::optional<base::TimeTicks>& capture_end_time(const M& m) {
    return m.capture_end_time;
  }
  // The 0 is only filler for an empty optional; the reader ignores it because the matching flag is
  // false. A counter of 7 is sent as true and 7, a missing one as false and 0.
  static int32_t capture_counter(const M& m) { return m.capture_counter.value_or(0); }
  static uint32_t crop_version(const M& m) { return m.crop_version; }
  static const std::optional<gfx::Rect>& capture_update_rect(const M& m) {
    return m.capture_update_rect;
  }
  static const std::optional<base::TimeDelta>& frame_duration(const M& m) {
    return m.frame_duration;
  }
  static double frame_rate(const M& m) { return m.frame_rate.value_or(0); }
  static const std::optional<base::TimeTicks>& reference_time(const M& m) {
    return m.reference_time;
  }
  static double device_scale_factor(const M& m) { return m.device_scale_factor.value_or(0); }
  static double page_scale_factor(const M& m) { return m.page_scale_factor.value_or(0); }
  static double root_scroll_offset_x(const M& m) { return m.root_scroll_offset_x.value_or(0); }
  static double root_scroll_offset_y(const M& m) { return m.root_scroll_offset_y.value_or(0); }
  static double top_controls_visible_height(const M& m) {
    return m.top_controls_visible_height.value_or(0);
  }
  static const std::optional<gfx::Rect>& region_capture_rect(const M& m) {
    return m.region_capture_rect;
  }
  // Replaces the whole output on success, so optionals the output held before do not survive when
  // the message lacks them.
  static bool Read(media::capture::wire::VideoFrameMetadataDataView data, M* output);
};

// Strides of up to four planes. The wire array has a fixed length, so unused planes are sent too,
// as in 64, 64, 0, 0 for a format with two planes.
template <>
struct StructTraits<media::capture::wire::PlaneStridesDataView, media::wire::PlaneStrides> {
  // Returns a copy because the source is a plain array, which cannot be returned by value or
  // viewed as a std::array.
  static std::array<uint32_t, 4> stride_by_plane(const media::wire::PlaneStrides& s) {
    return {s.stride_by_plane[0], s.stride_by_plane[1], s.stride_by_plane[2],
            s.stride_by_plane[3]};
  }
  static bool Read(media::capture::wire::PlaneStridesDataView data,
                   media::wire::PlaneStrides* output);
};

// Ties the frame's timing, format, geometry and colour together. The larger members are handed out
// by reference to avoid copies, so the frame info has to outlive the write.
template <>
struct StructTraits<media::capture::wire::VideoFrameInfoDataView, media::wire::VideoFrameInfo> {
  using I = media::wire::VideoFrameInfo;
  static base::TimeDelta timestamp(const I& i) { return i.timestamp; }
  static const media::VideoFrameMetadata& metadata(const I& i) { return i.metadata; }
  static media::VideoPixelFormat pixel_format(const I& i) { return i.pixel_format; }
  static const gfx::Size& coded_size(const I& i) { return i.coded_size; }
  static const gfx::Rect& visible_rect(const I& i) { return i.visible_rect; }
  static const gfx::ColorSpace& color_space(const I& i) { return i.color_space; }
  static bool is_premapped(const I& i) { return i.is_premapped; }
  // Empty when the frame brings no strides; the reader then leaves its own optional empty as well.
  static const std::optional<media::wire::PlaneStrides>& strides(const I& i) { return i.strides; }
  // Succeeds only if every nested read does, so an unknown pixel format or metadata that cannot be
  // read refuses the frame.
  static bool Read(media::capture::wire::VideoFrameInfoDataView data, I* output);
};

// Writing gives up the descriptor.
template <>
struct StructTraits<media::capture::wire::SharedMemoryViaRawFileDescriptorDataView,
                    media::wire::SharedMemoryViaRawFileDescriptor> {
  // Takes a mutable input because release() empties its ScopedFD. The message then owns the
  // descriptor, and a second write of the same object would find none to send.
  static PlatformHandle file_descriptor_handle(
      media::wire::SharedMemoryViaRawFileDescriptor& input) {
    return PlatformHandle(input.file_descriptor_handle.release());
  }
  // Reads only the size, so it gives the same answer before or after the descriptor has been
  // released.
  static uint32_t shared_memory_size_in_bytes(
      const media::wire::SharedMemoryViaRawFileDescriptor& input) {
    return input.shared_memory_size_in_bytes;
  }
  static bool Read(media::capture::wire::SharedMemoryViaRawFileDescriptorDataView data,
                   media::wire::SharedMemoryViaRawFileDescriptor* output);
};

// Carries the mailbox holders as one array; the set has no rule of its own beyond what reading
// each holder demands.
template <>
struct StructTraits<media::capture::wire::MailboxBufferHandleSetDataView,
                    media::wire::MailboxBufferHandleSet> {
  static const std::vector<gpu::MailboxHolder>& mailbox_holder(
      const media::wire::MailboxBufferHandleSet& input) {
    return input.mailbox_holder;
  }
  // Reads straight into the output, so after a failure its holders should not be used. The union
  // reader passes a local set for that reason.
  static bool Read(media::capture::wire::MailboxBufferHandleSetDataView data,
                   media::wire::MailboxBufferHandleSet* output) {
    return data.ReadMailboxHolder(&output->mailbox_holder);
  }
};

// Writing gives up the handle's memory. Reading refuses a region this end cannot use.
template <>
struct UnionTraits<media::capture::wire::VideoBufferHandleDataView, media::wire::VideoBufferHandle> {
  using Tag = media::capture::wire::VideoBufferHandleDataView::Tag;
  using H = media::wire::VideoBufferHandle;
  // The cast relies on both enums numbering their kinds alike. A kind added or moved in one must
  // be matched in the other, or a handle would be written under the wrong tag.
  static Tag GetTag(const H& input) { return static_cast<Tag>(input.which()); }
  // These getters return mutable references so that the serializer can move the resource out. The
  // one called has to match the tag, since a handle holds one kind at a time.
  static base::UnsafeSharedMemoryRegion& shared_buffer_handle(H& h) {
    return h.get_shared_buffer_handle();
  }
  static base::ReadOnlySharedMemoryRegion& read_only_shmem_region(H& h) {
    return h.get_read_only_shmem_region();
  }
  static media::wire::SharedMemoryViaRawFileDescriptor& shared_memory_via_raw_file_descriptor(
      H& h) {
    return h.get_shared_memory_via_raw_file_descriptor();
  }
  static media::wire::MailboxBufferHandleSet& mailbox_handles(H& h) {
    return h.get_mailbox_handles();
  }
  static gfx::GpuMemoryBufferHandle& gpu_memory_buffer_handle(H& h) {
    return h.get_gpu_memory_buffer_handle();
  }
  // On success the output becomes a new handle of the tag's kind, and whatever it held before is
  // replaced.
  static bool Read(media::capture::wire::VideoBufferHandleDataView data, H* output);
};

}  // namespace weft

#endif  // PLATFORM_MEDIA_CAPTURE_WIRE_VIDEO_CAPTURE_TYPES_TRAITS_H_
