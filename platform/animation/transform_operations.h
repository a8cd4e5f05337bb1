#ifndef PLATFORM_ANIMATION_TRANSFORM_OPERATIONS_H_
#define PLATFORM_ANIMATION_TRANSFORM_OPERATIONS_H_

#include <vector>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/transform.h"

namespace gfx {

// One step of a transform list.
struct TransformOperation {
  enum Type {
    TRANSFORM_OPERATION_TRANSLATE,
    TRANSFORM_OPERATION_SCALE,
    TRANSFORM_OPERATION_MATRIX,
  };

  // The operation that leaves everything in place, of `type`.
  static TransformOperation Identity(Type type);
  gfx::Transform Apply() const;

  Type type = TRANSFORM_OPERATION_MATRIX;
  struct {
    float x = 0, y = 0, z = 0;
  } translate;
  struct {
    float x = 1, y = 1, z = 1;
  } scale;
  gfx::Transform matrix;

  friend bool operator==(const TransformOperation& a, const TransformOperation& b);
};

// A list of transform operations that interpolates operation by operation where two lists
// have the same shape, and through the decomposed matrices where they do not, so that a
// rotation stays a rotation and a scale a scale on the way.
class LOOM_PLATFORM_EXPORT TransformOperations {
 public:
  TransformOperations();
  TransformOperations(const TransformOperations&);
  TransformOperations& operator=(const TransformOperations&);
  ~TransformOperations();

  void AppendTranslate(float x, float y, float z);
  void AppendScale(float x, float y, float z);
  void AppendMatrix(const gfx::Transform& matrix);

  // The whole list as one matrix: the first operation is the outermost.
  gfx::Transform Apply() const;
  // The list between `from` (progress 0) and this one (progress 1). Lists match when they
  // have the same operation types in the same order, or one of them is empty (taken as
  // identities of the other's types); otherwise the result is one matrix operation. A matrix
  // that cannot be decomposed switches over at progress 0.5.
  TransformOperations Blend(const TransformOperations& from, double progress) const;
  bool MatchesTypes(const TransformOperations& other) const;
  bool IsIdentity() const;
  bool ApproximatelyEqual(const TransformOperations& other, double tolerance) const;

  size_t size() const { return operations_.size(); }
  const TransformOperation& at(size_t index) const { return operations_[index]; }

  friend bool operator==(const TransformOperations&, const TransformOperations&) = default;

 private:
  std::vector<TransformOperation> operations_;
};

// Exported beside the class, as a friend declaration cannot carry the attribute.
LOOM_PLATFORM_EXPORT bool operator==(const TransformOperation& a, const TransformOperation& b);

}  // namespace gfx

#endif  // PLATFORM_ANIMATION_TRANSFORM_OPERATIONS_H_
