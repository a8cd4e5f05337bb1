#ifndef PLATFORM_SKIA_GR_GL_INTERFACE_H_
#define PLATFORM_SKIA_GR_GL_INTERFACE_H_

#include "platform/skia/gr_types.h"
#include "platform/skia/sk_ref_cnt.h"

// The GL a GPU context speaks through. The simulated GPU draws with the raster back end, so it
// needs only to know which standard the interface claims.
struct GrGLInterface : public SkRefCnt {
  GrGLStandard fStandard = kNone_GrGLStandard;
};

#endif  // PLATFORM_SKIA_GR_GL_INTERFACE_H_
