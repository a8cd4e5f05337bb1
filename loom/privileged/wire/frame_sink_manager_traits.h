/*
 * Converts bundle ids between FrameSinkBundleId and their wire view: the two getters supply the
 * fields for writing, and Read rebuilds the id from a received view or fails the read.
 */
#ifndef LOOM_PRIVILEGED_WIRE_FRAME_SINK_MANAGER_TRAITS_H_
#define LOOM_PRIVILEGED_WIRE_FRAME_SINK_MANAGER_TRAITS_H_

#include <cstdint>

#include "loom/privileged/wire/frame_sink_manager.weft-shared.h"
#include "platform/frame/ids/frame_sink_bundle_id.h"

namespace weft {

// (0, 0) names no bundle and is refused.
template <>
struct StructTraits<loom::wire::ValidFrameSinkBundleIdDataView, loom::FrameSinkBundleId> {
  static uint32_t client_id(const loom::FrameSinkBundleId& id) { return id.client_id(); }
  static uint32_t bundle_id(const loom::FrameSinkBundleId& id) { return id.bundle_id(); }
  static bool Read(loom::wire::ValidFrameSinkBundleIdDataView data,
                   loom::FrameSinkBundleId* output) {
    // Both halves must be zero to fail, so (1, 0) and (0, 7) are read; on refusal *output is left
    // untouched.
    if (data.client_id() == 0 && data.bundle_id() == 0) return false;
    *output = loom::FrameSinkBundleId(data.client_id(), data.bundle_id());
    return true;
  }
};

}  // namespace weft

#endif  // LOOM_PRIVILEGED_WIRE_FRAME_SINK_MANAGER_TRAITS_H_
