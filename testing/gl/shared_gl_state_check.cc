#include "testing/gl/shared_gl_state_check.h"

#include <iostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gl/gl_bindings.h"
#include "testing/gl/gl_state_snapshot.h"
#include "testing/gl/shared_gl_context.h"

namespace gl {
namespace {

// The shared context, current on this thread; null without EGL or when it is current elsewhere.
SharedGLContext* CurrentSharedContext() {
  SharedGLContext* shared = SharedGLContext::Get();
  if (!shared) return nullptr;
  if (shared->MakeCurrent()) return shared;
  ADD_FAILURE() << "the shared GL context could not be made current on this thread: a test "
                   "left it current on another";
  return nullptr;
}

std::vector<GLenum> UnreadErrors() {
  std::vector<GLenum> errors;
  // Bounded: a lost context reports its loss on every call.
  for (GLenum error = glGetError(); error != GL_NO_ERROR && errors.size() < 8;
       error = glGetError()) {
    errors.push_back(error);
  }
  return errors;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

}  // namespace

SharedGLStateCheck::SharedGLStateCheck() {
  SharedGLContext* shared = CurrentSharedContext();
  if (!shared) return;
  const std::vector<GLenum> errors = UnreadErrors();
  const std::vector<std::string> left =
      GLStateSnapshot::Capture().ChangesSince(shared->made_state());
  if (errors.empty() && left.empty()) return;
  std::cerr << "A user of the shared GL context without this check left " << errors.size()
            << " GL errors unread and " << left.size()
            << " pieces of state changed, put back now:" << Lines(left) << "\n";
  shared->made_state().Restore();
}

SharedGLStateCheck::~SharedGLStateCheck() {
  SharedGLContext* shared = CurrentSharedContext();
  if (!shared) return;
  for (GLenum error : UnreadErrors()) {
    ADD_FAILURE() << "the test left GL error 0x" << std::hex << error << " unread";
  }
  const std::vector<std::string> left =
      GLStateSnapshot::Capture().ChangesSince(shared->made_state());
  if (left.empty()) return;
  ADD_FAILURE() << "the test left the shared GL context changed:" << Lines(left);
  shared->made_state().Restore();
}

void SharedGLStateCheck::RestoreState() {
  if (SharedGLContext* shared = CurrentSharedContext()) shared->made_state().Restore();
}

void SharedGLStateCheck::RestoreTargetState() {
  if (SharedGLContext* shared = CurrentSharedContext()) shared->made_state().RestoreTargetState();
}

}  // namespace gl
