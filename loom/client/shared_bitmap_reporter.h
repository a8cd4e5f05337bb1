#ifndef LOOM_CLIENT_SHARED_BITMAP_REPORTER_H_
#define LOOM_CLIENT_SHARED_BITMAP_REPORTER_H_

#include "loom/client/client_export.h"

namespace loom {

// Implemented by whatever tells the parent about the shared-memory bitmaps a client lends.
class LOOM_CLIENT_EXPORT SharedBitmapReporter {
 protected:
  virtual ~SharedBitmapReporter();
};

}  // namespace loom

#endif  // LOOM_CLIENT_SHARED_BITMAP_REPORTER_H_
