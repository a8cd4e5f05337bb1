#ifndef LOOM_PUBLIC_CPP_COMPOSITING_COMPOSITOR_FRAME_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_COMPOSITOR_FRAME_TRAITS_H_

#include <vector>

#include "loom/public/cpp/compositing/frame_metadata_traits.h"
#include "loom/public/cpp/compositing/render_pass_traits.h"
#include "loom/public/cpp/compositing/resource_traits.h"
#include "loom/public/wire/compositor_frame.weft-shared.h"
#include "platform/frame/frame/compositor_frame.h"

namespace weft {

// Reading refuses a frame without passes ("CompositorFrame::render_pass_list empty"), with an
// empty root pass ("CompositorFrame empty"), with a shared element naming a pass the frame does
// not have, and with unreadable resources ("Failed read CompositorFrame::resource_list"). Passes
// are read first, so that the empty-frame rules come before the metadata.
template <>
struct StructTraits<loom::wire::CompositorFrameDataView, loom::CompositorFrame> {
  static const loom::CompositorFrameMetadata& metadata(const loom::CompositorFrame& f) {
    return f.metadata;
  }
  static const std::vector<loom::TransferableResource>& resources(
      const loom::CompositorFrame& f) {
    return f.resource_list;
  }
  // A frame the reader will refuse is still written, after a throttled crash dump.
  static loom::CompositorRenderPassList& passes(loom::CompositorFrame& f);
  static bool Read(loom::wire::CompositorFrameDataView data, loom::CompositorFrame* output);
};

}  // namespace weft

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_COMPOSITOR_FRAME_TRAITS_H_
