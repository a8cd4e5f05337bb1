#ifndef PLATFORM_SKIA_SK_TILE_MODE_H_
#define PLATFORM_SKIA_SK_TILE_MODE_H_

// What a shader shows outside its image.
enum class SkTileMode {
  kClamp = 0,   // the edge pixels repeat
  kRepeat = 1,  // the image repeats
  kMirror = 2,  // the image repeats, mirrored every other time
  kDecal = 3,   // transparent
  kLastTileMode = kDecal,
};

#endif  // PLATFORM_SKIA_SK_TILE_MODE_H_
