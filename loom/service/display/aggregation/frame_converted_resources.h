#ifndef LOOM_SERVICE_DISPLAY_AGGREGATION_FRAME_CONVERTED_RESOURCES_H_
#define LOOM_SERVICE_DISPLAY_AGGREGATION_FRAME_CONVERTED_RESOURCES_H_

#include <cstdint>
#include <vector>

#include "platform/frame/ids/resource_id.h"
#include "platform/frame/quads/draw_quad.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// The resources of one surface's frames that a display converts into its own colour space
// (those in a space other than sRGB and the unset one), frame after frame. An output that keeps
// converted copies converts a resource into its copy on the first frame that draws it texel for
// texel, once while the frames list it; a draw that scales or shifts it converts at each draw.
// A video frame is converted alike, kept with its Y plane, while frames draw it.
class FrameConvertedResources {
 public:
  FrameConvertedResources();
  FrameConvertedResources(const FrameConvertedResources&) = delete;
  FrameConvertedResources& operator=(const FrameConvertedResources&) = delete;
  ~FrameConvertedResources();

  // A new frame listing `resources`: the copies of those the last one listed are kept.
  void StartFrame(const std::vector<TransferableResource>& resources);
  // Whether `quad` may convert what it draws: it shows video, or the frame lists resources to
  // convert.
  bool MayConvert(const DrawQuad& quad) const {
    return !current_.empty() || quad.material == DrawQuad::Material::kYuvVideoContent;
  }
  // How an output that keeps converted copies converts what `quad` draws: not at all, once into
  // the copy it draws from, or at each draw (a scaled or shifted texture or tile). Video drawn
  // other than from its copy is kNone: its price counts converting at each draw already.
  enum class Conversion { kNone, kFromCopy, kEachDraw };
  Conversion ConversionOf(const DrawQuad& quad) const;
  // The pixels that converting what `quad` draws into its copy takes: their area the first time
  // the resource (or video frame) is drawn from a copy, none after while the frames draw it.
  int64_t TakeCopyPixels(const DrawQuad& quad);

 private:
  struct Listed {
    ResourceId id;
    gfx::Size size;
    bool copied;
  };

  // Sorted by id.
  std::vector<Listed> current_;
  std::vector<Listed> previous_;
  // The Y planes of the video frames this frame draws from copies, as met; the last frame's,
  // sorted.
  std::vector<ResourceId> video_copies_;
  std::vector<ResourceId> previous_video_copies_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_AGGREGATION_FRAME_CONVERTED_RESOURCES_H_
