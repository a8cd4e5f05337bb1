/*
 * Builds a Skia context that draws through the GLES functions this binary is linked with. It takes
 * the empty interface the other GPU tests use, fills in its entries, lets Skia read the extensions
 * through them and hands the result to GrDirectContext. The GL context has to be current before
 * the call, because reading the extensions already queries the driver.
 */
#ifndef TESTING_SKIA_REAL_GL_INTERFACE_H_
#define TESTING_SKIA_REAL_GL_INTERFACE_H_

#include <GLES3/gl3.h>

#include <utility>

#include "platform/skia/gr_direct_context.h"
#include "platform/skia/gr_gl_interface.h"
#include "testing/skia/gpu_test_util.h"

namespace skia_gpu {

// A Skia context over the GL context current on this thread, its entries the driver's own:
// what a client that draws with GL makes for its Skia drawing.
inline sk_sp<GrDirectContext> MakeRealGLContext() {
  sk_sp<GrGLInterface> interface = MakeGLESInterface();
  // A reference into the interface, so the assignments below fill the object that is later passed
  // on.
  GrGLInterface::Functions& f = interface->fFunctions;
  // An entry missing from this list stays unset, so Skia code that needs a further GL function
  // needs a line here too.
  f.fActiveTexture = glActiveTexture;
  f.fBindBuffer = glBindBuffer;
  f.fBindFramebuffer = glBindFramebuffer;
  f.fBindTexture = glBindTexture;
  f.fBlitFramebuffer = glBlitFramebuffer;
  f.fBufferData = glBufferData;
  f.fCheckFramebufferStatus = glCheckFramebufferStatus;
  f.fClear = glClear;
  f.fCompileShader = glCompileShader;
  f.fCreateProgram = glCreateProgram;
  f.fCreateShader = glCreateShader;
  f.fDeleteFramebuffers = glDeleteFramebuffers;
  f.fDeleteTextures = glDeleteTextures;
  f.fDisable = glDisable;
  f.fDrawArrays = glDrawArrays;
  f.fDrawElements = glDrawElements;
  f.fEnable = glEnable;
  f.fFinish = glFinish;
  f.fFlush = glFlush;
  f.fFramebufferTexture2D = glFramebufferTexture2D;
  f.fGenFramebuffers = glGenFramebuffers;
  f.fGenTextures = glGenTextures;
  f.fGetError = glGetError;
  f.fGetIntegerv = glGetIntegerv;
  f.fGetString = glGetString;
  f.fGetStringi = glGetStringi;
  f.fIsTexture = glIsTexture;
  f.fLinkProgram = glLinkProgram;
  f.fPixelStorei = glPixelStorei;
  f.fReadPixels = glReadPixels;
  f.fScissor = glScissor;
  f.fShaderSource = glShaderSource;
  f.fTexImage2D = glTexImage2D;
  f.fTexParameteri = glTexParameteri;
  f.fTexSubImage2D = glTexSubImage2D;
  f.fUseProgram = glUseProgram;
  f.fViewport = glViewport;
  // Has to follow the assignments, as it is handed three of the entries just set. A failure gives
  // the caller a null context.
  if (!interface->fExtensions.init(kGLES_GrGLStandard, f.fGetString, f.fGetStringi,
                                   f.fGetIntegerv)) {
    return nullptr;
  }
  return GrDirectContext::MakeGL(std::move(interface));
}

}  // namespace skia_gpu

#endif  // TESTING_SKIA_REAL_GL_INTERFACE_H_
