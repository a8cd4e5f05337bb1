#ifndef PLATFORM_MEDIA_BASE_OVERLAY_INFO_H_
#define PLATFORM_MEDIA_BASE_OVERLAY_INFO_H_

#include <optional>

#include "platform/base/callback.h"
#include "platform/base/unguessable_token.h"

namespace media {

// Where a decoder may show its output as an overlay, and how the page presents it.
struct OverlayInfo {
  // Names the surface a decoder can render into; none when there is no such surface.
  std::optional<base::UnguessableToken> routing_token;
  bool is_fullscreen = false;
  bool is_persistent_video = false;

  friend bool operator==(const OverlayInfo&, const OverlayInfo&) = default;
};

// Makes overlays for decoders where the platform has them; none here, so it is only carried
// from the GPU service to the decoders it makes.
using OverlayFactoryCB = base::RepeatingClosure;

}  // namespace media

#endif  // PLATFORM_MEDIA_BASE_OVERLAY_INFO_H_
