/*
 * Builds lists of translate, scale and matrix operations, multiplies a list into one matrix and
 * interpolates between two lists. The append methods start from an identity operation and fill in
 * just the member their type uses; equality, blending and Apply read that member alone. Blend
 * first asks MatchesTypes: matching lists go pair by pair through BlendOperation, while others are
 * each collapsed by Apply and blended as whole matrices.
 */
#include "platform/animation/transform_operations.h"

namespace gfx {

namespace {

// Progress outside [0, 1] extrapolates, as an overshooting easing needs: 0 to 40 at 1.1 gives 44.
float Lerp(float from, float to, double progress) {
  return static_cast<float>(from + (to - from) * progress);
}

// Blends through the decomposition; a matrix that has none switches over halfway.
gfx::Transform BlendMatrices(const gfx::Transform& from, const gfx::Transform& to,
                             double progress) {
  // Blend changes the object it is called on, so it works on a copy of the end value. On failure
  // the copy is overwritten, and a progress of exactly 0.5 takes `to`.
  gfx::Transform result = to;
  if (!result.Blend(from, progress)) result = progress < 0.5 ? from : to;
  return result;
}

// Both operations must have the same type: only to.type is examined, and `from` is read through
// that type's member. The members of other types stay at their identity values.
TransformOperation BlendOperation(const TransformOperation& from, const TransformOperation& to,
                                  double progress) {
  TransformOperation result = TransformOperation::Identity(to.type);
  switch (to.type) {
    case TransformOperation::TRANSFORM_OPERATION_TRANSLATE:
      result.translate.x = Lerp(from.translate.x, to.translate.x, progress);
      result.translate.y = Lerp(from.translate.y, to.translate.y, progress);
      result.translate.z = Lerp(from.translate.z, to.translate.z, progress);
      break;
    case TransformOperation::TRANSFORM_OPERATION_SCALE:
      result.scale.x = Lerp(from.scale.x, to.scale.x, progress);
      result.scale.y = Lerp(from.scale.y, to.scale.y, progress);
      result.scale.z = Lerp(from.scale.z, to.scale.z, progress);
      break;
    case TransformOperation::TRANSFORM_OPERATION_MATRIX:
      result.matrix = BlendMatrices(from.matrix, to.matrix, progress);
      break;
  }
  return result;
}

}  // namespace

// The default member values are already neutral (translation 0, scale 1, default matrix), so only
// the type has to be set.
TransformOperation TransformOperation::Identity(Type type) {
  TransformOperation operation;
  operation.type = type;
  return operation;
}

gfx::Transform TransformOperation::Apply() const {
  gfx::Transform result;
  switch (type) {
    case TRANSFORM_OPERATION_TRANSLATE:
      result.Translate3d(translate.x, translate.y, translate.z);
      break;
    case TRANSFORM_OPERATION_SCALE:
      result.Scale3d(scale.x, scale.y, scale.z);
      break;
    case TRANSFORM_OPERATION_MATRIX:
      result = matrix;
      break;
  }
  return result;
}

// Exact comparison without tolerance, over the member the type uses. For transform curves,
// Retarget's test for an unchanged target comes down to this.
bool operator==(const TransformOperation& a, const TransformOperation& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case TransformOperation::TRANSFORM_OPERATION_TRANSLATE:
      return a.translate.x == b.translate.x && a.translate.y == b.translate.y &&
             a.translate.z == b.translate.z;
    case TransformOperation::TRANSFORM_OPERATION_SCALE:
      return a.scale.x == b.scale.x && a.scale.y == b.scale.y && a.scale.z == b.scale.z;
    case TransformOperation::TRANSFORM_OPERATION_MATRIX:
      return a.matrix == b.matrix;
  }
  return false;
}

TransformOperations::TransformOperations() = default;
TransformOperations::TransformOperations(const TransformOperations&) = default;
TransformOperations& TransformOperations::operator=(const TransformOperations&) = default;
TransformOperations::~TransformOperations() = default;

void TransformOperations::AppendTranslate(float x, float y, float z) {
  TransformOperation operation =
      TransformOperation::Identity(TransformOperation::TRANSFORM_OPERATION_TRANSLATE);
  operation.translate.x = x;
  operation.translate.y = y;
  operation.translate.z = z;
  operations_.push_back(operation);
}

void TransformOperations::AppendScale(float x, float y, float z) {
  TransformOperation operation =
      TransformOperation::Identity(TransformOperation::TRANSFORM_OPERATION_SCALE);
  operation.scale.x = x;
  operation.scale.y = y;
  operation.scale.z = z;
  operations_.push_back(operation);
}

void TransformOperations::AppendMatrix(const gfx::Transform& matrix) {
  TransformOperation operation =
      TransformOperation::Identity(TransformOperation::TRANSFORM_OPERATION_MATRIX);
  operation.matrix = matrix;
  operations_.push_back(operation);
}

gfx::Transform TransformOperations::Apply() const {
  gfx::Transform result;
  // Each operation goes inside those before it, so a point meets the last one first: with
  // translate 10 then scale 2, x = 1 becomes 2 and then 12.
  for (const TransformOperation& operation : operations_) result.PreConcat(operation.Apply());
  return result;
}

bool TransformOperations::MatchesTypes(const TransformOperations& other) const {
  // Has to come before the size check: an empty list matches every shape, because Blend fills in
  // identities for it.
  if (operations_.empty() || other.operations_.empty()) return true;
  if (operations_.size() != other.operations_.size()) return false;
  for (size_t i = 0; i < operations_.size(); ++i) {
    if (operations_[i].type != other.operations_[i].type) return false;
  }
  return true;
}

TransformOperations TransformOperations::Blend(const TransformOperations& from,
                                               double progress) const {
  TransformOperations result;
  if (!MatchesTypes(from)) {
    // The operation structure is given up here, even at progress 0 or 1: the result holds a single
    // matrix.
    result.AppendMatrix(BlendMatrices(from.Apply(), Apply(), progress));
    return result;
  }
  // The non-empty list supplies types and length. When both have operations, MatchesTypes has
  // shown their sizes equal, so at(i) stays in range; two empty lists give an empty result.
  const TransformOperations& shape = operations_.empty() ? from : *this;
  for (size_t i = 0; i < shape.size(); ++i) {
    const TransformOperation::Type type = shape.at(i).type;
    // From an empty list to a scale of 3, the start is the identity scale 1, so progress 0.5 gives
    // 2.
    const TransformOperation from_operation =
        from.operations_.empty() ? TransformOperation::Identity(type) : from.at(i);
    const TransformOperation to_operation =
        operations_.empty() ? TransformOperation::Identity(type) : at(i);
    result.operations_.push_back(BlendOperation(from_operation, to_operation, progress));
  }
  return result;
}

// Judged on the product, so a list with operations in it can still be the identity.
bool TransformOperations::IsIdentity() const { return Apply().IsIdentity(); }

bool TransformOperations::ApproximatelyEqual(const TransformOperations& other,
                                             double tolerance) const {
  // Compares the products, so lists of different shapes can be equal here although operator==
  // tells them apart.
  return Apply().ApproximatelyEqual(other.Apply(), tolerance);
}

}  // namespace gfx
