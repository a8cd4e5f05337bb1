#ifndef TOOLS_DEMO_DEMO_PNG_H_
#define TOOLS_DEMO_DEMO_PNG_H_

#include <string>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "tools/demo/demo_image.h"

namespace loom::demo {

// Writes `image` to `path` as a PNG; false with the reason in `error` when it could not. A file
// is written into a temporary in its folder and renamed once complete, so `path` holds the
// earlier file or the whole new one, whenever the process ends. The temporary has no name until
// then where the file system allows, so a run killed while writing leaves nothing beside it.
[[nodiscard]] bool WritePng(const Image& image, const std::string& path, std::string* error);

// Whether a file can be written at `path`, to know before a long run that ends by writing it;
// false with the reason in `error`. Checks the folder takes the temporary file too. Leaves no
// file that was not there and changes none that was.
[[nodiscard]] bool CheckWritable(const std::string& path, std::string* error);

// Writes images from any thread and counts them: those written, and those that could not be
// with the first one's reason.
class PngFiles {
 public:
  void Write(const Image& image, const std::string& path);
  int written() const;
  int failed() const;
  // "FILE: reason" of the first failure; empty while none failed.
  std::string first_failure() const;

 private:
  mutable base::Lock lock_;
  int written_ GUARDED_BY(lock_) = 0;
  int failed_ GUARDED_BY(lock_) = 0;
  std::string first_failure_ GUARDED_BY(lock_);
};

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_PNG_H_
