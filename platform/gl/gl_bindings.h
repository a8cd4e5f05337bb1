#ifndef PLATFORM_GL_GL_BINDINGS_H_
#define PLATFORM_GL_GL_BINDINGS_H_

// The system's EGL and OpenGL ES 3.2 declarations, plus the enums of the command-buffer calls
// that no GL header has, by value.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// Command-buffer-only enums.
#define GL_SCANOUT_TALVENOR 0x6000
#define GL_ASYNC_PIXEL_PACK_COMPLETED_TALVENOR 0x6006
#define GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR 0x78ED
#define GL_COMMANDS_COMPLETED_TALVENOR 0x84F7
#define GL_SHARED_IMAGE_ACCESS_MODE_READ_TALVENOR 0x8AF6
#define GL_SHARED_IMAGE_ACCESS_MODE_READWRITE_TALVENOR 0x8AF7
#define GL_SHARED_IMAGE_ACCESS_MODE_OVERLAY_TALVENOR 0x8AF8

// Texture-usage hint, samples-passed queries and BGRA storage, where the system header lacks
// the extension.
#ifndef GL_TEXTURE_USAGE_ANGLE
#define GL_TEXTURE_USAGE_ANGLE 0x93A2
#endif
#ifndef GL_FRAMEBUFFER_ATTACHMENT_ANGLE
#define GL_FRAMEBUFFER_ATTACHMENT_ANGLE 0x93A3
#endif
#ifndef GL_SAMPLES_PASSED_ARB
#define GL_SAMPLES_PASSED_ARB 0x8914
#endif
#ifndef GL_BGRA8_EXT
#define GL_BGRA8_EXT 0x93A1
#endif

#endif  // PLATFORM_GL_GL_BINDINGS_H_
