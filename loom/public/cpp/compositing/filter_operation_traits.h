#ifndef LOOM_PUBLIC_CPP_COMPOSITING_FILTER_OPERATION_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_FILTER_OPERATION_TRAITS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "loom/public/wire/filter_operations.weft-shared.h"
#include "platform/skia/sk_ref_cnt.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/cc/paint/paint_filter.h"
#include "platform/gfx/wire/geometry_traits.h"
#include "platform/weft/fixed_array_serialization.h"

namespace loom {

// A filter operation's shared image filter, as the wire carries it.
using PaintFilterRef = sk_sp<cc::PaintFilter>;

}  // namespace loom

// Filter lists of render passes. No reader here leaves a failure text.
namespace weft {

// Kinds from STRETCH up travel as STRETCH.
template <>
struct EnumTraits<loom::wire::FilterType, cc::FilterOperation::FilterType> {
  static loom::wire::FilterType ToWire(cc::FilterOperation::FilterType input);
  static bool FromWire(loom::wire::FilterType input, cc::FilterOperation::FilterType* output);
};

template <>
struct EnumTraits<loom::wire::TileMode, cc::FilterOperation::TileMode> {
  static loom::wire::TileMode ToWire(cc::FilterOperation::TileMode input);
  static bool FromWire(loom::wire::TileMode input, cc::FilterOperation::TileMode* output);
};

// The paint-filter bytes of this build: the writer has no serialisation of paint filters, so it
// sends no bytes (a null filter), and the reader refuses every serialised filter it is sent.
template <>
struct StructTraits<loom::wire::PaintFilterDataView, loom::PaintFilterRef> {
  static std::optional<std::vector<uint8_t>> data(
      const loom::PaintFilterRef& filter);
  static bool Read(loom::wire::PaintFilterDataView data,
                   loom::PaintFilterRef* output);
};

// Fields a kind does not use are written as fixed values (and a blur's tile mode as DECAL for
// every other kind); reading sets only the fields of the operation's kind.
template <>
struct StructTraits<loom::wire::FilterOperationDataView, cc::FilterOperation> {
  using Op = cc::FilterOperation;
  static Op::FilterType type(const Op& op) { return op.type(); }
  static float amount(const Op& op);
  static float outer_threshold(const Op& op);
  static gfx::Point drop_shadow_offset(const Op& op);
  static uint32_t drop_shadow_color(const Op& op);
  static loom::PaintFilterRef image_filter(const Op& op);
  static std::optional<Op::Matrix> matrix(const Op& op);
  static int32_t zoom_inset(const Op& op);
  static Op::TileMode blur_tile_mode(const Op& op);
  static const Op::ShapeRects& shape(const Op& op);
  static bool Read(loom::wire::FilterOperationDataView data, Op* output);
};

// The list is replaced only when every operation reads.
template <>
struct StructTraits<loom::wire::FilterOperationsDataView, cc::FilterOperations> {
  static const std::vector<cc::FilterOperation>& operations(const cc::FilterOperations& list) {
    return list.operations();
  }
  static bool Read(loom::wire::FilterOperationsDataView data, cc::FilterOperations* output);
};

}  // namespace weft

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_FILTER_OPERATION_TRAITS_H_
