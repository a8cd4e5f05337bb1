/*
 * Converts filter operations, with their enums and paint filters, between the cc types and the
 * wire form. For writing, each getter returns its field only for the operation types that use it
 * and a fixed neutral value for the others. For reading, the type comes first and selects which
 * further fields are read and stored, so fields foreign to that type are ignored. A nested read
 * that fails makes the operation fail, and with it the whole FilterOperations list. Paint filters
 * travel as a block of bytes made by the paint op writer and parsed by the paint op reader.
 */
#include "loom/public/cpp/compositing/filter_operation_traits.h"

#include <utility>

#include "platform/cc/paint/paint_op.h"
#include "platform/cc/paint/paint_op_reader.h"
#include "platform/cc/paint/paint_op_writer.h"
#include "platform/skia/sk_m44.h"

namespace weft {

using Op = cc::FilterOperation;

// Values below STRETCH are cast as they are, so both enums must number those types alike. STRETCH
// and anything above it is sent as STRETCH.
loom::wire::FilterType EnumTraits<loom::wire::FilterType, Op::FilterType>::ToWire(
    Op::FilterType input) {
  return input < Op::STRETCH ? static_cast<loom::wire::FilterType>(input)
                             : loom::wire::FilterType::STRETCH;
}

// Never fails: a wire value at or above STRETCH becomes STRETCH, so an unknown type is folded into
// a known one and does not reject the message.
bool EnumTraits<loom::wire::FilterType, Op::FilterType>::FromWire(loom::wire::FilterType input,
                                                                  Op::FilterType* output) {
  const uint32_t value = static_cast<uint32_t>(input);
  *output = value < Op::STRETCH ? static_cast<Op::FilterType>(value) : Op::STRETCH;
  return true;
}

loom::wire::TileMode EnumTraits<loom::wire::TileMode, Op::TileMode>::ToWire(Op::TileMode input) {
  const uint32_t value = static_cast<uint32_t>(input);
  // A value past the last mode is sent as kDecal. The reading side is stricter and refuses such a
  // value.
  return value <= static_cast<uint32_t>(Op::TileMode::kLastTileMode)
             ? static_cast<loom::wire::TileMode>(value)
             : loom::wire::TileMode::kDecal;
}

bool EnumTraits<loom::wire::TileMode, Op::TileMode>::FromWire(loom::wire::TileMode input,
                                                              Op::TileMode* output) {
  const uint32_t value = static_cast<uint32_t>(input);
  if (value > static_cast<uint32_t>(Op::TileMode::kLastTileMode)) return false;
  *output = static_cast<Op::TileMode>(value);
  return true;
}

std::optional<std::vector<uint8_t>>
StructTraits<loom::wire::PaintFilterDataView, loom::PaintFilterRef>::data(
    const loom::PaintFilterRef& filter) {
  // The buffer is sized before writing, from GetFilterSize plus four bytes, and cut down
  // afterwards to what the writer really used.
  std::vector<uint8_t> bytes(cc::PaintFilter::GetFilterSize(filter.get()) + 4);
  cc::PaintOpWriter writer(bytes.data(), bytes.size(), cc::PaintOp::SerializeOptions(),
                           /*enable_security_constraints=*/true);
  writer.Write(filter.get(), SkM44());
  // A failed or empty write gives no data at all, so no partial filter is sent.
  if (!writer.valid() || writer.size() == 0) return std::nullopt;
  bytes.resize(writer.size());
  return bytes;
}

bool StructTraits<loom::wire::PaintFilterDataView, loom::PaintFilterRef>::Read(
    loom::wire::PaintFilterDataView data, loom::PaintFilterRef* output) {
  weft::ArrayDataView<uint8_t> bytes;
  data.GetDataDataView(&bytes);
  *output = nullptr;
  // `output` is already null here, so no bytes means no filter and counts as success. A failed
  // parse below leaves it null as well.
  if (bytes.size() == 0) return true;
  // The options hold the address of `scratch`, so it is declared before them and has to outlive
  // the reader.
  std::vector<uint8_t> scratch;
  const cc::PaintOp::DeserializeOptions options(nullptr, nullptr, nullptr, &scratch,
                                                /*is_privileged=*/false, nullptr);
  cc::PaintOpReader reader(bytes.data()->storage(), bytes.size(), options,
                           /*enable_security_constraints=*/true);
  sk_sp<cc::PaintFilter> filter;
  reader.Read(&filter);
  // Every byte must belong to the filter: a reader that stops early was handed something else.
  if (!reader.valid() || reader.remaining_bytes() != 0) return false;
  *output = std::move(filter);
  return true;
}

// Colour matrix and reference operations have no amount, so the accessor is not called for them
// and 0 is sent.
float StructTraits<loom::wire::FilterOperationDataView, Op>::amount(const Op& op) {
  return op.type() == Op::COLOR_MATRIX || op.type() == Op::REFERENCE ? 0.f : op.amount();
}

// Two types share this field: alpha threshold and stretch.
float StructTraits<loom::wire::FilterOperationDataView, Op>::outer_threshold(const Op& op) {
  return op.type() == Op::ALPHA_THRESHOLD || op.type() == Op::STRETCH ? op.outer_threshold() : 0.f;
}

gfx::Point StructTraits<loom::wire::FilterOperationDataView, Op>::drop_shadow_offset(const Op& op) {
  return op.type() == Op::DROP_SHADOW ? op.drop_shadow_offset() : gfx::Point();
}

uint32_t StructTraits<loom::wire::FilterOperationDataView, Op>::drop_shadow_color(const Op& op) {
  return op.type() == Op::DROP_SHADOW ? op.drop_shadow_color() : 0;
}

loom::PaintFilterRef StructTraits<loom::wire::FilterOperationDataView, Op>::image_filter(
    const Op& op) {
  return op.type() == Op::REFERENCE ? op.image_filter() : nullptr;
}

// Absent for other types, where the remaining getters send a neutral value such as 0 or an empty
// point.
std::optional<Op::Matrix> StructTraits<loom::wire::FilterOperationDataView, Op>::matrix(
    const Op& op) {
  if (op.type() != Op::COLOR_MATRIX) return std::nullopt;
  return op.matrix();
}

int32_t StructTraits<loom::wire::FilterOperationDataView, Op>::zoom_inset(const Op& op) {
  return op.type() == Op::ZOOM ? op.zoom_inset() : 0;
}

Op::TileMode StructTraits<loom::wire::FilterOperationDataView, Op>::blur_tile_mode(const Op& op) {
  return op.type() == Op::BLUR ? op.blur_tile_mode() : Op::TileMode::kDecal;
}

const Op::ShapeRects& StructTraits<loom::wire::FilterOperationDataView, Op>::shape(const Op& op) {
  // The getter returns a reference, so the empty shape must outlive the call; a local or temporary
  // would dangle.
  static const Op::ShapeRects kNoShape;
  return op.type() == Op::ALPHA_THRESHOLD ? op.shape() : kNoShape;
}

bool StructTraits<loom::wire::FilterOperationDataView, Op>::Read(
    loom::wire::FilterOperationDataView data, Op* output) {
  Op::FilterType type;
  if (!data.ReadType(&type)) return false;
  // The type is stored before the remaining fields are read, so a later failure leaves `output`
  // partly filled and the caller must discard it.
  output->set_type(type);
  switch (type) {
    case Op::BLUR: {
      Op::TileMode tile_mode;
      // Reads that can fail come before the setters in each case, so apart from the type nothing
      // is stored from a bad operation.
      if (!data.ReadBlurTileMode(&tile_mode)) return false;
      output->set_amount(data.amount());
      output->set_blur_tile_mode(tile_mode);
      return true;
    }
    case Op::DROP_SHADOW: {
      gfx::Point offset;
      if (!data.ReadDropShadowOffset(&offset)) return false;
      output->set_amount(data.amount());
      output->set_drop_shadow_offset(offset);
      output->set_drop_shadow_color(data.drop_shadow_color());
      return true;
    }
    case Op::COLOR_MATRIX: {
      std::optional<Op::Matrix> matrix;
      if (!data.ReadMatrix(&matrix)) return false;
      // A missing matrix is accepted, and `output` then keeps the matrix it already had.
      if (matrix) output->set_matrix(*matrix);
      return true;
    }
    case Op::ZOOM:
      // Zoom is the only type whose numbers are range-checked here. Zero is allowed for both:
      // amount 0 with inset 0 passes, inset -1 fails.
      if (data.amount() < 0.f || data.zoom_inset() < 0) return false;
      output->set_amount(data.amount());
      output->set_zoom_inset(data.zoom_inset());
      return true;
    case Op::REFERENCE: {
      loom::PaintFilterRef filter;
      // This runs the PaintFilter reader above, so an empty block succeeds and stores a null
      // filter.
      if (!data.ReadImageFilter(&filter)) return false;
      output->set_image_filter(std::move(filter));
      return true;
    }
    case Op::ALPHA_THRESHOLD: {
      Op::ShapeRects shape;
      if (!data.ReadShape(&shape)) return false;
      output->set_amount(data.amount());
      output->set_outer_threshold(data.outer_threshold());
      output->set_shape(std::move(shape));
      return true;
    }
    // Wire types that FromWire did not know also end up here, since it turned them into STRETCH.
    case Op::STRETCH:
      output->set_amount(data.amount());
      output->set_outer_threshold(data.outer_threshold());
      return true;
    // The remaining types are described by their amount alone.
    default:
      output->set_amount(data.amount());
      return true;
  }
}

bool StructTraits<loom::wire::FilterOperationsDataView, cc::FilterOperations>::Read(
    loom::wire::FilterOperationsDataView data, cc::FilterOperations* output) {
  // Operations are gathered in a local vector, so `output` is replaced only once all of them have
  // been read; one bad operation leaves it untouched.
  std::vector<cc::FilterOperation> operations;
  if (!data.ReadOperations(&operations)) return false;
  *output = cc::FilterOperations(std::move(operations));
  return true;
}

}  // namespace weft
