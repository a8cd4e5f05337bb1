#ifndef PLATFORM_SKIA_GR_CONTEXT_OPTIONS_H_
#define PLATFORM_SKIA_GR_CONTEXT_OPTIONS_H_

#include <cstddef>

// How a GPU context is set up.
struct GrContextOptions {
  // Told of shaders that fail to compile.
  class ShaderErrorHandler {
   public:
    virtual ~ShaderErrorHandler() = default;
    virtual void compileError(const char* shader, const char* errors) = 0;
  };

  size_t fGlyphCacheTextureMaximumBytes = 2048 * 1024 * 4;
  bool fAvoidStencilBuffers = false;
  bool fAllowPathMaskCaching = true;
  bool fSharpenMipmappedTextures = true;
  ShaderErrorHandler* fShaderErrorHandler = nullptr;
  int fInternalMultisampleCount = 4;
  bool fAllowBilerpFromGlyphAtlas = false;
};

#endif  // PLATFORM_SKIA_GR_CONTEXT_OPTIONS_H_
