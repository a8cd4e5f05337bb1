// Feeds bytes to the struct readers of the compositing protocol and of the outside types its
// small interfaces carry: the first byte picks the struct, the rest is its payload. Two pipe
// ends and a shared-memory region ride along as the message's handles. Each
// input is validated first and read only when it validates, as messages are.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "loom/public/cpp/compositing/begin_frame_traits.h"
#include "loom/public/cpp/compositing/copy_output_request_traits.h"
#include "loom/public/cpp/compositing/copy_output_result_traits.h"
#include "loom/public/cpp/compositing/filter_operation_traits.h"
#include "loom/public/cpp/compositing/fuzz/fuzz_message.h"
#include "loom/public/cpp/compositing/identifier_traits.h"
#include "loom/public/cpp/compositing/resource_traits.h"
#include "loom/public/wire/begin_frame.weft.h"
#include "loom/public/wire/copy_output.weft.h"
#include "loom/public/wire/filter_operations.weft.h"
#include "loom/public/wire/frame_metadata.weft.h"
#include "loom/public/wire/identifiers.weft.h"
#include "loom/public/wire/resources.weft.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/test/task_environment.h"
#include "platform/gfx/gpu_memory_buffer.h"
#include "platform/gfx/selection_bound.h"
#include "platform/gfx/wire/gpu_extra_info_traits.h"
#include "platform/gfx/wire/gpu_memory_buffer_traits.h"
#include "platform/gfx/wire/selection_bound_traits.h"
#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_info.h"
#include "platform/gpu/wire/gpu_info_traits.h"
#include "platform/weft/base/shared_memory_traits.h"
#include "platform/weft/message.h"

namespace {

using loom::fuzz::ValidateAndRead;

// Maps the selector onto a case by remainder, so every byte value picks a struct: 27 % 26 gives
// case 1 and 255 % 26 gives case 21. The byte values do not spread evenly: cases 0 to 21 have ten
// each and cases 22 to 25 have nine. A payload that fails validation, or whose reader refuses it,
// simply returns with nothing reported.
void Read(uint8_t selector, weft::Message& message) {
  namespace w = loom::wire;
  // The modulus must equal the number of cases: one too large leaves a selector with no case, one
  // too small makes the last case unreachable. Changing it also changes what saved inputs mean:
  // byte 26 picks case 0 now but would pick case 26 under a modulus of 27.
  switch (selector % 26) {
    case 0:
      return ValidateAndRead<w::FrameSinkIdDataView, loom::FrameSinkId>(message);
    case 1:
      return ValidateAndRead<w::SurfaceIdDataView, loom::SurfaceId>(message);
    case 2:
      return ValidateAndRead<w::SurfaceInfoDataView, loom::SurfaceInfo>(message);
    case 3:
      return ValidateAndRead<w::SurfaceRangeDataView, loom::SurfaceRange>(message);
    case 4:
      return ValidateAndRead<gfx::wire::RectDataView, gfx::Rect>(message);
    case 5:
      return ValidateAndRead<gfx::wire::MaskFilterInfoDataView, gfx::MaskFilterInfo>(message);
    case 6:
      return ValidateAndRead<gfx::wire::TransformDataView, gfx::Transform>(message);
    case 7:
      return ValidateAndRead<w::BeginFrameArgsDataView, loom::BeginFrameArgs>(message);
    case 8:
      return ValidateAndRead<w::BeginFrameAckDataView, loom::BeginFrameAck>(message);
    case 9:
      return ValidateAndRead<w::FrameDeadlineDataView, loom::FrameDeadline>(message);
    case 10:
      return ValidateAndRead<w::FrameTimingDetailsDataView, loom::FrameTimingDetails>(message);
    case 11:
      return ValidateAndRead<w::TransferableResourceDataView, loom::TransferableResource>(message);
    case 12:
      return ValidateAndRead<w::ReturnedResourceDataView, loom::ReturnedResource>(message);
    case 13:
      return ValidateAndRead<w::FilterOperationsDataView, cc::FilterOperations>(message);
    case 14:
      // Requests and results come back through owning pointer types, so what the reader builds is
      // released when ValidateAndRead returns, before the task environment runs.
      return ValidateAndRead<w::CopyOutputRequestDataView, loom::CopyOutputRequestPtr>(message);
    case 15:
      return ValidateAndRead<w::CopyOutputResultDataView, loom::CopyOutputResultPtr>(message);
    case 16:
      return ValidateAndRead<w::BitmapInSharedMemoryDataView, SkBitmap>(message);
    case 17:
      return ValidateAndRead<w::LocalSurfaceIdDataView, loom::LocalSurfaceId>(message);
    case 18:
      return ValidateAndRead<gfx::wire::SelectionBoundDataView, gfx::SelectionBound>(message);
    case 19:
      return ValidateAndRead<w::SelectionDataView, w::Selection>(message);
    case 20:
      return ValidateAndRead<gfx::wire::GpuMemoryBufferHandleDataView, gfx::GpuMemoryBufferHandle>(
          message);
    // The message's handles are two pipe ends at indices 0 and 1 and the region at index 2, so a
    // payload must name index 2 to hand this reader a real region.
    case 21:
      return ValidateAndRead<weft_base::wire::UnsafeSharedMemoryRegionDataView,
                             base::UnsafeSharedMemoryRegion>(message);
    case 22:
      return ValidateAndRead<gpu::wire::GpuInfoDataView, gpu::GPUInfo>(message);
    case 23:
      return ValidateAndRead<gpu::wire::GpuFeatureInfoDataView, gpu::GpuFeatureInfo>(message);
    case 24:
      return ValidateAndRead<gpu::wire::OverlayInfoDataView, gpu::OverlayInfo>(message);
    case 25:
      return ValidateAndRead<gfx::wire::GpuExtraInfoDataView, gfx::GpuExtraInfo>(message);
  }
}

}  // namespace

// Runs one input. The task environment is built on the first call and kept for the life of the
// process, so later inputs share it and its mock clock.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Readers of copy requests and results bind pipes on the current sequence.
  static auto* task_environment =
      new base::test::TaskEnvironment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  // The selector needs one byte. An input of exactly one byte goes on with an empty payload, which
  // ValidateAndRead treats as a null struct and does not read.
  if (size < 1) return 0;
  {
    // The inner scope destroys the message and its unclaimed handles before the tasks run, so work
    // posted by closing them is done within this input.
    weft::Message message = loom::fuzz::MessageFromInput(data + 1, size - 1);
    Read(data[0], message);
  }
  // Drains what the readers posted, so that one input's tasks do not run during the next and make
  // a result depend on the order of inputs.
  task_environment->RunUntilIdle();
  return 0;
}
