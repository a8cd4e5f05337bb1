#ifndef PLATFORM_SKIA_GR_TYPES_H_
#define PLATFORM_SKIA_GR_TYPES_H_

// Where row 0 of a GPU surface lies.
enum GrSurfaceOrigin : int {
  kTopLeft_GrSurfaceOrigin,
  kBottomLeft_GrSurfaceOrigin,
};

#endif  // PLATFORM_SKIA_GR_TYPES_H_
