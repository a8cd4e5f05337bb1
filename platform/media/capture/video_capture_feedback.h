#ifndef PLATFORM_MEDIA_CAPTURE_VIDEO_CAPTURE_FEEDBACK_H_
#define PLATFORM_MEDIA_CAPTURE_VIDEO_CAPTURE_FEEDBACK_H_

#include <limits>

namespace media {

// What the consumer of captured frames tells the producer about one frame it received.
struct VideoCaptureFeedback {
  static constexpr double kNoUtilizationRecorded = -1.0;

  // How busy the consumer was with the frame: 1.0 means exactly at capacity. Negative when
  // not known.
  double resource_utilization = kNoUtilizationRecorded;
  // The most frames a second and pixels a frame the consumer wants; the largest values mean
  // no limit.
  float max_framerate_fps = std::numeric_limits<float>::infinity();
  int max_pixels = std::numeric_limits<int>::max();

  friend bool operator==(const VideoCaptureFeedback&, const VideoCaptureFeedback&) = default;
};

}  // namespace media

#endif  // PLATFORM_MEDIA_CAPTURE_VIDEO_CAPTURE_FEEDBACK_H_
