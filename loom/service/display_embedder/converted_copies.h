#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_CONVERTED_COPIES_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_CONVERTED_COPIES_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "platform/base/containers/flat_map.h"

namespace loom {

class ImageContextImpl;

// The resources whose converted copies the Skia output keeps, least recently drawn first, and
// the bytes the copies hold. A copy goes with its resource, or as the oldest once the copies
// hold more than the bound; the copies of the frame being drawn are never dropped for it.
class ConvertedCopies {
 public:
  explicit ConvertedCopies(size_t max_bytes);
  ConvertedCopies(const ConvertedCopies&) = delete;
  ConvertedCopies& operator=(const ConvertedCopies&) = delete;
  ~ConvertedCopies();

  // `context`'s copy, of `bytes`, drawn by frame `frame`.
  void Use(ImageContextImpl* context, size_t bytes, uint64_t frame);
  void Remove(ImageContextImpl* context);
  // Takes the oldest copies out until the rest fit, or only frame `frame`'s are left, and
  // lists them in `dropped` (emptied first).
  void TakeOverBound(uint64_t frame, std::vector<ImageContextImpl*>* dropped);

  size_t bytes() const { return bytes_; }
  void set_max_bytes(size_t max_bytes) { max_bytes_ = max_bytes; }

 private:
  struct Entry {
    ImageContextImpl* context;
    size_t bytes;
    uint64_t frame;
  };

  size_t max_bytes_;
  size_t bytes_ = 0;
  std::list<Entry> by_use_;
  base::flat_map<ImageContextImpl*, std::list<Entry>::iterator> positions_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_CONVERTED_COPIES_H_
