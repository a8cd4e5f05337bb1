#ifndef PLATFORM_GFX_CA_LAYER_RESULT_H_
#define PLATFORM_GFX_CA_LAYER_RESULT_H_

namespace gfx {

// Why a frame could not be expressed as layers of the window system; 0 when it could.
enum CALayerResult : int {
  kCALayerSuccess = 0,
  kCALayerFailedUnknown = 1,
};

}  // namespace gfx

#endif  // PLATFORM_GFX_CA_LAYER_RESULT_H_
